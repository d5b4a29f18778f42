// Saved scans, the last scan, profiles and the Excel import: round trips of
// real scans (names that are not UTF-8, names with line breaks) and every kind
// of bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "engine/damaged_file.h"
#include "engine/export_data.h"
#include "engine/saved_scans.h"
#include "engine/scan_data_file.h"
#include "export_test_support.h"
#include "services/app_settings.h"
#include "services/settings_file.h"

namespace nrv::testing {
namespace {

// Compresses at level 9 into a buffer sized by compressBound, then shrinks it to the size
// compress2 wrote back.
std::string Deflated(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9);
  out.resize(size);
  return out;
}

// Eight bytes, least significant first, of n's two's-complement form: 5 gives 05 followed by seven
// zero bytes, and -5 gives FB followed by seven FF bytes. Saved scans begin with this length of
// the settings block.
std::string Length(int64_t n) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(static_cast<uint64_t>(n) >> (8 * i));
  return s;
}

// Built with the address sanitizer, whose reports end the workbook reader's
// child on FreeXL's over-reads.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Read by DamagedWorkbooksNeverHarmTheImport, which accepts a plain runtime error from a faulty
// workbook only when this is false.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Inflates in 64 KiB steps, appending what each step produced. The loop ends at the stream end or
// at the first error, and returns what was inflated so far.
std::string Inflated(const std::string& packed) {
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out, buf(1 << 16, '\0');
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf.data());
    z.avail_out = static_cast<uInt>(buf.size());
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf.data(), buf.size() - z.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&z);
  return out;
}

// Replaces the first occurrence only; a string without it is returned unchanged.
std::string ReplacedOnce(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Binary mode writes CR, LF and zero bytes unchanged. The temporary stream is closed at the end of
// the statement, so the file is complete before the next line reads it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A name gains a leading '%' only when it holds a line break or starts with '%'. Inside an escaped
// name, CR, LF and '%' become %0D, %0A and %25. So "%odd" becomes "%%25odd", while "100%.txt" and
// a byte that is not UTF-8 stay as they are.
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
  // Three files share "one content" (one name is not UTF-8, one holds a line break) and two share
  // "picture", so the scan yields two groups of five files. single.txt has no duplicate and is
  // left out.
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
    // The callback ignores the imported data and always scans the tree. A started import is waited
    // for, so results are in place when this returns.
    auto outcome = ImportSavedScan(engine, settings, file, [&](const TScanImportData&) {
      return ConfigFor({tree.Path() + "/"});
    });
    if (outcome == TImportOutcome::ioStarted) engine.WaitForScan();
    return outcome;
  }

  TScanEngine engine;
  TAppSettings settings;
  // tree holds the scanned files; home holds the settings file and every saved, exported or
  // damaged file the tests write.
  TTempDir tree, home;
  // Group names from the scan in SetUp, compared against the groups an import reproduces.
  std::vector<std::vector<std::string>> before;
};

TEST_F(SavedScans, SaveAndImportReproduceTheGroupsWithOddNames) {
  // Five names are saved: the grouped files only, including the two odd names written as they are.
  const std::string file = home / "s.scandata";
  ASSERT_TRUE(SaveScanDataFile(engine, settings, file));
  const TScanDataContent content = ReadScanDataFile(file);
  EXPECT_TRUE(content.has_settings);
  EXPECT_EQ(content.files.size(), 5u);
  EXPECT_NE(std::find(content.files.begin(), content.files.end(), tree / "line\nbreak.txt"),
            content.files.end());
  EXPECT_NE(std::find(content.files.begin(), content.files.end(), tree / "sub/b\xff.txt"),
            content.files.end());

  // Clearing first proves the groups come from the import, not from the earlier scan.
  engine.ClearResults();
  ASSERT_EQ(Import(file), TImportOutcome::ioStarted);
  EXPECT_EQ(GroupNames(engine), before);
}

