// The file preview's three tiers on real files made here: text and PDF in a
// live viewer, pictures as thumbnails (also from the desktop's thumbnail
// cache), everything else as its type's icon; and what happens to files that
// are broken or gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <cstring>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "ui/preview/preview_image.h"
#include "ui/preview/text_preview.h"
#include "ui/preview/thumbnail_cache.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// A two-second video of 20 frames, 64 × 48 (Motion JPEG in Matroska): red
// for the first frame, green after it, so a frame from a tenth into the video
// is green.
bool WriteVideo(const std::string& path) {
  // Each step is chained through ok, so a failed step skips the rest. The packet, frame, encoder
  // and output context are still freed at the end either way.
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) < 0) return false;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
  AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
  bool ok = stream && enc;
  if (ok) {
    enc->width = 64;
    enc->height = 48;
    // YUVJ420P is full-range 4:2:0, so each chroma plane is half the luma size: 32 × 24 against 64
    // × 48.
    enc->pix_fmt = AV_PIX_FMT_YUVJ420P;
    // A time base of 1/10 makes pts i mean i tenths of a second. The 20 frames therefore last two
    // seconds, and a tenth into the video, 0.2 s, falls on a green frame.
    enc->time_base = AVRational{1, 10};
    stream->time_base = enc->time_base;
    ok = avcodec_open2(enc, codec, nullptr) >= 0 &&
         avcodec_parameters_from_context(stream->codecpar, enc) >= 0 &&
         avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
  }
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  // Drain writes every packet the encoder has ready. Timestamps are rescaled because the muxer may
  // have changed the stream's time base when the header was written.
  auto drain = [&] {
    while (avcodec_receive_packet(enc, packet) == 0) {
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av_interleaved_write_frame(out, packet);
    }
  };
  if (ok) {
    frame->format = enc->pix_fmt;
    frame->width = enc->width;
    frame->height = enc->height;
    ok = av_frame_get_buffer(frame, 0) >= 0;
  }
  for (int i = 0; ok && i < 20; ++i) {
    av_frame_make_writable(frame);
    // Red is Y 81, U 90, V 240; green Y 145, U 54, V 34.
    const int y = i == 0 ? 81 : 145, u = i == 0 ? 90 : 54, v = i == 0 ? 240 : 34;
    // Rows are addressed by linesize, which can be larger than the 64 visible bytes.
    for (int row = 0; row < 48; ++row) memset(frame->data[0] + row * frame->linesize[0], y, 64);
    for (int row = 0; row < 24; ++row) {
      memset(frame->data[1] + row * frame->linesize[1], u, 32);
      memset(frame->data[2] + row * frame->linesize[2], v, 32);
    }
    frame->pts = i;
    ok = avcodec_send_frame(enc, frame) >= 0;
    drain();
  }
  if (ok) {
    // Sending a null frame flushes the encoder, and the following drain writes the packets still
    // held inside it.
    avcodec_send_frame(enc, nullptr);
    drain();
    ok = av_write_trailer(out) >= 0;
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  // pb is set only when avio_open succeeded.
  if (out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  return ok;
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = std::make_unique<TPreviewImage>();
    // The control is 300 × 300 and shown, because the visibility checks and grab need a shown
    // widget. Middle samples the pixel at (150, 150).
    image_->resize(300, 300);
    image_->show();
  }

  // Shows the file and waits until the preview thread's answer was applied.
  TPreviewTier Show(const std::string& path) {
    // The answer comes from the preview thread. IsPending stays true until that answer has been
    // applied on this thread, and ProcessUntil pumps the events that apply it.
    image_->ShowFilePreview(path);
    EXPECT_TRUE(ProcessUntil([&] { return !image_->IsPending(); }));
    return image_->Tier();
  }

  std::string Png(const std::string& name, QColor colour, QSize size = {640, 480}) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    const std::string path = dir_ / name;
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    return path;
  }

  std::string Pdf(const std::string& name) {
    const std::string path = dir_ / name;
    // The painter is destroyed before the writer when the function returns, which finishes the
    // page. The file is therefore complete by the time the caller uses the path.
    QPdfWriter pdf(QString::fromStdString(path));
    QPainter p(&pdf);
    p.drawText(QPoint(200, 400), "First page");
    return path;
  }

  // The picture's colour in the middle of the control.
  QColor Middle() {
    // grab also renders child widgets, so a live viewer or the white background shows in the
    // sampled pixel.
    return image_->grab().toImage().pixelColor(image_->width() / 2, image_->height() / 2);
  }

  TTempDir dir_;
  std::unique_ptr<TPreviewImage> image_;
};

