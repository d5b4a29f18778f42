#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/attribute_value.h"
#include "engine/date_time.h"
#include "engine/scan_enums.h"

namespace nrv {

class TGroup;

// One scanned item (a file or a mail). Paths and names are byte strings as the
// medium gives them. Held by std::shared_ptr: the engine's lists, the groups,
// the undo history and the windows share items.
class IFileInfo {
 public:
  virtual ~IFileInfo() = default;

  virtual std::string GetName() const = 0;
  virtual std::string GetBaseName() const = 0;
  virtual std::string GetDisplayPath() const = 0;
  virtual std::string GetDrive() const = 0;
  virtual std::string GetFileType() const = 0;
  virtual std::string GetFullName() const = 0;
  virtual std::string GetDisplayName() const = 0;
  virtual std::string GetDestLocation() const = 0;
  virtual std::string GetDestFolder() const = 0;
  virtual int64_t GetSize() const = 0;
  virtual TGroup* GetGroup() const = 0;
  virtual int32_t GetGroupNo() const = 0;
  virtual bool IsChecked() const = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsResolved() const = 0;
  virtual bool IsRemoved() const = 0;
  virtual TDateTime GetModified() const = 0;
  // How many of the item's bytes the comparison has read so far.
  virtual int64_t GetAnalyzed() const = 0;
  virtual bool Exists() const = 0;
  // Still the very file the scan found, unchanged (a local file: the same
  // identity). Where the mode records no identity, that the item exists.
  virtual bool IsAsScanned() const { return Exists(); }
  virtual TAttributeValue GetAttributeValue(TSupportedAttribute attr) const = 0;
  // The comparison could not read the item's content (the reader logged why);
  // the scan counts such items as skipped.
  virtual bool ContentUnreadable() const { return false; }
  virtual int32_t GetIndex() const = 0;
  virtual bool CheckContent() = 0;
  virtual bool IsReady() const = 0;
  virtual bool IsValid() = 0;
  virtual void SetGroup(TGroup* group) = 0;
  virtual void SetChecked(bool value) = 0;
  virtual void SetVisible(bool value) = 0;
  virtual void SetResolved(bool value) = 0;
  virtual void SetRemoved(bool value) = 0;
  virtual void SetIndex(int32_t value) = 0;
  virtual void SetDestLocation(const std::string& value) = 0;
  // The SHA-256 digest (64 hexadecimal digits) of the data that an action took
  // away from the item's place for good (a permanent delete, a replacement by a
  // link), so that its undo restores that content and nothing else; empty when
  // none was recorded.
  virtual std::string GetRemovedContent() const = 0;
  // Whether the scan found the item already holding its data together with an
  // earlier member of its group (a hard link, or shared data blocks).
  virtual TDataLink GetDataLink() const { return TDataLink::dlNone; }
  virtual void SetDataLink(TDataLink /*link*/) {}
  virtual void SetRemovedContent(const std::string& digest) = 0;
};

using IFileInfoPtr = std::shared_ptr<IFileInfo>;

// `item` as a T when it is one, else null: a dynamic_cast, with a shortcut for
// items of exactly that type. A scan casts items from this interface for every
// comparison and every pass over millions of them, and comparing two type
// identities costs a fraction of walking the class hierarchy.
template <class T, class From>
T* ItemCast(From* item) {
  if (item && typeid(*item) == typeid(T)) return static_cast<T*>(item);
  return dynamic_cast<T*>(item);
}

}  // namespace nrv
