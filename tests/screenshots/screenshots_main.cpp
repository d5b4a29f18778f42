// Renders the main window in each of its states, and the dialogs, to PNG files
// with the program's real look. Run through scripts/screenshots.sh.
//   norvalis_screenshots OUTPUT_FOLDER LANGUAGE
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QToolButton>
#include "app/startup.h"
#include "engine/saved_scans.h"
#include "engine/scan_engine.h"
#include "platform/desktop_services.h"
#include "services/app_settings.h"
#include "services/language_controller.h"
#include "services/translation.h"
#include "ui/application.h"
#include "ui/desktop_services_qt.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/delete_selected_dialog.h"
#include "ui/dialogs/move_to_dialog.h"
#include "ui/dialogs/rename_dialog.h"
#include "ui/dialogs/secondary_windows.h"
#include "ui/dialogs/select_custom_folder_dialog.h"
#include "ui/guided/assistant.h"
#include "ui/guided/choice_image.h"
#include "ui/guided/wizard.h"
#include "ui/main/bottom_band.h"
#include "ui/main/header_band.h"
#include "ui/main/main_form.h"
#include "ui/main/options_menu.h"
#include "ui/main/saved_scan_commands.h"
#include "ui/preview/preview_image.h"
#include "ui/results/result_commands.h"
#include "ui/results/result_menus.h"
#include "ui/results/results_columns.h"
#include "ui/results/results_grid.h"
#include "ui/results/results_model.h"
#include "ui/results/step3_page.h"
#include "ui/setup/scan_mode_button.h"
#include "ui/setup/step1_page.h"
#include "ui/ui_text.h"
#include "ui/widgets/balloon_hint.h"
#include "ui/widgets/folder_area.h"
#include "ui/widgets/round_button.h"

namespace fs = std::filesystem;
using namespace nrv;
using namespace nrv::ui;

namespace {

// Folder the pictures go to, set from the first argument before any Save.
QString g_out;

// Writes name.png into g_out and prints its path on standard output; a failed write is also
// reported on standard error.
void Save(const QPixmap& pixmap, const char* name) {
  const QString path = g_out + "/" + name + ".png";
  if (!pixmap.save(path)) std::cerr << "cannot write " << path.toStdString() << "\n";
  std::cout << path.toStdString() << "\n";
}

// Lays out what changed (and nothing else: a scan's queued messages wait).
QPixmap Grab(QWidget& w) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // QWidget::grab renders the widget into a pixmap, so the picture comes from the widget itself
  // rather than from the screen.
  return w.grab();
}

// Five passes, because events handled in one pass can post more; timers that are not yet due are
// not waited for.
void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void WaitForScan(TnrvMainForm& form) {
  // Loops until no scan is running and the form has one recorded, each pass waiting at most 20 ms,
  // with no time limit.
  while (ScanEngine().IsScanRunning() || !form.WasScanPerformed()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  Settle();
}

// The window with a top-level popup (dialog, menu, balloon) drawn where it stands.
QPixmap WithPopup(QWidget& form, QWidget* popup) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // The form's own picture, over which the popup is painted.
  QPixmap shot = Grab(form);
  QPainter p(&shot);
  // The popup is its own top-level window, so its place in the form's picture is the difference of
  // the two global origins; any part lying outside the form is cut off.
  const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - form.mapToGlobal(QPoint(0, 0));
  p.drawPixmap(at, popup->grab());
  return shot;
}

// Runs `act` with the first modal window that opens while `show` runs; `act`
// takes its pictures and closes the window.
void WhileModal(std::function<void(QDialog*)> act, std::function<void()> show) {
  // The timer polls because show() blocks in the dialog's event loop, and its ticks run inside
  // that loop; it stops and deletes itself at the first visible modal, so act runs once and must
  // close the window for show() to return.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    Settle();
    act(static_cast<QDialog*>(modal));
  });
  timer->start();
  show();
}

// The window with several open menus or windows drawn over it, in order.
QPixmap WithPopups(QWidget& form, std::initializer_list<QWidget*> popups) {
  // Popups are painted in the order given, so a submenu listed after its menu lies on top of it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QPixmap shot = Grab(form);
  QPainter p(&shot);
  for (QWidget* popup : popups) {
    const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - form.mapToGlobal(QPoint(0, 0));
    p.drawPixmap(at, popup->grab());
  }
  return shot;
}

// Spins with no time limit until the widget is visible.
void WaitShown(QWidget* w) {
  while (!w->isVisible()) QCoreApplication::processEvents();
  Settle();
}

