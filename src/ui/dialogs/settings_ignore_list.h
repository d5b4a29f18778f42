#pragma once
#include <QWidget>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace nrv::ui {

// The "Ignore List" tab of the settings: folders and folder masks inside which
// the program never works. Add, Add mask, Remove and Clear ask before they
// change the list; nothing reaches the settings before the dialog's OK.
class TIgnoreListTab : public QWidget {
  Q_OBJECT
 public:
  explicit TIgnoreListTab(QWidget* parent = nullptr);

  // Entries are paths as the file system gives them (bytes) or masks.
  void SetEntries(const std::vector<std::string>& entries);
  std::vector<std::string> Entries() const;

  // Appends the folders that are not in the list yet, in the order given,
  // each with its trailing separator.
  void AddFolders(const std::vector<std::string>& folders);
  // Appends a folder mask: trimmed, with "\" read as the separator "/"; an
  // empty or repeated mask adds nothing.
  void AddMask(const std::string& mask);

  QListWidget* lbIgnoreList;
  QPushButton* btnAdd;
  QPushButton* btnAddMask;
  QPushButton* btnRemove;
  QPushButton* btnClear;

 private:
  bool Contains(const std::string& entry) const;
  void Append(const std::string& entry);
  void OnAdd();
  void OnAddMask();
  void OnRemove();
  void OnClear();
};

}  // namespace nrv::ui
