// The mail mode on real Maildir stores: layouts, special folders, reading
// messages, the comparison and the scans it refuses.
#include <gtest/gtest.h>

#include "maildir_test_support.h"
#include "scanners/mail/mail_locations.h"
#include "scanners/mail/mail_parser.h"
#include "scanners/mail/maildir_layout.h"
#include "scanners/mail/scanner_maildir.h"

namespace nrv::testing {
namespace {

using maildir::TParsedMail;

// A Maildir++ store (Dovecot, Courier) and a nested one (mirrors, KMail) side by side.
class MailLayout : public MailTest {
 protected:
  // Builds two stores under the test's temporary folder. The Maildir++ root holds its folders as
  // dot-named siblings inside it, where each dot marks one level down. The nested root is a plain
  // directory whose Maildir folders sit in subdirectories.
  void SetUp() override {
    MailTest::SetUp();
    // MakeMaildir returns the path with a trailing "/", so the dot-folders below land inside this
    // root, e.g. "<dir>/plus/.Archive/".
    plus = MakeMaildir(dir / "plus");
    MakeMaildir(plus + ".Archive");
    MakeMaildir(plus + ".Archive.2025");
    // With no ".Lists" folder, ".Lists.Qt" has no Maildir++ parent; the listing below expects it
    // directly under the root.
    MakeMaildir(plus + ".Lists.Qt");  // its parent ".Lists" does not exist
    MakeMaildir(plus + ".Trash");
    MakeMaildir(plus + ".Trash.Old");
    MakeMaildir(plus + ".Drafts");
    // This directory has no cur/, new/ or tmp/, so it is no Maildir folder, and it must not show
    // up among the root's folders.
    std::filesystem::create_directories(plus + ".notmuch/xapian");
    // The nested root itself gets no cur/new/tmp; only the folders inside it do.
    nested = dir / "nested/";
    MakeMaildir(nested + "INBOX");
    MakeMaildir(nested + "Work/Projects");
    MakeMaildir(nested + "Trash");
    MakeMaildir(nested + "Drafts");
  }
  // Every mail test here runs the engine in mode 4; the scanner is fetched after the mode is set,
  // so it is the one for that mode.
  IScannerPtr Scanner() {
    engine.SetScanMode(4);
    return engine.GetScanner();
  }
  // Keeps the order GetFolders returns, so the comparisons below also check that children come
  // sorted by name.
  std::vector<std::string> Names(const std::vector<IFolderPtr>& folders) {
    std::vector<std::string> out;
    for (const auto& f : folders) out.push_back(f->GetName());
    return out;
  }
  // Both roots end in "/", so plain string concatenation yields the folder paths used throughout.
  std::string plus, nested;
};

TEST_F(MailLayout, FoldersOfBothLayouts) {
  auto scanner = Scanner();
  // Only direct children of the Maildir++ root are listed. ".Archive.2025" and ".Trash.Old" belong
  // one level down, and ".notmuch" is absent.
  EXPECT_EQ(Names(scanner->GetFolders(scanner->GetFolder(plus))),
            (std::vector<std::string>{plus + ".Archive/", plus + ".Drafts/", plus + ".Lists.Qt/",
                                      plus + ".Trash/"}));
  EXPECT_EQ(Names(scanner->GetFolders(scanner->GetFolder(plus + ".Archive"))),
            (std::vector<std::string>{plus + ".Archive.2025/"}));
  // "Work" is listed although it is no Maildir folder itself, because it holds one.
  EXPECT_EQ(Names(scanner->GetFolders(scanner->GetFolder(nested))),
            (std::vector<std::string>{nested + "Drafts/", nested + "INBOX/", nested + "Trash/",
                                      nested + "Work/"}));
  EXPECT_EQ(Names(scanner->GetFolders(scanner->GetFolder(nested + "Work"))),
            (std::vector<std::string>{nested + "Work/Projects/"}));

  // Each case pairs a folder with the name its parent must have. ".Lists.Qt" climbs straight to
  // the root because ".Lists" is missing.
  struct Case {
    std::string folder, parent;
  } parents[] = {{plus + ".Archive.2025/", plus + ".Archive/"},
                 {plus + ".Lists.Qt/", plus},
                 {plus + ".Archive/", plus},
                 {nested + "Work/Projects/", nested + "Work/"}};
  for (const auto& c : parents) {
    EXPECT_EQ(scanner->GetFolderByName(c.folder)->GetParent()->GetName(), c.parent) << c.folder;
  }
  // The way up ends at the file system's root.
  EXPECT_EQ(scanner->GetFolderByName("/tmp/")->GetParent()->GetName(), "/");
  // The file system's root is the end of the chain and has no parent.
  EXPECT_EQ(scanner->GetFolderByName("/")->GetParent(), nullptr);
}

// IsTempFolder is checked here as the drafts test. A subfolder of the trash (".Trash.Old") counts
// as trash, while the store root and ordinary folders are neither trash nor drafts, and none is a
// system folder.
TEST_F(MailLayout, TrashAndDraftsFolders) {
  auto scanner = Scanner();
  struct Case {
    std::string folder;
    bool trash, drafts;
  } cases[] = {{plus + ".Trash/", true, false},
               {plus + ".Trash.Old/", true, false},
               {plus + ".Drafts/", false, true},
               {plus + ".Archive/", false, false},
               {plus, false, false},
               {nested + "Trash/", true, false},
               {nested + "Drafts/", false, true},
               {nested + "Work/Projects/", false, false},
               {nested + "INBOX/", false, false}};
  for (const auto& c : cases) {
    auto folder = scanner->GetFolderByName(c.folder);
    EXPECT_EQ(scanner->IsTrashFolder(folder), c.trash) << c.folder;
    EXPECT_EQ(scanner->IsTempFolder(folder), c.drafts) << c.folder;
    EXPECT_FALSE(scanner->IsSysFolder(folder)) << c.folder;
  }
  // StoreRootOf climbs a dotted Maildir++ name back to its root and a nested path back to the
  // nested root. FindTrashFolder answers with the trailing "/".
  EXPECT_EQ(maildir::StoreRootOf(plus + ".Archive.2025/"), plus);
  EXPECT_EQ(maildir::StoreRootOf(nested + "Work/Projects/"), nested);
  EXPECT_EQ(maildir::FindTrashFolder(nested), nested + "Trash/");
}

// One message is written four times across both stores, plus once with another body. The group
// expected holds three copies: the one in the trash and the one with the other body are left out.
TEST_F(MailLayout, DuplicatesAcrossFoldersOfBothLayoutsAndTheTrashIsLeftOut) {
  TMailText m;
  // The file names follow the Maildir unique-name form: seconds, a unique part, the host, and in
  // cur/ the ":2," flags.
  PutMessage(plus, "cur", "1700000000.1.host:2,S", MailText(m));
  PutMessage(plus + ".Archive.2025/", "new", "1700000001.2.host", MailText(m));
  PutMessage(plus + ".Trash/", "cur", "1700000002.3.host:2,ST", MailText(m));
  PutMessage(nested + "Work/Projects/", "cur", "1700000003.4.host:2,", MailText(m));
  TMailText other = m;
  other.body = "Another text.\n";
  PutMessage(nested + "INBOX/", "cur", "1700000004.5.host:2,", MailText(other));
  Scan({plus, nested});
  EXPECT_EQ(
      GroupNames(engine),
      (std::vector<std::vector<std::string>>{{nested + "Work/Projects/cur/1700000003.4.host:2,",
                                              plus + ".Archive.2025/new/1700000001.2.host",
                                              plus + "cur/1700000000.1.host:2,S"}}));
  // All members are the same message, so whichever item comes first carries the default subject
  // "Minutes", which is also the name shown for the item.
  auto item = engine.GetAllFiles().front();
  EXPECT_EQ(std::get<std::string>(item->GetAttributeValue(TSupportedAttribute::atSubject)),
            "Minutes");
  EXPECT_EQ(item->GetName(), "Minutes");
}

// Each case holds raw message text and the fields ParseMailFile must produce.
TEST(MailParser, DecodesHeadersBodiesAndAttachments) {
  TTempDir dir;
  struct Case {
    const char* what;
    std::string text;
    TParsedMail expected;
  } cases[] = {
      {"encoded words, a Received date, a Latin-1 body",
       "Received: from a.example.org by b.example.org; Wed, 02 Dec 2026 10:00:05 +0100\n"
       "Received: from c by a; Wed, 02 Dec 2026 09:59:00 +0100\n"
       "From: =?UTF-8?B?SsO2cmcgTcO8bGxlcg==?= <joerg@example.de>\n"
       "To: =?ISO-8859-1?Q?Andr=E9?= <andre@example.fr>, eva@example.se\n"
       "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=\n"
       "Date: Wed, 02 Dec 2026 09:58:00 +0100\n"
       "Content-Type: text/plain; charset=iso-8859-1\n"
       "Content-Transfer-Encoding: 8bit\n\nSch\xF6ne Gr\xFC\xDF\x65\n",
       {"Grüße aus Köln", "Jörg Müller", "André <andre@example.fr>, eva@example.se",
        TDateTime::FromSeconds(1796201880), TDateTime::FromSeconds(1796202005), "Schöne Grüße\n",
        ""}},
      {"an address without a name; HTML only",
       "From: zoe@example.org\nSubject: Hi\nContent-Type: text/html; charset=utf-8\n\n"
       "<html><body><p>Hello &amp; welcome</p></body></html>\n",
       {"Hi", "zoe@example.org", "", {}, {}, "Hello & welcome\n", ""}},
      {"attachments in their order, with decoded sizes",
       MailWithAttachments(TMailText{}, {{"a.pdf", std::string(1000, 'a')}, {"b.txt", "bee"}}),
       {"Minutes",
        "Anna Berg",
        "Bo Lind <bo@example.org>",
        TDateTime::FromSeconds(1796117400),
        {},
        "See you on Friday.\n",
        "a.pdf:1:1000;b.txt:2:3;"}},
  };
  for (const auto& c : cases) {
    // Every case rewrites the same file "m", so one temporary folder serves them all.
    const std::string path = dir.WriteFile("m", c.text);
    TParsedMail mail;
    std::string why;
    // The parser's reason for failing is printed with the case.
    ASSERT_TRUE(maildir::ParseMailFile(path, {true, true}, mail, why)) << c.what << ": " << why;
    EXPECT_EQ(mail.subject, c.expected.subject) << c.what;
    EXPECT_EQ(mail.sender, c.expected.sender) << c.what;
    EXPECT_EQ(mail.recipients, c.expected.recipients) << c.what;
    EXPECT_EQ(mail.time_sent, c.expected.time_sent) << c.what;
    EXPECT_EQ(mail.time_received, c.expected.time_received) << c.what;
    EXPECT_EQ(mail.content, c.expected.content) << c.what;
    EXPECT_EQ(mail.attachments, c.expected.attachments) << c.what;
  }
}

// A header may name a year the nanosecond clock cannot hold (it reaches from
// 1677 to April 2262): such a date is no date, not one wrapped round into
// another century.
TEST(MailParser, DatesOutsideTheClockAreNoDate) {
  // The last instant inside the clock is 9223372035 s, just under 2^63 ns, which is 23:47:15 on 11
  // April 2262. Midnight on the next day, years far outside the range, negative years and numbers
  // too long to parse must all give the empty date.
  TTempDir dir;
  const struct {
    std::string date;
    TDateTime expected;
  } cases[] = {
      {"Tue, 01 Dec 2026 09:30:00 +0000", TDateTime::FromSeconds(1796117400)},
      {"Sun, 01 Jan 2262 00:00:00 +0000", TDateTime::FromSeconds(9214646400)},
      {"Fri, 11 Apr 2262 23:47:15 +0000", TDateTime::FromSeconds(9223372035)},
      {"Sat, 12 Apr 2262 00:00:00 +0000", {}},
      {"Fri, 31 Dec 9999 23:59:59 +0000", {}},
      {"Sat, 01 Jan 1600 00:00:00 +0000", {}},
      {"Tue, 01 Dec -2026 09:30:00 +0000", {}},
      {"Tue, 01 Dec 99999999999999999999 09:30:00 +0000", {}},
      {"Tue, 99999999999 Dec 2026 99999999999:30:00 +99999999999", {}},
  };
  for (const auto& c : cases) {
    TMailText m;
    m.date = c.date;
    // The same date goes into a Received header, so the sent time and the received time are both
    // checked against it.
    m.received = "from a by b; " + c.date;
    const std::string path = dir.WriteFile("m", MailText(m));
    TParsedMail mail;
    std::string why;
    ASSERT_TRUE(maildir::ParseMailFile(path, {}, mail, why)) << c.date << ": " << why;
    EXPECT_EQ(mail.time_sent, c.expected) << c.date;
    EXPECT_EQ(mail.time_received, c.expected) << c.date;
  }
}

// The first name starts with delivery seconds and takes them as its received time. The second has
// none, so its received time falls back to the file's modification time.
TEST_F(MailTest, ReceivedTimeFallsBackToTheDeliveryTimeOfTheUniqueName) {
  const std::string inbox = MakeMaildir(dir / "Mail");
  PutMessage(inbox, "cur", "1790000000.M1P2.host:2,S", MailText({}));
  PutMessage(inbox, "cur", "copy-without-time:2,S", MailText({}));
  Scan({inbox});
  ASSERT_EQ(engine.GetAllFiles().size(), 2u);
  for (const auto& f : engine.GetAllFiles()) {
    auto received = std::get<TDateTime>(f->GetAttributeValue(TSupportedAttribute::atTimeReceived));
    if (f->GetFullName().find("1790000000") != std::string::npos) {
      EXPECT_EQ(received, TDateTime::FromSeconds(1790000000));
    } else {
      EXPECT_EQ(received, f->GetModified());
    }
  }
}

// Which pairs the comparison calls duplicates, by the properties selected.
TEST_F(MailTest, ComparisonFollowsTheSelectedProperties) {
  // Two separate folders, so each case can place the right-hand message beside the left one or
  // apart from it.
  const std::string a = MakeMaildir(dir / "a"), b = MakeMaildir(dir / "b");
  TMailText base;
  TMailText other_subject = base;
  other_subject.subject = "MINUTES";  // letter case does not count
  TMailText other_body = base;
  other_body.body = "Not Friday.\n";
  struct Case {
    const char* what;
    // The comparison settings are eight flags given in order. The case labels say which property
    // each selected flag stands for.
    TEmailScanInfo compare;
    std::string left, right;
    bool right_in_same_folder;
    bool duplicates;
  } cases[] = {
      {"defaults: same sender, subject, body",
       {},
       MailText(base),
       MailText(other_subject),
       false,
       true},
      {"defaults: other body", {}, MailText(base), MailText(other_body), false, false},
      {"subject only ignores the body",
       {false, false, false, false, false, true, false, false},
       MailText(base),
       MailText(other_body),
       false,
       true},
      {"attachments: none on either, other folders",
       {false, false, true, false, false, false, false, false},
       MailText(base),
       MailText(base),
       false,
       false},
      {"attachments: none on either, same folder and subject",
       {false, false, true, false, false, false, false, false},
       MailText(base),
       MailText(base),
       true,
       true},
      {"attachments: the same ones in other folders",
       {false, false, true, false, false, false, false, false},
       MailWithAttachments(base, {{"x.pdf", "123"}}),
       MailWithAttachments(other_body, {{"x.pdf", "123"}}),
       false,
       true},
      {"attachments: other sizes",
       {false, false, true, false, false, false, false, false},
       MailWithAttachments(base, {{"x.pdf", "123"}}),
       MailWithAttachments(base, {{"x.pdf", "1234"}}),
       false,
       false},
  };
  // cur/ is wiped and rebuilt for each case, because every case reuses the file names "1.left" and
  // "2.right".
  for (const auto& c : cases) {
    std::filesystem::remove_all(a + "cur");
    std::filesystem::remove_all(b + "cur");
    MakeMaildir(a);
    MakeMaildir(b);
    // Config copies this member into the scan settings, so the next Scan uses this case's
    // selection.
    compare = c.compare;
    PutMessage(a, "cur", "1.left:2,", c.left);
    PutMessage(c.right_in_same_folder ? a : b, "cur", "2.right:2,", c.right);
    Scan({a, b});
    EXPECT_EQ(engine.GetGroups().size(), c.duplicates ? 1u : 0u) << c.what;
  }
}

// With every flag off, nothing could make two messages equal.
TEST_F(MailTest, AScanThatComparesNothingIsRefused) {
  const std::string inbox = MakeMaildir(dir / "Mail");
  PutMessage(inbox, "cur", "1.a:2,", MailText({}));
  TMailText other;
  other.subject = "Something else";
  PutMessage(inbox, "cur", "2.b:2,", MailText(other));
  // Every flag cleared: the configuration check must name the problem.
  compare = TEmailScanInfo{false, false, false, false, false, false, false, false};
  engine.SetScanMode(4);
  engine.InitializeScan(Config({inbox}));
  EXPECT_EQ(engine.ScanConfigProblem(),
            "Select at least one mail property to compare in the settings.");
  // Starting anyway does not run: the status stays idle and no groups appear.
  engine.StartScan();
  engine.WaitForScan();
  EXPECT_EQ(engine.GetStatus(), TScanStatus::ssIdle);
  EXPECT_TRUE(engine.GetGroups().empty());
  // Other modes do not care about the mail options.
  engine.SetScanMode(0);
  EXPECT_EQ(engine.ScanConfigProblem(), "");
}

// Files that are no mail are skipped; a large one is read without trouble.
TEST_F(MailTest, MalformedAndLargeMessages) {
  const std::string inbox = MakeMaildir(dir / "Mail");
  PutMessage(inbox, "cur", "1.noheaders:2,", "just some words\nwithout any header\n");
  // 70000 bytes produced from a fixed formula, so every run writes the same non-text content.
  std::string garbage(70000, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) % 256);
  PutMessage(inbox, "cur", "2.garbage:2,", garbage);
  PutMessage(inbox, "cur", "3.empty:2,", "");
  TMailText big;
  big.subject = "Big";
  big.body = std::string(50 * 1024 * 1024, 'x') + "\n";
  PutMessage(inbox, "cur", "4.big:2,", MailText(big));
  // The same 50 MiB message under a second name in new/, so the two big copies form the one group.
  PutMessage(inbox, "new", "5.big", MailText(big));
  // A FIFO in cur/ has no writer; opening it for reading would wait for one.
  mkfifo((inbox + "cur/6.fifo:2,").c_str(), 0600);
  Scan({inbox});
  ASSERT_EQ(engine.GetGroups().size(), 1u);
  EXPECT_EQ(engine.GetGroups()[0]->Files().size(), 2u);
  // Three files are counted as skipped; the two big copies form the only group.
  EXPECT_EQ(engine.GetProgress().SkippedFiles, 3);
}

// A message a mail program moves from new/ to cur/ while the folder is listed
// is met in both; it is listed once.
TEST_F(MailTest, AMessageInNewAndCurAtOnceIsListedOnce) {
  const std::string inbox = MakeMaildir(dir / "Mail");
  const std::string other = MakeMaildir(dir / "Other");
  // The same unique name in new/ and in cur/ (the latter with flags) counts as one message. With
  // the copy in the other folder, the group therefore holds two members, not three.
  PutMessage(inbox, "new", "1790000000.A.host", MailText({}));
  PutMessage(inbox, "cur", "1790000000.A.host:2,S", MailText({}));
  PutMessage(other, "cur", "1790000001.B.host:2,S", MailText({}));
  Scan({inbox, other});
  ASSERT_EQ(engine.GetGroups().size(), 1u);
  EXPECT_EQ(engine.GetGroups()[0]->Files().size(), 2u);
}

// The places the pickers offer: those of the usual ones that hold mail.
TEST(MailLocations, TheUsualPlacesThatHoldMail) {
  // HOME and MAILDIR point into a temporary folder, so only stores made here can be found.
  TTempDir home;
  TScopedEnv home_env("HOME", home.Path());
  const std::string elsewhere = MakeMaildir(home / "elsewhere/box");
  TScopedEnv maildir_env("MAILDIR", elsewhere);
  const std::string maildir = MakeMaildir(home / "Maildir");
  MakeMaildir(home / ".mail/work/INBOX");   // one folder per account
  home.MakeDir(".local/share/local-mail");  // exists, holds no mail
  // The expected order is the MAILDIR store first, then ~/Maildir, then ~/.mail/. The last holds
  // account folders rather than being a Maildir itself; the existing but empty local-mail folder
  // is not offered.
  EXPECT_EQ(maildir::KnownMailStores(),
            (std::vector<std::string>{elsewhere, maildir, home / ".mail/"}));

  // An empty answer means the folder is accepted; a missing folder or one without mail gets a
  // non-empty reason.
  EXPECT_EQ(maildir::MailFolderProblem(maildir), "");
  EXPECT_EQ(maildir::MailFolderProblem(home / ".mail"), "");
  EXPECT_NE(maildir::MailFolderProblem(home / ".local/share/local-mail"), "");
  EXPECT_NE(maildir::MailFolderProblem(home / "missing"), "");
}

}  // namespace
}  // namespace nrv::testing