// Runs `run`; the modal windows that open meanwhile are taken in turn: each is
// saved under its step's name (when it has one), then answered by the step.
struct TModalStep {
  // Name of the picture, or nullptr to answer the window without one.
  const char* shot;
  // Answers or closes the window; it runs after the picture is saved.
  std::function<void(QWidget*)> answer;
};
// The timer ticks inside the event loops of the windows that run opens, so each window is handled
// while its own exec is still running.
void WithModals(TnrvMainForm& form, std::vector<TModalStep> steps,
                const std::function<void()>& run) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  // Index of the next step and the window handled last: while that window is still the active
  // modal on later ticks it is skipped, so no step answers it twice. Shared because the lambda is
  // copied into the connection.
  auto state = std::make_shared<std::pair<size_t, QWidget*>>(0, nullptr);
  QObject::connect(timer, &QTimer::timeout, [&form, steps, state, timer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == state->second) return;
    // Windows that open after the last step are left to whatever opened them.
    if (state->first >= steps.size()) return;
    state->second = modal;
    const TModalStep& step = steps[state->first++];
    // The timer stops once the last step is taken, before that step's answer runs.
    if (state->first == steps.size()) timer->stop();
    Settle();
    if (step.shot) Save(WithPopup(form, modal), step.shot);
    step.answer(modal);
  });
  timer->start();
  run();
  // Stopping again covers a run that opened fewer windows than there are steps.
  timer->stop();
  timer->deleteLater();
}

// Buttons are looked up by the name btnDialog plus their number; when there is none, nothing is
// clicked.
void PressButton(QWidget* dialog, int number) {
  if (auto* b = dialog->findChild<QPushButton*>(QString("btnDialog%1").arg(number))) b->click();
}

// The settings dialog through the options menu, one picture per tab (the
// e-mail tab is shown although no mail mode is registered, to see its look).
void ShotsOfSettings(TnrvMainForm& form, const char* const names[6]) {
  // The dialog is caught by WhileModal once the settings menu action opens it; each tab with a
  // name is made visible, shown and saved, then the dialog is rejected so no setting changes.
  WhileModal(
      [&](QDialog* dialog) {
        auto* pages = dialog->findChild<QTabWidget*>("Pages");
        for (int i = 0; i < pages->count(); ++i) {
          if (!names[i]) continue;
          pages->setTabVisible(i, true);
          pages->setCurrentIndex(i);
          Settle();
          Save(WithPopup(form, dialog), names[i]);
        }
        dialog->reject();
      },
      [&] { form.OptionsMenu()->miHelpSettings->trigger(); });
}

// The dialog is closed with TAppDialog::kClosedResult after its picture; whatever show returns is
// not used.
void ShotOfDialog(TnrvMainForm& form, const char* name, std::function<int()> show) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [&, timer, name] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    Settle();
    Save(WithPopup(form, modal), name);
    static_cast<QDialog*>(modal)->done(TAppDialog::kClosedResult);
  });
  timer->start();
  show();
}

// A landscape drawn in the given colours, saved as a JPEG photo would be.
void WritePhoto(const fs::path& path, QColor sky, QColor sea, QColor sun) {
  // 1600 by 1000 pixels: rows 0 to 600 are sky, 600 to 820 sea and 820 to 1000 sand, with the sun
  // centred at 1120, 420 and a radius of 150.
  QImage image(1600, 1000, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient air(0, 0, 0, 600);
  air.setColorAt(0, sky.darker(130));
  air.setColorAt(1, sky.lighter(150));
  p.fillRect(0, 0, 1600, 600, air);
  p.setBrush(sun);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(1120, 420), 150, 150);
  QLinearGradient water(0, 600, 0, 820);
  water.setColorAt(0, sea);
  water.setColorAt(1, sea.darker(160));
  p.fillRect(0, 600, 1600, 220, water);
  p.fillRect(0, 820, 1600, 180, QColor(0xE8, 0xD3, 0xA2));
  p.end();
  // Saved as JPEG at quality 88, so the file is a real compressed picture for the preview.
  image.save(QString::fromStdString(path.string()), "JPG", 88);
}

void WriteReport(const fs::path& path) {
  // A small PDF with a title and four lines, for the PDF preview.
  QPdfWriter pdf(QString::fromStdString(path.string()));
  pdf.setTitle("Trip costs");
  QPainter p(&pdf);
  QFont title("DejaVu Sans");
  title.setPointSize(22);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(0, 0, pdf.width(), 900), Qt::AlignLeft | Qt::AlignTop, "Holiday 2026: costs");
  QFont body("DejaVu Sans");
  body.setPointSize(12);
  p.setFont(body);
  const char* const lines[] = {"Flights  612.40", "Hotel, 9 nights  1,044.00", "Car rental  288.15",
                               "Museum passes  96.00"};
  // The lines start 1400 units down the page and are 420 units apart, in the PDF writer's device
  // units.
  int y = 1400;
  for (const char* line : lines) {
    p.drawText(0, y, line);
    y += 420;
  }
}

