// End-to-end runs of the built norvalis-cli: reports in every format, a saved
// scan and an Excel list imported again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/platform_test_support.h"

namespace nrv::testing {
namespace {

using platform::testing::TScopedEnv;
using platform::testing::TTempDir;

// Wraps a string in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so a name like it's.txt reaches the program unchanged.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Reads a whole file in binary; a file that cannot be opened yields an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Unpacks a zlib stream in 64 KiB chunks and appends the filled part of each chunk; the loop stops
// at the stream end or at any error and keeps what was produced so far.
std::string Inflate(const std::string& packed) {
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

// Packs at level 9 into a buffer of compressBound bytes, then shrinks it to the size compress2
// reports, which gives the zlib stream that saved scans are expected to start with (0x78).
std::string Deflate(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9);
  out.resize(size);
  return out;
}

// The same content under another settings length field.
std::string WithLength(std::string plain, uint64_t length) {
  // Writes the length little-endian into the first eight bytes, the layout the damaged-scan test
  // reads back; for example, 300 becomes 2C 01 00 00 00 00 00 00.
  for (int i = 0; i < 8; ++i) plain[i] = static_cast<char>(length >> (8 * i));
  return plain;
}

// Outcome of one CLI run: the exit status, or -1 if the process did not exit normally, plus its
// captured standard output and error.
struct TRun {
  int status = -1;
  std::string out, err;
};

class CliExport : public ::testing::Test {
 protected:
  // Three files share one content, and one of their names holds a 0xFF byte while another holds a
  // newline; exports must therefore carry names that are not valid UTF-8 or that span lines.
  void SetUp() override {
    std::filesystem::create_directories(tree / "a");
    tree.WriteFile("a/x.txt", "same content");
    tree.WriteFile("b\xff.txt", "same content");
    tree.WriteFile("line\nbreak.txt", "same content");
    tree.WriteFile("other.txt", "different");
  }

