#pragma once
#include <QAbstractButton>
#include <QString>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace nrv::ui {

// One large choice of a guided window: a picture with its label below, the
// whole of it one button (clicked with the mouse, or Space/Enter once it has
// the focus, and named for screen readers by its label). The label is
// underlined while the pointer is over the choice or it has the focus.
class TChoiceImage : public QAbstractButton {
  Q_OBJECT
 public:
  // `picture`: a resource path of an SVG picture; `label`: the English text,
  // translated as it is shown (Retranslate).
  TChoiceImage(QWidget* parent, const char* name, const QString& picture, const char* label);
  // The English label, as the window's summaries quote it.
  const char* SourceLabel() const { return label_; }
  void Retranslate();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString picture_;
  const char* label_;
};

// The side of a choice's picture.
constexpr int kChoicePictureSize = 104;

// A row that holds the choices of every step: only the shown ones take room,
// centred with `spacing` between them.
QHBoxLayout* MakeChoiceRow(int spacing, const std::vector<TChoiceImage*>& choices);

// Shows the `shown` choices of `all` and hides the rest; the keyboard starts
// at the first one shown, not at the close mark.
void ShowOnlyChoices(const std::vector<TChoiceImage*>& all,
                     const std::vector<TChoiceImage*>& shown);

// The bottom row of a guided window: "Back" at the left, "Start Over" and the
// big "Get Started" (the default button) at the right.
struct TGuidedButtons {
  QPushButton* back;
  QPushButton* start_over;
  QPushButton* get_started;
};
QHBoxLayout* MakeGuidedButtons(QWidget* parent, TGuidedButtons& buttons);

// The big title of a guided window ("Wizard", "Assistant"): the heading face
// when the system has it, `start` pixels high and one pixel smaller at a time
// while it is wider than `max_width`.
void FitTitleFont(QLabel* title, int start, int max_width);

// A flat text button drawn as a link (underlined on hover and focus).
QPushButton* MakeGuidedLink(QWidget* parent, const char* name);

// The heading face of the guided windows, or the window's font where the
// system lacks it.
QString HeadingFamily();

}  // namespace nrv::ui
