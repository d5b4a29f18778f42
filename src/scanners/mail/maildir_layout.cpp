#include "scanners/mail/maildir_layout.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/long_paths.h"
#include "scanners/mail/special_folders.h"
#include "services/text.h"

namespace nrv::maildir {

namespace {

const char* const kSubdirs[] = {"cur", "new", "tmp"};

// The names in a directory except "." and ".."; empty when it cannot be read.
std::vector<std::string> ListNames(const std::string& dir) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return names;
  while (dirent* e = readdir(d.get())) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  return names;
}

std::string WithoutSlash(const std::string& folder) {
  std::string p = folder;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The last path component of a folder path.
std::string LastName(const std::string& folder) {
  const std::string p = WithoutSlash(folder);
  const auto pos = p.rfind('/');
  return pos == std::string::npos ? p : p.substr(pos + 1);
}

std::string ParentDirectory(const std::string& folder) {
  const std::string p = WithoutSlash(folder);
  const auto pos = p.rfind('/');
  if (pos == std::string::npos || p == "/") return "/";
  return FolderPath(p.substr(0, pos + 1));
}

// A Maildir++ folder: a dot-named Maildir folder directly in a Maildir root.
bool IsDotFolder(const std::string& folder) {
  const std::string name = LastName(folder);
  return name.size() > 1 && name[0] == '.' && name != ".." && IsMaildirFolder(folder) &&
         IsMaildirFolder(ParentDirectory(folder));
}

// A Maildir folder with Maildir++ folders (".Name") in it.
bool IsMaildirPlusRoot(const std::string& dir) {
  if (!IsMaildirFolder(dir)) return false;
  for (const auto& name : ListNames(dir)) {
    if (name.size() > 1 && name[0] == '.' && name != ".." && IsMaildirFolder(dir + name)) {
      return true;
    }
  }
  return false;
}

// `folder` is `top` or lies below it (whole path components).
bool IsWithin(const std::string& folder, const std::string& top) {
  if (top.empty()) return false;
  const std::string t = FolderPath(top);
  return folder.compare(0, t.size(), t) == 0;
}

// The folder path relative to the store root ("" for the root itself).
std::string RelativeToStore(const std::string& folder, const std::string& top) {
  const std::string f = FolderPath(folder);
  const std::string root = StoreRootOf(f, top);
  if (f.compare(0, root.size(), root) != 0) return {};
  return f.substr(root.size());
}

// The comparable name of a folder path relative to its store (see
// special_folders.h): ".A.B/" and "A/B/" are both {"a", "b"}.
TFolderName NameOf(const std::string& relative) {
  TFolderName name;
  std::string segment;
  bool first = true;
  auto take = [&] {
    if (segment.empty()) return;
    if (first && segment.size() > 1 && segment[0] == '.') {
      // Maildir++: the whole hierarchy in one dotted name.
      size_t start = 1;
      for (size_t dot = segment.find('.', start);; dot = segment.find('.', start)) {
        const std::string part =
            segment.substr(start, dot == std::string::npos ? dot : dot - start);
        if (!part.empty()) name.push_back(ComparableComponent(part));
        if (dot == std::string::npos) break;
        start = dot + 1;
      }
    } else {
      name.push_back(ComparableComponent(segment));
    }
    first = false;
    segment.clear();
  };
  for (char c : relative) {
    if (c == '/') {
      take();
    } else {
      segment += c;
    }
  }
  take();
  return name;
}

// The folder is the store's special folder of this use or lies inside one.
bool IsInSpecialFolder(const std::string& folder, const std::string& top, TSpecialUse use) {
  const TFolderName name = NameOf(RelativeToStore(folder, top));
  return !name.empty() && MatchesSpecialName(name, SpecialFolderNames(use), false);
}

// The store's folder of this use: of the folders directly in the root (either
// layout) and one level below a plain directory there ("[Gmail]/Trash"), the
// one whose name comes first in the order of preference; empty when none.
std::string FindSpecialFolder(const std::string& store_root, TSpecialUse use) {
  const std::string root = FolderPath(store_root);
  const std::vector<TFolderName> names = SpecialFolderNames(use);
  const bool root_is_folder = IsMaildirFolder(root);
  // The first components of names with more than one, and "INBOX": the plain
  // directories worth looking into.
  std::vector<std::string> parents{text::FoldCase("INBOX")};
  for (const auto& n : names) {
    if (n.size() > 1) parents.push_back(n.front());
  }
  std::vector<std::pair<TFolderName, std::string>> found;
  auto names_of = [](const std::string& dir) {
    std::vector<std::string> list = ListNames(dir);
    std::sort(list.begin(), list.end());
    return list;
  };
  for (const auto& entry : names_of(root)) {
    if (root_is_folder && (entry == "cur" || entry == "new" || entry == "tmp")) continue;
    const TFolderName name = NameOf(entry);
    if (name.empty()) continue;
    if (MatchesSpecialName(name, names, true) && IsMaildirFolder(root + entry)) {
      found.emplace_back(name, root + entry + "/");
      continue;
    }
    if (entry[0] == '.' || name.size() != 1 ||
        std::find(parents.begin(), parents.end(), name.front()) == parents.end() ||
        !IsDirectory(root + entry)) {
      continue;
    }
    for (const auto& sub : names_of(root + entry)) {
      if (sub[0] == '.') continue;
      TFolderName inner = name;
      inner.push_back(ComparableComponent(sub));
      if (MatchesSpecialName(inner, names, true) && IsMaildirFolder(root + entry + "/" + sub)) {
        found.emplace_back(inner, root + entry + "/" + sub + "/");
      }
    }
  }
  for (const auto& n : names) {
    for (const auto& [name, path] : found) {
      if (MatchesSpecialName(name, {n}, true)) return path;
    }
  }
  return {};
}

// A Maildir folder, or a directory that holds one.
bool IsMailDirectory(const std::string& dir) {
  if (IsMaildirFolder(dir)) return true;
  for (const auto& name : ListNames(dir)) {
    if (IsMaildirFolder(dir + name)) return true;
  }
  return false;
}

}  // namespace

std::string FolderPath(const std::string& path) {
  std::string p = WithoutSlash(path);
  if (p != "/") p += '/';
  return p;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return platform::StatPath(WithoutSlash(path), st, false) && S_ISDIR(st.st_mode);
}

bool IsMaildirFolder(const std::string& folder) {
  const std::string f = FolderPath(folder);
  return std::all_of(std::begin(kSubdirs), std::end(kSubdirs),
                     [&](const char* sub) { return IsDirectory(f + sub); });
}

std::string StoreRootOf(const std::string& folder, const std::string& top) {
  std::string f = FolderPath(folder);
  if (!IsMaildirFolder(f)) return f;
  const std::string limit = IsWithin(f, top) ? FolderPath(top) : std::string();
  // A Maildir++ folder belongs to the root it lies in, whatever is named.
  if (IsDotFolder(f)) return ParentDirectory(f);
  // Going up: a Maildir++ root is a store of its own (its trash folder is a dot
  // folder inside it, and a directory beside it is another mailbox); otherwise
  // the nearest directory with a trash folder. The search passes the folder the
  // user named only when that is a single mail folder (one folder of a larger
  // store), and never passes a directory that holds no mail folders, so that the
  // trash folder of something else is never taken.
  bool past_limit = false;
  for (std::string dir = f;;) {
    if (IsMaildirPlusRoot(dir) || !FindTrashFolder(dir).empty()) return dir;
    if (dir == limit) {
      if (!IsMaildirFolder(dir)) return dir;
      past_limit = true;
    }
    const std::string parent = ParentDirectory(dir);
    if (parent == dir || ((limit.empty() || past_limit) && !IsMailDirectory(parent))) break;
    dir = parent;
  }
  // No trash folder: the store is the folder the user named, which a mail
  // program shows as the top of the mailbox.
  if (!limit.empty()) return limit;
  for (;;) {
    const std::string parent = ParentDirectory(f);
    if (parent == f || !IsMaildirFolder(parent)) break;
    f = parent;
  }
  // One folder of several side by side in a plain directory (an account mirrored
  // with one folder per directory): the directory is the store, so the trash
  // folder beside the others is found.
  const std::string parent = ParentDirectory(f);
  if (parent != f && parent != "/") {
    for (const auto& name : ListNames(parent)) {
      const std::string sibling = parent + name + "/";
      if (sibling != f && IsMaildirFolder(sibling)) return parent;
    }
  }
  return f;
}

std::string FindTrashFolder(const std::string& store_root) {
  return FindSpecialFolder(store_root, TSpecialUse::suTrash);
}

bool IsInTrashFolder(const std::string& folder, const std::string& top) {
  return IsInSpecialFolder(folder, top, TSpecialUse::suTrash);
}

bool IsInDraftsFolder(const std::string& folder, const std::string& top) {
  return IsInSpecialFolder(folder, top, TSpecialUse::suDrafts);
}

std::vector<std::string> SubfoldersOf(const std::string& folder) {
  const std::string f = FolderPath(folder);
  std::vector<std::string> result;
  const bool is_maildir = IsMaildirFolder(f);
  const bool dot_folder = is_maildir && IsDotFolder(f);
  // Maildir++: the dot folders live in the root, named after their whole path.
  const std::string root = dot_folder ? ParentDirectory(f) : f;
  const std::string prefix = dot_folder ? LastName(f) + "." : ".";
  if (is_maildir) {
    const auto names = ListNames(root);
    for (const auto& name : names) {
      if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
      if (!IsMaildirFolder(root + name)) continue;
      // A direct child, or one whose own parent folder is missing (".A.B" without ".A").
      const std::string parent_name = name.substr(0, name.rfind('.'));
      const bool direct = parent_name.size() + 1 == prefix.size();
      const bool orphan =
          !direct && !IsMaildirFolder(root + parent_name) && ParentOf(root + name + "/") == f;
      if (direct || orphan) result.push_back(root + name + "/");
    }
  }
  for (const auto& name : ListNames(f)) {
    if (is_maildir && (name == "cur" || name == "new" || name == "tmp")) continue;
    // Dot entries are Maildir++ folders (taken above) or a program's own data.
    if (name[0] == '.') continue;
    if (IsDirectory(f + name)) result.push_back(f + name + "/");
  }
  std::sort(result.begin(), result.end());
  return result;
}

std::string ParentOf(const std::string& folder) {
  const std::string f = FolderPath(folder);
  if (IsDotFolder(f)) {
    const std::string root = ParentDirectory(f);
    std::string name = LastName(f);
    // The nearest dot folder above that exists, else the root.
    for (auto pos = name.rfind('.'); pos != std::string::npos && pos > 0; pos = name.rfind('.')) {
      name.resize(pos);
      if (IsMaildirFolder(root + name)) return root + name + "/";
    }
    return root;
  }
  return ParentDirectory(f);
}

bool IsEmptyMaildirFolder(const std::string& folder) {
  const std::string f = FolderPath(folder);
  if (!IsMaildirFolder(f)) return false;
  for (const auto& name : ListNames(f)) {
    if (name != "cur" && name != "new" && name != "tmp") return false;
  }
  for (const char* sub : kSubdirs) {
    if (!ListNames(f + sub).empty()) return false;
  }
  return SubfoldersOf(f).empty();
}

std::string UniqueNameOf(const std::string& file_name) {
  return file_name.substr(0, file_name.find(':'));
}

long long DeliverySecondsOf(const std::string& unique_name) {
  long long seconds = 0;
  size_t i = 0;
  for (; i < unique_name.size() && i < 18 && unique_name[i] >= '0' && unique_name[i] <= '9'; ++i) {
    seconds = seconds * 10 + (unique_name[i] - '0');
  }
  // "<seconds>.<where>.<host>": digits alone, up to the first dot.
  return i > 0 && i < unique_name.size() && unique_name[i] == '.' ? seconds : 0;
}

TMessagePlace FindMessage(const std::string& folder, const std::string& unique_name,
                          const std::string& hint_subdir, const std::string& hint_name) {
  const std::string f = FolderPath(folder);
  TMessagePlace place;
  auto is_message = [&](const std::string& sub, const std::string& name) {
    struct stat st {};
    return platform::StatPath(f + sub + "/" + name, st, false) && S_ISREG(st.st_mode);
  };
  if (!hint_name.empty() && UniqueNameOf(hint_name) == unique_name &&
      is_message(hint_subdir, hint_name)) {
    place.found = true;
    place.subdir = hint_subdir;
    place.file_name = hint_name;
    return place;
  }
  for (const char* sub : {"new", "cur"}) {
    for (const auto& name : ListNames(f + sub)) {
      if (name[0] == '.' || UniqueNameOf(name) != unique_name || !is_message(sub, name)) continue;
      if (place.found) place.ambiguous = true;
      place.found = true;
      place.subdir = sub;
      place.file_name = name;
    }
  }
  if (place.ambiguous) place.found = false;
  return place;
}

}  // namespace nrv::maildir
