#pragma once
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "engine/scanner.h"
#include "ui/preview/preview_result.h"

namespace nrv::ui {

class TPreviewWorker;

// The preview picture (PreviewImage) and the engine's preview target. A file is
// shown in the best of three ways: a live viewer laid over the picture (text,
// the first page of a PDF), a thumbnail, or its type's icon. The files are read
// and decoded on the preview thread; results come back as queued calls and
// only the newest request's result is shown. Cleared, the picture is white.
class TPreviewImage : public QWidget, public IPreviewTarget {
  Q_OBJECT
 public:
  explicit TPreviewImage(QWidget* parent = nullptr);
  ~TPreviewImage() override;

  void ShowFilePreview(const std::string& path) override;
  void ClearFilePreview() override;

  TPreviewTier Tier() const { return tier_; }
  // A request is being decoded.
  bool IsPending() const { return pending_; }
  // The picture drawn (thumbnail or icon); null otherwise.
  const QPixmap& Picture() const { return picture_; }
  // The live viewer over this picture, if one is shown.
  QWidget* LiveViewer() const { return live_; }
  // The one live viewer of the program, whichever picture it lies over.
  static QWidget* CurrentLiveViewer();

 signals:
  // The result of a request was applied (also when it showed nothing).
  void PreviewDone();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Apply(uint64_t ticket, const TPreviewResult& result);
  void StopLivePreview();
  void ShowLive(QWidget* viewer);

  std::unique_ptr<TPreviewWorker> worker_;
  uint64_t ticket_ = 0;
  bool pending_ = false;
  std::string path_;
  TPreviewTier tier_ = TPreviewTier::ptNone;
  QPixmap picture_;
  QPointer<QWidget> live_;
};

}  // namespace nrv::ui
