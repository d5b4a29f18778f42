// The four report writers on a real scan: the bytes each format fixes (BOM,
// line ends, separators, quoting, escaping, row colours) and the summary.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/export_data.h"
#include "engine/scan_engine.h"
#include "export_test_support.h"
#include "services/language_controller.h"
#include "services/translation.h"
#include "services/user_formats.h"

namespace nrv::testing {
namespace {

// Sizes under 1024 are bytes, under 1048576 whole kilobytes, and above that megabytes or gigabytes
// with two decimals. 1048575 gives "1023 KB" and 1073741823 gives "1024.00 MB", so the figures are
// cut off, not rounded. The second argument is the decimal mark.
TEST(ExportSize, UnitsAndDecimalsAtTheirBounds) {
  struct {
    int64_t bytes;
    char sep;
    const char* text;
  } cases[] = {
      {0, '.', "0 B"},
      {1023, '.', "1023 B"},
      {1024, '.', "1 KB"},
      {1048575, '.', "1023 KB"},
      {1048576, '.', "1.00 MB"},
      {1048576, ',', "1,00 MB"},
      {1073741823, '.', "1024.00 MB"},
      {int64_t{1} << 30, '.', "1.00 GB"},
      {(int64_t{3} << 30) / 2, ',', "1,50 GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatExportSize(c.bytes, c.sep), c.text) << c.bytes;
  }
}

// A proposed name is "export", then the local time as yyyymmdd-hhmmss, then the format's
// extension. Parsing takes the extension text and rejects "xlsx".
TEST(ExportNames, ProposedNamesFiltersAndFormats) {
  TDateTime t;
  ASSERT_TRUE(TDateTime::FromLocal(2026, 3, 4, 5, 6, 7, t));
  EXPECT_EQ(ProposedExportFileName(TExportFormat::efTxt, t), "export20260304-050607.txt");
  EXPECT_EQ(ProposedExportFileName(TExportFormat::efHtml, t), "export20260304-050607.html");
  EXPECT_EQ(ExportFilter(TExportFormat::efXls), "Excel worksheets (*.xls)|*.xls");
  TExportFormat f;
  EXPECT_TRUE(ParseExportFormat("csv", f));
  EXPECT_EQ(f, TExportFormat::efCsv);
  EXPECT_FALSE(ParseExportFormat("xlsx", f));
}

// The date beside "Date of Search" is the day of the export also late in the
// evening (it once named the next day after 21:00).
TEST(ExportSummary, DateOfSearchIsTheMomentOfTheExport) {
  TDateTime late;
  ASSERT_TRUE(TDateTime::FromLocal(2026, 3, 14, 22, 30, 0, late));
  const std::string text = LongDateTimeText(late, true);
  // In both forms two spaces separate the date from the time, and with false the text starts at
  // the month name.
  EXPECT_NE(text.find("14, 2026,  "), std::string::npos) << text;
  EXPECT_EQ(text.find("15, 2026"), std::string::npos) << text;
  EXPECT_NE(text.find("22:30:00"), std::string::npos) << text;
  EXPECT_EQ(LongDateTimeText(late, false).rfind("March 14, 2026,  ", 0), 0u);
}

// A German program writes German dates and decimal commas into its exports,
// whatever the system's locale; English keeps the system's conventions.
TEST(ExportSummary, DatesAndNumbersFollowTheChosenLanguage) {
  // Exports use German formats only when German is chosen and the system locale is not German
  // already; every other case gives no language.
  const struct {
    const char* chosen;
    const char* system;
    std::optional<std::string> language;
  } cases[] = {
      {"de", "C", "de"},
      {"de", "en_US.UTF-8", "de"},
      {"de", "de_AT.UTF-8", std::nullopt},
      {"en", "de_DE.UTF-8", std::nullopt},
      {"", "C", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserFormatLanguageFor(c.chosen, c.system), c.language) << c.chosen << " " << c.system;
  }
  EXPECT_EQ(DecimalSeparatorOf("de"), ',');
  EXPECT_EQ(DecimalSeparatorOf("en"), '.');

  // With the C locale the system supplies no German conventions, so German output below can only
  // come from the chosen language.
  setenv("LC_ALL", "C", 1);
  LanguageController().SetLanguagesPath(NORVALIS_SOURCE_LANGUAGES);
  // With German current, the long form with true begins with the weekday and a day-month-year
  // date, and a date cell reads dd.mm.yyyy, hh:mm:ss.
  LanguageController().SetCurrentLanguage("de");
  TDateTime late;
  ASSERT_TRUE(TDateTime::FromLocal(2026, 3, 14, 22, 30, 0, late));
  EXPECT_EQ(LongDateTimeText(late, true).rfind("Samstag, 14. März 2026", 0), 0u)
      << LongDateTimeText(late, true);
  EXPECT_NE(LongDateTimeText(late, true).find("22:30:00"), std::string::npos);
  EXPECT_EQ(ExportCellText(TAttributeValue{late}), "14.03.2026, 22:30:00");
  // The controller is shared, so English is restored for later tests, and the last check confirms
  // the switch.
  LanguageController().SetCurrentLanguage("en");
  EXPECT_EQ(LongDateTimeText(late, false).rfind("March 14, 2026,  ", 0), 0u);
}

// A real scan of a temporary tree with two groups of identical files: "group one" (9 bytes) twice
// and "second group!" (13 bytes) twice. The names hold what writers must handle: '#', '%' and a
// space in a folder, HTML specials and quotes in a file name, and a 0xFF byte that is not UTF-8.
class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterScanModes(engine);
    odd = tree.MakeDir("we#ird %dir");
    tree.WriteFile("we#ird %dir/a1.txt", "group one");
    tree.WriteFile("a2.txt", "group one");
    tree.WriteFile("b<1>&\"q\".txt", "second group!");
    tree.WriteFile("b\xff.txt", "second group!");
    RunScan(engine, 0, ConfigFor({tree.Path() + "/"}));
    ASSERT_EQ(engine.GetGroups().size(), 2u);
    ASSERT_EQ(engine.GetFiles().size(), 4u);
  }

