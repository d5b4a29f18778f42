// The update list: how it is read, which versions count as newer, which
// signatures and downloads are accepted. A list only leads to a download when
// the key holder signed exactly these bytes.
#include "services/update_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform_test_support.h"
#include "update_test_support.h"

namespace nrv {
namespace {

namespace fs = std::filesystem;
using platform::testing::TTempDir;
using testing::TSigningKey;

// Hex SHA-256 of the seven bytes the download tests receive, so a complete download matches it; it
// is also the digest every signed test list announces.
const std::string kDigest = Sha256Hex("package");

// Builds the three named lines of a list, each ending in a newline; with the defaults the list is
// complete and passes CheckUpdateList once signed, so each case changes one field at a time.
std::string Lines(const std::string& version, const std::string& url = "https://h.example/p.deb",
                  const std::string& sha = kDigest) {
  return "Version: " + version + "\nDownloadUrl: " + url + "\nSha256: " + sha + "\n";
}

TEST(UpdateListTest, VersionsCompareNumberByNumber) {
  const struct {
    const char* remote;
    const char* local;
    bool newer;
  } cases[] = {
      {"7.2.1", "7.2.0.5", true},
      {"7.2", "7.2.0.0", false},
      {"7.2.0.0", "7.2", false},
      {"7.10", "7.9.9.9", true},
      {"7.9.9.9", "7.10", false},
      {"0.1.0", "0.1.0", false},
      {"0.1.0.1", "0.1.0", true},
      {"0.2", "0.1.9", true},
      {"0.0.9", "0.1.0", false},
      {"1.02", "1.1", true},
      {"7.2-beta", "7.1", false},
      {"7..3", "7.1", false},
      {"", "0.1.0", false},
      {"8.", "7.1", false},
      {" 8", "7.1", false},
      {"+8", "7.1", false},
      {"8.0", "x", false},
      {"99999999999999999999", "1", false},
      {"18446744073709551", "1", true},
  };
  // The streamed pair names the failing case, since every case runs under the one test.
  for (const auto& c : cases) {
    EXPECT_EQ(IsNewerVersion(c.remote, c.local), c.newer) << c.remote << " vs " << c.local;
  }
}

// Names match in any letter case and may have spaces or tabs around them; a value is everything
// after the first colon, trimmed of spaces, tabs and a CR, so later colons stay (the :8 and the
// comment line). The first Version line wins over the second, lines without a colon or with an
// unknown name are skipped, a last line without a newline still counts, and an empty value leaves
// its field empty.
TEST(UpdateListTest, NamesIgnoreLetterCaseValuesAreTrimmedAndTheFirstLineCounts) {
  const struct {
    const char* text;
    // Brace order of TUpdateList, as the checks below read it: Version, DownloadUrl, Sha256,
    // Signature.
    TUpdateList expected;
  } cases[] = {
      {"version: 1.2\ndownloadurl:https://a/b.deb\n", {"1.2", "https://a/b.deb", "", ""}},
      {"  VERSION \t:  1.2 \t\r\n DownloadURL :  https://a/b.deb:8\r\nSHA256: AB \r\n"
       "SIGNATURE:x==",
       {"1.2", "https://a/b.deb:8", "AB", "x=="}},
      {"Version: 2\nVersion: 3\nComment: any: thing\nNoColon\n", {"2", "", "", ""}},
      {"Version:\nDownloadUrl: \n", {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    const TUpdateList got = ParseUpdateList(c.text);
    EXPECT_EQ(got.Version, c.expected.Version) << c.text;
    EXPECT_EQ(got.DownloadUrl, c.expected.DownloadUrl) << c.text;
    EXPECT_EQ(got.Sha256, c.expected.Sha256) << c.text;
    EXPECT_EQ(got.Signature, c.expected.Signature) << c.text;
  }
}

// The signature covers every byte but its own line, wherever that line is and
// whatever the line endings are.
TEST(UpdateListTest, SignedPartIsTheListWithoutItsSignatureLine) {
  // Only the first Signature line is cut out, with its own line ending: in the third case the
  // second Signature line stays in the signed part. The name is matched as in parsing, with spaces
  // and any letter case, and a last line without a newline is cut as well.
  const struct {
    const char* text;
    const char* signed_part;
  } cases[] = {
      {"A: 1\r\nSignature: s\r\nB: 2\r\n", "A: 1\r\nB: 2\r\n"},
      {"A: 1\nB: 2\n signature : s", "A: 1\nB: 2\n"},
      {"Signature: s\nSignature: t\n", "Signature: t\n"},
      {"A: 1\n", "A: 1\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(SignedPartOfUpdateList(c.text), c.signed_part) << c.text;
}

// Each rejection text is compared word for word, so each case must fail for one reason only; the
// accepted cases must also yield the same three trimmed fields.
TEST(UpdateListTest, OnlyACompleteListSignedByTheBuiltInKeyIsAccepted) {
  const TSigningKey key, other;
  const std::string good = key.SignedList(Lines("9.1"));
  std::string changed = good;
  // find gives the index of the 9, so +2 lands on the 1: the list now says 9.2 but keeps the
  // signature made over 9.1.
  changed[changed.find("9.1") + 2] = '2';  // one byte of the signed part
  std::string bad_signature = good;
  // Another base64 digit, so the signature stays well-formed but wrong.
  char& digit = bad_signature[bad_signature.rfind("Signature: ") + 12];
  // "Signature: " is eleven characters, so +11 is the first character of the value and +12 the
  // second; swapping A and B keeps it a base64 digit yet always changes it.
  digit = digit == 'A' ? 'B' : 'A';
  const struct {
    std::string name;
    std::string text;
    // The key passed to CheckUpdateList; the last two cases pass an empty one and a four-digit
    // one.
    std::string key;
    std::string why;  // empty: accepted
  } cases[] = {
      {"signed", good, key.PublicBase64(), ""},
      {"other case, spaces, CRLF",
       key.SignedList(" version :  9.1 \r\nDOWNLOADURL:\thttps://h.example/p.deb\r\nsha256: " +
                      kDigest + "\r\n"),
       key.PublicBase64(), ""},
      {"signature first", "Signature: " + key.Sign(Lines("9.1")) + "\n" + Lines("9.1"),
       key.PublicBase64(), ""},
      {"no version", key.SignedList("DownloadUrl: https://h/p.deb\nSha256: " + kDigest + "\n"),
       key.PublicBase64(), "The update list names no version"},
      {"no download", key.SignedList("Version: 9.1\nSha256: " + kDigest + "\n"), key.PublicBase64(),
       "The update list names no download address"},
      {"no digest", key.SignedList("Version: 9.1\nDownloadUrl: https://h/p.deb\n"),
       key.PublicBase64(), "The update list has no SHA-256 checksum"},
      {"no signature", Lines("9.1"), key.PublicBase64(), "The update list is not signed"},
      {"http download", key.SignedList(Lines("9.1", "http://h.example/p.deb")), key.PublicBase64(),
       "The download address is not an https address"},
      {"short digest", key.SignedList(Lines("9.1", "https://h/p.deb", "abc")), key.PublicBase64(),
       "The update list's SHA-256 checksum is malformed"},
      {"another key", other.SignedList(Lines("9.1")), key.PublicBase64(),
       "The update list's signature does not match"},
      {"one byte changed", changed, key.PublicBase64(),
       "The update list's signature does not match"},
      {"signature changed", bad_signature, key.PublicBase64(),
       "The update list's signature does not match"},
      {"signature not base64", Lines("9.1") + "Signature: !!!!\n", key.PublicBase64(),
       "The update list's signature is malformed"},
      {"no built-in key", good, "", "This program was built without a key to check update lists"},
      {"short key", good, "AAAA", "The key this program checks update lists with is malformed"},
  };
  for (const auto& c : cases) {
    TUpdateList list;
    std::string why;
    // CheckUpdateList returns true exactly when `why` stays empty, so both are checked for every
    // case.
    EXPECT_EQ(CheckUpdateList(c.text, c.key, list, why), c.why.empty()) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
    // Accepted lists, whatever their spacing, letter case or line endings, must come out with the
    // same trimmed fields.
    if (c.why.empty()) {
      EXPECT_EQ(list.Version, "9.1") << c.name;
      EXPECT_EQ(list.DownloadUrl, "https://h.example/p.deb") << c.name;
      EXPECT_EQ(list.Sha256, kDigest) << c.name;
    }
  }
}

// The scheme is matched in any letter case, but it must come first, be followed by exactly two
// slashes and have a non-empty host; any other scheme is refused.
TEST(UpdateListTest, AddressesMustBeHttps) {
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://h.example/a", true}, {"HTTPS://h.example", true},   {"http://h.example/a", false},
      {"https:/h.example", false},   {"https:///a", false},         {"ftp://h.example", false},
      {"https://", false},           {" https://h.example", false}, {"file:///etc/passwd", false}};
  for (const auto& c : cases) EXPECT_EQ(IsHttpsUrl(c.url), c.ok) << c.url;
}

// Slashes and the newline are dropped, then the leading dots, so ../../.bashrc becomes bashrc and
// a byte above 127 stays; a name left empty by this, like .., or one 300 characters long, gives
// the fallback passed as the second argument.
TEST(UpdateListTest, SavedNameIsTheLastSegmentMadeHarmless) {
  const struct {
    std::string segment;
    std::string name;
  } cases[] = {
      {"norvalis_0.2.0_amd64.deb", "norvalis_0.2.0_amd64.deb"},
      {"../../.bashrc", "bashrc"},
      {"..", "update.deb"},
      {"", "update.deb"},
      {"a/b\nc.deb", "abc.deb"},
      {".hidden.deb", "hidden.deb"},
      {"n\xe4me.deb", "n\xe4me.deb"},
      {std::string(300, 'x'), "update.deb"},
  };
  for (const auto& c : cases) EXPECT_EQ(UpdateFileName(c.segment, "update.deb"), c.name);
}

// Reads a whole file as raw bytes, so contents compare byte for byte.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A download keeps its name only when its length and digest are the announced
// ones; anything else leaves nothing behind in the folder.
TEST(UpdateListTest, DownloadIsSavedOnlyWhenLengthAndDigestMatch) {
  const std::string package = "package";
  const struct {
    std::string name;
    std::string received;
    uint64_t size;
    std::string sha;
    const char* why;  // nullptr: saved
  } cases[] = {
      {"complete", package, package.size(), kDigest, nullptr},
      {"digest in capitals", package, package.size(), "", nullptr},
      {"short", "pack", package.size(), kDigest, kUpdateTooShort},
      {"long", package + "!", package.size(), kDigest, kUpdateTooLong},
      {"wrong digest", "Package", package.size(), kDigest, kUpdateDigestMismatch},
      {"nothing", "", package.size(), kDigest, kUpdateTooShort},
  };
  // Each case gets its own temporary folder, so a leftover from one case cannot spoil another's
  // emptiness check.
  for (const auto& c : cases) {
    TTempDir dir;
    const std::string folder = dir / "Downloads";
    std::string sha = c.sha;
    // An empty digest in the table means kDigest in capitals, which Finish must still accept.
    if (sha.empty()) {
      for (char ch : kDigest) sha += static_cast<char>(std::toupper(ch));
    }
    TUpdateDownload download;
    std::string why, saved;
    // Begin, Append and Finish run in that order; Append accepts even the too-long data, and the
    // checks come in Finish.
    ASSERT_TRUE(download.Begin(folder, "p.deb", why)) << why;
    ASSERT_TRUE(download.Append(c.received.data(), c.received.size(), why)) << why;
    // Against the announced 7 bytes, pack (4) and nothing at all are too short and package! (8)
    // too long; Package has the right length and fails on the digest.
    EXPECT_EQ(download.Finish(c.size, sha, saved, why), c.why == nullptr) << c.name;
    if (c.why) {
      EXPECT_EQ(why, c.why) << c.name;
      // A refused download leaves the folder empty, without even the partly written file.
      EXPECT_TRUE(fs::is_empty(folder)) << c.name;
    } else {
      EXPECT_EQ(saved, folder + "/p.deb") << c.name;
      EXPECT_EQ(ReadAll(saved), package) << c.name;
      // Exactly one entry, so the finished download left no second file beside its final name.
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
          << c.name;
    }
  }
}

// A file already there under the package's name is the user's: it stays, and
// the download takes the next free name. An abandoned download leaves nothing.
TEST(UpdateListTest, DownloadNeverReplacesAFileAndAnAbandonedOneIsRemoved) {
  // p.deb is written first to take the package's name as the user's own file.
  TTempDir dir;
  dir.WriteFile("p.deb", "mine");
  std::string why, saved;
  {
    TUpdateDownload download;
    ASSERT_TRUE(download.Begin(dir.Path(), "p.deb", why)) << why;
    ASSERT_TRUE(download.Append("package", 7, why));
    ASSERT_TRUE(download.Finish(7, kDigest, saved, why)) << why;
  }
  // The taken name p.deb gives p-1.deb: the number goes before the extension.
  EXPECT_EQ(saved, dir / "p-1.deb");
  EXPECT_EQ(ReadAll(dir / "p.deb"), "mine");
  EXPECT_EQ(ReadAll(saved), "package");
  {
    // Begin and Append without Finish; the end of this scope is what removes the partial file.
    TUpdateDownload download;
    ASSERT_TRUE(download.Begin(dir.Path(), "q.deb", why)) << why;
    ASSERT_TRUE(download.Append("pack", 4, why));
  }
  // Two entries, p.deb and p-1.deb: nothing of q.deb is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// The release script signs exactly the bytes the program checks: a list it
// signed verifies with the public half of its key, also after re-signing, and
// a CRLF list keeps its line endings.
TEST(UpdateListTest, ReleaseScriptSignsWhatTheProgramChecks) {
  // The test uses the openssl command-line tool to make a real key; without it there is nothing to
  // run.
  if (std::system("command -v openssl >/dev/null") != 0) GTEST_SKIP() << "no openssl";
  TTempDir dir;
  // The script is found beside the languages folder whose path the build provides.
  const std::string script =
      std::string(NORVALIS_SOURCE_LANGUAGES) + "/../scripts/sign-update-list.sh";
  const std::string key = dir / "key.pem";
  // A fresh Ed25519 private key in PEM form inside the temporary folder.
  ASSERT_EQ(
      std::system(("openssl genpkey -algorithm ed25519 -out '" + key + "' 2>/dev/null").c_str()),
      0);
  // An Ed25519 public key in DER form ends with its 32 raw bytes, so tail keeps just those and
  // base64 -w0 writes them on one line: the same form TSigningKey::PublicBase64 gives.
  ASSERT_EQ(std::system(("openssl pkey -in '" + key +
                         "' -pubout -outform DER | tail -c 32 | "
                         "base64 -w0 > '" +
                         dir / "pub.txt" + "'")
                            .c_str()),
            0);
  const std::string pub = ReadAll(dir / "pub.txt");
  // Three inputs: a plain LF list, a CRLF list whose last line has no newline, and a list that
  // already carries an old signature, which the script must replace.
  for (const std::string& lines :
       {Lines("9.1"), "Version: 9.1\r\nDownloadUrl: https://h.example/p.deb\r\nSha256: " + kDigest,
        Lines("9.1") + "Signature: old\n"}) {
    dir.WriteFile("list.txt", lines);
    const std::string cmd =
        "'" + script + "' '" + key + "' '" + dir / "list.txt" + "' > '" + dir / "signed.txt" + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << lines;
    const std::string signed_list = ReadAll(dir / "signed.txt");
    TUpdateList list;
    std::string why;
    EXPECT_TRUE(CheckUpdateList(signed_list, pub, list, why)) << why << "\n" << signed_list;
    // The first 14 bytes are Version: 9.1, its line ending and whatever follows, so for the CRLF
    // list this holds only when the script kept the \r\n.
    EXPECT_EQ(signed_list.rfind(lines.substr(0, 14), 0), 0u) << signed_list;
  }
}

}  // namespace
}  // namespace nrv
