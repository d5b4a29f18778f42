#pragma once
// The shape of Maildir stores on disk. A folder is a directory that holds cur/,
// new/ and tmp/; a store is the directory at the top of one mailbox tree. Two
// layouts exist side by side: Maildir++ (subfolders ".Sub.Folder" directly in
// the store's root, as Dovecot and Courier write them) and nested folders
// ("Sub/Folder/cur"). Every folder path here is absolute and ends with "/".
#include <string>
#include <vector>

namespace nrv::maildir {

// The folder path with exactly one trailing "/".
std::string FolderPath(const std::string& path);
// A directory holding the three subdirectories cur/, new/ and tmp/.
bool IsMaildirFolder(const std::string& folder);
// A directory (not followed through a symbolic link).
bool IsDirectory(const std::string& path);

// The store a folder belongs to. A Maildir++ folder's store is the root it
// lies in, and a Maildir++ root is a store of its own. Otherwise the nearest
// directory above the folder that has a trash folder, going up through
// directories that hold mail folders, and past `top` (the folder the user named
// to scan, when the folder lies in it) only when `top` is itself a Maildir
// folder; when none has one, `top` is the store. Without `top`: the topmost
// Maildir folder above the folder, or, when that is one of several folders side
// by side in a plain directory (one IMAP account as a mirror writes it), that
// directory.
std::string StoreRootOf(const std::string& folder, const std::string& top = {});
// The store's trash folder: the folder directly in the store (as ".Name" or
// "Name", or "Parent/Name" for a two-part name) that the mail server's
// configuration flags \Trash, else the first of the common trash names
// (special_folders.h), in any letter case; empty when the store has none. A
// trash folder is never made here: a mail program would not show one it does
// not know.
std::string FindTrashFolder(const std::string& store_root);
// The folder is one of its store's trash folders or lies inside one (`top` as
// for StoreRootOf).
bool IsInTrashFolder(const std::string& folder, const std::string& top = {});
// The folder is one of its store's drafts folders or lies inside one.
bool IsInDraftsFolder(const std::string& folder, const std::string& top = {});

// The direct subfolders of a folder in either layout, sorted by path: nested
// directories (folders or plain directories that may hold folders) and, in a
// Maildir++ root or folder, the dot folders one level below it.
std::vector<std::string> SubfoldersOf(const std::string& folder);
// One folder up: the Maildir++ parent (".A" for ".A.B", the root for ".A")
// or the parent directory.
std::string ParentOf(const std::string& folder);
// cur/, new/ and tmp/ hold nothing, and the folder holds nothing else.
bool IsEmptyMaildirFolder(const std::string& folder);

// The unique name of a message file: its name before the ":2," info part,
// which keeps the flags and changes when a program marks the message.
std::string UniqueNameOf(const std::string& file_name);
// The delivery time in seconds that begins a unique name; 0 when it has none.
long long DeliverySecondsOf(const std::string& unique_name);

// Where a message is now.
struct TMessagePlace {
  std::string subdir;     // "cur" or "new"
  std::string file_name;  // unique name plus info
  bool found = false;
  bool ambiguous = false;  // more than one file carries the unique name
};
// Finds the message with this unique name in the folder's cur/ and new/:
// first at `hint_subdir`/`hint_name`, then by listing both subdirectories.
TMessagePlace FindMessage(const std::string& folder, const std::string& unique_name,
                          const std::string& hint_subdir, const std::string& hint_name);

}  // namespace nrv::maildir
