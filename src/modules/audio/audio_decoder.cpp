/*
 * Opens an audio file through a descriptor of its own, checks that it is the regular file the scan
 * expected, and gives that descriptor to FFmpeg through a custom I/O context built on pread and
 * its own position. From the container or the best audio stream it reports duration and bitrate.
 * When a fingerprint is wanted, it resamples that stream to mono float at the fingerprint rate,
 * rounds the samples to 8-bit levels and feeds them to a TFingerprintBuilder. Failures come back
 * in the result's error text, not as exceptions. FFmpeg objects are released by the deleter
 * structs, or by explicit frees before a deleter takes them over.
 */
#include "modules/audio/audio_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "modules/audio/fingerprint_builder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace nrv::audio {

namespace {

// Turns an AVERROR code into FFmpeg's message text, kept within the library's maximum message
// size.
std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// FFmpeg would otherwise write its own warnings about damaged files to the
// terminal; the scan logs what matters itself.
void QuietLibrary() {
  // call_once sets the process-wide log level a single time, even when many scan threads start
  // decoding together.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

constexpr int kIoBufferSize = 64 * 1024;

// The file is read through a descriptor of our own: the name is never parsed
// as a URL, and the file opened is checked to be the one the scan found.
struct TFdReader {
  // Owned by the reader: the destructor closes it, so every early return in DecodeAudio closes the
  // file.
  int fd = -1;
  // Our own position: others may read the same descriptor (see `with_file`).
  int64_t pos = 0;
  ~TFdReader() {
    if (fd >= 0) ::close(fd);
  }
  // Reads with pread at `pos`, so the descriptor's shared file offset is never moved. It retries
  // on EINTR, turns a zero-byte read into AVERROR_EOF and turns other errors into AVERROR(errno).
  // Example: size 65536 at pos 100000 of a 120000-byte file returns 20000 and pos becomes 120000;
  // the next call returns AVERROR_EOF.
  static int Read(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<TFdReader*>(opaque);
    for (;;) {
      const ssize_t n = ::pread(self->fd, buf, static_cast<size_t>(size), self->pos);
      if (n > 0) {
        self->pos += n;
        return static_cast<int>(n);
      }
      if (n == 0) return AVERROR_EOF;
      if (errno != EINTR) return AVERROR(errno);
    }
  }
  // The AVSEEK_FORCE bit is masked off because pread can reach any offset. AVSEEK_SIZE reports the
  // file size and leaves `pos` as it is. A target past the end is accepted and later reads there
  // give EOF, but a negative target is refused. Example: pos 500 with SEEK_CUR -600 gives -100, so
  // EINVAL is returned and pos stays 500.
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<TFdReader*>(opaque);
    struct stat st {};
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return fstat(self->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
      case SEEK_SET:
        break;
      case SEEK_CUR:
        offset += self->pos;
        break;
      case SEEK_END:
        if (fstat(self->fd, &st) != 0) return AVERROR(errno);
        offset += st.st_size;
        break;
      default:
        return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    self->pos = offset;
    return offset;
  }
};

// With AVFMT_FLAG_CUSTOM_IO set, avformat_close_input leaves pb alone, so pb is saved first and
// then its buffer and the context are freed. The buffer is freed through io->buffer because FFmpeg
// may have replaced the one it was given.
struct TFormatCloser {
  void operator()(AVFormatContext* f) const {
    if (!f) return;
    AVIOContext* io = f->pb;
    avformat_close_input(&f);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};
// Adapts FFmpeg's pointer-to-pointer free functions to unique_ptr, as the other deleters below
// also do.
struct TCodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TSwrCloser {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct TPacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct TFrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Rounds samples to the 256 levels of 8-bit audio: sound below that precision is
// silence, as it is for the fingerprint's 8-bit mixer.
void To8Bit(float* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Example: 0.3 becomes 38.4, rounds to 38 and gives 0.296875. 1.0 becomes 128, is clamped to
    // 127 and gives 0.9921875. 0.003 rounds to 0 and becomes silence.
    const float v = std::nearbyint(s[i] * 128.0f);
    s[i] = std::fmax(-128.0f, std::fmin(127.0f, v)) / 128.0f;
  }
}

}  // namespace

TAudioAnalysis DecodeAudio(const std::string& path, bool want_fingerprint,
                           const std::function<bool()>& stop, const TExpectedFile& expect,
                           const std::function<void(int fd)>& with_file) {
  QuietLibrary();
  TAudioAnalysis out;
  // Declared before the format context, so it is destroyed after it: the I/O context's callbacks
  // point at this reader.
  TFdReader reader;
  // O_NOFOLLOW refuses a symbolic link as the last path component, and O_CLOEXEC keeps the
  // descriptor out of child processes.
  reader.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (reader.fd < 0) {
    out.error = std::strerror(errno);
    return out;
  }
  struct stat st {};
  // open can also return a device or a FIFO; only a regular file has a stable size and can be
  // seeked.
  if (fstat(reader.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    out.error = "not a regular file";
    return out;
  }
  // When checking is asked for, the device, inode, size and modification time in nanoseconds
  // (tv_sec * 1e9 + tv_nsec) must all match what the scan recorded.
  if (expect.check &&
      (static_cast<unsigned long long>(st.st_dev) != expect.device ||
       static_cast<unsigned long long>(st.st_ino) != expect.inode || st.st_size != expect.size ||
       static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec !=
           expect.modified_ns)) {
    out.error = "the file changed after it was found";
    return out;
  }
  // The callback gets the descriptor before decoding starts. Any reads it makes through the shared
  // offset do not move reader.pos.
  if (with_file) with_file(reader.fd);

  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  AVIOContext* io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, &reader, &TFdReader::Read,
                                                nullptr, &TFdReader::Seek)
                           : nullptr;
  AVFormatContext* raw = avformat_alloc_context();
  // Until the format context takes the I/O over, each allocation is freed by hand: through
  // io->buffer when the AVIO context holds the buffer, directly otherwise.
  if (!io || !raw) {
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    } else {
      av_free(buffer);
    }
    avformat_free_context(raw);
    out.error = AvError(AVERROR(ENOMEM));
    return out;
  }
  raw->pb = io;
  // Tells FFmpeg that pb belongs to the caller; TFormatCloser frees it.
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context but not our I/O.
  if (int rc = avformat_open_input(&raw, nullptr, nullptr, nullptr); rc < 0) {
    // The buffer is freed through io->buffer for the same reason as in TFormatCloser.
    av_freep(&io->buffer);
    avio_context_free(&io);
    out.error = AvError(rc);
    return out;
  }
  // From here the deleter releases the input and our I/O on every return.
  std::unique_ptr<AVFormatContext, TFormatCloser> format(raw);
  if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0) {
    out.error = AvError(rc);
    return out;
  }
  const AVCodec* codec = nullptr;
  // A negative index is itself an AVERROR, such as when no audio stream exists, and is reported as
  // such. A stream found without a decoder is reported as AVERROR_DECODER_NOT_FOUND.
  const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (index < 0 || !codec) {
    out.error = AvError(index < 0 ? index : AVERROR_DECODER_NOT_FOUND);
    return out;
  }
  AVStream* stream = format->streams[index];
  std::unique_ptr<AVCodecContext, TCodecCloser> decoder(avcodec_alloc_context3(codec));
  if (!decoder) {
    out.error = AvError(AVERROR(ENOMEM));
    return out;
  }
  if (int rc = avcodec_parameters_to_context(decoder.get(), stream->codecpar); rc < 0) {
    out.error = AvError(rc);
    return out;
  }
  // The scan decodes many files side by side; one thread per file.
  decoder->thread_count = 1;
  if (int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0) {
    out.error = AvError(rc);
    return out;
  }
  // Without a rate or channels the stream can be neither timed nor resampled.
  if (decoder->sample_rate <= 0 || decoder->ch_layout.nb_channels <= 0) {
    out.error = "no audio samples";
    return out;
  }

