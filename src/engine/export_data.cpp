/*
 * Gathers a scan's results into one TExportData and supplies the formatting every export writer
 * shares: sizes, dates, cell texts, column titles, file names and separators. ExportResults is the
 * entry point. It checks the selection, calls GatherExportData at the current time, hands the data
 * to the writer that MakeExportWriter picks for the format, and turns any std::exception into a
 * logged eoFailed. Dates follow a language chosen in the user's formats when one is set; otherwise
 * they follow the environment's LC_TIME through a locale object made once. The program's own
 * locale is left at "C".
 */
#include "engine/export_data.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <variant>

#include "engine/scan_engine.h"
#include "services/app_log.h"
#include "services/settings_values.h"
#include "services/translation.h"
#include "services/user_formats.h"

namespace nrv {

namespace {

// The user's LC_TIME (from the environment), made once: the program itself
// keeps the "C" locale so that nothing else changes under it.
locale_t UserTimeLocale() {
  // The lambda runs once, on first use, and the static keeps the locale for the whole process. If
  // the environment names a locale that cannot be loaded, the plain "C" time locale is used
  // instead.
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  }();
  return loc;
}

// strftime_l returns 0 when the result would not fit in 256 bytes, so such a format yields an
// empty string rather than a cut-off one.
std::string FormatLocalTime(TDateTime t, const char* format) {
  const std::tm tm = t.ToLocalTm();
  char buf[256];
  const size_t n = strftime_l(buf, sizeof buf, format, &tm, UserTimeLocale());
  return std::string(buf, n);
}

// Only the text of the failure log line; a byte outside the four formats gets a bare ": ".
const char* FormatTag(TExportFormat f) {
  switch (f) {
    case TExportFormat::efTxt:
      return " to TXT: ";
    case TExportFormat::efCsv:
      return " to CSV: ";
    case TExportFormat::efHtml:
      return " to HTM: ";
    case TExportFormat::efXls:
      return " to XLS: ";
  }
  return ": ";
}

}  // namespace

// Below 1 KiB and 1 MiB the value is truncated to a whole number: 1536 gives "1 KB". Larger values
// get two decimals: 1572864 gives "1.50 MB" and 1073741824 gives "1.00 GB". Negative values fall
// into the first branch.
std::string FormatExportSize(int64_t bytes, char decimal_separator) {
  constexpr int64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  char buf[64];
  if (bytes < kKiB) return std::to_string(bytes) + " " + Translate("B");
  if (bytes < kMiB) return std::to_string(bytes / kKiB) + " " + Translate("KB");
  const bool giga = bytes >= kGiB;
  // snprintf runs under the program's "C" locale, so it always writes '.'; the next step swaps
  // that for the user's separator.
  std::snprintf(buf, sizeof buf, "%.2f",
                static_cast<double>(bytes) / static_cast<double>(giga ? kGiB : kMiB));
  std::string number = buf;
  if (auto dot = number.find('.'); dot != std::string::npos) number[dot] = decimal_separator;
  return number + " " + Translate(giga ? "GB" : "MB");
}

std::string LongDateTimeText(TDateTime moment, bool with_weekday) {
  // A language chosen in the user's formats overrides the environment's LC_TIME.
  if (const auto language = UserFormatLanguage()) {
    return FormatDateInLanguage(
        moment, with_weekday ? TDateForm::dfWeekdayDateTime : TDateForm::dfLongDateTime, *language);
  }
  // "%-d" prints the day without padding (a glibc strftime flag), and "%X" prints the locale's
  // time form.
  return FormatLocalTime(moment, with_weekday ? "%A, %B %-d, %Y,  %X" : "%B %-d, %Y,  %X");
}

std::string ExportCellText(const TAttributeValue& value) {
  struct TVisitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(bool v) const { return Translate(v ? "True" : "False"); }
    std::string operator()(TDateTime v) const {
      if (const auto language = UserFormatLanguage()) {
        return FormatDateInLanguage(v, TDateForm::dfDateTime, *language);
      }
      // The "C" locale's own date form has a two-digit year; the ISO form
      // reads better there and sorts as text.
      static const bool c_like =
          std::strcmp(nl_langinfo_l(D_FMT, UserTimeLocale()), "%m/%d/%y") == 0;
      return FormatLocalTime(v, c_like ? "%Y-%m-%d %H:%M:%S" : "%x %X");
    }
  };
  return std::visit(TVisitor{}, value);
}

std::string AttributeTitle(TSupportedAttribute attr) {
  // Indexed by the attribute's numeric value, so the order of this table has to match
  // TSupportedAttribute. Values past its end get an empty title.
  static const char* const kNames[] = {"Group", "Name",   "Path",     "Size",     "Modified",
                                       "Album", "Artist", "Bitrate",  "Duration", "Genre",
                                       "Title", "Track",  "Year",     "Subject",  "From",
                                       "To",    "Sent",   "Received", "Master"};
  const auto i = static_cast<size_t>(attr);
  return i < std::size(kNames) ? Translate(kNames[i]) : std::string();
}

