#pragma once
#include <QListWidget>
#include <string>

namespace nrv::ui {

// A list of folders. Each entry shows a folder's display name and keeps its
// path (the exact bytes) for the scan. A selected entry shows a small remove
// icon at its right end ("Remove folder(s)"); a click on it, or the Delete key,
// asks to remove every selected entry. Several entries can be selected;
// Control+A selects all.
class TFolderListBox : public QListWidget {
  Q_OBJECT
 public:
  static constexpr int kPathRole = Qt::UserRole;
  static constexpr int kRemoveIconSize = 16;

  explicit TFolderListBox(QWidget* parent = nullptr);

  // The path kept by the entry in `row`.
  std::string PathAt(int row) const;
  // Where the remove icon of the entry in `row` is drawn, in viewport coordinates.
  QRect RemoveIconRect(int row) const;

 signals:
  void RemoveRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
};

}  // namespace nrv::ui
