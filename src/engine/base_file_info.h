#pragma once
#include <memory>
#include <string>

#include "engine/file_info.h"

namespace nrv {

// The flag bookkeeping every item kind shares: checked, visible, resolved and
// removed, the group back reference, the scan index, the analysed byte count, the
// destination of the last action and the digest of the content it removed. Item
// kinds add names, sizes and content.
class TBaseFileInfo : public IFileInfo {
 public:
  ~TBaseFileInfo() override;

  TGroup* GetGroup() const override { return group_; }
  int32_t GetGroupNo() const override;
  bool IsChecked() const override { return checked_ && !removed_ && !resolved_; }
  bool IsVisible() const override { return visible_ && !removed_; }
  bool IsResolved() const override { return resolved_; }
  bool IsRemoved() const override { return removed_; }
  // Items compared by what the scan already knows (names, mail keys) read
  // nothing; the content modes tell their own count.
  int64_t GetAnalyzed() const override { return 0; }
  int32_t GetIndex() const override { return index_; }
  std::string GetDestLocation() const override;
  std::string GetDestFolder() const override;
  std::string GetRemovedContent() const override;
  // The standard attributes: group, name, path, size and modification time.
  TAttributeValue GetAttributeValue(TSupportedAttribute attr) const override;

  void SetGroup(TGroup* group) override { group_ = group; }
  void SetChecked(bool value) override { checked_ = resolved_ ? false : value; }
  void SetVisible(bool value) override { visible_ = value; }
  void SetResolved(bool value) override { resolved_ = value; }
  void SetRemoved(bool value) override { removed_ = value; }
  void SetIndex(int32_t value) override { index_ = value; }
  void SetDestLocation(const std::string& value) override;
  void SetRemovedContent(const std::string& digest) override;
  TDataLink GetDataLink() const override { return data_link_; }
  void SetDataLink(TDataLink link) override { data_link_ = link; }
  // The action journal's record of the last action on this item (0: none), by
  // which its undo finds what was done.
  int64_t GetJournalStep() const;
  void SetJournalStep(int64_t step);

 private:
  template <class TField>
  void Note(TField field, const std::string& value);
  template <class TField>
  std::string Noted(TField field) const;

  TGroup* group_ = nullptr;
  int32_t index_ = 0;
  bool checked_ = false;
  bool visible_ = false;
  bool resolved_ = false;
  bool removed_ = false;
  TDataLink data_link_ = TDataLink::dlNone;
  // The destination of the last action and the digest of what it removed are
  // set only by actions, on few items: they are kept in a table beside the
  // items (base_file_info.cpp) rather than in every item.
};

}  // namespace nrv