TEST_F(SavedScans, TheFileHoldsOnlyTheFilteredItemsAndImportScansOnlyThose) {
  // Saving under the picture filter writes only the two shown pictures. The filter is reset before
  // the import, so every imported result is shown.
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
  // A folder list with a line break in a name must survive the settings block as well.
  settings.SaveFolders({"/x/", "/y\n/"}, "SHA256.Settings", "IncludeFolders");
  const std::string file = home / "s.scandata";
  ASSERT_TRUE(SaveScanDataFile(engine, settings, file));

  TAppSettings fresh;
  fresh.ResetToDefaults();
  // LoadScanDataFile applies the block to the given settings and returns the five listed names.
  EXPECT_EQ(LoadScanDataFile(fresh, file).size(), 5u);
  EXPECT_TRUE(fresh.AutoSaveResults());
  EXPECT_EQ(fresh.SaveResultsDirectory(), "/saved/here");
  EXPECT_EQ(fresh.GetFolders("SHA256.Settings", "IncludeFolders"),
            (std::vector<std::string>{"/x/", "/y\n/"}));
}

TEST_F(SavedScans, BadFilesImportNothingAndLeaveTheSettingsAlone) {
  // A valid file inflates to an eight-byte length, a settings block of exactly that length, then
  // full names each ended by CRLF. The counted form adds a [ScanDataList] section giving the
  // number of names and their bytes.
  const std::string settings_text = "[Preferences]\r\nSaveResultsDirectory=/from/file\r\n";
  const std::string list = (tree / "a.txt") + "\r\n";
  const std::string counted = settings_text +
                              "[ScanDataList]\r\nFiles=1\r\nBytes=" + std::to_string(list.size()) +
                              "\r\n\r\n";
  std::string valid = Deflated(Length(settings_text.size()) + settings_text + list);
  const auto nothing = TImportOutcome::ioNothingToImport;
  const auto damaged = TImportOutcome::ioDamaged;
  struct {
    const char* what;
    std::string bytes;
    TImportOutcome outcome;
  } cases[] = {
      {"not a zlib stream", "plain text, not compressed", damaged},
      {"an empty file", "", damaged},
      {"a truncated stream", valid.substr(0, valid.size() / 2), damaged},
      {"a stream without its last byte", valid.substr(0, valid.size() - 1), damaged},
      {"a length larger than the content", Deflated(Length(1000) + settings_text + list), damaged},
      {"a negative length", Deflated(Length(-5) + settings_text + list), damaged},
      {"a length of 2^62", Deflated(Length(int64_t{1} << 62) + settings_text + list), damaged},
      {"a length one short", Deflated(Length(settings_text.size() - 1) + settings_text + list),
       damaged},
      {"a length one long", Deflated(Length(settings_text.size() + 1) + settings_text + list),
       damaged},
      {"a length two short (the list starts with an empty line)",
       Deflated(Length(settings_text.size() - 2) + settings_text + list), damaged},
      {"eight bytes only", Deflated(Length(0)), nothing},
      {"a settings length of zero", Deflated(Length(0) + list), nothing},
      {"a settings block that is no text", Deflated(Length(4) + std::string("\0\0\0\n", 4) + list),
       damaged},
      {"a list line that is no full name",
       Deflated(Length(settings_text.size()) + settings_text + "Preferences=1\r\n" + list),
       damaged},
      {"a list whose last line has no line end",
       Deflated(Length(settings_text.size()) + settings_text + tree / "a.txt"), damaged},
      {"a list with a zero byte",
       Deflated(Length(settings_text.size()) + settings_text + std::string(100, '\0')), damaged},
      {"counts of more names than the list holds",
       Deflated(Length(counted.size()) + ReplacedOnce(counted, "Files=1", "Files=2") + list),
       damaged},
      {"counts of fewer bytes than the list holds",
       Deflated(Length(counted.size()) + counted + list + list), damaged},
      {"counts that are no numbers",
       Deflated(Length(counted.size()) + ReplacedOnce(counted, "Files=1", "Files=x") + list),
       damaged},
  };
  // Every case must leave this directory untouched, showing that a bad file applies none of its
  // settings.
  settings.SetSaveResultsDirectory("/kept");
  for (const auto& c : cases) {
    const std::string file = home / "bad.scandata";
    WriteBytes(file, c.bytes);
    // For every bad file, ImportData yields no names.
    EXPECT_TRUE(ImportData(engine, settings, TImportKind::ikScanData, file).Files.empty())
        << c.what;
    EXPECT_EQ(Import(file), c.outcome) << c.what;
    EXPECT_EQ(settings.SaveResultsDirectory(), "/kept") << c.what;
  }
  // The same files whole are read, with and without the counts.
  WriteBytes(home / "good.scandata", valid);
  // The whole valid file loads its one name and applies its settings, replacing "/kept" with
  // "/from/file".
  EXPECT_EQ(LoadScanDataFile(settings, home / "good.scandata"),
            std::vector<std::string>{tree / "a.txt"});
  EXPECT_EQ(settings.SaveResultsDirectory(), "/from/file");
  WriteBytes(home / "counted.scandata", Deflated(Length(counted.size()) + counted + list));
  const TScanDataContent content = ReadScanDataFile(home / "counted.scandata");
  EXPECT_EQ(content.files, std::vector<std::string>{tree / "a.txt"});
  // The [ScanDataList] section is stripped from the returned settings block.
  EXPECT_EQ(content.settings_block, settings_text) << "the counts are no setting";
}