  TRun Run(const std::string& args) {
    const std::string out = home / "stdout", err = home / "stderr";
    // Output goes to files under home instead of a pipe, so each run's stdout and stderr are read
    // back whole after std::system returns.
    const std::string cmd =
        std::string(NORVALIS_CLI_PATH) + " " + args + " >" + Quote(out) + " 2>" + Quote(err);
    TRun r;
    const int rc = std::system(cmd.c_str());
    // A run killed by a signal shows as status -1.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }
  std::string Scan(const std::string& args) {
    return "scan --no-cache --quiet " + Quote(tree.Path()) + " " + args;
  }

  TTempDir tree;
  TTempDir home;
  // The XDG variables point config, data, state and cache into home for the fixture's lifetime, so
  // a CLI that follows them writes there instead of in the real user's folders.
  TScopedEnv config{"XDG_CONFIG_HOME", home / "config"};
  TScopedEnv data{"XDG_DATA_HOME", home / "data"};
  TScopedEnv state{"XDG_STATE_HOME", home / "state"};
  TScopedEnv cache{"XDG_CACHE_HOME", home / "cache"};
};

// A saved scan is a file anybody may have edited: the settings it carries never
// turn off what guards a removal. Two files that only share a name both stay.
TEST_F(CliExport, ASavedScanCannotTurnContentVerificationOff) {
  TTempDir names;
  std::filesystem::create_directories(names / "a");
  std::filesystem::create_directories(names / "b");
  names.WriteFile("a/notes.txt", "one text");
  names.WriteFile("b/notes.txt", "another text");
  ASSERT_EQ(Run("scan --no-cache --quiet --mode name " + Quote(names.Path()) + " --save-scan " +
                Quote(home / "n.scandata"))
                .status,
            0);
  std::string plain = Inflate(Slurp(home / "n.scandata"));
  // Name mode groups the two notes.txt files by name alone; setting the digit after "=" to 0
  // forges a scan that claims no content check is needed.
  const size_t at = plain.find("VerifyFileContents=1");
  ASSERT_NE(at, std::string::npos);
  plain[at + std::string("VerifyFileContents=").size()] = '0';
  std::ofstream(home / "edited.scandata", std::ios::binary) << Deflate(plain);

  const TRun r = Run("import --no-cache --quiet --select duplicates --action delete " +
                     Quote(home / "edited.scandata"));
  EXPECT_EQ(Slurp(names / "a/notes.txt"), "one text");
  EXPECT_EQ(Slurp(names / "b/notes.txt"), "another text");
  EXPECT_NE(r.err.find("does not prove that their contents are equal"), std::string::npos) << r.err;
}

TEST_F(CliExport, ScanWritesEveryFormatAndASavedScan) {
  const TRun r = Run(
      Scan("--export txt:" + Quote(home / "r.txt") + " --export csv:" + Quote(home / "r.csv") +
           " --export html:" + Quote(home / "r.html") + " --export xls:" + Quote(home / "r.xls") +
           " --save-scan " + Quote(home / "s.scandata") + " --print0"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The text and HTML reports begin with the UTF-16 little-endian byte order mark.
  EXPECT_EQ(Slurp(home / "r.txt").substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Slurp(home / "r.html").substr(0, 2), "\xFF\xFE");
  // The CSV starts with a quoted header row and keeps the 0xFF byte of the odd name as it is.
  EXPECT_EQ(Slurp(home / "r.csv").rfind("\"Name\",\"Path\"", 0), 0u);
  EXPECT_NE(Slurp(home / "r.csv").find("\"b\xff.txt\""), std::string::npos);
  EXPECT_EQ(Slurp(home / "r.xls").substr(0, 8), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  EXPECT_EQ(Slurp(home / "s.scandata").substr(0, 1), "\x78");  // a zlib header

  // The saved scan re-imports the same group, odd names included, to the byte.
  const TRun again = Run("import --no-cache --quiet --print0 " + Quote(home / "s.scandata"));
  ASSERT_EQ(again.status, 0) << again.err;
  // With --print0 each name ends in NUL, so the newline inside a name cannot split an entry;
  // matching r.out exactly shows that the import gives the same listing.
  EXPECT_EQ(again.out, r.out);
  EXPECT_NE(again.out.find(tree / "line\nbreak.txt" + '\0'), std::string::npos);
  EXPECT_NE(again.out.find(tree / "b\xff.txt" + '\0'), std::string::npos);

  // The Excel list too, as far as a workbook can hold the names.
  const TRun excel = Run("import --no-cache --quiet --format json " + Quote(home / "r.xls"));
  ASSERT_EQ(excel.status, 0) << excel.err;
  EXPECT_NE(excel.out.find("line\\u000abreak.txt"), std::string::npos) << excel.out;
  EXPECT_NE(excel.out.find("\"mode\""), std::string::npos);
}

TEST_F(CliExport, EveryScanIsKeptAsTheLastScanWhileAutoSaveIsOn) {
  const std::string settings = home / "auto.appsettings";
  // The settings use an INI section with CRLF lines; with AutoSaveResults on, the scan is expected
  // to leave LastScan.nrvssc in the given directory.
  std::ofstream(settings) << "[Preferences]\r\nAutoSaveResults=1\r\nSaveResultsDirectory="
                          << (home / "results") << "\r\n";
  const TRun r = Run(Scan("--settings " + Quote(settings)));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string last = home / "results/LastScan.nrvssc";
  ASSERT_TRUE(std::filesystem::exists(last));
  const TRun again = Run("import --no-cache --quiet " + Quote(last));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, r.out);

  // Without the setting nothing is kept.
  std::filesystem::remove(last);
  // The same scan without --settings must not recreate the file.
  ASSERT_EQ(Run(Scan("")).status, 0);
  EXPECT_FALSE(std::filesystem::exists(last));
}

TEST_F(CliExport, SelectedOnlyNeedsCheckedFiles) {
  // With nothing selected and only selected rows exported, the run still succeeds but must write
  // no file.
  TRun r = Run(Scan("--select none --export-selected --export csv:" + Quote(home / "none.csv")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("No items selected. Nothing to export."), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(home / "none.csv"));

  // Selecting duplicates checks two of the three equal files, which gives the two rows counted
  // below.
  r = Run(Scan("--select duplicates --export-selected --export csv:" + Quote(home / "sel.csv")));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string csv = Slurp(home / "sel.csv");
  // A title line and two rows; a name's own line break is no end of a row.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\r'), 3) << csv;
}

// A saved scan altered after it was written, with an action asked for: the
// import says the file is damaged and neither scans nor acts.
TEST_F(CliExport, ADamagedSavedScanIsRefusedAndNothingIsDone) {
  ASSERT_EQ(Run(Scan("--save-scan " + Quote(home / "s.scandata"))).status, 0);
  const std::string plain = Inflate(Slurp(home / "s.scandata"));
  ASSERT_GT(plain.size(), 8u);
  uint64_t length = 0;
  // Reads the first eight bytes as a little-endian 64-bit length, the field that WithLength
  // rewrites.
  for (int i = 0; i < 8; ++i) length |= uint64_t{static_cast<unsigned char>(plain[i])} << (8 * i);
  struct {
    const char* what;
    std::string plain;
  } cases[] = {
      {"a length one short", WithLength(plain, length - 1)},
      {"a length one long", WithLength(plain, length + 1)},
      {"a name more than its counts", plain + tree / "other.txt" + "\r\n"},
  };
  // Each case is deflated again into the same file and imported with a delete action; the run must
  // fail, print nothing on stdout and leave all four tree files in place.
  for (const auto& c : cases) {
    std::ofstream(home / "damaged.scandata", std::ios::binary) << Deflate(c.plain);
    const TRun r = Run("import --no-cache --quiet --select duplicates --action delete " +
                       Quote(home / "damaged.scandata"));
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_NE(r.err.find("The selected file is damaged"), std::string::npos) << c.what << r.err;
    EXPECT_TRUE(r.out.empty()) << c.what << r.out;
    for (const char* name : {"a/x.txt", "b\xff.txt", "line\nbreak.txt", "other.txt"}) {
      EXPECT_TRUE(std::filesystem::exists(tree / name)) << c.what << ": " << name;
    }
  }
}

TEST_F(CliExport, UsageErrorsAndFilesThatCannotBeRead) {
  // Status 2 marks usage errors: an unknown format, an empty export path and an import file that
  // does not exist; status 1 marks a file that exists but cannot be used.
  EXPECT_EQ(Run(Scan("--export pdf:" + Quote(home / "r.pdf"))).status, 2);
  EXPECT_EQ(Run(Scan("--export txt:")).status, 2);
  EXPECT_EQ(Run("import " + Quote(home / "absent.scandata")).status, 2);
  tree.WriteFile("junk.scandata", "not compressed");
  const TRun r = Run("import --no-cache " + Quote(tree / "junk.scandata"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The selected file is damaged"), std::string::npos) << r.err;
  // other.txt is a regular file, so no path beneath it can be created, and the export fails with
  // status 1.
  const TRun unwritable = Run(Scan("--export txt:" + Quote(tree / "other.txt/r.txt")));
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("cannot export to"), std::string::npos) << unwritable.err;
}

}  // namespace
}  // namespace nrv::testing
