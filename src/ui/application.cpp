#include "ui/application.h"

#include <QFile>
#include <QFont>
#include <QIcon>
#include <QStyleFactory>
#include <exception>
#include <string>

#include "services/app_log.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    std::string text = "AppException";
    if (receiver) text += std::string(": ") + receiver->metaObject()->className();
    AppLog().WriteLogException(text, e);
  } catch (...) {
    std::string text = "AppException";
    if (receiver) text += std::string(": ") + receiver->metaObject()->className();
    AppLog().WriteLogException(text);
  }
  return false;
}

void ApplyLook(QApplication& app) {
  app.setStyle(QStyleFactory::create("Fusion"));
  QFont font("DejaVu Sans");
  font.setPixelSize(13);
  font.setStyleHint(QFont::SansSerif);
  app.setFont(font);
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    icon.addPixmap(SvgPixmap(":/images/logo.svg", {size, size}, 1.0));
  }
  app.setWindowIcon(icon);
  QFile sheet(":/style/norvalis.qss");
  if (sheet.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

}  // namespace nrv::ui
