/*
 * Opens a file with FFmpeg, picks its best video stream, seeks about a tenth into it and decodes
 * one frame, which swscale converts into a QImage of the requested size. Every FFmpeg object is
 * owned by a unique_ptr with a closer, so each early return frees what was opened so far.
 */
#include "ui/preview/video_frame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace nrv::ui {

namespace {

// The closers take the pointer by value because the FFmpeg free functions need its address to null
// it.
struct TFormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct TCodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TFrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct TPacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Reads packets until the decoder gives a frame; false at the end or on an error.
bool NextFrame(AVFormatContext* format, AVCodecContext* codec, int stream, AVPacket* packet,
               AVFrame* frame) {
  // A damaged file could feed the decoder forever without a picture.
  for (int packets = 0; packets < 2000; ++packets) {
    // Asking for a frame first returns one the decoder already buffered; EAGAIN means it needs
    // more packets, and any other code ends the search.
    const int got = avcodec_receive_frame(codec, frame);
    if (got == 0) return true;
    if (got != AVERROR(EAGAIN)) return false;
    if (av_read_frame(format, packet) < 0) {
      avcodec_send_packet(codec, nullptr);  // drain what is buffered
      return avcodec_receive_frame(codec, frame) == 0;
    }
    // Packets of other streams are never sent to the decoder; each packet is unreffed so the next
    // av_read_frame can refill it.
    if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
  }
  return false;
}

}  // namespace

QImage DecodeVideoFrame(const std::string& path, QSize size) {
  // This sets FFmpeg's log level for the whole process, not just for this call.
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return {};
  std::unique_ptr<AVFormatContext, TFormatCloser> format(raw);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return {};
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return {};
  AVStream* video = format->streams[stream];
  std::unique_ptr<AVCodecContext, TCodecCloser> codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), video->codecpar) < 0 ||
      avcodec_open2(codec.get(), decoder, nullptr) < 0) {
    return {};
  }
  if (format->duration > 0) {
    // The duration is in AV_TIME_BASE units: a 60 s file gives 6,000,000 µs, which with a 1/90000
    // stream time base becomes 540,000. Seeking backward lands on a keyframe at or before that
    // point; when the seek fails, the frame comes from the start.
    const int64_t target = av_rescale_q(format->duration / 10, AV_TIME_BASE_Q, video->time_base);
    if (av_seek_frame(format.get(), stream, target, AVSEEK_FLAG_BACKWARD) >= 0) {
      avcodec_flush_buffers(codec.get());
    }
  }
  std::unique_ptr<AVFrame, TFrameCloser> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, TPacketCloser> packet(av_packet_alloc());
  if (!frame || !packet ||
      !NextFrame(format.get(), codec.get(), stream, packet.get(), frame.get())) {
    return {};
  }
  if (frame->width <= 0 || frame->height <= 0) return {};
  // QSize::scaled also enlarges: a 1920x1080 frame into 512x512 gives 512x288, and a 320x240 one
  // gives 512x384. An empty size yields an empty fit and no image.
  const QSize fitted = QSize(frame->width, frame->height).scaled(size, Qt::KeepAspectRatio);
  if (fitted.isEmpty()) return {};
  SwsContext* scaler = sws_getContext(
      frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), fitted.width(),
      fitted.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler) return {};
  QImage image(fitted, QImage::Format_RGB32);
  uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
  sws_freeContext(scaler);
  return image;
}

}  // namespace nrv::ui
