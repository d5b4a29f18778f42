#pragma once
// The window tests of the step-3 commands share this: a window that has
// scanned a temporary tree, its modal dialogs answered in order, what they
// said kept, and small looks at the files and the test's own trash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "ui/dialogs/delete_selected_dialog.h"
#include "ui/main/bottom_band.h"
#include "ui/main/main_form.h"
#include "ui/results/result_commands.h"
#include "ui/results/results_columns.h"
#include "ui/results/results_grid.h"
#include "ui/results/step3_page.h"
#include "ui/widgets/outcome_notice.h"
#include "ui/widgets/round_button.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

namespace fs = std::filesystem;

// What a message dialog said.
struct TSaid {
  std::string header;
  std::string body;
};

inline std::string LabelText(QWidget* dialog, const char* name) {
  auto* label = dialog->findChild<QLabel*>(name);
  return label && !label->isHidden() ? label->text().toStdString() : std::string();
}

inline bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

inline bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

inline std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string TrashFolder() {
  return std::string(getenv("XDG_DATA_HOME")) + "/Trash";
}

// The .trashinfo records that name `path` as the place a file came from.
inline int TrashInfosFor(const std::string& path) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(TrashFolder() + "/info", ec)) {
    if (Content(e.path()).find("Path=" + path + "\n") != std::string::npos) ++n;
  }
  return n;
}

class ResultCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScanEngine().InitializeScan(TScanConfig{});
    ScanEngine().SetFilterCategory(TFileCategory::fcAllFiles);
    ScanEngine().SortResults(TSupportedAttribute::atGroup, TSortOrder::soAsc);
    TAppSettings& s = AppSettings();
    s.SetEnablePreview(false);
    s.SetDisableSafetyLock(false);
    s.SetConfirmReplace(true);
    s.SetKeepFolderStructure(false);
    s.SetFolderToMoveDups("");
  }
  void TearDown() override {
    EXPECT_EQ(pending_, 0) << "a dialog the test expected never opened";
    if (form_) {
      ASSERT_TRUE(ProcessUntil([] { return !ScanEngine().IsScanRunning(); }));
    }
    form_.reset();
  }

  // A window that has scanned `folder` and shows step 3, nothing ticked.
  void ScanAndResolve(const std::string& folder) {
    AppSettings().ProcessCommandLine({folder});
    form_ = std::make_unique<TnrvMainForm>();
    form_->show();
    form_->BottomBand()->StartButton()->click();
    ASSERT_TRUE(
        ProcessUntil([&] { return !ScanEngine().IsScanRunning() && form_->WasScanPerformed(); }));
    form_->SetCurrentStep(3);
    ScanEngine().AutoSelect(1);
    QCoreApplication::processEvents();
  }

  TResultCommands* Commands() { return form_->Commands(); }
  // What the window says the last action did; empty while it says nothing.
  std::string Notice() {
    TOutcomeNotice* notice = form_->OutcomeNotice();
    return notice->isHidden() ? std::string() : notice->Text().toStdString();
  }
  TResultsGrid* Grid() { return form_->Step3Page()->Grid(); }
  void Click(const char* button) { form_->BottomBand()->findChild<TRoundButton*>(button)->click(); }

  IFileInfoPtr Item(const std::string& relative) {
    const std::string full = dir_ / relative;
    for (const auto& f : ScanEngine().GetAllFiles()) {
      if (f->GetFullName() == full) return f;
    }
    ADD_FAILURE() << "not in the results: " << relative;
    return nullptr;
  }
  void Focus(const std::string& relative) {
    const auto& files = ScanEngine().GetFiles();
    for (size_t row = 0; row < files.size(); ++row) {
      if (files[row]->GetFullName() != dir_ / relative) continue;
      Grid()->setCurrentIndex(Grid()->model()->index(static_cast<int>(row), colFileName));
      return;
    }
    ADD_FAILURE() << "no row for " << relative;
  }
  void Tick(std::initializer_list<std::string> relative) {
    for (const auto& r : relative) Item(r)->SetChecked(true);
  }
  // The ticked files, by their names below the test folder.
  std::set<std::string> Ticked() {
    std::set<std::string> out;
    for (const auto& f : ScanEngine().GetFiles()) {
      if (f->IsChecked()) out.insert(f->GetFullName().substr(dir_.Path().size() + 1));
    }
    return out;
  }

  // The next modal windows, in order: each step gets the window that opened.
  void Answer(std::vector<std::function<void(QWidget*)>> steps) {
    if (steps.empty()) return;
    ++pending_;
    auto first = steps.front();
    steps.erase(steps.begin());
    WhenModal([this, first, rest = std::move(steps)](QWidget* modal) mutable {
      --pending_;
      Answer(std::move(rest));
      first(modal);
    });
  }
  // A message dialog answered with button `number`, its texts kept in `said`.
  std::function<void(QWidget*)> Press(int number, TSaid* said = nullptr, bool tick = false) {
    return [number, said, tick](QWidget* dialog) {
      if (said) *said = {LabelText(dialog, "txtHeader"), LabelText(dialog, "txtBody")};
      if (tick) dialog->findChild<QCheckBox*>("chkCheckBox")->setChecked(true);
      ClickDialogButton(dialog, number);
    };
  }
  // The delete dialog answered with one of its two ways.
  static std::function<void(QWidget*)> DeleteBy(bool permanently) {
    return [permanently](QWidget* w) {
      auto* d = qobject_cast<TfmDeleteSelected*>(w);
      ASSERT_NE(d, nullptr) << w->objectName().toStdString();
      (permanently ? d->rbDelete : d->rbRecycle)->setChecked(true);
      d->btnYes->click();
    };
  }

  TTempDir dir_;
  std::unique_ptr<TnrvMainForm> form_;
  int pending_ = 0;
};

}  // namespace
}  // namespace nrv::ui::testing
