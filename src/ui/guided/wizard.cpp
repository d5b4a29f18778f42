/*
 * Runs a three-step guided scan setup inside a dialog whose QStackedWidget holds two pages: the
 * picture page (index 0) and the folder page (index 1). On the picture page, step 1 offers the
 * kinds of file, step 2 the places, and step 3 a summary with Get Started. The steps differ only
 * in which of the nine choice images and buttons are visible. StartOver leads to step 1,
 * TypeChosen to step 2 and LocationChosen to step 3, while the folder page feeds back through
 * FolderPageDone. FFileType, fFolderList, location_label_ and fActiveStep carry the choices
 * between these calls, and ShowWizard reads them after exec() returns Accepted.
 */
#include "ui/guided/wizard.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/desktop_services.h"
#include "platform/special_folders.h"
#include "services/product_info.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/file_urls.h"
#include "ui/guided/choice_image.h"
#include "ui/progress_texts.h"
#include "ui/ui_text.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

namespace {

// The fixed client area below the dialog header. Its width also limits the title (603 - 40 = 563
// px) and the step caption (603 - 36 = 567 px).
constexpr QSize kClientSize(603, 375 - kDialogHeaderHeight);
constexpr int kTitleSize = 52;
constexpr int kCaptionSize = 16;
constexpr int kReadyCaptionSize = 23;
constexpr int kSmallCaptionSize = 12;

// Adds a '/' only when one is missing: "/home/a" becomes "/home/a/", "/home/a/" is unchanged, and
// an empty path becomes "/".
std::string WithTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// English source text that ShowStep passes through Tx; a value outside the four enumerators yields
// an empty label.
const char* TypeLabel(TFileType type) {
  switch (type) {
    case TFileType::ftOffice:
      return "Office Files";
    case TFileType::ftVideo:
      return "Videos";
    case TFileType::ftMusic:
      return "Music Files";
    case TFileType::ftPhoto:
      return "Photos";
  }
  return "";
}

}  // namespace

// Each mask list is separated by ';' and ends with one. A value outside the enum falls through to
// "*.*".
std::string TfmWizard::MaskFor(TFileType type) {
  switch (type) {
    case TFileType::ftOffice:
      return "*.MDB;*.ADP;*.MDA;*.MDE;*.ADE;*.XL;*.XLA;*.XLS;*.XLSX;*.XLT;*.XLM;*.XLC;*.XLW;*.PPS;"
             "*.PPT;*.PPTX;*.DOC;*.DOCX;*.WRI;*.CSV;*.ODT;*.ODS;*.ODG;*.ODP;*.ODM;*.ODF;*.PDF;*."
             "TXT;*.RTF;";
    case TFileType::ftVideo:
      return "*.3GP;*.MP4;*.SWF;*.FLA;*.FLV;*.MKV;*.MPEG;*.MPG;*.M1V;*.MP2;*.MPA;*.MPE;*.MOV;*."
             "AVI;*.WMV;*.DIVX;*.M2TS;";
    case TFileType::ftMusic:
      return "*.M4A;*.M4P;*.MP2;*.AAC;*.AIFF;*.APE;*.AU;*.FLAC;*.MID;*.MP3;*.OGG;*.WAV;*.WMA;*."
             "MP3PRO;*.RM;*.RA;";
    case TFileType::ftPhoto:
      return "*.BMP;*.GIF;*.ICO;*.JNG;*.JPG;*.JPEG;*.JPE;*.JP2;*.JPC;*.J2K;*.PNG;*.TIF;*.TIFF;*."
             "EPS;*.CLP;*.CRW;*.CR2;*.DCX;*.EXR;*.KDC;*.PCX;*.PSD;*.RAW;*.SFW;*.WMF;*.DNG;";
  }
  return "*.*";
}

// soFolderList has no standard folder and gives an empty string. TypeChosen and LocationChosen
// treat an empty answer as "not available".
std::string TfmWizard::StandardFolder(TSearchLocation location) {
  switch (location) {
    case TSearchLocation::soMyDocuments:
      return platform::GetExistingUserFolder("DOCUMENTS");
    case TSearchLocation::soMyVideos:
      return platform::GetExistingUserFolder("VIDEOS");
    case TSearchLocation::soMyMusic:
      return platform::GetExistingUserFolder("MUSIC");
    case TSearchLocation::soMyPictures:
      return platform::GetExistingUserFolder("PICTURES");
    case TSearchLocation::soFolderList:
      break;
  }
  return {};
}

