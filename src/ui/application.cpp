#include "ui/application.h"

#include <QFile>
#include <QFont>
#include <QIcon>
#include <QStyleFactory>
#include <QWidget>
#include <exception>
#include <string>

#include "engine/message_bus.h"
#include "services/app_log.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  installEventFilter(this);
#ifdef NORVALIS_APP_ID
  // The name of the installed desktop entry: a Wayland desktop matches the
  // window to its entry (and so to its icon and name) by it.
  setDesktopFileName(QStringLiteral(NORVALIS_APP_ID));
#endif
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Only the program's own showing and hiding count: a window the window
  // manager minimises and restores stays announced.
  if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous()) return false;
  auto* window = qobject_cast<QWidget*>(watched);
  // The message dialog announces itself.
  if (!window || !window->isWindow() || qobject_cast<TAppDialog*>(window)) return false;
  if (type == QEvent::Show && window->isModal() && !dimming_.contains(window)) {
    dimming_.append(window);
    // A window destroyed while on screen is hidden no more.
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
      if (dimming_.removeOne(gone)) MessageBus().Publish(TAppDialogNotify{});
    });
    MessageBus().Publish(TAppDialogNotify{window});
  } else if (type == QEvent::Hide && dimming_.removeOne(window)) {
    disconnect(window, &QObject::destroyed, this, nullptr);
    MessageBus().Publish(TAppDialogNotify{});
  }
  return false;
}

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
