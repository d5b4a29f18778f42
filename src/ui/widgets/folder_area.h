#pragma once
#include <QFrame>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QMimeData;
class QPushButton;
class QToolButton;

namespace nrv::ui {

class TDropArrow;
class TFolderListBox;

// The names the controls of one folder area carry.
struct TFolderAreaNames {
  const char* area;       // rectInclude
  const char* list;       // lbInclude
  const char* prompt;     // lbPromptInclude
  const char* arrow_l;    // ltArrowIncL
  const char* arrow_r;    // ltArrowIncR
  const char* add_icon;   // imgAddInc
  const char* add_label;  // lbAddInc
};

// One of the two framed folder areas of step 1: on its top edge a "+" icon
// and a label that add folders, inside the folder list and, while the list is
// empty, the drop prompt between two arrows. A click anywhere on the area
// outside the list's entries adds folders too. Dragged data is offered as a
// link when the drop check accepts its paths; the arrows move meanwhile.
class TFolderArea : public QFrame {
  Q_OBJECT
 public:
  TFolderArea(const TFolderAreaNames& names, QWidget* parent = nullptr);

  TFolderListBox* List() const { return list_; }
  QLabel* Prompt() const { return prompt_; }
  QPushButton* AddLabel() const { return add_label_; }
  // The label's text; shortened with "…" when the area is too narrow for it.
  void SetAddText(const QString& text);
  QString AddText() const { return add_text_; }
  // The title of the folder picker this area opens, an English text that names
  // the list the picked folders go to ("Add folders to scan").
  void SetPickerTitle(std::string english) { picker_title_ = std::move(english); }
  const std::string& PickerTitle() const { return picker_title_; }
  // Puts a widget at the right end of the top edge.
  void AddHeaderWidget(QWidget* widget);
  // Shows the prompt and arrows (empty list) or the list's entries; the list
  // takes pointer input only while it has entries.
  void SetEmptyLook(bool empty);
  // Decides whether dragged paths may be dropped; without it nothing is accepted.
  void SetDropCheck(std::function<bool(const std::vector<std::string>&)> check);
  bool IsAnimating() const;

 signals:
  void AddRequested();
  void FoldersDropped(const std::vector<std::string>& paths);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool Accepts(const QMimeData* data) const;
  void SetAnimating(bool on);
  void ElideAddText();

  TFolderListBox* list_;
  QLabel* prompt_;
  QWidget* prompt_layer_;
  TDropArrow* arrow_l_;
  TDropArrow* arrow_r_;
  QToolButton* add_icon_;
  QPushButton* add_label_;
  QWidget* header_;
  QString add_text_;
  std::string picker_title_;
  std::function<bool(const std::vector<std::string>&)> drop_check_;
  bool pressed_ = false;
};

}  // namespace nrv::ui
