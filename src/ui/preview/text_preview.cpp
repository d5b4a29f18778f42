#include "ui/preview/text_preview.h"

#include <unicode/ucsdet.h>
#include <unicode/utf8.h>

#include <QIODevice>
#include <QStringDecoder>
#include <memory>

namespace nrv::ui {

namespace {

// Whether the bytes are UTF-8; a sequence cut off at the end (the preview
// stops at a fixed size) does not count against it.
bool IsUtf8(const QByteArray& bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.constData());
  const int32_t n = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    if (c < 0) return n - start < 4 && i == n;
  }
  return true;
}

// The encoding ICU names with some confidence, or empty.
QByteArray DetectedEncoding(const QByteArray& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status),
                                                                      &ucsdet_close);
  if (U_FAILURE(status)) return {};
  ucsdet_setText(detector.get(), bytes.constData(), static_cast<int32_t>(bytes.size()), &status);
  const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
  if (U_FAILURE(status) || !match) return {};
  const int32_t confidence = ucsdet_getConfidence(match, &status);
  const char* name = ucsdet_getName(match, &status);
  if (U_FAILURE(status) || !name || confidence < 30) return {};
  return name;
}

}  // namespace

QString DecodeTextPreview(const QByteArray& bytes) {
  if (auto bom = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*bom);
    return decoder.decode(bytes);
  }
  if (!IsUtf8(bytes)) {
    const QByteArray name = DetectedEncoding(bytes);
    if (!name.isEmpty()) {
      QStringDecoder decoder(name.constData());
      if (decoder.isValid()) return decoder.decode(bytes);
    }
  }
  // UTF-8; what is not UTF-8 becomes U+FFFD.
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder.decode(bytes);
  // A sequence cut at the preview's end is not an error in the file.
  return text;
}

QString ReadTextPreview(QIODevice& device) {
  return DecodeTextPreview(device.read(kTextPreviewBytes));
}

}  // namespace nrv::ui