// Builds the tree under root and returns its path. With duplicates, beach.jpg exists three times
// and sunset.jpg, notes.txt, costs.pdf, the zip and waves.mp3 twice each, giving six groups;
// without them each of the three files is unique.
std::string MakeTree(const fs::path& root, bool with_duplicates) {
  fs::create_directories(root / "Holiday" / "Best");
  // The stream is closed at the end of the statement, so the bytes are on disk before anything
  // copies them.
  auto write = [](const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  };
  // Overwriting lets the copy succeed even when the target is already there.
  auto copy = [](const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  };
  WritePhoto(root / "Holiday" / "beach.jpg", QColor(0x3A, 0x8F, 0xE0), QColor(0x1C, 0x6E, 0xA8),
             QColor(0xFF, 0xE0, 0x66));
  WritePhoto(root / "Holiday" / "sunset.jpg", QColor(0xE0, 0x6A, 0x3A), QColor(0x5A, 0x3C, 0x7A),
             QColor(0xFF, 0xB0, 0x40));
  write(root / "notes.txt",
        "Packing list\n============\n\n- passports and tickets\n- sun cream (SPF 50)\n"
        "- chargers, adapter for the sockets\n- the blue towel\n\nDon't forget: water the "
        "plants on Friday, ask Jonas to empty the letterbox.\n\nMuseum: closed on Mondays; "
        "tickets are 12 € each, children free.\n");
  if (with_duplicates) {
    copy(root / "Holiday" / "beach.jpg", root / "Holiday" / "Best" / "beach.jpg");
    copy(root / "Holiday" / "beach.jpg", root / "beach (1).jpg");
    copy(root / "Holiday" / "sunset.jpg", root / "Holiday" / "Best" / "sunset.jpg");
    copy(root / "notes.txt", root / "Holiday" / "notes (copy).txt");
    WriteReport(root / "costs.pdf");
    copy(root / "costs.pdf", root / "Holiday" / "costs.pdf");
    // Filler bytes of one letter give these files their sizes; only their copies make them
    // duplicates.
    write(root / "photos-2025.zip", std::string(180000, 'z'));
    copy(root / "photos-2025.zip", root / "Holiday" / "photos-2025.zip");
    write(root / "Holiday" / "waves.mp3", std::string(96000, 'w'));
    copy(root / "Holiday" / "waves.mp3", root / "Holiday" / "Best" / "waves.mp3");
  }
  return root.string();
}

