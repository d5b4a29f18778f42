#include "engine/base_file_info.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/group.h"

namespace nrv {

namespace {

struct TActionNotes {
  std::string dest_location;
  std::string removed_content;
  std::string journal_step;  // decimal
};

// Actions note on a few items, from their own thread, while the window reads
// the notes: one table under one lock.
struct TNotesTable {
  std::mutex mutex;
  std::unordered_map<const TBaseFileInfo*, TActionNotes> notes;
  // The table's size, read without the lock: most scans never note anything,
  // and their items then pay no lock when they are destroyed or shown.
  std::atomic<size_t> count{0};
};

TNotesTable& Notes() {
  // Never destroyed: items may outlive the table's static storage at exit.
  static auto* table = new TNotesTable;
  return *table;
}

}  // namespace

TBaseFileInfo::~TBaseFileInfo() {
  auto& t = Notes();
  if (t.count.load() == 0) return;
  std::lock_guard lock(t.mutex);
  t.notes.erase(this);
  t.count = t.notes.size();
}

template <class TField>
std::string TBaseFileInfo::Noted(TField field) const {
  auto& t = Notes();
  if (t.count.load() == 0) return {};
  std::lock_guard lock(t.mutex);
  auto it = t.notes.find(this);
  return it == t.notes.end() ? std::string() : it->second.*field;
}

std::string TBaseFileInfo::GetDestLocation() const {
  return Noted(&TActionNotes::dest_location);
}

std::string TBaseFileInfo::GetRemovedContent() const {
  return Noted(&TActionNotes::removed_content);
}

void TBaseFileInfo::SetDestLocation(const std::string& value) {
  Note(&TActionNotes::dest_location, value);
}

void TBaseFileInfo::SetRemovedContent(const std::string& digest) {
  Note(&TActionNotes::removed_content, digest);
}

int64_t TBaseFileInfo::GetJournalStep() const {
  const std::string text = Noted(&TActionNotes::journal_step);
  return text.empty() ? 0 : std::stoll(text);
}

void TBaseFileInfo::SetJournalStep(int64_t step) {
  Note(&TActionNotes::journal_step, step > 0 ? std::to_string(step) : std::string());
}

template <class TField>
void TBaseFileInfo::Note(TField field, const std::string& value) {
  auto& t = Notes();
  if (value.empty() && t.count.load() == 0) return;
  std::lock_guard lock(t.mutex);
  TActionNotes& n = t.notes[this];
  n.*field = value;
  if (n.dest_location.empty() && n.removed_content.empty() && n.journal_step.empty()) {
    t.notes.erase(this);
  }
  t.count = t.notes.size();
}

int32_t TBaseFileInfo::GetGroupNo() const {
  return group_ ? group_->GroupNo() : 0;
}

std::string TBaseFileInfo::GetDestFolder() const {
  const std::string dest = GetDestLocation();
  auto pos = dest.rfind('/');
  return pos == std::string::npos ? std::string() : dest.substr(0, pos + 1);
}

TAttributeValue TBaseFileInfo::GetAttributeValue(TSupportedAttribute attr) const {
  switch (attr) {
    case TSupportedAttribute::atGroup:
      return GetGroupNo();
    case TSupportedAttribute::atName:
      return GetName();
    case TSupportedAttribute::atPath:
      return GetDisplayPath();
    case TSupportedAttribute::atSize:
      return GetSize();
    case TSupportedAttribute::atModified:
      return GetModified();
    default:
      return std::monostate{};
  }
}

}  // namespace nrv