TEST_F(PreviewTest, TextIsShownLiveWithItsEncoding) {
  const std::string path = dir_.WriteFile("notes.txt", "Grüße aus Köln\nzweite Zeile\n");
  ASSERT_EQ(Show(path), TPreviewTier::ptLiveText);
  auto* viewer = qobject_cast<QPlainTextEdit*>(image_->LiveViewer());
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isReadOnly());
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->geometry(), image_->rect());
  EXPECT_EQ(viewer->toPlainText(), QString::fromUtf8("Grüße aus Köln\nzweite Zeile\n"));
  // CurrentLiveViewer is static and tracks the one viewer in the program.
  EXPECT_EQ(TPreviewImage::CurrentLiveViewer(), viewer);

  // Cleared: no viewer, white.
  image_->ClearFilePreview();
  EXPECT_EQ(image_->LiveViewer(), nullptr);
  EXPECT_EQ(TPreviewImage::CurrentLiveViewer(), nullptr);
  EXPECT_EQ(image_->Tier(), TPreviewTier::ptNone);
  EXPECT_EQ(Middle(), QColor(Qt::white));
}

TEST_F(PreviewTest, TextDecodingFollowsMarksAndKeepsBadBytesVisible) {
  struct TCase {
    const char* what;
    QByteArray bytes;
    QString want;
  };
  // The bytes above 0x7F are single Latin-1 letters and are invalid as UTF-8. The literal is split
  // after each escape because a hex escape would otherwise also consume a following letter such as
  // b, c or e.
  const QByteArray latin1_text =
      "Sehr geehrte Damen und Herren, f\xfc"
      "r die \xdc"
      "bersendung der Unterlagen m\xf6"
      "chten wir uns herzlich bedanken. Die Gr\xf6\xdf"
      "e der Dateien ist gering, die \xc4nderungen sind markiert.";
  const TCase cases[] = {
      {"UTF-8", "a\xc3\xa4z", QString::fromUtf8("aäz")},
      {"UTF-8 with a byte-order mark", "\xef\xbb\xbfok", "ok"},
      {"UTF-16 LE with a byte-order mark", QByteArray("\xff\xfeh\0i\0", 6), "hi"},
      {"an invalid byte in UTF-8 text",
       "ab\xc3\xa4\xff\xc3\xa4"
       "cd",
       QString::fromUtf8("abä\uFFFDäcd")},
      {"Latin-1 prose", latin1_text, QString::fromLatin1(latin1_text)},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(DecodeTextPreview(c.bytes), c.want) << c.what;
  }
  // Only the first 64 KiB are read.
  const std::string path = dir_.WriteFile("long.txt", std::string(200 * 1024, 'x'));
  ASSERT_EQ(Show(path), TPreviewTier::ptLiveText);
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(image_->LiveViewer())->toPlainText().size(),
            kTextPreviewBytes);
}

TEST_F(PreviewTest, OnlyOneLiveViewerExistsInTheProgram) {
  const std::string text = dir_.WriteFile("a.txt", "a");
  ASSERT_EQ(Show(text), TPreviewTier::ptLiveText);
  // A second control that shows text takes the live viewer over, and the first control is left
  // without one.
  TPreviewImage other;
  other.resize(200, 200);
  other.ShowFilePreview(dir_.WriteFile("b.txt", "b"));
  ASSERT_TRUE(ProcessUntil([&] { return !other.IsPending(); }));
  ASSERT_NE(other.LiveViewer(), nullptr);
  EXPECT_EQ(image_->LiveViewer(), nullptr);
  EXPECT_EQ(TPreviewImage::CurrentLiveViewer(), other.LiveViewer());
}

TEST_F(PreviewTest, APdfShowsItsFirstPageLive) {
  ASSERT_EQ(Show(Pdf("report.pdf")), TPreviewTier::ptLivePdf);
  ASSERT_NE(image_->LiveViewer(), nullptr);
  EXPECT_EQ(image_->LiveViewer()->objectName(), "ltLivePdfPreview");
}

TEST_F(PreviewTest, APictureBecomesAThumbnailFittedToTheControl) {
  // The 2000 × 1000 picture must shrink to at most 300 wide while keeping its 2:1 ratio.
  // deviceIndependentSize removes the screen's pixel ratio.
  ASSERT_EQ(Show(Png("red.png", Qt::red, {2000, 1000})), TPreviewTier::ptThumbnail);
  EXPECT_EQ(image_->LiveViewer(), nullptr);
  const QSizeF shown = image_->Picture().deviceIndependentSize();
  EXPECT_LE(shown.width(), 300);
  EXPECT_EQ(shown.width(), 2 * shown.height());
  EXPECT_EQ(Middle(), QColor(Qt::red));
}

