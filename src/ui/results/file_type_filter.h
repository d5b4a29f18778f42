#pragma once
#include <QPushButton>
#include <QTimer>
#include <array>

namespace nrv::ui {

// One button of the file-type filter: its caption in white while its category
// is the engine's filter, light blue otherwise, drawn squeezed sideways when
// the row must shrink to fit the header.
class TFilterButton : public QPushButton {
  Q_OBJECT
 public:
  TFilterButton(const char* caption, int tag, QWidget* parent);

  int Tag() const { return tag_; }
  const char* Caption() const { return caption_; }
  bool IsActive() const { return active_; }
  QColor TextColor() const;
  // The width the caption needs unscaled.
  int NaturalWidth() const;
  void SetActive(bool active);
  void SetScale(double scale);
  void Retranslate();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  const char* caption_;
  int tag_;
  bool active_ = false;
  bool hovered_ = false;
  double scale_ = 1.0;
};

// The file-type filter (ltFileTypeFilter) in the header of step 3: seven
// buttons, tag = file category. A click changes the engine's filter, which
// announces the new result set.
class TFileTypeFilter : public QWidget {
  Q_OBJECT
 public:
  explicit TFileTypeFilter(QWidget* parent = nullptr);

  TFilterButton* Button(int tag) const { return buttons_[static_cast<size_t>(tag - 1)]; }
  // Every button's look after the engine's filter.
  void ApplyButtonLooks();
  // Scales the row to the room it has (FitFileTypeButtons).
  void FitFileTypeButtons();
  double Scale() const { return scale_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // A button was clicked; the window clears the preview before the filter changes.
  void FilterClicked(int tag);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int NaturalTotal() const;

  std::array<TFilterButton*, 7> buttons_{};
  QTimer UpdateUI;
  double scale_ = 1.0;
};

}  // namespace nrv::ui