  if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
    // The container's duration is in AV_TIME_BASE units. The stream's is in its own time base: for
    // example 441000 at 1/44100 gives 10 s.
    out.seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  } else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    out.seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  }
  // The stream's own rate first: the container's average counts tag bytes and
  // pictures too.
  int64_t bits = stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : format->bit_rate;
  // Last resort, the whole file size over the duration: 1,250,000 bytes over 10 s gives 1,000,000
  // bit/s, which is 1000 kbps.
  if (bits <= 0 && out.seconds > 0) bits = static_cast<int64_t>(st.st_size * 8 / out.seconds);
  out.bitrate_kbps = static_cast<double>(std::max<int64_t>(bits, 0)) / 1000.0;
  // Set before fingerprinting, so duration and bitrate stand even if the fingerprint later fails
  // or is stopped.
  out.opened = true;
  if (!want_fingerprint) return out;

  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  SwrContext* swr_raw = nullptr;
  // Converts from the decoder's layout, format and rate to mono float at kFingerprintRate. An rc
  // of zero or more that still gives no context is reported as ENOMEM.
  if (int rc = swr_alloc_set_opts2(&swr_raw, &mono, AV_SAMPLE_FMT_FLT, kFingerprintRate,
                                   &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate,
                                   0, nullptr);
      rc < 0 || !swr_raw) {
    swr_free(&swr_raw);
    out.decode_failed = true;
    out.error = AvError(rc < 0 ? rc : AVERROR(ENOMEM));
    return out;
  }
  std::unique_ptr<SwrContext, TSwrCloser> swr(swr_raw);
  if (int rc = swr_init(swr.get()); rc < 0) {
    out.decode_failed = true;
    out.error = AvError(rc);
    return out;
  }
  std::unique_ptr<AVPacket, TPacketCloser> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, TFrameCloser> frame(av_frame_alloc());
  TFingerprintBuilder builder;
  std::vector<float> mixed;
  // swr_get_out_samples gives an upper bound on the output for `in_samples` plus what the
  // resampler already holds, and `mixed` is sized to it. convert(nullptr, 0) flushes those delayed
  // samples.
  auto convert = [&](const uint8_t** in, int in_samples) {
    const int room = swr_get_out_samples(swr.get(), in_samples);
    if (room <= 0) return;
    mixed.resize(static_cast<size_t>(room));
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(mixed.data())};
    const int got = swr_convert(swr.get(), dst, room, in, in_samples);
    if (got > 0) {
      To8Bit(mixed.data(), static_cast<size_t>(got));
      builder.AddSamples(mixed.data(), static_cast<size_t>(got));
    }
  };
  // Pulls every frame the decoder has ready. EAGAIN means it wants more input and EOF means it is
  // fully flushed.
  auto drain = [&]() {
    for (;;) {
      const int rc = avcodec_receive_frame(decoder.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      if (rc < 0) {
        // A damaged frame: the decoder resumes at the next one.
        return;
      }
      convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      // Unreferenced so the same frame can be filled again on the next receive.
      av_frame_unref(frame.get());
    }
  };
  for (;;) {
    // Checked once per packet; a stopped decode returns with no fingerprint.
    if (stop && stop()) {
      out.stopped = true;
      return out;
    }
    const int rc = av_read_frame(format.get(), packet.get());
    if (rc == AVERROR_EOF) break;
    // A read error ends the loop, but the samples decoded so far are still flushed and
    // fingerprinted, with decode_failed and the error set.
    if (rc < 0) {
      out.decode_failed = true;
      out.error = AvError(rc);
      break;
    }
    // Packets of other streams, such as cover pictures, are skipped; every packet is unreferenced
    // below.
    if (packet->stream_index == index) {
      // Damaged packets are passed over; the decoder picks up at the next good one.
      if (avcodec_send_packet(decoder.get(), packet.get()) >= 0) drain();
    }
    av_packet_unref(packet.get());
  }
  // A null packet puts the decoder into draining mode. Its buffered frames are then drained, and
  // the resampler is flushed last; this order passes every sample through.
  avcodec_send_packet(decoder.get(), nullptr);
  drain();
  convert(nullptr, 0);
  // Take also fingerprints a last block that is at least half full.
  out.fingerprint = builder.Take();
  return out;
}

}  // namespace nrv::audio
