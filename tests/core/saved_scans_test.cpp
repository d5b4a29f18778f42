// Saved scans, the last scan, profiles and the Excel import: round trips of
// real scans (names that are not UTF-8, names with line breaks) and every kind
// of bad input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "engine/export_data.h"
#include "engine/saved_scans.h"
#include "engine/scan_data_file.h"
#include "export_test_support.h"
#include "services/app_settings.h"
#include "services/settings_file.h"

namespace nrv::testing {
namespace {

std::string Deflated(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9);
  out.resize(size);
  return out;
}

std::string Length(int64_t n) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(static_cast<uint64_t>(n) >> (8 * i));
  return s;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ListedNames, EscapeOnlyWhatALineCannotHold) {
  struct {
    std::string name, line;
  } cases[] = {
      {"/a/plain.txt", "/a/plain.txt"}, {"/a/b\xff.txt", "/a/b\xff.txt"},
      {"/a/100%.txt", "/a/100%.txt"},   {"/a/line\nbreak", "%/a/line%0Abreak"},
      {"/a/cr\r%0A", "%/a/cr%0D%250A"}, {"%odd", "%%25odd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeListedName(c.name), c.line);
    EXPECT_EQ(UnescapeListedName(c.line), c.name);
  }
}

class SavedScans : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterScanModes(engine);
    settings.SetSettingsFileName(home / "settings.appsettings");
    settings.ResetToDefaults();
    tree.MakeDir("sub");
    tree.WriteFile("a.txt", "one content");
    tree.WriteFile("sub/b\xff.txt", "one content");
    tree.WriteFile("line\nbreak.txt", "one content");
    tree.WriteFile("p1.jpg", "picture");
    tree.WriteFile("sub/p2.jpg", "picture");
    tree.WriteFile("single.txt", "alone");
    RunScan(engine, 0, ConfigFor({tree.Path() + "/"}));
    before = GroupNames(engine);
    ASSERT_EQ(before.size(), 2u);
  }

  // Imports like the window: the settings' configuration over the scanned tree.
  TImportOutcome Import(const std::string& file) {
    auto outcome = ImportSavedScan(engine, settings, file, [&](const TScanImportData&) {
      return ConfigFor({tree.Path() + "/"});
    });
    if (outcome == TImportOutcome::ioStarted) engine.WaitForScan();
    return outcome;
  }

  TScanEngine engine;
  TAppSettings settings;
  TTempDir tree, home;
  std::vector<std::vector<std::string>> before;
};

TEST_F(SavedScans, SaveAndImportReproduceTheGroupsWithOddNames) {
  const std::string file = home / "s.scandata";
  ASSERT_TRUE(SaveScanDataFile(engine, settings, file));
  const TScanDataContent content = ReadScanDataFile(file);
  EXPECT_TRUE(content.has_settings);
  EXPECT_EQ(content.files.size(), 5u);
  EXPECT_NE(std::find(content.files.begin(), content.files.end(), tree / "line\nbreak.txt"),
            content.files.end());
  EXPECT_NE(std::find(content.files.begin(), content.files.end(), tree / "sub/b\xff.txt"),
            content.files.end());

  engine.ClearResults();
  ASSERT_EQ(Import(file), TImportOutcome::ioStarted);
  EXPECT_EQ(GroupNames(engine), before);
}

TEST_F(SavedScans, TheFileHoldsOnlyTheFilteredItemsAndImportScansOnlyThose) {
  engine.SetFilterCategory(TFileCategory::fcPictures);
  const std::string file = home / "pictures.scandata";
  ASSERT_TRUE(SaveScanDataFile(engine, settings, file));
  EXPECT_EQ(ReadScanDataFile(file).files.size(), 2u);
  engine.SetFilterCategory(TFileCategory::fcAllFiles);
  ASSERT_EQ(Import(file), TImportOutcome::ioStarted);
  EXPECT_EQ(GroupNames(engine),
            (std::vector<std::vector<std::string>>{{tree / "p1.jpg", tree / "sub/p2.jpg"}}));
}

