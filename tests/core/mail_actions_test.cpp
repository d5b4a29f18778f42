// Moving duplicate mails to the trash folder or another folder, and back; the
// checks made before, and what another program may do meanwhile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/action_journal.h"
#include "maildir_test_support.h"
#include "scanners/file_steps.h"
#include "scanners/mail/maildir_layout.h"
#include "scanners/mail/message_move.h"

namespace nrv::testing {
namespace {

class MailActions : public MailTest {
 protected:
  void SetUp() override {
    MailTest::SetUp();
    store = MakeMaildir(dir / "Maildir");
    archive = MakeMaildir(store + ".Archive");
    MakeMaildir(store + ".Trash");
    kept = PutMessage(store, "cur", "1790000000.K.host:2,S", MailText({}));
    copy = PutMessage(archive, "cur", "1790000001.C.host:2,S", MailText({}));
    Scan({store});
    ASSERT_EQ(engine.GetGroups().size(), 1u);
  }
  void Delete(const std::string& full_name) {
    Item(full_name)->SetChecked(true);
    engine.DeleteSelected(false, nullptr);
  }
  void Undo() { engine.UndoLastAction(nullptr); }

  std::string store, archive, kept, copy;
};

TEST_F(MailActions, DeleteMovesToTheStoresTrashFolderAndUndoBringsItBack) {
  auto item = Item(copy);
  Delete(copy);
  EXPECT_TRUE(engine.GetLastActionFailures().empty());
  const std::string in_trash = store + ".Trash/cur/1790000001.C.host:2,S";
  EXPECT_TRUE(PathExists(in_trash));
  EXPECT_FALSE(PathExists(copy));
  EXPECT_TRUE(PathExists(kept));
  EXPECT_TRUE(maildir::IsMaildirFolder(store + ".Trash"));
  EXPECT_TRUE(item->IsResolved());
  EXPECT_EQ(item->GetDisplayPath(), archive);  // where it was found

  Undo();
  EXPECT_TRUE(engine.GetLastActionFailures().empty());
  EXPECT_TRUE(PathExists(copy));
  EXPECT_FALSE(PathExists(in_trash));
  EXPECT_EQ(ReadAll(copy), MailText({}));
  EXPECT_FALSE(item->IsResolved());
}

// The move is in the action journal: after a restart (the engine's memory
// gone) the last action is undone from the journal alone.
TEST_F(MailActions, AMoveToTheTrashFolderCanBeUndoneAfterARestart) {
  Delete(copy);
  const std::string in_trash = store + ".Trash/cur/1790000001.C.host:2,S";
  ASSERT_TRUE(PathExists(in_trash));
  const auto last = ActionJournal().LastUndoable();
  ASSERT_TRUE(last);
  for (const TStepReport& r : UndoJournalAction(ActionJournal(), last->id, false)) {
    EXPECT_TRUE(r.ok) << r.text;
  }
  EXPECT_EQ(ReadAll(copy), MailText({}));
  EXPECT_FALSE(PathExists(in_trash));
  EXPECT_FALSE(ActionJournal().LastUndoable());
}

TEST_F(MailActions, ThePermanentDeleteAlsoOnlyMovesToTheTrashFolder) {
  Item(copy)->SetChecked(true);
  engine.DeleteSelected(true, nullptr);
  EXPECT_TRUE(PathExists(store + ".Trash/cur/1790000001.C.host:2,S"));
  Undo();
  EXPECT_TRUE(PathExists(copy));
}

// The trash folder may hold another mail with the very same subject, sender,
// recipients and times: undo brings back the one it moved, found by its unique name.
TEST_F(MailActions, UndoFindsTheMailByItsUniqueNameNotByItsFields) {
  const std::string trash = MakeMaildir(store + ".Trash");
  const std::string lookalike = PutMessage(trash, "cur", "1780000000.L.host:2,S", MailText({}));
  Delete(copy);
  // A mail program marks it meanwhile: the file's flags change.
  ASSERT_EQ(rename((trash + "cur/1790000001.C.host:2,S").c_str(),
                   (trash + "cur/1790000001.C.host:2,ST").c_str()),
            0);
  Undo();
  EXPECT_TRUE(engine.GetLastActionFailures().empty());
  EXPECT_TRUE(PathExists(archive + "cur/1790000001.C.host:2,ST"));
  EXPECT_TRUE(PathExists(lookalike));
}

TEST_F(MailActions, UndoAfterTheTrashFolderWasEmptiedFailsAndTouchesNothing) {
  Delete(copy);
  std::filesystem::remove(store + ".Trash/cur/1790000001.C.host:2,S");
  const std::string unrelated = PutMessage(store + ".Trash/", "cur", "1.other:2,", "From: x\n\nx");
  Undo();
  ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_FALSE(PathExists(copy));
  EXPECT_TRUE(PathExists(kept));
  EXPECT_TRUE(PathExists(unrelated));
  EXPECT_TRUE(engine.GetUndoStack().empty());
}

TEST_F(MailActions, MoveToAFolderAndUndo) {
  const std::string saved = MakeMaildir(dir / "Saved");
  auto item = Item(copy);
  item->SetChecked(true);
  engine.MoveSelected(engine.GetFolderByName(saved), false, nullptr);
  EXPECT_TRUE(engine.GetLastActionFailures().empty());
  EXPECT_TRUE(PathExists(saved + "cur/1790000001.C.host:2,S"));
  EXPECT_FALSE(PathExists(copy));
  EXPECT_EQ(item->GetDestLocation(), saved + "cur/1790000001.C.host:2,S");
  Undo();
  EXPECT_TRUE(engine.GetLastActionFailures().empty());
  EXPECT_TRUE(PathExists(copy));
  EXPECT_FALSE(PathExists(saved + "cur/1790000001.C.host:2,S"));
}

TEST_F(MailActions, MoveRefusesADestinationThatIsNoMailFolderAndNeverReplaces) {
  const std::string plain = dir.MakeDir("plain") + "/";
  Item(copy)->SetChecked(true);
  engine.MoveSelected(engine.GetFolderByName(plain), false, nullptr);
  EXPECT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_TRUE(PathExists(copy));

  const std::string saved = MakeMaildir(dir / "Saved");
  const std::string taken = PutMessage(saved, "cur", "1790000001.C.host:2,S", "From: y\n\ny");
  engine.MoveSelected(engine.GetFolderByName(saved), false, nullptr);
  EXPECT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_TRUE(PathExists(copy));
  EXPECT_EQ(ReadAll(taken), "From: y\n\ny");
}

// Another program moves the message from new/ to cur/ and sets a flag between
// the scan and the action: it is found by its unique name, moved once, and
// comes back on undo.
TEST_F(MailActions, AMessageAnotherProgramMovedIsFoundByItsUniqueName) {
  const std::string fresh = PutMessage(archive, "new", "1790000002.N.host", MailText({}));
  Scan({store});
  ASSERT_EQ(engine.GetGroups().size(), 1u);
  auto item = Item(fresh);
  const std::string moved = archive + "cur/1790000002.N.host:2,S";
  ASSERT_EQ(rename(fresh.c_str(), moved.c_str()), 0);
  item->SetChecked(true);
  engine.DeleteSelected(false, nullptr);
  EXPECT_TRUE(engine.GetLastActionFailures().empty());
  EXPECT_TRUE(PathExists(store + ".Trash/cur/1790000002.N.host:2,S"));
  EXPECT_FALSE(PathExists(moved));
  Undo();
  EXPECT_TRUE(PathExists(moved));
  EXPECT_EQ(std::filesystem::directory_iterator(store + ".Trash/cur") ==
                std::filesystem::directory_iterator(),
            true);
}

TEST_F(MailActions, RemovalChecks) {
  auto item = Item(copy);
  auto keep = Item(kept);
  item->SetChecked(true);
  EXPECT_EQ(engine.CheckRemoval(item, TResolveAction::raMoveToTrash).verdict,
            TRemovalVerdict::rvSafe);
  // The kept copy itself is checked too: nothing would stay.
  keep->SetChecked(true);
  EXPECT_EQ(engine.CheckRemoval(item, TResolveAction::raMoveToTrash).verdict,
            TRemovalVerdict::rvNoKeptCopy);
  keep->SetChecked(false);
  // The kept copy is gone from its folder.
  const std::string aside = dir / "aside";
  ASSERT_EQ(rename(kept.c_str(), aside.c_str()), 0);
  EXPECT_EQ(engine.CheckRemoval(item, TResolveAction::raMoveToTrash).verdict,
            TRemovalVerdict::rvNoKeptCopy);
  engine.DeleteSelected(false, nullptr);
  EXPECT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_TRUE(PathExists(copy));
  ASSERT_EQ(rename(aside.c_str(), kept.c_str()), 0);
  // The item was written since the scan.
  std::ofstream(copy, std::ios::app) << "more\n";
  EXPECT_EQ(engine.CheckRemoval(item, TResolveAction::raMoveToTrash).verdict,
            TRemovalVerdict::rvChangedSinceScan);
  // The item is gone.
  std::filesystem::remove(copy);
  EXPECT_EQ(engine.CheckRemoval(item, TResolveAction::raMoveToTrash).verdict,
            TRemovalVerdict::rvGone);
}

// With "remove empty folders" on, a folder the delete left empty goes; the
// store, its trash folder and a folder that still holds anything stay.
TEST_F(MailActions, AFolderLeftEmptyIsRemovedWhenAskedAndTheStoreStays) {
  const std::string marked = MakeMaildir(store + ".Marked");
  std::ofstream(marked + "maildirfolder") << "";
  const std::string marked_copy = PutMessage(marked, "cur", "1790000005.M.host:2,S", MailText({}));
  auto config = Config({store});
  config.RemoveEmptyFolders = true;
  RunScan(engine, 4, config);
  for (const auto& f : engine.GetAllFiles()) f->SetChecked(false);
  Item(copy)->SetChecked(true);
  Item(marked_copy)->SetChecked(true);
  engine.DeleteSelected(false, nullptr);
  EXPECT_TRUE(engine.GetLastActionFailures().empty());
  EXPECT_FALSE(PathExists(archive));
  EXPECT_TRUE(maildir::IsMaildirFolder(marked));
  EXPECT_TRUE(maildir::IsMaildirFolder(store));
  EXPECT_TRUE(maildir::IsMaildirFolder(store + ".Trash"));
  EXPECT_TRUE(PathExists(kept));
  // Undo cannot bring a mail back into a folder that is gone; the other comes back.
  Undo();
  EXPECT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_TRUE(PathExists(marked_copy));
  EXPECT_TRUE(PathExists(store + ".Trash/cur/1790000001.C.host:2,S"));
}

// Two names of one file (a hard link in another folder) are never each
// other's kept copy.
TEST_F(MailActions, AHardLinkOfTheKeptCopyIsNoKeptCopy) {
  const std::string linked = archive + "cur/1790000009.H.host:2,S";
  ASSERT_EQ(link(kept.c_str(), linked.c_str()), 0);
  std::filesystem::remove(copy);
  Scan({store});
  ASSERT_EQ(engine.GetGroups().size(), 1u);
  EXPECT_EQ(engine.CheckRemoval(Item(linked), TResolveAction::raMoveToTrash).verdict,
            TRemovalVerdict::rvSameFileAsKeptCopy);
}

// A deletion uses the trash folder of the mail's own mailbox: inside a
// Maildir++ root whatever lies beside it, at the top of the nested folders the
// user named, and one above a single named folder. A mailbox without one is
// refused with the reason, and no trash folder is ever made. Undo brings the
// mail back.
TEST_F(MailTest, DeletionUsesTheMailboxesOwnTrashFolderOrIsRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> folders;  // Maildir folders to make
    std::string named, kept_in, copy_in;
    std::string trash;                    // empty: refused
    std::vector<std::string> never_made;  // trash folders that must not appear
    std::string outside_trash;            // an existing trash folder that must stay empty
  } cases[] = {
      {"Maildir++ root beside another mail folder",
       {"Maildir", "Maildir/.Archive", "Maildir/.Trash", "Other"},
       "Maildir",
       "Maildir/",
       "Maildir/.Archive/",
       "Maildir/.Trash/",
       {"Trash", "Maildir/.Archive/.Trash"},
       ""},
      {"Maildir++ root without a trash folder, below a directory with one",
       {"Maildir", "Maildir/.Archive", "Trash"},
       "Maildir",
       "Maildir/",
       "Maildir/.Archive/",
       "",
       {"Maildir/.Trash", "Maildir/.Archive/.Trash"},
       "Trash/"},
      {"the same, the directory above named",
       {"Maildir", "Maildir/.Archive", "Trash"},
       "",
       "Maildir/",
       "Maildir/.Archive/",
       "",
       {"Maildir/.Trash"},
       "Trash/"},
      {"nested folders, deleting from the top folder",
       {"mail/INBOX", "mail/Work/Projects", "mail/Trash"},
       "mail",
       "mail/Work/Projects/",
       "mail/INBOX/",
       "mail/Trash/",
       {"mail/INBOX/.Trash", "mail/INBOX/Trash"},
       ""},
      {"nested folders, deleting from a subfolder",
       {"mail/INBOX", "mail/Work/Projects", "mail/Trash"},
       "mail",
       "mail/INBOX/",
       "mail/Work/Projects/",
       "mail/Trash/",
       {"mail/Work/Trash", "mail/Work/Projects/.Trash"},
       ""},
      {"nested folders without a trash folder",
       {"mail/INBOX", "mail/Work/Projects"},
       "mail",
       "mail/INBOX/",
       "mail/Work/Projects/",
       "",
       {"mail/Trash", "mail/INBOX/.Trash", "mail/Work/Trash"},
       ""},
      {"a single Maildir folder", {"box"}, "box", "box/", "box/", "", {"box/.Trash", "Trash"}, ""},
      {"one folder of a nested store that has its trash folder",
       {"mail/INBOX", "mail/Trash"},
       "mail/INBOX",
       "mail/INBOX/",
       "mail/INBOX/",
       "mail/Trash/",
       {"mail/INBOX/.Trash"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir root;
    const std::string top = root.Path() + "/";
    for (const auto& f : c.folders) MakeMaildir(top + f);
    const std::string kept =
        PutMessage(top + c.kept_in, "cur", "1790000000.K.host:2,S", MailText({}));
    const std::string copy = PutMessage(top + c.copy_in, "new", "1790000001.C.host", MailText({}));
    Scan({top + c.named});
    ASSERT_EQ(engine.GetGroups().size(), 1u);
    auto item = Item(copy);
    item->SetChecked(true);
    engine.DeleteSelected(false, nullptr);
    for (const auto& f : c.never_made) EXPECT_FALSE(PathExists(top + f)) << f;
    if (!c.outside_trash.empty()) {
      EXPECT_TRUE(std::filesystem::is_empty(top + c.outside_trash + "new"));
      EXPECT_TRUE(std::filesystem::is_empty(top + c.outside_trash + "cur"));
    }
    EXPECT_TRUE(PathExists(kept));
    if (c.trash.empty()) {
      ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
      EXPECT_NE(engine.GetLastActionFailures().front().reason.find("has no trash folder"),
                std::string::npos);
      EXPECT_EQ(ReadAll(copy), MailText({}));
      EXPECT_FALSE(item->IsResolved());
      EXPECT_TRUE(engine.GetUndoStack().empty());
      continue;
    }
    EXPECT_TRUE(engine.GetLastActionFailures().empty());
    const std::string trash = top + c.trash;
    const std::string in_trash = trash + "new/1790000001.C.host";
    EXPECT_TRUE(PathExists(in_trash));
    EXPECT_FALSE(PathExists(copy));
    EXPECT_TRUE(engine.GetScanner()->IsTrashFolder(engine.GetScanner()->GetFolderByName(trash)));

    engine.UndoLastAction(nullptr);
    EXPECT_TRUE(engine.GetLastActionFailures().empty());
    EXPECT_EQ(ReadAll(copy), MailText({}));
    EXPECT_FALSE(PathExists(in_trash));
    EXPECT_FALSE(item->IsResolved());
  }
}

// Across file systems the message is copied, written to disk and only then
// removed; a name taken at the destination leaves the original as it was.
TEST(MailMove, AcrossFileSystems) {
  TTempDir here;
  struct stat a {
  }, b{};
  if (stat("/dev/shm", &b) != 0 || stat(here.Path().c_str(), &a) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  char templ[] = "/dev/shm/nrv-mail-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string there = MakeMaildir(std::string(templ) + "/Box");
  const std::string from = MakeMaildir(here / "Box");
  const std::string message = PutMessage(from, "cur", "1.x:2,S", "From: a\n\nhello");
  std::string why;
  EXPECT_TRUE(maildir::MoveMessage(message, there, "cur", "1.x:2,S", why)) << why;
  EXPECT_FALSE(PathExists(message));
  EXPECT_EQ(ReadAll(there + "cur/1.x:2,S"), "From: a\n\nhello");
  EXPECT_TRUE(std::filesystem::is_empty(there + "tmp"));

  const std::string second = PutMessage(from, "cur", "1.x:2,S", "From: b\n\nother");
  EXPECT_FALSE(maildir::MoveMessage(second, there, "cur", "1.x:2,S", why));
  EXPECT_EQ(ReadAll(second), "From: b\n\nother");
  EXPECT_EQ(ReadAll(there + "cur/1.x:2,S"), "From: a\n\nhello");
  EXPECT_TRUE(std::filesystem::is_empty(there + "tmp"));
  std::filesystem::remove_all(templ);
}

}  // namespace
}  // namespace nrv::testing
