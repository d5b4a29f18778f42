#include "ui/ui_text.h"

#include <QAction>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <optional>
#include <string>

#include "services/language_controller.h"
#include "services/translation.h"
#include "services/user_formats.h"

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
  const std::string value = LanguageController().TranslateText(source_text);
  // Null, not empty: an empty answer would be shown as it is.
  if (value.empty()) return {};
  return QString::fromStdString(value);
}

namespace {

TEngineTranslator* g_translator = nullptr;
QTranslator* g_qt_catalogue = nullptr;
QString g_qt_catalogue_file;

// Loads Qt's catalogue for the current language and puts both translators in
// place; Qt asks the one installed last first.
void InstallTranslators() {
  QCoreApplication::removeTranslator(g_translator);
  QCoreApplication::removeTranslator(g_qt_catalogue);
  g_qt_catalogue_file.clear();
  const QString code = QString::fromStdString(LanguageController().CurrentLanguage());
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!code.isEmpty() && code != "en" && g_qt_catalogue->load("qtbase_" + code, folder)) {
    g_qt_catalogue_file = g_qt_catalogue->filePath();
    QCoreApplication::installTranslator(g_qt_catalogue);
  }
  // Dates and numbers in the window follow the same rule as the exports.
  const std::optional<std::string> formats = UserFormatLanguage();
  QLocale::setDefault(formats ? QLocale(QString::fromStdString(*formats)) : QLocale::system());
  QCoreApplication::installTranslator(g_translator);
}

}  // namespace

void InstallTranslator() {
  if (g_translator) return;
  g_translator = new TEngineTranslator(QCoreApplication::instance());
  g_qt_catalogue = new QTranslator(QCoreApplication::instance());
  InstallTranslators();
  // Installing again is what makes Qt send LanguageChange to every window.
  LanguageController().AddLanguageChangedHandler([] { InstallTranslators(); });
}

QString QtCatalogueFile() {
  return g_qt_catalogue_file;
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
