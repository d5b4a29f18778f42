// A change of language reaches the texts already on screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "engine/scan_engine.h"
#include "services/language_controller.h"
#include "ui/main/bottom_band.h"
#include "ui/main/header_band.h"
#include "ui/main/main_form.h"
#include "ui/main/options_menu.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// Switching to German and back changes the texts on a form that is already showing, including the
// step buttons, the notice, the options menu and the default QLocale. English texts come back from
// the source, not from a saved copy.
TEST(LanguageTest, SwitchingToGermanChangesTheTextsOnScreen) {
  ScanEngine().InitializeScan(TScanConfig{});
  TnrvMainForm form;
  form.show();
  form.SetCurrentStep(2);
  // The lambda emits aboutToShow before reading the text, so each check sees the menu as
  // translated for the current language.
  auto tips = [&] {
    emit form.OptionsMenu()->aboutToShow();  // menus are translated when they open
    return form.OptionsMenu()->miHelpTips->text();
  };
  auto notice = [&] { return form.findChild<QLabel*>("lbPleaseReturn")->text(); };
  EXPECT_EQ(form.BottomBand()->StartLabel(), "GO BACK");
  EXPECT_EQ(form.HeaderBand()->StepButton(2)->text(), "Step 2: Start Scan");
  EXPECT_EQ(tips(), "Tips On");

  LanguageController().SetCurrentLanguage("de");
  // The language change reaches the widgets through events, so they are processed before any text
  // is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(form.BottomBand()->StartLabel(), "ZURÜCK");
  EXPECT_EQ(form.HeaderBand()->StepButton(2)->text(), "Schritt 2: Suche starten");
  EXPECT_EQ(form.HeaderBand()->StepButton(1)->text(), "Schritt 1");
  EXPECT_EQ(notice(), "BITTE ZU SCHRITT 1 ZURÜCKKEHREN");
  EXPECT_EQ(form.findChild<QPushButton*>("btnStep2Rescan")->text(), "Neu suchen");
  EXPECT_EQ(tips(), "Tipps anzeigen");
  // Dates and numbers of the grid follow the language the window speaks.
  EXPECT_EQ(QLocale().language(), QLocale::German);
  // German uses a decimal comma, so 1.5 with one decimal is shown as "1,5".
  EXPECT_EQ(QLocale().toString(1.5, 'f', 1), "1,5");

  LanguageController().SetCurrentLanguage("en");
  QCoreApplication::processEvents();
  EXPECT_EQ(form.BottomBand()->StartLabel(), "GO BACK");
  EXPECT_EQ(notice(), "PLEASE RETURN TO STEP 1");
  EXPECT_EQ(tips(), "Tips On") << "translated again from the English source";
  // Back in English, the default locale is the system's again rather than a fixed English locale.
  EXPECT_EQ(QLocale(), QLocale::system());
}

}  // namespace
}  // namespace nrv::ui::testing
