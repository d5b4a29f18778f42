// The mail mode's folder pickers, dropped folders and shell operations, on real
// Maildir trees. The desktop is a scripted one: it answers the pickers with
// the folders a test names and records what it was asked to open or show.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "maildir_test_support.h"
#include "platform/desktop_services.h"
#include "scanners/mail/mail_locations.h"
#include "services/translation.h"

namespace nrv::testing {
namespace {

class TScriptedDesktop : public platform::IDesktopServices {
 public:
  bool SelectDirectories(const std::string&, const std::string& initial_dir,
                         std::vector<std::string>& folders, bool) override {
    starts.push_back(initial_dir);
    if (!answer) return false;
    folders = *answer;
    return true;
  }
  bool OpenFile(const std::string& path) override { return Record("open " + path); }
  bool OpenFileWith(const std::string& path) override { return Record("open with " + path); }
  bool OpenDocument(const std::string& url) override { return Record("document " + url); }
  bool OpenFolder(const std::string& path) override { return Record("folder " + path); }
  bool ShowItem(const std::string& path) override { return Record("show " + path); }
  bool ShowItemProperties(const std::string& path) override { return Record("properties " + path); }
  bool ShowTrash() override { return Record("trash"); }
  bool ShowRefusal(const std::string& text) override {
    refusals.push_back(text);
    return true;
  }

  std::optional<std::vector<std::string>> answer;  // none: the picker is cancelled
  std::vector<std::string> starts, calls, refusals;

 private:
  bool Record(const std::string& call) {
    calls.push_back(call);
    return true;
  }
};

// A home with a Maildir++ store in ~/Maildir, one account in ~/.mail and a
// directory without mail.
class MailDesktop : public MailTest {
 protected:
  void SetUp() override {
    MailTest::SetUp();
    store = MakeMaildir(home / "Maildir");
    archive = MakeMaildir(store + ".Archive");
    account = home / ".mail/";
    MakeMaildir(account + "work/INBOX");
    photos = home.MakeDir("photos") + "/";
    home.WriteFile("photos/a.jpg");
    platform::SetDesktopServices(desktop);
    SetTranslationLookup([](const std::string& text) { return "[" + text + "]"; });
    engine.SetScanMode(4);
    scanner = engine.GetScanner();
  }
  void TearDown() override {
    SetTranslationLookup({});
    platform::SetDesktopServices(nullptr);
  }
  std::vector<std::string> Names(const std::vector<IFolderPtr>& folders) {
    std::vector<std::string> out;
    for (const auto& f : folders) out.push_back(f->GetName());
    return out;
  }

