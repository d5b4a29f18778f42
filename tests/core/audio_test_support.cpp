/*
 * Makes audio for tests. It synthesizes interleaved float signals (chords, noise bursts and
 * silence), encodes them with FFmpeg into a container chosen from the path, writes tags through
 * TagLib, and builds a small mono WAV with a RIFF INFO list by hand. EncodeAudio runs the FFmpeg
 * chain in a fixed order: encoder lookup, output context, stream and codec setup, file open,
 * header, then per-frame conversion, send and drain, and finally flush and trailer. Each failed
 * step returns a short message, and an empty string means success.
 */
#include "audio_test_support.h"

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

namespace nrv::testing {

// Each chord lasts note_seconds; for example, 0.5 s at 8000 Hz gives 4000 frames. t counts across
// the whole signal, so each sine's phase carries on from note to note, and every channel gets the
// same value.
TSignal Chords(const std::vector<std::vector<double>>& chords, double note_seconds, int rate,
               int channels) {
  TSignal s{rate, channels, {}};
  const auto per_note = static_cast<size_t>(note_seconds * rate);
  size_t t = 0;
  for (const auto& chord : chords) {
    for (size_t i = 0; i < per_note; ++i, ++t) {
      double v = 0;
      for (double f : chord)
        v += std::sin(2 * std::numbers::pi * f * static_cast<double>(t) / rate);
      // A short fade at each end of a note keeps clicks out of the spectrum.
      const double edge = std::min({1.0, i / (0.01 * rate), (per_note - i) / (0.01 * rate)});
      // Dividing the summed sines by the chord size keeps the sample within ±0.6.
      const auto sample = static_cast<float>(0.6 * edge * v / static_cast<double>(chord.size()));
      for (int c = 0; c < channels; ++c) s.samples.push_back(sample);
    }
  }
  return s;
}

TSignal NoiseBursts(unsigned seed, double seconds, int bursts, int rate, int channels) {
  TSignal s{rate, channels, {}};
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, 0.2f);
  const auto total = static_cast<size_t>(seconds * rate);
  // max(1, bursts) avoids dividing by zero. For example, 2 s at 8000 Hz with 4 bursts gives a
  // period of 4000, with noise in the first 1333 samples of each period.
  const size_t period = total / static_cast<size_t>(std::max(1, bursts));
  for (size_t t = 0; t < total; ++t) {
    // The generator advances only on noisy samples, so a given seed always yields the same signal.
    const bool on = (t % period) < period / 3;
    const float v = on ? noise(rng) : 0.0f;
    for (int c = 0; c < channels; ++c) s.samples.push_back(v);
  }
  return s;
}

TSignal Silence(double seconds, int rate, int channels) {
  TSignal s{rate, channels, {}};
  // The signal holds seconds times rate frames, times channels, all zero.
  s.samples.assign(static_cast<size_t>(seconds * rate) * static_cast<size_t>(channels), 0.0f);
  return s;
}

namespace {

// Turns an FFmpeg error code into its message text.
std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// Owns the FFmpeg objects of one encode. The destructor frees them, closing the output file only
// when it was opened, so each early return in EncodeAudio releases what was allocated so far.
struct TEncoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVStream* stream = nullptr;
  ~TEncoder() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    swr_free(&swr);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
  // Takes each finished packet from the encoder, rescales its timestamps from the codec time base
  // to the stream's, and writes it. EAGAIN means more input is needed and EOF means fully flushed;
  // both end the loop as success.
  int Drain() {
    for (;;) {
      int rc = avcodec_receive_packet(codec, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
      if (rc < 0) return rc;
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = 0;
      rc = av_interleaved_write_frame(format, packet);
      if (rc < 0) return rc;
    }
  }
};

}  // namespace

