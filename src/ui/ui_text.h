#pragma once
#include <QString>
#include <QTranslator>
#include <string>

class QMenu;

namespace nrv::ui {

// The translation of an English text through the program's one entry point
// (Translate), as a QString. Every text a window shows goes through here at the
// moment it is shown; on a language change the windows ask again.
QString Tx(const char* english);
QString Tx(const std::string& english);

// Qt's own lookup (tr() and the texts of Qt's widgets) answered by the language
// controller, so that both routes give the same text. A text the language file
// does not hold is answered with a null string: Qt then asks the next
// translator (Qt's own catalogue) and at last shows the source text, so a stock
// dialog never shows a blank button or label.
class TEngineTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source_text, const char* disambiguation,
                    int n) const override;
};

// Installs the translator and re-installs it after every language change, which
// sends Qt's LanguageChange event to every widget: each one then sets its texts
// again from their English sources. Beside it, Qt's own catalogue of the
// language (qtbase_<code>.qm in Qt's translations folder) is loaded, so that the
// stock dialogs and the text fields' menus speak the same language; ours is
// asked first. Call once, after the language folder is set.
void InstallTranslator();

// The file of Qt's own catalogue in use, empty when there is none (English, or
// a language Qt has no catalogue for).
QString QtCatalogueFile();

// Translates the items of a menu in place from their English sources. The first
// call keeps each item's text as its source, so later calls (after a language
// change) translate from English again, not from the previous translation.
void TranslateMenuItems(QMenu* menu);

}  // namespace nrv::ui
