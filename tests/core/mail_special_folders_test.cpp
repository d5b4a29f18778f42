// The trash and drafts folders of real Maildir stores under the names mail
// programs give them, and under the special-use flags of the mail server's
// configuration: the trash is never scanned as live mail, its copy is never
// the one kept, a deletion goes into the trash folder that is there and no
// other is made.
#include <gtest/gtest.h>

#include <algorithm>

#include "maildir_test_support.h"
#include "scanners/mail/maildir_layout.h"
#include "scanners/mail/special_folders.h"

namespace nrv::testing {
namespace {

// The folders directly or one level inside `dir` that are Maildir folders.
std::vector<std::string> MaildirFoldersIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_directory() && maildir::IsMaildirFolder(e.path().string())) {
      found.push_back(maildir::FolderPath(e.path().string()));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

enum class TLayout { Plus, Nested };

// A store of the layout with an inbox, an archive and a trash folder called
// `trash_name` ("[Gmail]/Trash" is two levels).
struct TStore {
  std::string root, inbox, archive, trash;
};

TStore MakeStore(const std::string& where, TLayout layout, const std::string& trash_name) {
  TStore s;
  if (layout == TLayout::Plus) {
    s.root = s.inbox = MakeMaildir(where + "/Maildir");
    s.archive = MakeMaildir(s.root + ".Archive");
    std::string dotted = trash_name;
    std::replace(dotted.begin(), dotted.end(), '/', '.');
    s.trash = MakeMaildir(s.root + "." + dotted);
  } else {
    s.root = where + "/mail/";
    s.inbox = MakeMaildir(s.root + "INBOX");
    s.archive = MakeMaildir(s.root + "Archive");
    s.trash = MakeMaildir(s.root + trash_name);
  }
  return s;
}

TEST_F(MailTest, TrashFoldersUnderTheirCommonNamesInBothLayouts) {
  const char* names[] = {
      "Deleted Messages",       "trash", "Deleted Items", "Papierkorb", "Gelöschte Elemente",
      "Gel&APY-schte Elemente", "BIN",   "[Gmail]/Trash"};
  for (const TLayout layout : {TLayout::Plus, TLayout::Nested}) {
    for (const std::string name : names) {
      SCOPED_TRACE(std::string(layout == TLayout::Plus ? "Maildir++ " : "nested ") + name);
      TTempDir where;
      const TStore s = MakeStore(where.Path(), layout, name);
      const std::string live = PutMessage(s.inbox, "cur", "1790000000.K.host:2,S", MailText({}));
      const std::string copy = PutMessage(s.archive, "cur", "1790000001.C.host:2,S", MailText({}));
      const std::string trashed =
          PutMessage(s.trash, "cur", "1790000002.T.host:2,ST", MailText({}));
      const auto folders_before = MaildirFoldersIn(s.root);
      EXPECT_EQ(maildir::FindTrashFolder(s.root), s.trash);

      // Scanned as the user leaves it: the trash copy is not among the mails.
      Scan({s.root});
      EXPECT_EQ(GroupNames(engine), (std::vector<std::vector<std::string>>{{copy, live}}));
      Item(copy)->SetChecked(true);
      engine.DeleteSelected(false, nullptr);
      EXPECT_TRUE(engine.GetLastActionFailures().empty());
      EXPECT_TRUE(PathExists(s.trash + "cur/1790000001.C.host:2,S"));
      EXPECT_TRUE(PathExists(live));
      EXPECT_TRUE(PathExists(trashed));
      EXPECT_EQ(MaildirFoldersIn(s.root), folders_before) << "no trash folder is made";
      engine.UndoLastAction(nullptr);
      ASSERT_TRUE(PathExists(copy));

      // With the trash scanned too, its copy is listed but never kept: the two
      // live copies checked stay where they are.
      auto config = Config({s.root});
      config.SkipTrash = false;
      RunScan(engine, 4, config);
      ASSERT_EQ(engine.GetAllFiles().size(), 3u);
      for (const auto& f : engine.GetAllFiles()) f->SetChecked(f->GetFullName() != trashed);
      engine.DeleteSelected(false, nullptr);
      EXPECT_EQ(engine.GetLastActionFailures().size(), 2u);
      EXPECT_TRUE(PathExists(live));
      EXPECT_TRUE(PathExists(copy));
      EXPECT_TRUE(PathExists(trashed));
      // Nor is a mail in the trash moved into it a second time.
      for (const auto& f : engine.GetAllFiles()) f->SetChecked(f->GetFullName() == trashed);
      engine.DeleteSelected(false, nullptr);
      ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
      EXPECT_TRUE(PathExists(trashed));
      EXPECT_EQ(MaildirFoldersIn(s.root), folders_before);
    }
  }
}

TEST_F(MailTest, ANameThatIsNoSpecialFolderIsLiveMail) {
  // Names that merely contain or resemble a trash name, and a trash name below
  // another folder.
  const std::string root = MakeMaildir(dir / "Maildir");
  const std::string trashy = MakeMaildir(root + ".Trashcan Ideas");
  const std::string nested = MakeMaildir(root + ".Work.Trash");
  const std::string bins = MakeMaildir(root + ".Binaries");
  engine.SetScanMode(4);
  auto scanner = engine.GetScanner();
  for (const auto& f : {trashy, nested, bins}) {
    EXPECT_FALSE(scanner->IsTrashFolder(scanner->GetFolderByName(f))) << f;
  }
  EXPECT_EQ(maildir::FindTrashFolder(root), "");
}

TEST_F(MailTest, DraftsFoldersUnderTheirCommonNames) {
  engine.SetScanMode(4);
  auto scanner = engine.GetScanner();
  for (const std::string name : {"Drafts", "entwürfe", "Entw&APw-rfe", "[Gmail]/Drafts"}) {
    SCOPED_TRACE(name);
    TTempDir where;
    const std::string root = MakeMaildir(where.Path() + "/Maildir");
    MakeMaildir(root + ".Archive");
    std::string dotted = name;
    std::replace(dotted.begin(), dotted.end(), '/', '.');
    const std::string drafts = MakeMaildir(root + "." + dotted);
    EXPECT_TRUE(scanner->IsTempFolder(scanner->GetFolderByName(drafts)));
    EXPECT_FALSE(scanner->IsTrashFolder(scanner->GetFolderByName(drafts)));
    EXPECT_FALSE(scanner->IsTempFolder(scanner->GetFolderByName(root + ".Archive")));
  }
}

// The server's configuration names the folders: its \Trash folder is the one
// a deletion uses even where a "Trash" folder lies beside it, both are left
// out of the scan, and so is its \Drafts folder when drafts are.
TEST_F(MailTest, TheServersSpecialUseFlagsComeFirst) {
  const std::string conf_dir = dir.MakeDir("dovecot") + "/";
  std::ofstream(conf_dir + "dovecot.conf") << "# the main file\n"
                                              "mail_location = maildir:~/Maildir\n"
                                              "!include conf.d/*.conf\n";
  std::filesystem::create_directories(conf_dir + "conf.d");
  std::ofstream(conf_dir + "conf.d/15-mailboxes.conf")
      << "namespace inbox {\n"
         "  separator = /\n"
         "  mailbox \"Old Mail/Rubbish\" {\n"
         "    special_use = \\Trash   # where deleted mail goes\n"
         "  }\n"
         "  mailbox Trash {\n"
         "    auto = no\n"
         "  }\n"
         "  mailbox Unsent { special_use = \\Drafts }\n"
         "  mailbox virtual/* {\n"
         "    special_use = \\Trash\n"
         "  }\n"
         "}\n";
  const std::string conf = conf_dir + "dovecot.conf";
  EXPECT_EQ(maildir::DovecotSpecialUseNames(conf, maildir::TSpecialUse::suTrash),
            (std::vector<maildir::TFolderName>{{"Old Mail", "Rubbish"}}));
  EXPECT_EQ(maildir::DovecotSpecialUseNames(conf, maildir::TSpecialUse::suDrafts),
            (std::vector<maildir::TFolderName>{{"Unsent"}}));
  EXPECT_TRUE(
      maildir::DovecotSpecialUseNames(conf_dir + "absent.conf", maildir::TSpecialUse::suTrash)
          .empty());

  TScopedEnv use_conf{"NORVALIS_DOVECOT_CONFIG", conf};
  const std::string root = MakeMaildir(dir / "Maildir");
  const std::string rubbish = MakeMaildir(root + ".Old Mail.Rubbish");
  const std::string trash = MakeMaildir(root + ".Trash");
  const std::string unsent = MakeMaildir(root + ".Unsent");
  EXPECT_EQ(maildir::FindTrashFolder(root), rubbish);
  EXPECT_TRUE(maildir::IsInDraftsFolder(unsent, root));
  EXPECT_FALSE(maildir::IsInDraftsFolder(root + ".Archive", root));
  const std::string live = PutMessage(root, "cur", "1790000000.K.host:2,S", MailText({}));
  const std::string copy = PutMessage(unsent, "cur", "1790000001.U.host:2,S", MailText({}));
  const std::string in_trash = PutMessage(trash, "cur", "1790000002.T.host:2,S", MailText({}));
  const std::string archived =
      PutMessage(MakeMaildir(root + ".Archive"), "cur", "1790000003.A.host:2,S", MailText({}));
  auto config = Config({root});
  config.SkipTemporary = true;  // the drafts folder too
  RunScan(engine, 4, config);
  for (const auto& f : engine.GetAllFiles()) f->SetChecked(false);
  EXPECT_EQ(GroupNames(engine), (std::vector<std::vector<std::string>>{{archived, live}}));
  Item(archived)->SetChecked(true);
  engine.DeleteSelected(false, nullptr);
  EXPECT_TRUE(engine.GetLastActionFailures().empty());
  EXPECT_TRUE(PathExists(rubbish + "cur/1790000003.A.host:2,S"));
  EXPECT_TRUE(PathExists(copy));
  EXPECT_TRUE(PathExists(in_trash));
}

TEST(MailSpecialFolders, NamesAreComparedAsPeopleReadThem) {
  struct Case {
    std::string component, comparable;
  } cases[] = {{"Trash", "trash"},
               {"Gel&APY-schte Elemente", "gelöschte elemente"},
               {"GELÖSCHTE ELEMENTE", "gelöschte elemente"},
               {"Tom &- Jerry", "tom & jerry"},
               {"&ZeVnLIqe-", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},  // three CJK letters
               {"broken &APY", "broken &apy"},                          // not modified UTF-7
               {"\xff\xfe bytes", "\xff\xfe bytes"}};
  for (const auto& c : cases) {
    EXPECT_EQ(maildir::ComparableComponent(c.component), c.comparable) << c.component;
  }
}

}  // namespace
}  // namespace nrv::testing