std::string ExportExtension(TExportFormat format) {
  static const char* const kExt[] = {"txt", "csv", "html", "xls"};
  // The mask keeps any byte in 0..3, matching the menu tag mod 4.
  return kExt[static_cast<size_t>(format) & 3];
}

std::string ExportFilter(TExportFormat format) {
  static const char* const kFilters[] = {
      "Text files (*.txt)|*.txt", "Comma separated values (*.csv)|*.csv",
      "HTML files (*.html)|*.html", "Excel worksheets (*.xls)|*.xls"};
  return kFilters[static_cast<size_t>(format) & 3];
}

std::string FileNameStamp(TDateTime moment) {
  const std::tm tm = moment.ToLocalTm();
  char buf[32];
  // Fifteen characters plus the terminator, such as "20261212-105923", fit well inside 32 bytes.
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::string ProposedExportFileName(TExportFormat format, TDateTime moment) {
  return "export" + FileNameStamp(moment) + "." + ExportExtension(format);
}

// The names are matched against ExportExtension exactly and with case, so "html" is accepted but
// "htm" and "TXT" are not.
bool ParseExportFormat(const std::string& name, TExportFormat& format) {
  for (auto f :
       {TExportFormat::efTxt, TExportFormat::efCsv, TExportFormat::efHtml, TExportFormat::efXls}) {
    if (name == ExportExtension(f)) {
      format = f;
      return true;
    }
  }
  return false;
}

namespace {

// The decimal separator of numbers in an export, with the dates' conventions.
char UserExportDecimalSeparator() {
  if (const auto language = UserFormatLanguage()) return DecimalSeparatorOf(*language);
  return settings_values::UserDecimalSeparator();
}

}  // namespace

char UserListSeparator() {
  // With a comma as decimal separator (for example "1,50 MB"), fields are split by ';' so the
  // numbers stay whole in CSV.
  return UserExportDecimalSeparator() == ',' ? ';' : ',';
}

TExportData GatherExportData(TScanEngine& engine, bool selected_only, TDateTime moment) {
  TExportData d;
  d.attributes = engine.GetSupportedAttributes();
  for (auto a : d.attributes) d.titles.push_back(AttributeTitle(a));
  const auto& files = engine.GetFiles();
  d.total_count = static_cast<int64_t>(files.size());
  // Positions count from 1 in the whole list, not among the exported rows. If only the 3rd and 7th
  // items are checked, positions are 3 and 7, while total_count still counts every item.
  if (selected_only) {
    for (size_t i = 0; i < files.size(); ++i) {
      if (!files[i]->IsChecked()) continue;
      d.rows.push_back(files[i]);
      d.positions.push_back(static_cast<int32_t>(i + 1));
    }
  } else {
    d.rows = files;
    d.positions.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) d.positions.push_back(static_cast<int32_t>(i + 1));
  }
  d.moment = moment;
  d.date_of_search = LongDateTimeText(moment, true);
  d.title_date = LongDateTimeText(moment, false);
  d.decimal_separator = UserExportDecimalSeparator();
  d.list_separator = UserListSeparator();
  const TScanProgressInfo p = engine.GetProgress();
  // The originals' size is the total minus the duplicates, from one progress snapshot so the two
  // agree.
  d.originals_size = FormatExportSize(p.TotalSize - p.DuplicatesSize, d.decimal_separator);
  d.duplicates_size = FormatExportSize(p.DuplicatesSize, d.decimal_separator);
  d.include_paths = engine.ScanSettings().IncludePaths;
  d.local_file_system = engine.GetSupportedFeatures().Contains(TScannerFeature::sfLocalFileSystem);
  return d;
}

std::unique_ptr<TExportWriter> MakeExportWriter(TExportFormat format) {
  switch (format) {
    case TExportFormat::efTxt:
      return MakeTxtWriter();
    case TExportFormat::efCsv:
      return MakeCsvWriter();
    case TExportFormat::efHtml:
      return MakeHtmlWriter();
    case TExportFormat::efXls:
      return MakeXlsWriter();
  }
  return nullptr;
}

TExportOutcome ExportResults(TScanEngine& engine, TExportFormat format, bool selected_only,
                             const std::string& file_name, std::string* why) {
  try {
    // Checked before gathering, so an empty selection writes and logs nothing.
    if (selected_only && !engine.HasSelectedItems()) return TExportOutcome::eoNothingSelected;
    const TExportData data = GatherExportData(engine, selected_only, TDateTime::Now());
    MakeExportWriter(format)->Write(data, file_name);
    return TExportOutcome::eoWritten;
  } catch (const std::exception& e) {
    AppLog().WriteLogException(std::string("Failed to export data") + FormatTag(format) + file_name,
                               e);
    if (why) *why = e.what();
    return TExportOutcome::eoFailed;
  }
}

}  // namespace nrv