TEST_F(PreviewTest, AVideoShowsAFrameFromATenthIntoIt) {
  const std::string path = dir_ / "clip.mkv";
  ASSERT_TRUE(WriteVideo(path));
  ASSERT_EQ(Show(path), TPreviewTier::ptThumbnail);
  const QColor middle = Middle();
  // The limits leave room for the lossy JPEG colours. The middle pixel must be clearly green and
  // must not be the red first frame.
  EXPECT_GT(middle.green(), 200) << middle.name().toStdString();
  EXPECT_LT(middle.red(), 60) << middle.name().toStdString();
}

TEST_F(PreviewTest, TheDesktopsThumbnailIsUsedWhileItMatchesTheFile) {
  const std::string path = Png("photo.png", Qt::blue);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // A green thumbnail in the shared cache; the file itself is blue.
  const QString cached = ThumbnailCachePath(path, "large");
  QDir().mkpath(QFileInfo(cached).path());
  QImage thumb(256, 192, QImage::Format_RGB32);
  thumb.fill(Qt::green);
  thumb.setText("Thumb::URI", QString::fromLatin1(ThumbnailUri(path)));
  thumb.setText("Thumb::MTime", QString::number(st.st_mtime));
  ASSERT_TRUE(thumb.save(cached, "PNG"));
  ASSERT_EQ(Show(path), TPreviewTier::ptThumbnail);
  EXPECT_EQ(Middle(), QColor(Qt::green));

  // Out of date: the file is decoded instead.
  thumb.setText("Thumb::MTime", QString::number(st.st_mtime - 60));
  ASSERT_TRUE(thumb.save(cached, "PNG"));
  image_->ClearFilePreview();
  ASSERT_EQ(Show(path), TPreviewTier::ptThumbnail);
  EXPECT_EQ(Middle(), QColor(Qt::blue));
  // The cache entry is not inside dir_, so it is removed by hand.
  QFile::remove(cached);
}

TEST_F(PreviewTest, FilesWithoutABetterPreviewShowTheirIcon) {
  struct TCase {
    const char* name;
    std::string content;
  };
  // The cases are raw bytes, a PNG signature without picture data, a PDF header without a valid
  // body, and a file name whose bytes are not valid UTF-8. None of them gives text, a PDF page or
  // a picture.
  const TCase cases[] = {
      {"data.bin", std::string("\x00\x01\x02\xfe\xff\x00garbage", 13)},
      {"broken.png", "\x89PNG\r\n\x1a\n this is no picture"},
      {"broken.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog broken"},
      {"\xff\xfe odd name.bin", std::string(40, '\x01')},
  };
  for (const TCase& c : cases) {
    // The preview is cleared before each case, so every result is freshly made for that file.
    image_->ClearFilePreview();
    EXPECT_EQ(Show(dir_.WriteFile(c.name, c.content)), TPreviewTier::ptIcon) << c.name;
    EXPECT_FALSE(image_->Picture().isNull()) << c.name;
    EXPECT_EQ(image_->LiveViewer(), nullptr) << c.name;
  }
}

TEST_F(PreviewTest, AFileThatVanishedLeavesTheControlWhite) {
  const std::string path = dir_.WriteFile("gone.txt", "soon gone");
  // The file is removed before the preview is asked for. That leaves no tier, no picture and a
  // white control.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_EQ(Show(path), TPreviewTier::ptNone);
  EXPECT_TRUE(image_->Picture().isNull());
  EXPECT_EQ(image_->LiveViewer(), nullptr);
  EXPECT_EQ(Middle(), QColor(Qt::white));
}

TEST_F(PreviewTest, OnlyTheNewestRequestIsShown) {
  const std::string big = Png("big.png", Qt::red, {4000, 3000});
  const std::string text = dir_.WriteFile("last.txt", "the last one");
  // The large picture takes longer to decode, and the text is asked for right after it, so the
  // text request is the newest.
  image_->ShowFilePreview(big);
  image_->ShowFilePreview(text);
  ASSERT_TRUE(ProcessUntil([&] { return !image_->IsPending(); }));
  // Whatever the thread finished first, the picture was not shown after the text.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(image_->Tier(), TPreviewTier::ptLiveText);
  EXPECT_TRUE(image_->Picture().isNull());
}

}  // namespace
}  // namespace nrv::ui::testing
