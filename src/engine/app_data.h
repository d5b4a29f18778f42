#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/date_time.h"

struct sqlite3;
struct sqlite3_stmt;

namespace nrv {

// What a cached checksum belongs to: the file's path (bytes as the file system
// gives them), size, modification time, change time and inode. A change of any
// misses the cache: putting the modification time back after a write still
// moves the change time, and a file renamed over another has another inode.
struct TCacheKey {
  std::string path;
  int64_t size = 0;
  TDateTime modified;
  TDateTime changed;
  uint64_t inode = 0;
};

// A SHA-256 digest as its 32 bytes.
using TSha256Bytes = std::array<uint8_t, 32>;

struct TCacheDigestEntry {
  TCacheKey key;
  TSha256Bytes digest{};
};

struct TCacheEntry {
  TCacheKey key;
  std::string hash;  // SHA-256 as 64 lower-case hexadecimal digits
};

// The checksum cache: an SQLite database of full-file SHA-256 digests, so that a
// later scan takes the digest of an unchanged file instead of reading it again.
// Failures are logged and never raised; without a database every lookup answers
// empty and every store does nothing, and scans simply read the files. Any thread
// may call; several processes may share the database file.
class TAppDataModule {
 public:
  // Uses the default database file, opened on the first lookup or store.
  TAppDataModule();
  // Opens the database file at `path` at once (created with its folders if missing).
  explicit TAppDataModule(const std::string& path);
  ~TAppDataModule();
  TAppDataModule(const TAppDataModule&) = delete;
  TAppDataModule& operator=(const TAppDataModule&) = delete;

  // $XDG_CACHE_HOME/Norvalis/Norvalis.data
  static std::string DefaultDatabasePath();

  // Closes the current database and opens the one at `path`, creating the file,
  // its folders and its table when missing. On failure logs "Application data not
  // available: " and stays closed. An existing file that is no database is kept.
  bool SetDatabase(const std::string& path);
  bool IsOpen() const;
  std::string DatabasePath() const;
  void Close();

  // The cached digest of the file, or empty when there is none.
  std::string FindFileHash(const TCacheKey& key);
  // Stores (or replaces) the digest of the file; one row per path.
  void SaveFileHash(const TCacheKey& key, const std::string& hash);

  // Batch forms: one answer per key, in order (empty for a miss); all entries in
  // one transaction.
  std::vector<std::string> FindFileHashes(const std::vector<TCacheKey>& keys);
  // The same as the digests' bytes: a scan asks for millions and keeps bytes.
  std::vector<std::optional<TSha256Bytes>> FindFileDigests(const std::vector<TCacheKey>& keys);
  void SaveFileHashes(const std::vector<TCacheEntry>& entries);
  void SaveFileDigests(const std::vector<TCacheDigestEntry>& entries);

 private:
  // All below run with mutex_ held.
  bool EnsureOpenLocked();
  bool OpenLocked(const std::string& path);
  void CloseLocked();
  std::optional<TSha256Bytes> LookupLocked(const TCacheKey& key);
  void StoreLocked(const TCacheKey& key, const uint8_t* digest);
  void ExecLocked(const char* sql);
  int64_t RowCheckLocked(const TCacheKey& key, const uint8_t* digest);

  mutable std::mutex mutex_;
  std::string path_;
  bool open_attempted_ = false;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* find_stmt_ = nullptr;
  sqlite3_stmt* save_stmt_ = nullptr;
  // The folder part of the last path whose check value was worked out, and
  // its CRC-32: a scan asks for the files of a folder together.
  std::string crc_folder_;
  uint32_t crc_folder_value_ = 0;
};

// The process-wide checksum cache, created on first use; its database opens on
// the first lookup or store (or with SetDatabase).
TAppDataModule& AppData();

}  // namespace nrv
