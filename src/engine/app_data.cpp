#include "engine/app_data.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <numeric>
#include <stdexcept>
#include <system_error>

#include "platform/xdg_paths.h"
#include "services/app_log.h"
#include "services/hex.h"
#include "services/product_name.h"

namespace nrv {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// Path is a blob so that names that are not valid UTF-8 are kept byte for byte;
// Modified and Changed hold nanoseconds so that the same file time always
// compares equal; Hash holds the digest's 32 bytes. RowCheck is a CRC-32 of the
// whole row, so that a row damaged on the disk is noticed and not trusted. The
// rows lie in their key's own B-tree (without a row id), so that the path, the
// largest field, is stored once; the key leads with the inode, the order in
// which a scan reads files, so that a batch of a scan's rows is written to and
// read from neighbouring pages instead of pages all over the file. Earlier
// versions kept their rows in "files" (keyed without change time and inode),
// "file_digests" (without the check) and "checked_digests" (the digest as
// text, with a row id): the first two are never read, the last is dropped
// when the file is opened, since it may hold millions of stale rows.
constexpr const char* kCreateTable =
    "create table if not exists sha256_digests("
    "Path blob not null, "
    "Size integer not null, "
    "Modified integer not null, "
    "Changed integer not null, "
    "Inode integer not null, "
    "Hash blob not null, "
    "RowCheck integer not null, "
    "primary key (Inode, Path)) without rowid";
constexpr const char* kDropReplaced = "drop table if exists checked_digests";
constexpr const char* kFindSql =
    "select Hash, RowCheck from sha256_digests where Path = :Path and Size = :Size and "
    "Modified = :Modified and Changed = :Changed and Inode = :Inode";
constexpr const char* kSaveSql =
    "insert or replace into sha256_digests(Path, Size, Modified, Changed, Inode, Hash, RowCheck) "
    "values (:Path, :Size, :Modified, :Changed, :Inode, :Hash, :RowCheck)";

constexpr size_t kDigestBytes = 32;

// The indices of `items` in the order of their rows' keys.
template <typename T, typename KeyOf>
std::vector<size_t> KeyOrder(const std::vector<T>& items, KeyOf key_of) {
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const TCacheKey& x = key_of(items[a]);
    const TCacheKey& y = key_of(items[b]);
    // SQLite orders the integer column as signed.
    const auto xi = static_cast<int64_t>(x.inode), yi = static_cast<int64_t>(y.inode);
    return xi != yi ? xi < yi : x.path < y.path;
  });
  return order;
}

// The check value of a row: CRC-32 of every field, the numbers as 8 bytes each,
// the digest as its 32 bytes. `path_crc` is the CRC-32 of the key's path.
int64_t RowCheckOf(uLong path_crc, const TCacheKey& key, const uint8_t* digest) {
  unsigned char rest[4 * 8 + kDigestBytes];
  size_t at = 0;
  for (const int64_t v :
       {key.size, key.modified.ns, key.changed.ns, static_cast<int64_t>(key.inode)}) {
    for (int i = 0; i < 8; ++i)
      rest[at++] = static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i));
  }
  std::copy_n(digest, kDigestBytes, rest + at);
  return static_cast<int64_t>(crc32(path_crc, rest, sizeof rest));
}

uLong Crc32Of(uLong crc, const char* data, size_t size) {
  return crc32_z(crc, reinterpret_cast<const Bytef*>(data), size);
}

constexpr const char* kNotAvailable = "Application data not available: ";
constexpr const char* kFindFailed = "Could not find file hash: ";
constexpr const char* kSaveFailed = "Could not save file hash: ";

class ESqliteError : public std::runtime_error {
 public:
  explicit ESqliteError(sqlite3* db)
      : std::runtime_error(db ? sqlite3_errmsg(db) : "out of memory") {}
};

