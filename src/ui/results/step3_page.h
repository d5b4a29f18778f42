#pragma once
#include <QWidget>

class QSplitter;

namespace nrv::ui {

class TEyeToggle;
class TFileTypeFilter;
class TPreviewImage;
class TPreviewPane;
class TResultsGrid;

// The page of step 3: a bar with the file-type filter and the preview pane's
// toggle, below it the results grid and, behind PreviewSplitter, the preview
// pane.
class TStep3Page : public QWidget {
  Q_OBJECT
 public:
  explicit TStep3Page(QWidget* parent = nullptr);

  TResultsGrid* Grid() const { return ResultsGrid; }
  TPreviewPane* PreviewPane() const { return pane_; }
  TPreviewImage* PreviewImage() const;
  QSplitter* Splitter() const { return PreviewSplitter; }
  TFileTypeFilter* FileTypeFilter() const { return filter_; }
  TEyeToggle* PreviewToggle() const { return imgPreview; }

  // Whether the window shows step 3; the preview works only then.
  // The step is shown (or left): the filter and the preview follow what the
  // current scan mode offers.
  void SetActive(bool active);

  void UpdateGrid();
  void UpdateChecks();
  // The engine's current item := the focused row's item (or none).
  void SyncCurrentItem();
  void SetPreviewVisible(bool visible);
  void UpdatePreview();
  // Ends the live preview and leaves the picture white, when the scanner previews.
  void ClearFilePreview();

  // While an action runs, `block` (the progress ring) stands in front in place
  // of the grid and the preview pane; ending it shows the grid again.
  void ShowActionProgress(QWidget* block);
  void EndActionProgress();
  bool ShowsActionProgress() const;
  // The bar above the grid takes no input while an action runs.
  void SetBusy(bool busy);

 signals:
  // The user ticked or cleared a row: the window counts the selection again.
  void ChecksEdited();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnFilterClicked(int tag);
  void OnSplitterMoved();
  // The pane's width: the one the user left it at, or a share of the page,
  // never more than half of it.
  int PaneWidth() const;
  void ApplyPaneWidth();

  TResultsGrid* ResultsGrid;
  QSplitter* PreviewSplitter;
  TPreviewPane* pane_;
  TFileTypeFilter* filter_;
  TEyeToggle* imgPreview;
  QWidget* bar_;
  QWidget* ltActionProgress;
  bool active_ = false;
};

}  // namespace nrv::ui