// Focuses the grid's first row whose file has this name and waits for its preview.
void FocusFile(TnrvMainForm& form, const std::string& name) {
  // The grid's row number is taken to be the file's index in GetFiles, and column 1 is made
  // current; when no file has the name, the current row stays as it was.
  TResultsGrid* grid = form.Step3Page()->Grid();
  const auto& files = ScanEngine().GetFiles();
  for (size_t row = 0; row < files.size(); ++row) {
    if (files[row]->GetName() != name) continue;
    grid->setCurrentIndex(grid->model()->index(static_cast<int>(row), 1));
    break;
  }
  // The preview loads in the background; waiting until it is no longer pending puts it in the next
  // picture.
  TPreviewImage* image = form.Step3Page()->PreviewImage();
  while (image->IsPending()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  Settle();
}

// Lets the timers that fit the filter row run.
void SettleTimers() {
  // A fixed 250 ms of event handling rather than a number of passes, because the filter row's
  // timers need time to pass, not events.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (std::chrono::steady_clock::now() < until) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Without both arguments the usage is printed and 2 returned; a temporary folder that cannot be
  // made gives 1.
  if (argc < 3) {
    std::cerr << "usage: norvalis_screenshots OUTPUT_FOLDER LANGUAGE\n";
    return 2;
  }
  // mkdtemp replaces the XXXXXX in place, so home holds the new folder's real name afterwards.
  std::string home = (fs::temp_directory_path() / "nrv-shots-XXXXXX").string();
  if (!mkdtemp(home.data())) return 1;
  // Each XDG variable points into the temporary home, so the run's settings, data, state, caches
  // and runtime files stay out of the user's own folders and go when the folder is removed.
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                          "XDG_RUNTIME_DIR"}) {
    fs::create_directories(home + "/" + var);
    fs::permissions(home + "/" + var, fs::perms::owner_all);  // as a runtime folder must be
    setenv(var, (home + "/" + var).c_str(), 1);
  }
  // The application is made after the variables are set, so it uses the temporary folders.
  TApplication app(argc, argv);
  g_out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_out);
  // The tree with duplicates under Pictures, the one without under Documents.
  const std::string dups = MakeTree(fs::path(home) / "Pictures", true);
  const std::string unique = MakeTree(fs::path(home) / "Documents", false);
  // The user's standard folders, which the wizard offers.
  {
    // One line per folder with its name in capitals: Pictures, for instance, gives
    // XDG_PICTURES_DIR set to the Pictures folder in the temporary home.
    std::ofstream dirs(home + "/XDG_CONFIG_HOME/user-dirs.dirs");
    for (const char* name : {"Documents", "Videos", "Music", "Pictures"}) {
      fs::create_directories(home + "/" + name);
      std::string key = name;
      for (char& c : key) c = static_cast<char>(toupper(c));
      dirs << "XDG_" << key << "_DIR=\"" << home << "/" << name << "\"\n";
    }
  }

  TStartupOptions options;
  options.languages_folder = NORVALIS_SOURCE_LANGUAGES;
  // The application starts with the duplicates tree as the folder to scan.
  StartApplication({dups}, options);
  InstallDesktopServices();
  InstallTranslator();
  ApplyLook(app);
  // The language named by the second argument, for every window below.
  LanguageController().SetCurrentLanguage(argv[2]);
  // Tips on, so entering a button brings up the balloon hint pictured later.
  AppSettings().SetShowTips(true);
  // Shown below on its own, not in front of every window.
  AppSettings().SetShowWelcomeScreen(false);

  {
    TnrvMainForm form;
    form.show();
    // Away from the screen's edges, so that the menus of step 3 open above
    // their buttons as they would on a desktop.
    form.move(200, 600);
    Settle();
    Save(Grab(form), "1-setup");

    // Step 2 is shown before any scan has run, which gives the waiting picture.
    form.SetCurrentStep(2);
    Settle();
    Save(Grab(form), "2-waiting");

    // The live view: the scan is started for real; the figures shown are a
    // fixed moment so that every picture is the same.
    form.SetCurrentStep(1);
    // The click starts the real scan; ShowProgress then draws the fixed figures, and since Grab
    // only lays out, the scan's queued messages cannot replace them before the picture.
    form.BottomBand()->StartButton()->click();
    TScanProgressInfo p;
    p.Status = TScanStatus::ssProcessing;
    p.Progress = 42.7f;
    p.TotalFiles = 12873;
    p.SkippedFiles = 14;
    p.CurrentPath = home + "/Pictures/Holiday/Best/beach.jpg";
    p.Elapsed = std::chrono::seconds(83);
    p.Remaining = std::chrono::seconds(112);
    form.ShowProgress(p);
    Save(Grab(form), "3-scanning");
    // Waits for the real scan, whose results give the done picture.
    WaitForScan(form);
    Save(Grab(form), "4-done-duplicates-found");

    // The rescan starts a scan, and the start button clicked during it asks that scan to stop; the
    // same figures are shown with the stopping status.
    form.HeaderBand()->RescanButton()->click();
    form.BottomBand()->StartButton()->click();  // STOP SCAN
    p.Status = TScanStatus::ssStopping;
    form.ShowProgress(p);
    Save(Grab(form), "3b-stopping");
    WaitForScan(form);
    form.HeaderBand()->RescanButton()->click();  // a whole scan again, for step 3
    WaitForScan(form);

    form.BottomBand()->StartButton()->click();  // GO FIX THEM!
    // Step 3's filter row is fitted by timers, so they run before the picture.
    SettleTimers();
    Save(Grab(form), "6-resolving");
    // Each focus waits for its preview, giving one picture per kind of preview.
    FocusFile(form, "beach.jpg");
    Save(Grab(form), "6b-picture-preview");
    FocusFile(form, "notes.txt");
    Save(Grab(form), "6c-text-preview");
    FocusFile(form, "costs.pdf");
    Save(Grab(form), "6d-pdf-preview");
    // Sorted by size, the largest first, and only the pictures.
    form.Step3Page()->Grid()->SortByColumn(colSize);
    // Two calls on the size column: the second turns the first call's order round.
    form.Step3Page()->Grid()->SortByColumn(colSize);
    ScanEngine().SetFilterCategory(TFileCategory::fcPictures);
    SettleTimers();
    Save(Grab(form), "6e-pictures-by-size");
    // Back to all files in group order, so the later pictures show the usual list.
    ScanEngine().SetFilterCategory(TFileCategory::fcAllFiles);
    form.Step3Page()->Grid()->SortByColumn(colGroup);
    SettleTimers();

    // The menus of step 3, each where it opens.
    TResultCommands* commands = form.Commands();
    // sunset.jpg is focused so the grid has a current cell for the context menu below.
    FocusFile(form, "sunset.jpg");
    commands->PopupSelectMenu();
    WaitShown(commands->SelectMenu());
    Save(WithPopup(form, commands->SelectMenu()), "10-select-menu");
    commands->SelectMenu()->hide();
    TProcessMenu* process = commands->ProcessMenu();
    commands->PopupProcessMenu();
    WaitShown(process);
    Save(WithPopup(form, process), "10b-process-menu");
    // The export submenus, opened beside their items.
    const QRect export_item = process->actionGeometry(process->miProcessExport->menuAction());
    process->miProcessExport->popup(process->mapToGlobal(export_item.topRight()));
    WaitShown(process->miProcessExport);
    QMenu* all = process->miProcessExportAll;
    all->popup(process->miProcessExport->mapToGlobal(
        process->miProcessExport->actionGeometry(all->menuAction()).topRight()));
    WaitShown(all);
    // Menu, submenu and sub-submenu painted in that order, so each lies over its parent.
    Save(WithPopups(form, {process, process->miProcessExport, all}), "10c-export-submenu");
    // Closed from the innermost outwards, so no menu stays open over the next picture.
    all->hide();
    process->miProcessExport->hide();
    process->hide();
    TResultsGrid* grid = form.Step3Page()->Grid();
    const QRect cell = grid->visualRect(grid->currentIndex());
    // The context menu opens at the centre of the current cell, where a right click would be.
    commands->PopupResultsMenu(grid->viewport()->mapToGlobal(cell.center()));
    WaitShown(commands->ResultsMenu());
    Save(WithPopup(form, commands->ResultsMenu()), "10d-context-menu");
    commands->ResultsMenu()->hide();
    Settle();

    // The action dialogs.
    ShotOfDialog(form, "11-delete-dialog",
                 [] { return static_cast<int>(TfmDeleteSelected::ConfirmDelete()); });
    // A move folder is stored first, so the move dialog shows one.
    AppSettings().SetFolderToMoveDups(home + "/Archive/");
    ShotOfDialog(form, "11b-move-dialog", [] { return TfmMoveTo::GetDestinationFolder() ? 1 : 0; });
    ShotOfDialog(form, "11c-rename-dialog", [&form] {
      // Made on the stack and run with exec, so the dialog is modal and ShotOfDialog finds it.
      TfmRename dialog(&form);
      return dialog.exec();
    });
    ShotOfDialog(form, "11d-custom-folder-dialog", [&form] {
      TfmSelectCustomFolder dialog(&form);
      // Filled with the scan's found paths, so the list is not empty.
      dialog.InitFolderList(ScanEngine().GetFoundPaths());
      return dialog.exec();
    });

    // The questions of the commands.
    ScanEngine().AutoSelect(2);
    // With the selection AutoSelect(2) makes, the delete command asks its warning question; the
    // window is saved and its second button pressed.
    WithModals(form, {{"11e-unsafe-selection-warning", [](QWidget* w) { PressButton(w, 2); }}},
               [&] { commands->DeleteCommand(); });
    // AutoSelect(1) and then AutoSelect(17) set the selection the link command's confirmation is
    // pictured with.
    ScanEngine().AutoSelect(1);
    ScanEngine().AutoSelect(17);
    WithModals(form, {{"11f-link-confirmation", [](QWidget* w) { PressButton(w, 2); }}},
               [&] { commands->LinkCommand(); });

    // The ring over the grid while an action runs, at a fixed moment.
    commands->ActionProgress({40, 0, 0});
    // This report sets the moment that is pictured; a last one follows before going on.
    commands->ActionProgress({40, 17, 0});
    Settle();
    Save(Grab(form), "12-action-progress");
    commands->ActionProgress({40, 40, 0});
    Settle();

    // A file written after the scan is not trashed; the report names it.
    std::ofstream(fs::path(dups) / "Holiday" / "Best" / "waves.mp3", std::ios::binary)
        << std::string(96000, 'W');
    // Two windows in turn: the delete dialog, answered without a picture by choosing the trash and
    // Yes, then the failure report naming the changed waves.mp3, pictured and answered with button
    // 2.
    WithModals(form,
               {{nullptr,
                 [](QWidget* w) {
                   auto* d = static_cast<TfmDeleteSelected*>(w);
                   d->rbRecycle->setChecked(true);
                   d->btnYes->click();
                 }},
                {"13-failure-report", [](QWidget* w) { PressButton(w, 2); }}},
               [&] { commands->DeleteCommand(); });
    SettleTimers();
    Save(Grab(form), "14-after-trash");
    // The undo asks for confirmation; button 1 goes ahead, so the picture after it shows the files
    // back.
    WithModals(form, {{"15-undo-confirmation", [](QWidget* w) { PressButton(w, 1); }}},
               [&] { commands->UndoCommand(); });
    SettleTimers();
    Save(Grab(form), "15b-after-undo");

    form.SetCurrentStep(1);
    Settle();
    QWidget* start = form.BottomBand()->StartButton();
    // An Enter event sent to the start button acts as the mouse coming over it and brings up the
    // balloon; the Leave event below hides it again.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(start, &enter);
    Settle();
    Save(WithPopup(form, form.Balloon()), "7-balloon-hint");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(start, &leave);

    QMenu* menu = form.OptionsMenu();
    QWidget* options_button = form.HeaderBand()->findChild<QWidget*>("btnTopRightMenu");
    // The click is queued, so it runs from the wait loop that follows.
    QMetaObject::invokeMethod(options_button, "click", Qt::QueuedConnection);
    while (!menu->isVisible()) QCoreApplication::processEvents();
    Settle();
    Save(WithPopup(form, menu), "8-options-menu");
    menu->hide();

    // Each window is built from a type, a text and button captions; ShotOfDialog pictures it and
    // closes it, so its answer is not used.
    ShotOfDialog(form, "9-dialog-close-confirmation", [] {
      return TAppDialog::ShowMsgDialog(TMsgDlgType::mtConfirmation,
                                       "Are you sure you want to close the application?",
                                       {"Yes", "No"}, 2);
    });
    ShotOfDialog(form, "9-dialog-no-folders", [] {
      return TAppDialog::ShowMsgDialog(
          TMsgDlgType::mtInformation,
          "No folders added! Please add the folders you want to scan to the Include to Scan "
          "area and try again.\nYou can also use the Wizard to walk you through the process.",
          {"OK"}, 1);
    });
    ShotOfDialog(form, "9-dialog-warning-with-check-box", [] {
      TAppDialogCheckState state = TAppDialogCheckState::dcsUnchecked;
      return TAppDialog::ShowDialogEx(
          TMsgDlgType::mtWarning, "Some files could not be moved to the trash",
          "3 of 120 files were left where they are. The log names each file and the reason.",
          {"Retry", "Cancel"}, 1, "", state);
    });
    ShotOfDialog(form, "9-dialog-module-missing", [] {
      return TAppDialog::ShowMsgDialog(
          TMsgDlgType::mtWarning,
          Translate("Music files cannot be read: the module that decodes them could not be "
                    "loaded.") +
              "\nmodule norvalis_audio could not be loaded: libnorvalis_audio.so not found",
          {"OK"}, 1);
    });
    ShotOfDialog(form, "9-dialog-import-refused", [] {
      return TAppDialog::ShowMsgDialog(
          TMsgDlgType::mtError,
          ImportOutcomeMessage(
              TImportOutcome::ioRefused,
              Translate("Select at least one mail property to compare in the settings.")),
          {"OK"}, 1);
    });
    ShotOfDialog(form, "9-dialog-error", [] {
      return TAppDialog::ShowMsgDialog(TMsgDlgType::mtError,
                                       "Maximum file size must be greater than or equal to the "
                                       "minimum file size. Please correct values in search filter.",
                                       {"OK"}, 1);
    });
    {
      // "Open with" for a text file, with three programs that declare text.
      const fs::path apps = fs::path(home) / "XDG_DATA_HOME" / "applications";
      // Three desktop entries in the temporary data home's applications folder, each declaring
      // text/plain, so they are offered for notes.txt.
      fs::create_directories(apps);
      const char* programs[][2] = {
          {"notes", "Notes"}, {"code-editor", "Code Editor"}, {"text-editor", "Text Editor"}};
      for (const auto& program : programs) {
        std::ofstream(apps / (std::string(program[0]) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << program[1] << "\nExec=" << program[0]
            << " %f\nMimeType=text/plain;\n";
      }
      // Only these programs; the system's folder for the file types.
      const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
      qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(home + "/none:/usr/share"));
      const std::string text = unique + "/notes.txt";
      ShotOfDialog(form, "9-dialog-open-with",
                   [&] { return platform::OpenFileWith(text) ? 1 : 0; });
      // Restores the saved XDG_DATA_DIRS, so later windows see the usual folders.
      qputenv("XDG_DATA_DIRS", dirs);
    }
    form.SetCurrentStep(1);
  }
  {
    // Only the tree without duplicates is given, so this scan finds nothing.
    AppSettings().ProcessCommandLine({unique});
    // A new form in its own scope; the previous one was destroyed at the end of its block.
    TnrvMainForm form;
    form.show();
    Settle();
    form.BottomBand()->StartButton()->click();
    WaitForScan(form);
    Save(Grab(form), "5-done-nothing-found");
  }
  {
    // Started without folders, with none stored.
    TnrvMainForm form;
    form.show();
    Settle();
    Save(Grab(form), "1b-setup-without-folders");
  }
  {
    // Both lists filled, masks and a size limit, in the SHA-256 mode.
    AppSettings().ProcessCommandLine({dups, unique});
    TnrvMainForm form;
    form.show();
    Settle();
    TStep1Page* page = form.Step1Page();
    // Best goes into the exclude list by the same path a drop takes.
    page->DropFolders(page->ExcludeList(), {dups + "/Holiday/Best"});
    form.findChild<QLineEdit*>("edIncFileTypes")->setText("*.jpg;*.png;*.heic");
    form.findChild<QLineEdit*>("edExcFileTypes")->setText("*.tmp");
    form.findChild<QCheckBox*>("chkMinSize")->setChecked(true);
    // A minimum size is switched on and set to 10, so the limit shows filled in.
    form.findChild<QDoubleSpinBox*>("nbMinSize")->setValue(10);
    Settle();
    Save(Grab(form), "1c-setup-folders-masks-limits");

    QWidget* mode_button = page->ScanModeButton();
    QMenu* modes = page->ScanModeButton()->Menu();
    // Queued like the options button's click, so it runs from the wait loop that follows.
    QMetaObject::invokeMethod(mode_button, "click", Qt::QueuedConnection);
    while (!modes->isVisible()) QCoreApplication::processEvents();
    Settle();
    Save(WithPopup(form, modes), "1d-scan-mode-menu");
    modes->hide();

    TImportMenu* imports = form.SavedScans()->ImportMenu();
    // The import icon opens the import menu, which is waited for and pictured.
    page->ImportIcon()->click();
    WaitShown(imports);
    Settle();
    Save(WithPopup(form, imports), "1i-import-menu");
    imports->hide();

    QWidget* masks = page->IncludeMasksButton();
    QEvent enter(QEvent::Enter);
    // Enter over the include-masks button shows its balloon.
    QCoreApplication::sendEvent(masks, &enter);
    Settle();
    Save(WithPopup(form, form.Balloon()), "1e-balloon-file-types");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(masks, &leave);

    // The folder comparison: first without folders, then with them.
    AppSettings().SetScanMode(5);
    Settle();
    Save(Grab(form), "1f-folder-comparison-empty");
    // The include list gets the duplicates tree and the exclude list the other tree and a folder
    // made on disk just before.
    page->DropFolders(page->IncludeList(), {dups});
    const std::string backup = home + "/Backup/Pictures 2019";
    fs::create_directories(backup);
    page->DropFolders(page->ExcludeList(), {unique, backup});
    Settle();
    Save(Grab(form), "1g-folder-comparison-folders");
    QWidget* exclude = page->ExcludeArea();
    // The same Enter and Leave events, now on the exclude area.
    QCoreApplication::sendEvent(exclude, &enter);
    Settle();
    Save(WithPopup(form, form.Balloon()), "1h-balloon-target-folders");
    QCoreApplication::sendEvent(exclude, &leave);
    // Mode 0 again, so the next block starts from it.
    AppSettings().SetScanMode(0);
  }
  {
    // The settings dialog in the music mode (its options apply there), and its
    // music tab once more in a mode without them.
    AppSettings().SetScanMode(3);
    TnrvMainForm form;
    form.show();
    Settle();
    // One name per tab, in the dialog's tab order.
    const char* const all[6] = {"10a-settings-general", "10b-settings-scan",
                                "10c-settings-music",   "10d-settings-email",
                                "10e-settings-logging", "10f-settings-ignore-list"};
    ShotsOfSettings(form, all);
    AppSettings().SetScanMode(0);
    Settle();
    // Only the third tab is pictured this time, the music tab in mode 0.
    const char* const music[6] = {nullptr, nullptr, "10g-settings-music-other-mode",
                                  nullptr, nullptr, nullptr};
    ShotsOfSettings(form, music);

    // The file-type selector and, over it, the editor of one group.
    TStep1Page* page = form.Step1Page();
    // Masks typed into the include field before the selector opens, so it starts from them.
    form.findChild<QLineEdit*>("edIncFileTypes")->setText("*.PDF;*.TXT;*.RTF;");
    WhileModal(
        [&](QDialog* selector) {
          Save(WithPopup(form, selector), "11a-file-masks-include");
          auto* list = selector->findChild<QListWidget*>("lbFileMask");
          // Row 7 is made current before Edit, so the editor opens on that row's group.
          list->setCurrentRow(7);
          // A second WhileModal inside the first: its timer runs in the selector's event loop and
          // catches the editor that the Edit button opens; the editor is rejected, then the
          // selector.
          WhileModal(
              [&](QDialog* editor) {
                Save(WithPopups(form, {selector, editor}), "11b-file-mask-editor");
                editor->reject();
              },
              [&] { selector->findChild<QPushButton*>("btnEdit")->click(); });
          selector->reject();
        },
        [&] { page->IncludeMasksButton()->click(); });
    // The same selector in mode 3, pictured and rejected.
    AppSettings().SetScanMode(3);
    Settle();
    WhileModal(
        [&](QDialog* selector) {
          Save(WithPopup(form, selector), "11c-file-masks-music");
          selector->reject();
        },
        [&] { page->IncludeMasksButton()->click(); });
    AppSettings().SetScanMode(0);
  }
  {
    // The welcome window, a quick tip with its hint, the about box.
    TnrvMainForm form;
    form.show();
    Settle();
    // Makes a WhileModal action that saves the window under the given name and closes it with
    // result 1.
    const auto shot = [&](const char* name) {
      return [&form, name](QDialog* d) {
        Save(WithPopup(form, d), name);
        d->done(1);
      };
    };
    WhileModal(shot("16a-welcome"), [] { ShowWelcome(); });
    AppSettings().SetQuickTipsIndex(0);  // the showing goes on to tip 1, which has a hint
    WhileModal(shot("16b-quick-tip"), [] { ShowQuickTips(); });
    WhileModal(shot("16c-about"), [] { ShowAbout(); });

    // The wizard in each of its steps and its folder page.
    {
      // The wizard is shown without exec, so its pages are changed from here and each one is
      // pictured directly.
      TfmWizard wizard(&form);
      wizard.show();
      WaitShown(&wizard);
      const auto take = [&](const char* name) {
        Settle();
        Save(WithPopup(form, &wizard), name);
      };
      take("17a-wizard-kind");
      // Each click picks a choice and moves the wizard to its next page; lbSearchingIn opens the
      // folder page, to which unique is added.
      wizard.imgPhoto->click();
      take("17b-wizard-place");
      wizard.imgMyPictures->click();
      take("17c-wizard-ready");
      wizard.lbSearchingIn->click();
      wizard.AddPageFolder(unique);
      take("17d-wizard-folders");
      wizard.reject();
    }
    // The assistant in each of its steps, with each action's options.
    {
      // The assistant likewise: lbBack returns to the action page, so the move, rename and remove
      // options are each pictured from it.
      TfmAssistant assistant(&form);
      assistant.show();
      WaitShown(&assistant);
      const auto take = [&](const char* name) {
        Settle();
        Save(WithPopup(form, &assistant), name);
      };
      take("18a-assistant-keep");
      assistant.imgNewest->click();
      take("18b-assistant-action");
      assistant.imgMove->click();
      take("18c-assistant-move");
      assistant.lbBack->click();
      assistant.imgRename->click();
      take("18d-assistant-rename");
      assistant.lbBack->click();
      assistant.imgRemove->click();
      take("18e-assistant-remove");
      assistant.reject();
    }
  }
  // What the windows asked for that the language's file lacks: shown in
  // English in the pictures above.
  const std::vector<std::string> missing = LanguageController().MissingTexts();
  {
    // The file is written even when nothing is missing, so an empty file means every text had a
    // translation.
    std::ofstream out(g_out.toStdString() + "/missing-texts.txt");
    for (const std::string& text : missing) out << text << "\n";
  }
  if (!missing.empty()) {
    std::cerr << missing.size() << " texts without a translation, listed in " << g_out.toStdString()
              << "/missing-texts.txt\n";
  }
  // The temporary home is removed with any error ignored; the pictures in g_out stay.
  CloseApplication();
  std::error_code ec;
  fs::remove_all(home, ec);
  return 0;
}