// A digest is only ever taken from or put into the cache in its one exact form:
// a damaged row must not pass as a checksum that makes two files "equal".
bool IsSha256Hex(const std::string& s) {
  if (s.size() != 2 * kDigestBytes) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The 32 bytes of a digest given as IsSha256Hex text.
std::string DigestBytes(const std::string& hex) {
  std::string bytes(kDigestBytes, '\0');
  BytesOfHex(hex, reinterpret_cast<uint8_t*>(bytes.data()), kDigestBytes);
  return bytes;
}

std::invalid_argument NotADigest(const std::string& hash) {
  return std::invalid_argument("not a SHA-256 digest: \"" + hash + "\"");
}

// Creates the parent folders of `file`, new ones private to the user.
void CreateParentFolders(const std::string& file) {
  size_t last = file.rfind('/');
  if (last == std::string::npos || last == 0) return;
  std::string parent = file.substr(0, last);
  for (size_t pos = parent.find('/', 1);; pos = parent.find('/', pos + 1)) {
    std::string part = parent.substr(0, pos);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      throw std::system_error(errno, std::system_category(), part);
    }
    if (pos == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(parent.c_str(), &st) != 0) {
    throw std::system_error(errno, std::system_category(), parent);
  }
  if (!S_ISDIR(st.st_mode)) throw std::system_error(ENOTDIR, std::system_category(), parent);
}

// Resets a statement when it leaves scope, so no read transaction stays open.
class TStmtReset {
 public:
  explicit TStmtReset(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~TStmtReset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  TStmtReset(const TStmtReset&) = delete;
  TStmtReset& operator=(const TStmtReset&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

// Both statements name the key's fields first, in this order (checked when they
// are prepared), so that binding a row looks up no names.
constexpr int kPathParam = 1, kSizeParam = 2, kModifiedParam = 3, kChangedParam = 4,
              kInodeParam = 5;
constexpr int kHashParam = 6, kRowCheckParam = 7;  // of the save statement

bool ParamsInOrder(sqlite3_stmt* stmt, std::initializer_list<const char*> names) {
  int index = 1;
  for (const char* name : names) {
    if (sqlite3_bind_parameter_index(stmt, name) != index++) return false;
  }
  return true;
}

void BindKey(sqlite3* db, sqlite3_stmt* stmt, const TCacheKey& key) {
  if (sqlite3_bind_blob64(stmt, kPathParam, key.path.data(), key.path.size(), SQLITE_STATIC) !=
          SQLITE_OK ||
      sqlite3_bind_int64(stmt, kSizeParam, key.size) != SQLITE_OK ||
      sqlite3_bind_int64(stmt, kModifiedParam, key.modified.ns) != SQLITE_OK ||
      sqlite3_bind_int64(stmt, kChangedParam, key.changed.ns) != SQLITE_OK ||
      // Stored as its bit pattern: SQLite integers are signed.
      sqlite3_bind_int64(stmt, kInodeParam, static_cast<sqlite3_int64>(key.inode)) != SQLITE_OK) {
    throw ESqliteError(db);
  }
}

void LogFailure(const std::string& msg) {
  try {
    throw;
  } catch (const std::exception& e) {
    AppLog().WriteLogException(msg, e);
  } catch (...) {
    AppLog().WriteLogException(msg);
  }
}

}  // namespace

TAppDataModule::TAppDataModule() = default;

TAppDataModule::TAppDataModule(const std::string& path) {
  SetDatabase(path);
}

TAppDataModule::~TAppDataModule() {
  std::lock_guard lock(mutex_);
  CloseLocked();
}

std::string TAppDataModule::DefaultDatabasePath() {
  return platform::XdgCacheHome() + kProductName + "/" + kProductName + ".data";
}

bool TAppDataModule::SetDatabase(const std::string& path) {
  std::lock_guard lock(mutex_);
  return OpenLocked(path);
}

bool TAppDataModule::IsOpen() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

std::string TAppDataModule::DatabasePath() const {
  std::lock_guard lock(mutex_);
  return path_.empty() ? DefaultDatabasePath() : path_;
}

void TAppDataModule::Close() {
  std::lock_guard lock(mutex_);
  CloseLocked();
  open_attempted_ = true;  // stays closed until SetDatabase
}

std::string TAppDataModule::FindFileHash(const TCacheKey& key) {
  std::lock_guard lock(mutex_);
  try {
    if (!EnsureOpenLocked()) return {};
    const auto digest = LookupLocked(key);
    return digest ? HexOf(digest->data(), digest->size()) : std::string();
  } catch (...) {
    LogFailure(kFindFailed + key.path);
    return {};
  }
}

void TAppDataModule::SaveFileHash(const TCacheKey& key, const std::string& hash) {
  std::lock_guard lock(mutex_);
  try {
    if (!EnsureOpenLocked()) return;
    if (!IsSha256Hex(hash)) throw NotADigest(hash);
    const std::string bytes = DigestBytes(hash);
    StoreLocked(key, reinterpret_cast<const uint8_t*>(bytes.data()));
  } catch (...) {
    LogFailure(kSaveFailed + key.path);
  }
}

std::vector<std::string> TAppDataModule::FindFileHashes(const std::vector<TCacheKey>& keys) {
  std::vector<std::string> hashes;
  hashes.reserve(keys.size());
  for (const auto& digest : FindFileDigests(keys))
    hashes.push_back(digest ? HexOf(digest->data(), digest->size()) : std::string());
  return hashes;
}

std::vector<std::optional<TSha256Bytes>> TAppDataModule::FindFileDigests(
    const std::vector<TCacheKey>& keys) {
  std::vector<std::optional<TSha256Bytes>> digests(keys.size());
  std::lock_guard lock(mutex_);
  std::vector<size_t> order;
  size_t i = 0;
  try {
    if (keys.empty() || !EnsureOpenLocked()) return digests;
    // One read transaction: one snapshot and one lock for the whole batch;
    // asked in the order of the keys, so that neighbours share the pages.
    order = KeyOrder(
        keys, [](const TCacheKey& k) -> auto& { return k; });
    ExecLocked("begin");
    for (; i < keys.size(); ++i) digests[order[i]] = LookupLocked(keys[order[i]]);
    ExecLocked("commit");
  } catch (...) {
    if (db_ && !sqlite3_get_autocommit(db_))
      sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    LogFailure(kFindFailed + (i < order.size() ? keys[order[i]].path : std::string()));
  }
  return digests;
}

void TAppDataModule::SaveFileHashes(const std::vector<TCacheEntry>& entries) {
  std::vector<TCacheDigestEntry> digests;
  digests.reserve(entries.size());
  for (const auto& entry : entries) {
    if (!IsSha256Hex(entry.hash)) {
      // One bad entry must not cost the whole batch.
      AppLog().WriteLogException(kSaveFailed + entry.key.path, NotADigest(entry.hash));
      continue;
    }
    digests.push_back({entry.key, {}});
    BytesOfHex(entry.hash, digests.back().digest.data(), kDigestBytes);
  }
  SaveFileDigests(digests);
}

void TAppDataModule::SaveFileDigests(const std::vector<TCacheDigestEntry>& entries) {
  std::lock_guard lock(mutex_);
  const TCacheDigestEntry* current = nullptr;
  try {
    if (entries.empty() || !EnsureOpenLocked()) return;
    // Taking the write lock up front lets the busy timeout wait for another
    // writer, instead of failing when a read transaction cannot be upgraded.
    ExecLocked("begin immediate");
    for (size_t i : KeyOrder(
             entries, [](const TCacheDigestEntry& e) -> auto& { return e.key; })) {
      current = &entries[i];
      StoreLocked(current->key, current->digest.data());
    }
    current = nullptr;
    ExecLocked("commit");
  } catch (...) {
    if (db_ && !sqlite3_get_autocommit(db_))
      sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    LogFailure(kSaveFailed + (current ? current->key.path : std::string()));
  }
}

bool TAppDataModule::EnsureOpenLocked() {
  if (db_) return true;
  if (open_attempted_) return false;  // failed before: logged once, stay without cache
  return OpenLocked(path_.empty() ? DefaultDatabasePath() : path_);
}

bool TAppDataModule::OpenLocked(const std::string& path) {
  CloseLocked();
  path_ = path;
  open_attempted_ = true;
  try {
    if (path.empty()) throw std::invalid_argument("no database file");
    CreateParentFolders(path);
    // A relative name gets "./" so that SQLite can never read it as a "file:" URI.
    std::string name = path.front() == '/' ? path : "./" + path;
    int rc =
        sqlite3_open_v2(name.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) throw ESqliteError(db_);
    // A file we cannot write falls back to read-only; every store would then fail.
    if (sqlite3_db_readonly(db_, "main") == 1) throw std::runtime_error("database is read-only");
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // The first statements read the file header: a file that is no database fails
    // here and is left as it is.
    ExecLocked("pragma journal_mode=WAL");
    ExecLocked("pragma synchronous=NORMAL");
    ExecLocked(kCreateTable);
    ExecLocked(kDropReplaced);
    if (sqlite3_prepare_v3(db_, kFindSql, -1, SQLITE_PREPARE_PERSISTENT, &find_stmt_, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v3(db_, kSaveSql, -1, SQLITE_PREPARE_PERSISTENT, &save_stmt_, nullptr) !=
            SQLITE_OK) {
      throw ESqliteError(db_);
    }
    if (!ParamsInOrder(find_stmt_, {":Path", ":Size", ":Modified", ":Changed", ":Inode"}) ||
        !ParamsInOrder(save_stmt_, {":Path", ":Size", ":Modified", ":Changed", ":Inode", ":Hash",
                                    ":RowCheck"})) {
      throw std::logic_error("cache statements name their fields out of order");
    }
    return true;
  } catch (...) {
    CloseLocked();
    LogFailure(kNotAvailable + path);
    return false;
  }
}

void TAppDataModule::CloseLocked() {
  sqlite3_finalize(find_stmt_);
  sqlite3_finalize(save_stmt_);
  find_stmt_ = nullptr;
  save_stmt_ = nullptr;
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

std::optional<TSha256Bytes> TAppDataModule::LookupLocked(const TCacheKey& key) {
  TStmtReset reset(find_stmt_);
  BindKey(db_, find_stmt_, key);
  int rc = sqlite3_step(find_stmt_);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) throw ESqliteError(db_);
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(find_stmt_, 0));
  const auto size = static_cast<size_t>(sqlite3_column_bytes(find_stmt_, 0));
  if (!data || size != kDigestBytes ||
      sqlite3_column_int64(find_stmt_, 1) != RowCheckLocked(key, data)) {
    AppLog().WriteLog("Damaged checksum cache entry ignored: " + key.path, 1);
    return std::nullopt;
  }
  TSha256Bytes digest;
  std::copy_n(data, kDigestBytes, digest.begin());
  return digest;
}

void TAppDataModule::StoreLocked(const TCacheKey& key, const uint8_t* digest) {
  TStmtReset reset(save_stmt_);
  BindKey(db_, save_stmt_, key);
  if (sqlite3_bind_blob(save_stmt_, kHashParam, digest, static_cast<int>(kDigestBytes),
                        SQLITE_STATIC) != SQLITE_OK ||
      sqlite3_bind_int64(save_stmt_, kRowCheckParam, RowCheckLocked(key, digest)) != SQLITE_OK) {
    throw ESqliteError(db_);
  }
  if (sqlite3_step(save_stmt_) != SQLITE_DONE) throw ESqliteError(db_);
}

int64_t TAppDataModule::RowCheckLocked(const TCacheKey& key, const uint8_t* digest) {
  const std::string& path = key.path;
  const size_t cut = path.rfind('/') + 1;  // 0 without a folder part
  if (cut != crc_folder_.size() || path.compare(0, cut, crc_folder_) != 0) {
    crc_folder_.assign(path, 0, cut);
    crc_folder_value_ =
        static_cast<uint32_t>(Crc32Of(crc32(0L, Z_NULL, 0), crc_folder_.data(), cut));
  }
  return RowCheckOf(Crc32Of(crc_folder_value_, path.data() + cut, path.size() - cut), key, digest);
}

void TAppDataModule::ExecLocked(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw ESqliteError(db_);
}

TAppDataModule& AppData() {
  static TAppDataModule instance;
  return instance;
}

}  // namespace nrv