TfmWizard::TfmWizard(QWidget* parent) : QDialog(parent) {
  PrepareActionDialog(this, "fmWizard");
  auto* column = MakeDialogColumn(this);
  pages = new QStackedWidget(this);
  pages->setObjectName("pages");
  // The insertion order fixes the page indices (0 for pictures, 1 for folders) that
  // OpenFolderPage, FolderPageDone and keyPressEvent rely on.
  pages->addWidget(MakePicturePage());
  pages->addWidget(MakeFolderPage());
  column->addWidget(pages, 1);
  // RetranslateUi calls ShowStep(fActiveStep), which is still 1, so the caption exists before
  // StartOver sets up step 1's visibility.
  RetranslateUi();
  // The first step's choices only: the size is fixed from what is shown.
  StartOver();
  FixClientSize(this, kClientSize);
}

QWidget* TfmWizard::MakePicturePage() {
  auto* page = new QWidget(this);
  page->setObjectName("ltPictures");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(18, 6, 18, 12);
  column->setSpacing(6);

  lbTitle = new QLabel(page);
  lbTitle->setObjectName("lbTitle");
  lbTitle->setProperty("guidedTitle", true);
  txtStep = new QLabel(page);
  txtStep->setObjectName("txtStep");
  txtStep->setProperty("guidedStep", true);
  txtStep->setAlignment(Qt::AlignHCenter);
  txtStep->setTextFormat(Qt::RichText);
  column->addWidget(lbTitle);
  column->addWidget(txtStep);
  // The choices of steps 1 and 2, or the summary of step 3, stand in the
  // middle of the room left.
  column->addStretch(1);

  const QString dir = QStringLiteral(":/images/guided/");
  imgOffice = new TChoiceImage(page, "imgOffice", dir + "type_office.svg", "Office Files");
  imgVideo = new TChoiceImage(page, "imgVideo", dir + "type_video.svg", "Videos");
  imgMusic = new TChoiceImage(page, "imgMusic", dir + "type_music.svg", "Music Files");
  imgPhoto = new TChoiceImage(page, "imgPhoto", dir + "type_photo.svg", "Photos");
  imgMyDoc = new TChoiceImage(page, "imgMyDoc", dir + "place_documents.svg", "Documents");
  imgMyVideo = new TChoiceImage(page, "imgMyVideo", dir + "place_videos.svg", "Videos");
  imgMyMusic = new TChoiceImage(page, "imgMyMusic", dir + "place_music.svg", "Music");
  imgMyPictures = new TChoiceImage(page, "imgMyPictures", dir + "place_pictures.svg", "Pictures");
  imgSpecifyFolders =
      new TChoiceImage(page, "imgSpecifyFolders", dir + "place_folders.svg", "Specify Folders");
  // All nine images stand in one row, and ShowChoices picks which of them are visible at each
  // step.
  choices_ = {imgOffice,  imgVideo,   imgMusic,      imgPhoto,         imgMyDoc,
              imgMyVideo, imgMyMusic, imgMyPictures, imgSpecifyFolders};
  column->addLayout(MakeChoiceRow(8, choices_));

  connect(imgOffice, &QAbstractButton::clicked, this, [this] { TypeChosen(TFileType::ftOffice); });
  connect(imgVideo, &QAbstractButton::clicked, this, [this] { TypeChosen(TFileType::ftVideo); });
  connect(imgMusic, &QAbstractButton::clicked, this, [this] { TypeChosen(TFileType::ftMusic); });
  connect(imgPhoto, &QAbstractButton::clicked, this, [this] { TypeChosen(TFileType::ftPhoto); });
  const std::pair<TChoiceImage*, TSearchLocation> places[] = {
      {imgMyDoc, TSearchLocation::soMyDocuments},
      {imgMyVideo, TSearchLocation::soMyVideos},
      {imgMyMusic, TSearchLocation::soMyMusic},
      {imgMyPictures, TSearchLocation::soMyPictures}};
  // Structured bindings cannot be captured directly before C++20, so each lambda copies the enum
  // through an init-capture.
  for (const auto& [image, location] : places) {
    connect(image, &QAbstractButton::clicked, this,
            [this, location = location] { LocationChosen(location); });
  }
  // Opens the folder page empty, since nothing has been chosen yet at step 2.
  connect(imgSpecifyFolders, &QAbstractButton::clicked, this, [this] { OpenFolderPage(false); });

  // Step 3: what was chosen, beside the picture of a scan about to start.
  ltSummary = new QWidget(page);
  ltSummary->setObjectName("ltSummary");
  auto* summary = new QHBoxLayout(ltSummary);
  summary->setContentsMargins(0, 0, 0, 0);
  summary->setSpacing(18);
  imgReady = new QLabel(ltSummary);
  imgReady->setObjectName("imgReady");
  imgReady->setFixedSize(kChoicePictureSize, kChoicePictureSize);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(4);
  lbSearchingFor = new QLabel(ltSummary);
  lbSearchingFor->setObjectName("lbSearchingFor");
  lbSearchingFor->setProperty("guidedSummary", true);
  lbSearchingIn = MakeGuidedLink(ltSummary, "lbSearchingIn");
  lbSearchingIn->setProperty("guidedSummary", true);
  lines->addStretch(1);
  lines->addWidget(lbSearchingFor);
  lines->addWidget(lbSearchingIn, 0, Qt::AlignLeft);
  lines->addStretch(1);
  summary->addStretch(1);
  summary->addWidget(imgReady);
  summary->addLayout(lines);
  summary->addStretch(1);
  column->addWidget(ltSummary);
  column->addStretch(1);
  // From the summary, the same page opens with the folders already chosen, so they can be edited.
  connect(lbSearchingIn, &QPushButton::clicked, this, [this] { OpenFolderPage(true); });

  TGuidedButtons buttons{};
  column->addLayout(MakeGuidedButtons(page, buttons));
  lbBack = buttons.back;
  lbStartOver = buttons.start_over;
  btnGetStarted = buttons.get_started;
  // Back is visible only at step 2, and there it is the same as Start Over: step 1 with the folder
  // list cleared.
  connect(lbBack, &QPushButton::clicked, this, &TfmWizard::StartOver);
  connect(lbStartOver, &QPushButton::clicked, this, &TfmWizard::StartOver);
  // Accepting ends exec() with QDialog::Accepted, which is the only case in which ShowWizard hands
  // out masks and folders.
  connect(btnGetStarted, &QPushButton::clicked, this, &QDialog::accept);
  return page;
}