  TTempDir home;
  TScopedEnv home_env{"HOME", home.Path()};
  TScopedEnv maildir_env{"MAILDIR", ""};
  std::shared_ptr<TScriptedDesktop> desktop = std::make_shared<TScriptedDesktop>();
  IScannerPtr scanner;
  std::string store, archive, account, photos;
};

TEST_F(MailDesktop, PickingFoldersToScan) {
  struct Case {
    const char* what;
    std::optional<std::vector<std::string>> picked;
    std::vector<std::string> listed_after;
    std::vector<std::string> refusals;
  } cases[] = {
      {"cancelled", std::nullopt, {store}, {}},
      {"a store, a directory of accounts and a folder of a store",
       std::vector<std::string>{home / ".mail", archive},
       {store, account, archive},
       {}},
      {"a folder listed already, also without its slash, and one picked twice",
       std::vector<std::string>{home / "Maildir", account, account},
       {store, account},
       {}},
      {"no mail folders and a missing folder are refused, the rest is added",
       std::vector<std::string>{photos, home / "missing", account},
       {store, account},
       {"[" + maildir::MailFolderProblem(home / "missing") + "]\n" + home / "missing",
        "[" + maildir::MailFolderProblem(photos) + "]\n" + photos}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    desktop->answer = c.picked;
    desktop->starts.clear();
    desktop->refusals.clear();
    std::vector<IFolderPtr> folders{scanner->GetFolderByName(store)};
    engine.SelectFolders(folders);
    EXPECT_EQ(Names(folders), c.listed_after);
    // The picker opens at the first store of the usual places.
    EXPECT_EQ(desktop->starts, std::vector<std::string>{store});
    auto refusals = desktop->refusals;
    auto expected = c.refusals;
    std::sort(refusals.begin(), refusals.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(refusals, expected);
  }
}

TEST_F(MailDesktop, PickingTheFolderToMoveTo) {
  desktop->answer = std::vector<std::string>{archive};
  auto folder = engine.SelectFolder();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->GetName(), archive);
  EXPECT_TRUE(desktop->refusals.empty());

  // A directory that only holds folders cannot take mails.
  desktop->answer = std::vector<std::string>{account};
  EXPECT_EQ(engine.SelectFolder(), nullptr);
  EXPECT_EQ(
      desktop->refusals,
      std::vector<std::string>{"[" + maildir::MailFolderProblem(account, true) + "]\n" + account});
  EXPECT_NE(maildir::MailFolderProblem(account, true), maildir::MailFolderProblem(account));

  desktop->answer = std::nullopt;
  EXPECT_EQ(engine.SelectFolder(), nullptr);
  EXPECT_EQ(desktop->refusals.size(), 1u);
}

TEST_F(MailDesktop, DroppedFoldersAreTakenWhenAllHoldMail) {
  EXPECT_TRUE(engine.SupportsDragDrop());
  struct Case {
    std::vector<std::string> dropped;
    bool taken;
  } cases[] = {{{store}, true},
               {{archive, home / ".mail"}, true},
               {{store, photos}, false},
               {{home / "missing"}, false},
               {{photos + "a.jpg"}, false},
               {{}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(engine.CheckValidDragDropData(c.dropped), c.taken)
        << ::testing::PrintToString(c.dropped);
  }
  EXPECT_TRUE(desktop->refusals.empty());
}

TEST_F(MailDesktop, OpenShowAndTheTrashFolder) {
  const std::string kept = PutMessage(store, "cur", "1790000000.K.host:2,S", MailText({}));
  const std::string copy = PutMessage(archive, "cur", "1790000001.C.host:2,", MailText({}));
  Scan({store});
  ASSERT_EQ(engine.GetGroups().size(), 1u);
  auto item = Item(copy);
  // A mail program marks the mail as read meanwhile: its file gets a new name.
  const std::string renamed = archive + "cur/1790000001.C.host:2,S";
  std::filesystem::rename(copy, renamed);

  engine.ShowFile(item);
  engine.ShowFileWith(item);
  engine.ShowFileLocation(item);
  // No trash folder yet: the store is shown, and nothing is made.
  engine.ShowTrashFolder(item);
  EXPECT_EQ(desktop->calls, (std::vector<std::string>{"open " + renamed, "open with " + renamed,
                                                      "show " + renamed, "folder " + store}));
  EXPECT_FALSE(PathExists(store + ".Trash"));

  // The mail program makes the trash folder; the deletion then uses it.
  MakeMaildir(store + ".Trash");
  desktop->calls.clear();
  item->SetChecked(true);
  engine.DeleteSelected(false, nullptr);
  ASSERT_TRUE(engine.GetLastActionFailures().empty());
  engine.ShowTrashFolder(item);
  engine.ShowFile(item);
  // Without a mail: the store of the first folder scanned.
  scanner->ShowTrashFolder(nullptr);
  EXPECT_EQ(desktop->calls,
            (std::vector<std::string>{"folder " + store + ".Trash/",
                                      "open " + store + ".Trash/cur/1790000001.C.host:2,S",
                                      "folder " + store + ".Trash/"}));

  // Gone from where it was: nothing is opened.
  desktop->calls.clear();
  std::filesystem::remove(store + ".Trash/cur/1790000001.C.host:2,S");
  engine.ShowFile(item);
  engine.ShowFileLocation(item);
  EXPECT_TRUE(desktop->calls.empty());
  EXPECT_TRUE(PathExists(kept));
}

}  // namespace
}  // namespace nrv::testing
