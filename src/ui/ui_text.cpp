#include "ui/ui_text.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "services/language_controller.h"
#include "services/translation.h"

namespace nrv::ui {

namespace {

constexpr const char* kSourceProperty = "nrvSourceText";

}  // namespace

QString Tx(const char* english) {
  return QString::fromStdString(Translate(english));
}

QString Tx(const std::string& english) {
  return QString::fromStdString(Translate(english));
}

QString TEngineTranslator::translate(const char*, const char* source_text, const char*, int) const {
  if (!source_text || !*source_text) return {};
  return QString::fromStdString(LanguageController().TranslateText(source_text));
}

void InstallTranslator() {
  static TEngineTranslator* translator = nullptr;
  if (translator) return;
  translator = new TEngineTranslator(QCoreApplication::instance());
  QCoreApplication::installTranslator(translator);
  LanguageController().AddLanguageChangedHandler([] {
    // Installing again is what makes Qt send LanguageChange to every window.
    QCoreApplication::removeTranslator(translator);
    QCoreApplication::installTranslator(translator);
  });
}

void TranslateMenuItems(QMenu* menu) {
  if (!menu) return;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    QVariant source = action->property(kSourceProperty);
    if (!source.isValid()) {
      source = action->text();
      action->setProperty(kSourceProperty, source);
    }
    action->setText(Tx(source.toString().toStdString()));
    TranslateMenuItems(action->menu());
  }
}

}  // namespace nrv::ui