// codec is an FFmpeg encoder name, and a bitrate of 0 or less keeps the encoder's default.
std::string EncodeAudio(const std::string& path, const TSignal& signal, const std::string& codec,
                        int bitrate) {
  TEncoder e;
  const AVCodec* enc = avcodec_find_encoder_by_name(codec.c_str());
  if (!enc) return "no encoder " + codec;
  int rc = avformat_alloc_output_context2(&e.format, nullptr, nullptr, path.c_str());
  if (rc < 0 || !e.format) return "no container for " + path + ": " + AvError(rc);
  e.stream = avformat_new_stream(e.format, nullptr);
  e.codec = avcodec_alloc_context3(enc);
  e.codec->sample_rate = signal.rate;
  av_channel_layout_default(&e.codec->ch_layout, signal.channels);
  // Uses the first sample format the encoder lists, or S16 when it lists none.
  e.codec->sample_fmt = enc->sample_fmts ? enc->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  if (bitrate > 0) e.codec->bit_rate = bitrate;
  e.codec->time_base = AVRational{1, signal.rate};
  // The global-header flag must be set before avcodec_open2 for containers that keep codec headers
  // once per file.
  if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(e.codec, enc, nullptr)) < 0) return "open encoder: " + AvError(rc);
  avcodec_parameters_from_context(e.stream->codecpar, e.codec);
  // avformat_write_header may still change the stream time base, which is why Drain rescales each
  // packet.
  e.stream->time_base = e.codec->time_base;
  if ((rc = avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
    return "open " + path + ": " + AvError(rc);
  }
  if ((rc = avformat_write_header(e.format, nullptr)) < 0) return "header: " + AvError(rc);

  AVChannelLayout in_layout;
  av_channel_layout_default(&in_layout, signal.channels);
  // The input is interleaved float at the same rate and channel count, so the converter changes
  // only the sample format and layout.
  swr_alloc_set_opts2(&e.swr, &e.codec->ch_layout, e.codec->sample_fmt, signal.rate, &in_layout,
                      AV_SAMPLE_FMT_FLT, signal.rate, 0, nullptr);
  if (!e.swr || swr_init(e.swr) < 0) return "resampler";
  // Encoders with a fixed frame report frame_size; when one reports 0, 1024 samples per frame are
  // used.
  const int frame_size = e.codec->frame_size > 0 ? e.codec->frame_size : 1024;
  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  const size_t total = signal.samples.size() / static_cast<size_t>(signal.channels);
  int64_t pts = 0;
  for (size_t start = 0; start < total; start += static_cast<size_t>(frame_size)) {
    // The last frame may be shorter; for example, 2500 samples with a frame size of 1024 give
    // frames of 1024, 1024 and 452.
    const int n = static_cast<int>(std::min<size_t>(frame_size, total - start));
    // Unreferencing releases the previous buffer, which the encoder may still reference, so
    // av_frame_get_buffer allocates a fresh one.
    av_frame_unref(e.frame);
    e.frame->nb_samples = n;
    e.frame->format = e.codec->sample_fmt;
    e.frame->sample_rate = signal.rate;
    av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout);
    if ((rc = av_frame_get_buffer(e.frame, 0)) < 0) return "frame: " + AvError(rc);
    const uint8_t* in[1] = {
        reinterpret_cast<const uint8_t*>(signal.samples.data() + start * signal.channels)};
    if ((rc = swr_convert(e.swr, e.frame->data, n, in, n)) < 0) return "convert: " + AvError(rc);
    // pts counts samples, matching the codec time base of 1/rate.
    e.frame->pts = pts;
    pts += n;
    if ((rc = avcodec_send_frame(e.codec, e.frame)) < 0) return "encode: " + AvError(rc);
    if ((rc = e.Drain()) < 0) return "write: " + AvError(rc);
  }
  // A null frame puts the encoder into flush mode, and Drain then collects the remaining packets
  // before the trailer is written.
  avcodec_send_frame(e.codec, nullptr);
  if ((rc = e.Drain()) < 0) return "write: " + AvError(rc);
  if ((rc = av_write_trailer(e.format)) < 0) return "trailer: " + AvError(rc);
  return {};
}

