/*
 * Lets the user pick one folder from a given list and say whether its subfolders count too.
 * InitFolderList has to run first: it fills the drop-down and, in the same order,
 * FOriginalFolderList with the paths exactly as passed, so index i of one matches index i of the
 * other. SelectedFolder and SetSelectedFolder work through that index, which is how the exact
 * bytes come back even when a path is shown decoded. InitFolderList also widens the dialog to fit
 * the longest entry, within the main window's width.
 */
#include "ui/dialogs/select_custom_folder_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/dialogs/dialog_frame.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// The client area FixClientSize gives the dialog.
constexpr QSize kClientSize(399, 84);

}  // namespace

TfmSelectCustomFolder::TfmSelectCustomFolder(QWidget* parent) : QDialog(parent) {
  PrepareActionDialog(this, "fmSelectCustomFolder");
  auto* column = MakeDialogColumn(this);
  auto* body = new QWidget(this);
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(10, 8, 10, 6);
  rows->setSpacing(4);
  cbFolderList = new QComboBox(body);
  cbFolderList->setObjectName("cbFolderList");
  // The entries do not set the drop-down's width; InitFolderList sets the dialog's.
  cbFolderList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  chkSubfoldes = new QCheckBox(body);
  chkSubfoldes->setObjectName("chkSubfoldes");
  rows->addWidget(cbFolderList);
  rows->addWidget(chkSubfoldes);
  column->addWidget(body, 1);

  QHBoxLayout* row = nullptr;
  bar_ = MakeButtonBar(this, row);
  btnOK = AddBarButton(bar_, row, "btnOK");
  btnCancel = AddBarButton(bar_, row, "btnCancel");
  btnOK->setDefault(true);
  column->addWidget(bar_);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  RetranslateUi();
  FixClientSize(this, kClientSize);
}

void TfmSelectCustomFolder::RetranslateUi() {
  setWindowTitle(Tx("Please Select Folder"));
  chkSubfoldes->setText(Tx("Include Subfolders"));
  btnOK->setText(Tx("OK"));
  btnCancel->setText(Tx("Cancel"));
  FitBarButtons(bar_);
}

void TfmSelectCustomFolder::InitFolderList(const std::vector<std::string>& folders) {
  // Both lists are cleared together so their indexes keep matching.
  FOriginalFolderList.clear();
  cbFolderList->clear();
  const QFontMetrics metrics = cbFolderList->fontMetrics();
  // Starts from the dialog's own width; only a wider entry raises it.
  int widest = width();
  for (const std::string& folder : folders) {
    // Linux paths have no long-path prefix: the display form is the path itself,
    // decoded for showing only; the list keeps the bytes.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(folder));
    FOriginalFolderList.push_back(folder);
    cbFolderList->addItem(shown);
    widest = std::max(widest, metrics.horizontalAdvance(shown));
  }
  // The first entry is chosen when there is one; an empty list leaves index -1.
  if (cbFolderList->count() > 0) cbFolderList->setCurrentIndex(0);
  QWidget* main = MainWindow();
  // Without a main window, or when this is it, the limit is the widest entry itself, so there is
  // no cap. Example: main window 1200 px wide and widest entry 900 px gives min(1200, 930) + 20 =
  // 950; an entry of 1500 px gives min(1200, 1530) + 20 = 1220.
  const int limit = main && main != this ? main->width() : widest + 30;
  setFixedWidth(std::min(limit, widest + 30) + 20);
}

std::string TfmSelectCustomFolder::SelectedFolder() const {
  const int i = cbFolderList->currentIndex();
  // Index -1 (empty list) gives an empty string.
  if (i < 0 || i >= static_cast<int>(FOriginalFolderList.size())) return {};
  return FOriginalFolderList[static_cast<size_t>(i)];
}

void TfmSelectCustomFolder::SetSelectedFolder(const std::string& folder) {
  const auto& list = FOriginalFolderList;
  // An exact byte match is looked for first.
  auto at = std::find(list.begin(), list.end(), folder);
  if (at == list.end()) {
    // Then the decoded forms are compared ignoring letter case; the first such entry in list order
    // wins.
    const QString wanted = QFile::decodeName(QByteArray::fromStdString(folder));
    at = std::find_if(list.begin(), list.end(), [&](const std::string& f) {
      return QFile::decodeName(QByteArray::fromStdString(f)).compare(wanted, Qt::CaseInsensitive) ==
             0;
    });
  }
  // Without a match the current choice stays.
  if (at != list.end()) cbFolderList->setCurrentIndex(static_cast<int>(at - list.begin()));
}

bool TfmSelectCustomFolder::IncludeSubfolder() const {
  return chkSubfoldes->isChecked();
}

void TfmSelectCustomFolder::showEvent(QShowEvent* event) {
  // Placed before the base show, so the dialog appears already centred.
  CentreOnMainWindow(this);
  QDialog::showEvent(event);
}

}  // namespace nrv::ui