// A file whose list inflates far beyond anything its size could honestly
// hold is refused as soon as that shows, not after it has filled the memory.
TEST_F(SavedScans, ADecompressionBombIsRefusedEarly) {
  const std::string settings_text = "[Preferences]\r\nSaveResultsDirectory=/from/file\r\n";
  // Valid names over and over: 24 MiB inflated from some 25 KB.
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += "/a\r\n";
  auto bomb = [&](const std::string& block) {
    z_stream z{};
    deflateInit(&z, 9);
    std::string out, pieces = Length(block.size()) + block;
    std::string buf(1 << 16, '\0');
    // Calls deflate until a call leaves room in the output buffer, so all output for this input is
    // collected before the next feed.
    auto feed = [&](const std::string& in, int flush) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
      z.avail_in = static_cast<uInt>(in.size());
      do {
        z.next_out = reinterpret_cast<Bytef*>(buf.data());
        z.avail_out = static_cast<uInt>(buf.size());
        deflate(&z, flush);
        out.append(buf.data(), buf.size() - z.avail_out);
      } while (z.avail_out == 0);
    };
    feed(pieces, Z_NO_FLUSH);
    for (int i = 0; i < 24; ++i) feed(chunk, Z_NO_FLUSH);
    // Finishing with empty input ends the stream, so the file is a complete zlib stream.
    feed("", Z_FINISH);
    deflateEnd(&z);
    return out;
  };
  // These counts claim one name of four bytes, far less than the list actually holds.
  const std::string counted = settings_text + "[ScanDataList]\r\nFiles=1\r\nBytes=4\r\n\r\n";
  settings.SetSaveResultsDirectory("/kept");
  // Both the plain and the counted form must be refused and must leave the settings unchanged.
  for (const std::string& block : {settings_text, counted}) {
    const std::string packed = bomb(block);
    ASSERT_LT(packed.size(), 1u << 20);
    const std::string file = home / "bomb.scandata";
    WriteBytes(file, packed);
    try {
      ReadScanDataFile(file);
      ADD_FAILURE() << "no error";
    } catch (const TDamagedFileError& e) {
      // The reader must fail with a damaged-file error instead of returning, and the message names
      // the file as damaged.
      EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Import(file), TImportOutcome::ioDamaged);
    EXPECT_EQ(settings.SaveResultsDirectory(), "/kept");
  }
}

// The writer's counts match its list; a file altered after it was written
// is refused whatever field was touched.
TEST_F(SavedScans, AlteredSavedScansAreRefusedAsDamaged) {
  const std::string file = home / "s.scandata";
  ASSERT_TRUE(SaveScanDataFile(engine, settings, file));
  const std::string plain = Inflated(ReadAll(file));
  ASSERT_NE(plain.find("[ScanDataList]\r\nFiles=5\r\n"), std::string::npos);
  // Skips the CRLF before the first name after the section header; second_name is the start of the
  // following line.
  const size_t first_name = plain.find("\r\n/", plain.find("[ScanDataList]")) + 2;
  const size_t second_name = plain.find("\r\n", first_name) + 2;
  struct {
    const char* what;
    std::string plain;
  } cases[] = {
      {"one name fewer", plain.substr(0, first_name) + plain.substr(second_name)},
      {"one name more", plain + (tree / "a.txt") + "\r\n"},
      {"a count raised", ReplacedOnce(plain, "Files=5", "Files=6")},
      {"a byte count changed", ReplacedOnce(plain, "Bytes=", "Bytes=1")},
      {"the list cut inside a name", plain.substr(0, plain.size() - 3)},
  };
  for (const auto& c : cases) {
    WriteBytes(home / "altered.scandata", Deflated(c.plain));
    EXPECT_THROW(ReadScanDataFile(home / "altered.scandata"), TDamagedFileError) << c.what;
    EXPECT_EQ(Import(home / "altered.scandata"), TImportOutcome::ioDamaged) << c.what;
  }
  // Re-deflating the unaltered text is read in full, so the refusals above come from the changed
  // content, not from the recompression.
  WriteBytes(home / "same.scandata", Deflated(plain));
  EXPECT_EQ(ReadScanDataFile(home / "same.scandata").files.size(), 5u);
}