TEST_F(SavedScans, TheSettingsBlockReplacesTheSettingsAndItsFolders) {
  settings.SetAutoSaveResults(true);
  settings.SetSaveResultsDirectory("/saved/here");
  settings.SaveFolders({"/x/", "/y\n/"}, "SHA256.Settings", "IncludeFolders");
  const std::string file = home / "s.scandata";
  ASSERT_TRUE(SaveScanDataFile(engine, settings, file));

  TAppSettings fresh;
  fresh.ResetToDefaults();
  EXPECT_EQ(LoadScanDataFile(fresh, file).size(), 5u);
  EXPECT_TRUE(fresh.AutoSaveResults());
  EXPECT_EQ(fresh.SaveResultsDirectory(), "/saved/here");
  EXPECT_EQ(fresh.GetFolders("SHA256.Settings", "IncludeFolders"),
            (std::vector<std::string>{"/x/", "/y\n/"}));
}

TEST_F(SavedScans, BadFilesImportNothingAndLeaveTheSettingsAlone) {
  const std::string settings_text = "[Preferences]\r\nSaveResultsDirectory=/from/file\r\n";
  const std::string list = (tree / "a.txt") + "\r\n";
  std::string valid = Deflated(Length(settings_text.size()) + settings_text + list);
  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a zlib stream", "plain text, not compressed"},
      {"an empty file", ""},
      {"a truncated stream", valid.substr(0, valid.size() / 2)},
      {"a length larger than the content", Deflated(Length(1000) + settings_text + list)},
      {"a negative length", Deflated(Length(-5) + settings_text + list)},
      {"eight bytes only", Deflated(Length(0))},
      {"a settings length of zero", Deflated(Length(0) + list)},
      {"a settings block that is no text", Deflated(Length(4) + std::string("\0\0\0\0", 4) + list)},
  };
  settings.SetSaveResultsDirectory("/kept");
  for (const auto& c : cases) {
    const std::string file = home / "bad.scandata";
    WriteBytes(file, c.bytes);
    EXPECT_TRUE(ImportData(engine, settings, TImportKind::ikScanData, file).Files.empty())
        << c.what;
    EXPECT_EQ(Import(file), TImportOutcome::ioNothingToImport) << c.what;
    EXPECT_EQ(settings.SaveResultsDirectory(), "/kept") << c.what;
  }
  // The same file whole is read.
  WriteBytes(home / "good.scandata", valid);
  EXPECT_EQ(LoadScanDataFile(settings, home / "good.scandata"),
            std::vector<std::string>{tree / "a.txt"});
  EXPECT_EQ(settings.SaveResultsDirectory(), "/from/file");
}

TEST(SavedScanNames, ProposedNameAndLastScanPath) {
  TDateTime t;
  ASSERT_TRUE(TDateTime::FromLocal(2026, 12, 1, 23, 59, 58, t));
  EXPECT_EQ(ProposedScanDataFileName(t), "nrv20261201-235958.scandata");
  TAppSettings s;
  s.SetSaveResultsDirectory("/r");
  EXPECT_EQ(LastScanPath(s), "/r/LastScan.nrvssc");
}

TEST_F(SavedScans, ImportOfAMissingFileIsNothingToImport) {
  EXPECT_EQ(Import(home / "absent.scandata"), TImportOutcome::ioNothingToImport);
  EXPECT_FALSE(ImportOutcomeMessage(TImportOutcome::ioNothingToImport).empty());
}