bool WriteTags(const std::string& path, const TTestTags& tags) {
  TagLib::FileRef file(path.c_str());
  // Returns false when TagLib cannot open the file or it has no tag; otherwise the result is
  // whatever save returns.
  if (file.isNull() || !file.tag()) return false;
  TagLib::Tag* tag = file.tag();
  tag->setTitle(TagLib::String(tags.title, TagLib::String::UTF8));
  tag->setArtist(TagLib::String(tags.artist, TagLib::String::UTF8));
  tag->setAlbum(TagLib::String(tags.album, TagLib::String::UTF8));
  tag->setGenre(TagLib::String(tags.genre, TagLib::String::UTF8));
  tag->setTrack(tags.track);
  tag->setYear(tags.year);
  return file.save();
}

bool WriteTagTexts(const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& properties) {
  TagLib::FileRef file(path.c_str());
  if (file.isNull()) return false;
  // Starting from the existing properties keeps keys that are not listed, while replace gives each
  // listed key exactly one value.
  TagLib::PropertyMap map = file.file()->properties();
  for (const auto& [key, value] : properties) {
    map.replace(TagLib::String(key, TagLib::String::UTF8),
                TagLib::StringList(TagLib::String(value, TagLib::String::UTF8)));
  }
  file.file()->setProperties(map);
  return file.save();
}

bool AddId3v2ToWav(const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& properties) {
  TagLib::RIFF::WAV::File file(path.c_str());
  if (!file.isValid()) return false;
  TagLib::PropertyMap map;
  for (const auto& [key, value] : properties) {
    map.replace(TagLib::String(key, TagLib::String::UTF8),
                TagLib::StringList(TagLib::String(value, TagLib::String::UTF8)));
  }
  file.ID3v2Tag()->setProperties(map);
  // Opening the file as a WAV allows saving only its ID3v2 chunk, and StripNone leaves the other
  // tags in place.
  return file.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone);
}

namespace {

void Put32(std::string& out, uint32_t v) {
  // Writes little-endian, lowest byte first; for example, 16 becomes the bytes 0x10, 0, 0, 0.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

}  // namespace

// Builds the whole RIFF file in memory: a 16-bit PCM mono sine at 8000 Hz and half amplitude, then
// an optional LIST INFO chunk. Returns false if an id is not four characters long or the write
// fails.
bool WriteWavWithInfo(const std::string& path, double hz, double seconds, const TInfoFields& info) {
  const uint32_t rate = 8000;
  const auto frames = static_cast<uint32_t>(seconds * rate);
  std::string body = "WAVE";
  body += "fmt ";
  // The fmt chunk is 16 bytes: format tag, channels, rate, byte rate (8000 times 2 gives 16000),
  // block align 2 and 16 bits per sample.
  Put32(body, 16);
  Put16(body, 1);  // PCM
  Put16(body, 1);  // mono
  Put32(body, rate);
  Put32(body, rate * 2);
  Put16(body, 2);
  Put16(body, 16);
  body += "data";
  // The data size is 2 bytes per frame; for example, 1.5 s gives 12000 frames and 24000 bytes.
  Put32(body, frames * 2);
  for (uint32_t t = 0; t < frames; ++t) {
    const double v = 0.5 * std::sin(2 * std::numbers::pi * hz * t / rate);
    // The signed sample goes through a uint16_t cast so that Put16 writes its two's-complement
    // bytes.
    Put16(body, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
  }
  if (!info.empty()) {
    std::string list = "INFO";
    for (const auto& [id, text] : info) {
      if (id.size() != 4) return false;
      list += id;
      // The subchunk size counts the text plus its closing NUL; for example, a 5-character text
      // gives 6.
      Put32(list, static_cast<uint32_t>(text.size() + 1));
      list += text;
      list += '\0';
      // When that size is odd, one pad byte follows without being counted, which keeps the next
      // subchunk at an even offset; for example, a 4-character text gives size 5 plus a pad.
      if ((text.size() + 1) % 2 != 0) list += '\0';
    }
    body += "LIST";
    Put32(body, static_cast<uint32_t>(list.size()));
    body += list;
  }
  std::string file = "RIFF";
  // The RIFF size covers everything after this field, starting at WAVE.
  Put32(file, static_cast<uint32_t>(body.size()));
  file += body;
  std::ofstream out(path, std::ios::binary);
  out << file;
  // flush returns the stream, which converts to false if opening or writing failed.
  return static_cast<bool>(out.flush());
}

}  // namespace nrv::testing
