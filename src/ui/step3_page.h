#pragma once
#include <QWidget>

namespace nrv::ui {

// The page of step 3, where the results grid, its filter and the preview go.
// Empty until they exist.
class TStep3Page : public QWidget {
  Q_OBJECT
 public:
  explicit TStep3Page(QWidget* parent = nullptr);
};

}  // namespace nrv::ui