TEST(SavedScanNames, ProposedNameAndLastScanPath) {
  TDateTime t;
  // 23:59:58 on 1 December 2026 local time gives the name "nrv" + yyyymmdd + "-" + hhmmss +
  // ".scandata".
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
  // The last scan's path is the results directory joined with "LastScan.nrvssc".
  settings.SetSaveResultsDirectory(home / "results/deeper");
  const std::string last = home / "results/deeper/LastScan.nrvssc";
  EXPECT_EQ(LastScanPath(settings), last);
  settings.SetAutoSaveResults(false);
  // With auto-save off, nothing is written.
  EXPECT_FALSE(SaveLastScan(engine, settings));
  EXPECT_FALSE(Present(last));
  settings.SetAutoSaveResults(true);
  EXPECT_TRUE(SaveLastScan(engine, settings));
  EXPECT_EQ(ReadScanDataFile(last).files.size(), 5u);
  // An unwritable folder: nothing saved, the old last scan stays.
  const std::string before_bytes = ReadAll(last);
  // Owner read and execute only: the folder can be listed but not written.
  std::filesystem::permissions(home / "results/deeper", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
  if (access((home / "results/deeper").c_str(), W_OK) != 0) {  // root may write anyway
    EXPECT_FALSE(SaveLastScan(engine, settings));
    EXPECT_EQ(ReadAll(last), before_bytes);
  }
  // Write permission is restored so the temporary folder can be removed afterwards.
  std::filesystem::permissions(home / "results/deeper", std::filesystem::perms::owner_all);
}

TEST_F(SavedScans, ProfilesAreSettingsFilesAndABadOneChangesNothing) {
  settings.SetSaveResultsDirectory("/profile/value");
  const std::string profile = home / "p.nrvsp";
  // A profile file is byte for byte the stream SaveToStream produces.
  ASSERT_TRUE(SaveScanProfile(settings, profile));
  std::string expected;
  ASSERT_TRUE(settings.SaveToStream(expected));
  EXPECT_EQ(ReadAll(profile), expected);

  settings.SetSaveResultsDirectory("/changed");
  WriteBytes(home / "broken.nrvsp", std::string("\0\1\2", 3));
  // A broken or missing profile returns false and leaves "/changed" in place. Only the good
  // profile restores "/profile/value".
  EXPECT_FALSE(LoadScanProfile(settings, home / "broken.nrvsp"));
  EXPECT_FALSE(LoadScanProfile(settings, home / "absent.nrvsp"));
  EXPECT_EQ(settings.SaveResultsDirectory(), "/changed");
  EXPECT_TRUE(LoadScanProfile(settings, profile));
  EXPECT_EQ(settings.SaveResultsDirectory(), "/profile/value");

  // Settings marked read-only refuse to save a profile.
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
  // The import keeps the tree without its subfolder, and without the trailing '/' the scan was
  // given.
  EXPECT_EQ(d.IncludePaths, std::vector<std::string>{tree.Path()});
  // The name that is not UTF-8 cannot be written into a workbook as it is.
  EXPECT_EQ(d.Files.size(), 4u);

  std::filesystem::remove(tree / "a.txt");
  const TScanImportData after = ImportScanList(engine, xls);
  // Removing a.txt leaves the line-break name without a listed duplicate.
  EXPECT_EQ(after.Files.size(), 3u) << "a listed file that no longer exists is skipped";

  std::vector<std::string> include;
  ASSERT_EQ(ImportFromExcel(engine, settings, xls,
                            [&](const TScanImportData& data) {
                              include = data.IncludePaths;
                              return ConfigFor(data.IncludePaths);
                            }),
            TImportOutcome::ioStarted);
  engine.WaitForScan();
  // The callback receives the include path with a trailing '/', unlike ImportScanList's result.
  EXPECT_EQ(include, std::vector<std::string>{tree.Path() + "/"});
  // Only the pictures still form a group: a.txt is gone and the non-UTF-8 name was never listed.
  EXPECT_EQ(GroupNames(engine),
            (std::vector<std::vector<std::string>>{{tree / "p1.jpg", tree / "sub/p2.jpg"}}));
}

// A scan the mode refuses is not reported as started: a saved scan and an
// Excel list whose mail mode compares no property come back refused, with the
// mode's reason, and nothing is scanned.
TEST_F(SavedScans, AnImportWhoseScanTheModeRefusesSaysWhy) {
  const std::string saved = home / "s.scandata";
  ASSERT_TRUE(SaveScanDataFile(engine, settings, saved));
  const std::string xls = home / "list.xls";
  ASSERT_EQ(ExportResults(engine, TExportFormat::efXls, false, xls), TExportOutcome::eoWritten);
  auto comparing_nothing = [&](const TScanImportData&) {
    // Mode 4 with every mail property switched off makes the mode refuse the scan.
    engine.SetScanMode(4);
    TScanConfig c = ConfigFor({tree.Path() + "/"});
    c.EmailScanSettings = TEmailScanInfo{};
    c.EmailScanSettings.FFrom = c.EmailScanSettings.FSubject = c.EmailScanSettings.FContent = false;
    return c;
  };
  for (const bool excel : {false, true}) {
    SCOPED_TRACE(excel ? "Excel list" : "saved scan");
    // Each pass starts from mode 0 with empty results, so the checks below see only this import's
    // effect.
    engine.SetScanMode(0);
    engine.ClearResults();
    std::string refusal;
    const TImportOutcome outcome =
        excel ? ImportFromExcel(engine, settings, xls, comparing_nothing, &refusal)
              : ImportSavedScan(engine, settings, saved, comparing_nothing, &refusal);
    EXPECT_EQ(outcome, TImportOutcome::ioRefused);
    EXPECT_EQ(refusal, "Select at least one mail property to compare in the settings.");
    EXPECT_FALSE(engine.IsScanRunning());
    EXPECT_NE(engine.GetStatus(), TScanStatus::ssFinished);
    EXPECT_TRUE(engine.GetAllFiles().empty());
    // The outcome message contains both the shared refusal text and the mode's reason.
    const std::string message = ImportOutcomeMessage(outcome, refusal);
    EXPECT_NE(message.find(kImportRefusedText), std::string::npos) << message;
    EXPECT_NE(message.find(refusal), std::string::npos) << message;
  }
}

TEST_F(SavedScans, AWorkbookWhoseRowsNameNoExistingFolderImportsNothing) {
  // The exported rows name folders that do not exist, so the import finds no file and starts
  // nothing.
  SetGeneratedResults(engine, 10);  // folders under /gen/, which does not exist
  const std::string xls = home / "gen.xls";
  ASSERT_EQ(ExportResults(engine, TExportFormat::efXls, false, xls), TExportOutcome::eoWritten);
  EXPECT_TRUE(ImportScanList(engine, xls).Files.empty());
  EXPECT_EQ(
      ImportFromExcel(engine, settings, xls, [](const TScanImportData&) { return TScanConfig{}; }),
      TImportOutcome::ioNothingToImport);
}

// Damaged copies of our own export: the reader runs in a child process, so
// whatever a copy does to it, the import only ever reports the file as
// damaged or of invalid structure, or reads files that are really listed.
TEST_F(SavedScans, DamagedWorkbooksNeverHarmTheImport) {
  const std::string xls = home / "list.xls";
  ASSERT_EQ(ExportResults(engine, TExportFormat::efXls, false, xls), TExportOutcome::eoWritten);
  const std::string good = ReadAll(xls);
  // The export must be larger than 4 KiB so the damaged bytes land well past the 512-byte header.
  ASSERT_GT(good.size(), 4096u);
  // Names from the intact export. Any name read from a damaged copy must be one of these.
  const TScanImportData whole = ImportScanList(engine, xls);
  ASSERT_FALSE(whole.Files.empty());

  // Xorshift generator with a fixed seed, so every run damages the copies in the same way.
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (int i = 0; i < 40; ++i) {
    std::string copy = good;
    // Past the compound file's header, where the sheets' records lie: some
    // bytes changed, some 16-bit fields (lengths, counts) made 0xFFFF.
    const int changes = 1 + static_cast<int>(next() % 8);
    for (int k = 0; k < changes; ++k) {
      // Offsets from 512 to size minus 2, so both at and at + 1 lie inside the file, past the
      // header.
      const size_t at = 512 + next() % (copy.size() - 513);
      // Even copies get random bytes; odd copies get pairs of 0xFF bytes.
      if (i % 2 == 0) {
        copy[at] = static_cast<char>(next());
      } else {
        copy[at] = copy[at + 1] = '\xFF';
      }
    }
    const std::string file = home / "damaged.xls";
    WriteBytes(file, copy);
    // Three outcomes are accepted: names that are really listed, a damaged-file error (when
    // ImportFromExcel must also report ioDamaged), or the exact invalid-structure error.
    try {
      const TScanImportData d = ImportScanList(engine, file);
      for (const auto& f : d.Files) {
        EXPECT_NE(std::find(whole.Files.begin(), whole.Files.end(), f), whole.Files.end())
            << "copy " << i << " names " << f;
      }
    } catch (const TDamagedFileError& e) {
      EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos) << e.what();
      EXPECT_EQ(ImportFromExcel(engine, settings, file,
                                [](const TScanImportData&) { return TScanConfig{}; }),
                TImportOutcome::ioDamaged);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "File " + file + " has invalid structure");
    }
  }

  // Two faults of FreeXL itself, each one byte of the compound file's
  // directory. The name length of the "Workbook" entry made 0xFF12: FreeXL
  // hands it to iconv unchecked, which reads 64 KiB past the 64-byte name.
  // The size of the root entry made 0xF00002D3: FreeXL asks for 3.75 GiB,
  // beyond the child's address-space limit. With the sanitizers the child
  // dies (the file is damaged); without them it fails to open the file.
  // Either way the import survives and reads no file.
  const std::string entry("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
  // The directory entry's name, "Workbook" in two-byte characters, locates the bytes the faults
  // change.
  const size_t workbook_entry = good.find(entry);
  ASSERT_NE(workbook_entry, std::string::npos);
  // At least 128 bytes must come before the entry, because the root entry's byte is found by
  // counting back from it.
  ASSERT_GE(workbook_entry, 128u);
  const struct {
    const char* what;
    size_t at;
    char byte;
  } faults[] = {
      {"a directory name longer than its entry", workbook_entry + 65, '\xFF'},
      {"a root entry of 3.75 GiB", workbook_entry - 128 + 123, '\xF0'},
  };
  for (const auto& f : faults) {
    std::string copy = good;
    // One byte changed per fault; the rest of the copy is the intact export.
    copy[f.at] = f.byte;
    WriteBytes(home / "fault.xls", copy);
    try {
      ImportScanList(engine, home / "fault.xls");
      ADD_FAILURE() << f.what << ": read as a workbook";
    } catch (const TDamagedFileError& e) {
      EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos) << e.what();
    } catch (const std::runtime_error& e) {
      // A plain runtime error is accepted only without the address sanitizer, where the child
      // fails to open the file instead of dying.
      EXPECT_FALSE(kSanitized) << f.what << ": the child's fault went unnoticed: " << e.what();
    }
  }
}

// A name that is no regular file (a pipe would keep the reader waiting) is
// no workbook.
TEST_F(SavedScans, AWorkbookNameThatIsAPipeIsRefusedAtOnce) {
  const std::string fifo = home / "pipe.xls";
  // Read and write for the owner only. ImportScanList must throw instead of waiting on the pipe.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(ImportScanList(engine, fifo), std::runtime_error);
}

TEST_F(SavedScans, AFileThatIsNoWorkbookHasInvalidStructure) {
  // Both plain text and a zlib stream are not workbooks. The list import throws the
  // invalid-structure error, and the Excel import reports nothing to import rather than damage.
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