TEST_F(SavedScans, TheLastScanIsSavedOnlyWhileAutoSaveIsOn) {
  settings.SetSaveResultsDirectory(home / "results/deeper");
  const std::string last = home / "results/deeper/LastScan.nrvssc";
  EXPECT_EQ(LastScanPath(settings), last);
  settings.SetAutoSaveResults(false);
  EXPECT_FALSE(SaveLastScan(engine, settings));
  EXPECT_FALSE(Present(last));
  settings.SetAutoSaveResults(true);
  EXPECT_TRUE(SaveLastScan(engine, settings));
  EXPECT_EQ(ReadScanDataFile(last).files.size(), 5u);
  // An unwritable folder: nothing saved, the old last scan stays.
  const std::string before_bytes = ReadAll(last);
  std::filesystem::permissions(home / "results/deeper", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
  if (access((home / "results/deeper").c_str(), W_OK) != 0) {  // root may write anyway
    EXPECT_FALSE(SaveLastScan(engine, settings));
    EXPECT_EQ(ReadAll(last), before_bytes);
  }
  std::filesystem::permissions(home / "results/deeper", std::filesystem::perms::owner_all);
}

TEST_F(SavedScans, ProfilesAreSettingsFilesAndABadOneChangesNothing) {
  settings.SetSaveResultsDirectory("/profile/value");
  const std::string profile = home / "p.nrvsp";
  ASSERT_TRUE(SaveScanProfile(settings, profile));
  std::string expected;
  ASSERT_TRUE(settings.SaveToStream(expected));
  EXPECT_EQ(ReadAll(profile), expected);

  settings.SetSaveResultsDirectory("/changed");
  WriteBytes(home / "broken.nrvsp", std::string("\0\1\2", 3));
  EXPECT_FALSE(LoadScanProfile(settings, home / "broken.nrvsp"));
  EXPECT_FALSE(LoadScanProfile(settings, home / "absent.nrvsp"));
  EXPECT_EQ(settings.SaveResultsDirectory(), "/changed");
  EXPECT_TRUE(LoadScanProfile(settings, profile));
  EXPECT_EQ(settings.SaveResultsDirectory(), "/profile/value");

  settings.SetReadOnly(true);
  EXPECT_FALSE(SaveScanProfile(settings, home / "q.nrvsp"));
}

TEST_F(SavedScans, AnExcelListRescansItsFilesInTheOutermostFolders) {
  // Scanned as the tree and its subfolder: the list names both, the import
  // keeps only the outer one.
  RunScan(engine, 0, ConfigFor({tree.Path() + "/", tree / "sub/"}));
  const std::string xls = home / "list.xls";
  ASSERT_EQ(ExportResults(engine, TExportFormat::efXls, false, xls), TExportOutcome::eoWritten);

  const TScanImportData d = ImportScanList(engine, xls);
  EXPECT_EQ(d.IncludePaths, std::vector<std::string>{tree.Path()});
  // The name that is not UTF-8 cannot be written into a workbook as it is.
  EXPECT_EQ(d.Files.size(), 4u);

  std::filesystem::remove(tree / "a.txt");
  const TScanImportData after = ImportScanList(engine, xls);
  EXPECT_EQ(after.Files.size(), 3u) << "a listed file that no longer exists is skipped";

  std::vector<std::string> include;
  ASSERT_EQ(ImportFromExcel(engine, settings, xls,
                            [&](const TScanImportData& data) {
                              include = data.IncludePaths;
                              return ConfigFor(data.IncludePaths);
                            }),
            TImportOutcome::ioStarted);
  engine.WaitForScan();
  EXPECT_EQ(include, std::vector<std::string>{tree.Path() + "/"});
  EXPECT_EQ(GroupNames(engine),
            (std::vector<std::vector<std::string>>{{tree / "p1.jpg", tree / "sub/p2.jpg"}}));
}

TEST_F(SavedScans, AWorkbookWhoseRowsNameNoExistingFolderImportsNothing) {
  SetGeneratedResults(engine, 10);  // folders under /gen/, which does not exist
  const std::string xls = home / "gen.xls";
  ASSERT_EQ(ExportResults(engine, TExportFormat::efXls, false, xls), TExportOutcome::eoWritten);
  EXPECT_TRUE(ImportScanList(engine, xls).Files.empty());
  EXPECT_EQ(
      ImportFromExcel(engine, settings, xls, [](const TScanImportData&) { return TScanConfig{}; }),
      TImportOutcome::ioNothingToImport);
}

TEST_F(SavedScans, AFileThatIsNoWorkbookHasInvalidStructure) {
  for (const std::string& bytes : {std::string("not a workbook"), Deflated("x")}) {
    const std::string file = home / "bad.xls";
    WriteBytes(file, bytes);
    try {
      ImportScanList(engine, file);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "File " + file + " has invalid structure");
    }
    EXPECT_EQ(ImportFromExcel(engine, settings, file,
                              [](const TScanImportData&) { return TScanConfig{}; }),
              TImportOutcome::ioNothingToImport);
  }
}

}  // namespace
}  // namespace nrv::testing
