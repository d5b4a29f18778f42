/*
 * An empty page; WA_StyledBackground lets style-sheet backgrounds paint this plain QWidget
 * subclass.
 */
#include "ui/step3_page.h"

namespace nrv::ui {

TStep3Page::TStep3Page(QWidget* parent) : QWidget(parent) {
  setObjectName("rectStep3");
  setAttribute(Qt::WA_StyledBackground);
}

}  // namespace nrv::ui