QWidget* TfmWizard::MakeFolderPage() {
  auto* page = new QWidget(this);
  page->setObjectName("ltSpecifyFolder");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(18, 10, 18, 0);
  column->setSpacing(8);
  lbFolderHeading = new QLabel(page);
  lbFolderHeading->setObjectName("lbFolderHeading");
  lbFolderHeading->setProperty("guidedStep", true);
  column->addWidget(lbFolderHeading);
  auto* middle = new QHBoxLayout;
  middle->setSpacing(10);
  listSpecifyFolder = new QListWidget(page);
  listSpecifyFolder->setObjectName("listSpecifyFolder");
  listSpecifyFolder->setDragDropMode(QAbstractItemView::NoDragDrop);
  listSpecifyFolder->setSelectionMode(QAbstractItemView::SingleSelection);
  // Eliding on the left keeps the end of a long path, where the folder's own name is.
  listSpecifyFolder->setTextElideMode(Qt::ElideLeft);
  middle->addWidget(listSpecifyFolder, 1);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(6);
  btnAdd = new QPushButton(page);
  btnAdd->setObjectName("btnAdd");
  btnRemove = new QPushButton(page);
  btnRemove->setObjectName("btnRemove");
  btnClear = new QPushButton(page);
  btnClear->setObjectName("btnClear");
  // With auto-default off, Enter does not press whichever of these three buttons has the focus.
  for (QPushButton* b : {btnAdd, btnRemove, btnClear}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  middle->addLayout(buttons);
  column->addLayout(middle, 1);
  QHBoxLayout* row = nullptr;
  QWidget* bar = MakeButtonBar(page, row);
  bar->setObjectName("barFolderPage");
  btnOK = AddBarButton(bar, row, "btnOK");
  btnCancel = AddBarButton(bar, row, "btnCancel");
  column->addWidget(bar);
  connect(btnAdd, &QPushButton::clicked, this, &TfmWizard::PickFolder);
  connect(btnRemove, &QPushButton::clicked, this, &TfmWizard::RemovePageFolder);
  // Clear empties the list at once, with no question asked.
  connect(btnClear, &QPushButton::clicked, listSpecifyFolder, &QListWidget::clear);
  connect(btnOK, &QPushButton::clicked, this, [this] { FolderPageDone(true); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { FolderPageDone(false); });
  return page;
}

// Called from the constructor and on every LanguageChange. Ending with ShowStep redraws the step
// caption and summary in the new language.
void TfmWizard::RetranslateUi() {
  setWindowTitle(QString::fromStdString(ProductName()));
  setAccessibleName(Tx("Wizard"));
  lbTitle->setText(Tx("Wizard"));
  FitTitleFont(lbTitle, kTitleSize, kClientSize.width() - 40);
  for (TChoiceImage* choice : choices_) choice->Retranslate();
  btnGetStarted->setText(Tx("Get Started"));
  lbBack->setText(Tx("Back"));
  lbStartOver->setText(Tx("Start Over"));
  lbFolderHeading->setText(Tx("Specify Folder: Choose where to search"));
  btnAdd->setText(Tx("Add"));
  btnRemove->setText(Tx("Remove"));
  btnClear->setText(Tx("Clear"));
  btnOK->setText(Tx("OK"));
  btnCancel->setText(Tx("Cancel"));
  // The bar is found by the object name given to it in MakeFolderPage.
  if (QWidget* bar = findChild<QWidget*>("barFolderPage")) FitBarButtons(bar);
  // The picture is rendered again at the current device pixel ratio, so it stays sharp.
  imgReady->setPixmap(SvgPixmap(":/images/guided/ready.svg",
                                QSize(kChoicePictureSize, kChoicePictureSize),
                                devicePixelRatioF()));
  ShowStep(fActiveStep);
}

void TfmWizard::ShowChoices(const std::vector<TChoiceImage*>& shown, bool back) {
  ShowOnlyChoices(choices_, shown);
  lbBack->setVisible(back);
}

// step must be 1 to 3, because it indexes kCaptions with step - 1.
void TfmWizard::ShowStep(int step) {
  fActiveStep = step;
  static const char* const kCaptions[] = {"Select the type of duplicate files to scan for",
                                          "Choose where to search for duplicates", "Ready to go!"};
  // Both parts are escaped because txtStep renders rich text; at step 3 the number is wrapped in
  // <b>, e.g. "<b>STEP 3:</b> Ready to go!".
  const QString number = FillCounts(Tx("STEP %d:"), {step}).toHtmlEscaped();
  const QString caption = Tx(kCaptions[step - 1]).toHtmlEscaped();
  const bool ready = step == 3;
  txtStep->setText(ready ? "<b>" + number + "</b> " + caption : number + " " + caption);
  QFont f = txtStep->font();
  f.setPixelSize(ready ? kReadyCaptionSize : kCaptionSize);
  // The width is measured on the plain text, without tags, in the font chosen for this step.
  const QString plain = number + " " + caption;
  // A caption wider than the window would be cut: it drops to a small size.
  if (QFontMetrics(f).horizontalAdvance(plain) > kClientSize.width() - 36) {
    f.setPixelSize(kSmallCaptionSize);
  }
  txtStep->setFont(f);
  if (ready) {
    // location_label_ holds English source text and is translated here, so a later language change
    // translates it again.
    lbSearchingFor->setText(Tx("Searching for:") + " " + Tx(TypeLabel(FFileType)));
    lbSearchingIn->setText(Tx("Searching in:") + " " + Tx(location_label_));
  }
}

// fFolderList is emptied here because LocationChosen appends a standard folder instead of
// replacing the list.
void TfmWizard::StartOver() {
  fFolderList.clear();
  ShowChoices({imgOffice, imgVideo, imgMusic, imgPhoto}, false);
  ShowStep(1);
  lbStartOver->hide();
  btnGetStarted->hide();
  ltSummary->hide();
}

// For ftOffice the second candidate has a null image and is skipped, so only Documents (if
// present) and Specify Folders show. For ftVideo, Documents and Videos each show only when
// StandardFolder finds them, and Specify Folders always shows.
void TfmWizard::TypeChosen(TFileType type) {
  FFileType = type;
  std::vector<TChoiceImage*> shown;
  // A standard folder the user does not have is not offered.
  const std::pair<TChoiceImage*, TSearchLocation> candidates[] = {
      {imgMyDoc, TSearchLocation::soMyDocuments},
      {type == TFileType::ftVideo   ? imgMyVideo
       : type == TFileType::ftMusic ? imgMyMusic
       : type == TFileType::ftPhoto ? imgMyPictures
                                    : nullptr,
       type == TFileType::ftVideo   ? TSearchLocation::soMyVideos
       : type == TFileType::ftMusic ? TSearchLocation::soMyMusic
                                    : TSearchLocation::soMyPictures}};
  for (const auto& [image, location] : candidates) {
    if (image && !StandardFolder(location).empty()) shown.push_back(image);
  }
  shown.push_back(imgSpecifyFolders);
  ShowChoices(shown, true);
  ShowStep(2);
}

// kLabels is indexed by the enum's value, so its order must match soMyDocuments through
// soMyPictures (0 to 3).
void TfmWizard::LocationChosen(TSearchLocation location) {
  FSearchLocation = location;
  if (location == TSearchLocation::soFolderList) {
    location_label_ = "Selected Folders";
    // The page entries already end in '/' because AddPageFolder stored them that way. They replace
    // whatever was chosen before.
    fFolderList = PageFolders();
  } else {
    static const char* const kLabels[] = {"Documents", "Videos", "Music", "Pictures"};
    location_label_ = kLabels[static_cast<int>(location)];
    const std::string folder = StandardFolder(location);
    // If the standard folder has gone missing, the list stays empty.
    if (!folder.empty()) fFolderList.push_back(WithTrailingSlash(folder));
  }
  ShowChoices({}, false);
  lbStartOver->show();
  btnGetStarted->show();
  ltSummary->show();
  ShowStep(3);
  // Focusing Get Started lets Enter start the scan at once.
  btnGetStarted->setFocus();
}

// Cancel leaves fFolderList untouched; only OK, through LocationChosen, replaces it with the
// page's list.
void TfmWizard::OpenFolderPage(bool with_chosen) {
  listSpecifyFolder->clear();
  if (with_chosen) {
    for (const std::string& folder : fFolderList) AddPageFolder(folder);
  }
  pages->setCurrentIndex(1);
  btnAdd->setFocus();
}

// The check is a linear pass over PageFolders, so adding n folders one by one costs O(n²)
// comparisons.
void TfmWizard::AddPageFolder(const std::string& folder) {
  const std::string entry = WithTrailingSlash(folder);
  // Linux names differ by letter case: "Photos" and "photos" are two folders,
  // so only the same bytes count as the same folder.
  for (const std::string& listed : PageFolders()) {
    if (listed == entry) return;
  }
  auto* item = new QListWidgetItem(PathText(entry), listSpecifyFolder);
  // The byte path is kept in UserRole, while the visible text is PathText's rendering, which may
  // differ.
  item->setData(Qt::UserRole, QByteArray::fromStdString(entry));
  item->setToolTip(item->text());
}

std::vector<std::string> TfmWizard::PageFolders() const {
  std::vector<std::string> folders;
  for (int i = 0; i < listSpecifyFolder->count(); ++i) {
    // Going through QByteArray returns the stored bytes unchanged, without a round trip through
    // QString encoding.
    folders.push_back(listSpecifyFolder->item(i)->data(Qt::UserRole).toByteArray().toStdString());
  }
  return folders;
}

void TfmWizard::PickFolder() {
  std::vector<std::string> picked;
  // A false result (e.g. the picker was cancelled) adds nothing; otherwise every picked folder
  // goes through the duplicate check.
  if (!platform::SelectDirectories(Tx("Select Directory").toStdString(), {}, picked, false)) return;
  for (const std::string& folder : picked) AddPageFolder(folder);
}

void TfmWizard::RemovePageFolder() {
  QListWidgetItem* item = listSpecifyFolder->currentItem();
  // A current item can exist without being selected, e.g. after clearSelection, so both conditions
  // are checked.
  if (!item || !item->isSelected()) {
    TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation,
                              "No items selected. Please select the folder you want to remove.",
                              {"OK"}, 1);
    return;
  }
  // Deleting a QListWidgetItem removes it from its list.
  delete item;
  listSpecifyFolder->clearSelection();
  // Clearing the current item makes a second Remove ask for a selection rather than act on a
  // neighbour.
  listSpecifyFolder->setCurrentItem(nullptr);
}

void TfmWizard::FolderPageDone(bool ok) {
  // The picture page comes back first, so OK then lands on step 3 and Cancel on the step that was
  // showing before.
  pages->setCurrentIndex(0);
  if (ok) LocationChosen(TSearchLocation::soFolderList);
}

void TfmWizard::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(event);
}

void TfmWizard::showEvent(QShowEvent* event) {
  CentreOnMainWindow(this);
  QDialog::showEvent(event);
}

void TfmWizard::keyPressEvent(QKeyEvent* event) {
  // Escape on the folder page is its Cancel: back to the pictures, not out of
  // the wizard.
  if (event->key() == Qt::Key_Escape && pages->currentIndex() == 1) {
    FolderPageDone(false);
    event->accept();
    return;
  }
  // Every other key, including Escape on the picture page, goes to QDialog, where Escape rejects
  // the wizard.
  QDialog::keyPressEvent(event);
}

bool TfmWizard::ShowWizard(QWidget* parent, std::string& masks, std::vector<std::string>& folders) {
  // The dialog lives on the stack, so its results are read before it is destroyed at the end of
  // this function.
  TfmWizard wizard(parent ? parent : MainWindow());
  // On rejection, masks and folders keep whatever the caller passed in.
  if (wizard.exec() != QDialog::Accepted) return false;
  masks = wizard.Mask();
  folders = wizard.Folders();
  return true;
}

}  // namespace nrv::ui
