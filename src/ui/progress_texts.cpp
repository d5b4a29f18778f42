/*
 * Turns durations, counts and byte amounts into window text, and fills counts into translated
 * sentences, picking the singular form only for a count of exactly one.
 */
#include "ui/progress_texts.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "services/code_utils.h"
#include "ui/ui_text.h"

namespace nrv::ui {

QString FormatSpan(std::chrono::milliseconds span) {
  // Negative spans show as 00:00:00. For example, 90,061,000 ms is 90,061 s, and 25 h mod 24 = 1,
  // so it shows as 01:01:01.
  const int64_t total = std::max<int64_t>(0, span.count() / 1000);
  const int64_t hours = (total / 3600) % 24;
  const int64_t minutes = (total / 60) % 60;
  const int64_t seconds = total % 60;
  return QString("%1:%2:%3")
      .arg(hours, 2, 10, QChar('0'))
      .arg(minutes, 2, 10, QChar('0'))
      .arg(seconds, 2, 10, QChar('0'));
}

QString FormatCount(int64_t count) {
  QString digits = QString::number(std::llabs(count));
  // Spaces go in from the right: "1234567" gets one before index 4, then before index 1, giving "1
  // 234 567".
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QChar(' '));
  return count < 0 ? "-" + digits : digits;
}

}  // namespace nrv::ui

namespace nrv::ui {

QString FillCounts(const QString& format, std::initializer_list<int64_t> numbers) {
  QString out = format;
  qsizetype from = 0;
  for (int64_t n : numbers) {
    const qsizetype at = out.indexOf("%d", from);
    if (at < 0) break;
    const QString text = QString::number(n);
    out.replace(at, 2, text);
    // Searching on after the inserted number keeps it from being scanned again; surplus numbers
    // are ignored, and surplus placeholders stay as "%d".
    from = at + text.size();
  }
  return out;
}

QString TxCount(int64_t count, const char* one, const char* many,
                std::initializer_list<int64_t> numbers) {
  const QString format = Tx(count == 1 ? one : many);
  if (numbers.size() == 0) return FillCounts(format, {count});
  return FillCounts(format, numbers);
}

QString FormatBytes(int64_t bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
  int unit = 3;  // the formatter picks the unit
  const std::string number = FormatSize(bytes, unit);
  // The clamp keeps whatever unit FormatSize leaves within the four-entry table.
  return QString::fromStdString(number).trimmed() + " " + Tx(kUnits[std::clamp(unit, 0, 3)]);
}

}  // namespace nrv::ui
