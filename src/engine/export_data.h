#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/date_time.h"
#include "engine/file_info.h"
#include "engine/scan_enums.h"

namespace nrv {

class TScanEngine;

// The report formats; the numbers are those of the process menu's items
// (format = tag mod 4).
enum class TExportFormat : uint8_t { efTxt = 0, efCsv = 1, efHtml = 2, efXls = 3 };

// Everything a writer needs, gathered from the engine once. The rows are
// shared references to the engine's items, so gathering copies no names.
struct TExportData {
  std::vector<TSupportedAttribute> attributes;
  std::vector<std::string> titles;  // translated, one per attribute
  std::vector<IFileInfoPtr> rows;   // the exported items, in the list's order
  std::vector<int32_t> positions;   // 1-based position of each row in the whole list

  // The summary.
  TDateTime moment;            // when the export was made
  std::string date_of_search;  // "Saturday, December 12, 2026,  10:59:23"
  std::string title_date;      // the same without the weekday, for the page title
  int64_t total_count = 0;     // every item of the list, also when only the selected go out
  std::string originals_size;  // FormatExportSize texts
  std::string duplicates_size;
  std::vector<std::string> include_paths;

  bool local_file_system = false;  // paths are local files (HTML links them)
  char decimal_separator = '.';
  char list_separator = ',';
};

// One writer per format. Write() creates or replaces the file and throws
// std::exception on any failure; a failed export never leaves a half-written
// file under the chosen name.
class TExportWriter {
 public:
  virtual ~TExportWriter() = default;
  virtual void Write(const TExportData& data, const std::string& file_name) = 0;
};

std::unique_ptr<TExportWriter> MakeExportWriter(TExportFormat format);
std::unique_ptr<TExportWriter> MakeTxtWriter();
std::unique_ptr<TExportWriter> MakeCsvWriter();
std::unique_ptr<TExportWriter> MakeHtmlWriter();
std::unique_ptr<TExportWriter> MakeXlsWriter();

// Collects the rows (all items of the filtered list, or the checked ones) and
// the summary at `moment`.
TExportData GatherExportData(TScanEngine& engine, bool selected_only, TDateTime moment);

enum class TExportOutcome : uint8_t {
  eoWritten,          // the file is complete
  eoNothingSelected,  // selected only, but nothing is checked: nothing written
  eoFailed,           // logged as "Failed to export data to ...: file"
};

// The core of the process menu's export items: gathers, writes, logs a failure.
// Opening the file afterwards is the front end's part. `why`, when given,
// receives the reason of a failure.
TExportOutcome ExportResults(TScanEngine& engine, TExportFormat format, bool selected_only,
                             const std::string& file_name, std::string* why = nullptr);

// The message for eoNothingSelected, untranslated.
inline constexpr const char* kNothingToExportText = "No items selected. Nothing to export.";

// --- the pieces every writer shares ---

// "512 B", "1023 KB", "1.00 MB", "1.00 GB" (units translated, the given
// decimal separator).
std::string FormatExportSize(int64_t bytes, char decimal_separator);
// A cell's text: "True"/"False" translated, integers in decimal, dates in the
// user's date and time format, strings as they are.
std::string ExportCellText(const TAttributeValue& value);
// The translated column title of an attribute.
std::string AttributeTitle(TSupportedAttribute attr);
// "20261212-105923": the local date and time of `moment` in proposed file names.
std::string FileNameStamp(TDateTime moment);
// "export20261212-105923.txt" for the local time of `moment`.
std::string ProposedExportFileName(TExportFormat format, TDateTime moment);
std::string ExportExtension(TExportFormat format);
// The save dialog filter, "Text files (*.txt)|*.txt" (untranslated).
std::string ExportFilter(TExportFormat format);
// Parses "txt", "csv", "html", "xls"; false for anything else.
bool ParseExportFormat(const std::string& name, TExportFormat& format);
// The CSV field separator of the user's locale: ";" where the decimal
// separator is a comma, "," elsewhere.
char UserListSeparator();
// The local date and time texts of the summary, in the user's locale (LC_TIME).
std::string LongDateTimeText(TDateTime moment, bool with_weekday);

}  // namespace nrv