  // Gathers the export data with the current time, sets the CSV separator, and writes with the
  // format's writer into out. It returns the raw bytes, so tests check the encoding as well as the
  // text.
  std::string Write(TExportFormat format, bool selected_only = false, char list_separator = ',') {
    TExportData d = GatherExportData(engine, selected_only, TDateTime::Now());
    d.list_separator = list_separator;
    const std::string file = out / ("r." + ExportExtension(format));
    MakeExportWriter(format)->Write(d, file);
    return ReadAll(file);
  }

  TScanEngine engine;
  TTempDir tree, out;
  std::string odd;
};

TEST_F(Export, TextIsUtf16WithBomAndCrLfAndPadsColumns) {
  const std::string bytes = Write(TExportFormat::efTxt);
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // Stepping by two from the end of the BOM keeps each comparison on one UTF-16 unit, and every LF
  // unit must follow a CR unit.
  for (size_t i = 2; i + 3 < bytes.size(); i += 2) {
    if (bytes.compare(i, 2, std::string("\n\0", 2)) == 0) {
      EXPECT_EQ(bytes.compare(i - 2, 2, std::string("\r\0", 2)), 0) << "bare LF at " << i;
    }
  }
  const std::string text = FromUtf16Le(bytes);
  // Labels are padded to 35 characters, which is "Number of Originals and Duplicates" plus one
  // space. The searched folder's line is indented by the same 35 spaces.
  EXPECT_EQ(text.rfind("List of Duplicate Files\r\nDate of Search                     ", 0), 0u);
  EXPECT_NE(text.find("Number of Originals and Duplicates 4\r\n"), std::string::npos);
  EXPECT_NE(text.find(std::string(35, ' ') + tree.Path() + "/\r\n"), std::string::npos);
  // "#" column: the digits of the count + 3; the name column: the longest name + 3.
  EXPECT_NE(text.find("\r\n#   Name           Path"), std::string::npos) << text;
  // With 4 files the count has one digit, so "#" is 4 wide. The longest name, b<1>&"q".txt, has 12
  // characters, so Name is 15 wide.
  EXPECT_NE(text.find("\r\n1   "), std::string::npos);
  EXPECT_NE(text.find("\r\n4   "), std::string::npos);
  // A byte that is not UTF-8 shows as the replacement character.
  EXPECT_NE(text.find("b\xEF\xBF\xBD.txt"), std::string::npos);
}

TEST_F(Export, SelectedOnlyTextNumbersTheExportedRowsFromOne) {
  // Only the second and fourth files are checked, so the two exported rows are numbered 1 and 2,
  // not by their place in the list.
  for (const auto& f : engine.GetFiles()) f->SetChecked(false);
  engine.GetFiles()[1]->SetChecked(true);
  engine.GetFiles()[3]->SetChecked(true);
  const std::string text = FromUtf16Le(Write(TExportFormat::efTxt, true));
  EXPECT_NE(text.find("\r\n1   "), std::string::npos);
  EXPECT_NE(text.find("\r\n2   "), std::string::npos);
  EXPECT_EQ(text.find("\r\n3   "), std::string::npos);
  // The count is of the whole list.
  EXPECT_NE(text.find("Number of Originals and Duplicates 4\r\n"), std::string::npos);
}

TEST_F(Export, NothingSelectedWritesNothing) {
  for (const auto& f : engine.GetFiles()) f->SetChecked(false);
  const std::string file = out / "none.csv";
  // With nothing checked and selected_only true, the export reports eoNothingSelected and no file
  // is created.
  EXPECT_EQ(ExportResults(engine, TExportFormat::efCsv, true, file),
            TExportOutcome::eoNothingSelected);
  EXPECT_FALSE(Present(file));
}

TEST_F(Export, AnEmptyResultWritesSummaryAndHeaderOnly) {
  // With no results the name column is just "Name" plus three spaces, and the count 0 has one
  // digit. So the output ends with the header line, including its trailing padding.
  engine.ClearResults();
  const std::string text = FromUtf16Le(Write(TExportFormat::efTxt));
  EXPECT_NE(text.find("Number of Originals and Duplicates 0\r\n"), std::string::npos);
  EXPECT_TRUE(
      text.ends_with("This List Includes\r\n#   Name   Path   Size   Group   Modified   \r\n"))
      << text;
}

TEST_F(Export, CsvQuotesEveryFieldDoublesQuotesAndKeepsTheNameBytes) {
  for (char sep : {',', ';'}) {
    const std::string csv = Write(TExportFormat::efCsv, false, sep);
    const std::string s(1, sep);
    EXPECT_EQ(csv.rfind("\"Name\"" + s + "\"Path\"" + s + "\"Size\"" + s + "\"Group\"" + s +
                            "\"Modified\"\r\n",
                        0),
              0u)
        << csv;
    EXPECT_NE(csv.find("\"b<1>&\"\"q\"\".txt\"" + s + "\"" + tree.Path() + "/\""),
              std::string::npos);
    // Unlike the text writer, CSV passes the 0xFF byte through unchanged rather than as a
    // replacement character.
    EXPECT_NE(csv.find("\"b\xff.txt\""), std::string::npos);
    EXPECT_NE(csv.find(s + "\"13\"" + s + "\"1\"" + s), std::string::npos) << "size and group";
    // One header line and four item lines, each ending in CR LF, give five of each character, so
    // no bare LF or stray CR appears.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\r'), 5);
  }
}

TEST_F(Export, HtmlEscapesTextsLinksFoldersAndColoursRowsByGroup) {
  const std::string bytes = Write(TExportFormat::efHtml);
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::string html = FromUtf16Le(bytes);
  EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
                       "<html>\r\n<head>\r\n\t<title>List of Duplicate Files - ",
                       0),
            0u);
  // The name's < > & and quotes become entities, and no raw "<1>" appears anywhere in the page.
  EXPECT_NE(html.find("<TD>b&lt;1&gt;&amp;&quot;q&quot;.txt</TD>"), std::string::npos);
  EXPECT_EQ(html.find("<1>"), std::string::npos);
  // In the href the folder name is percent-encoded ('#' as %23, space as %20, '%' as %25), while
  // the link text shows the plain path.
  EXPECT_NE(html.find("<a href=\"file://" + tree.Path() + "/we%23ird%20%25dir/\">" + tree.Path() +
                      "/we#ird %dir/</a>"),
            std::string::npos)
      << html;
  // Each group has two files, so each of the two row fills must appear on exactly two rows.
  size_t odd_rows = 0, even_rows = 0;
  for (size_t p = 0; (p = html.find("<TR bgcolor=\"#CEE0F4\">", p)) != std::string::npos; ++p) {
    ++odd_rows;
  }
  for (size_t p = 0; (p = html.find("<TR bgcolor=\"#E6EDF7\">", p)) != std::string::npos; ++p) {
    ++even_rows;
  }
  EXPECT_EQ(odd_rows, 2u);
  EXPECT_EQ(even_rows, 2u);
  EXPECT_TRUE(html.ends_with("  </TBODY>\r\n</TABLE>\r\n</body>\r\n</html>\r\n"));
}

TEST_F(Export, AFailedExportIsReportedAndLeavesNoFileBehind) {
  const std::string folder = out.MakeDir("a folder");  // a name that cannot be replaced
  for (auto f :
       {TExportFormat::efTxt, TExportFormat::efCsv, TExportFormat::efHtml, TExportFormat::efXls}) {
    std::string why;
    // The target is an existing folder, so every writer must return eoFailed and give a reason.
    EXPECT_EQ(ExportResults(engine, f, false, folder, &why), TExportOutcome::eoFailed);
    EXPECT_FALSE(why.empty());
  }
  // The output folder still holds only that subfolder, so no failed writer left a file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace nrv::testing
