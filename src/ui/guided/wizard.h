#pragma once
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace nrv::ui {

class TChoiceImage;

enum class TFileType { ftOffice = 0, ftVideo = 1, ftMusic = 2, ftPhoto = 3 };
enum class TSearchLocation {
  soMyDocuments = 0,
  soMyVideos = 1,
  soMyMusic = 2,
  soMyPictures = 3,
  soFolderList = 4
};

// The wizard: a scan set up in three clicks. Step 1 asks for a kind of file,
// step 2 for a place (a standard user folder, or folders chosen on the folder
// page), step 3 sums up and starts. It answers the file masks of the kind and
// the folders, which the main window puts into its step 1.
class TfmWizard : public QDialog {
  Q_OBJECT
 public:
  explicit TfmWizard(QWidget* parent);

  // The file masks of a kind of file, as the include-mask field takes them.
  static std::string MaskFor(TFileType type);
  // The masks of the chosen kind.
  std::string Mask() const { return MaskFor(FFileType); }
  // The chosen folders (byte paths, each with a trailing "/").
  const std::vector<std::string>& Folders() const { return fFolderList; }
  int ActiveStep() const { return fActiveStep; }
  // The folder of a standard location, or empty when the user has none.
  static std::string StandardFolder(TSearchLocation location);

  // Runs the wizard; true when it ended with "Get Started", then with its
  // masks and folders.
  static bool ShowWizard(QWidget* parent, std::string& masks, std::vector<std::string>& folders);

  // The folder page's list; "Add" puts each picked folder through this.
  void AddPageFolder(const std::string& folder);
  std::vector<std::string> PageFolders() const;

  TChoiceImage *imgOffice, *imgVideo, *imgMusic, *imgPhoto;
  TChoiceImage *imgMyDoc, *imgMyVideo, *imgMyMusic, *imgMyPictures, *imgSpecifyFolders;
  QPushButton* btnGetStarted;
  QPushButton* lbBack;
  QPushButton* lbStartOver;
  QPushButton* lbSearchingIn;  // a link: opens the folder page with the chosen folders
  QLabel* lbSearchingFor;
  QLabel* txtStep;
  QListWidget* listSpecifyFolder;
  QPushButton *btnAdd, *btnRemove, *btnClear, *btnOK, *btnCancel;
  QStackedWidget* pages;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* MakePicturePage();
  QWidget* MakeFolderPage();
  void RetranslateUi();
  void ShowChoices(const std::vector<TChoiceImage*>& shown, bool back);
  void ShowStep(int step);
  void TypeChosen(TFileType type);
  void LocationChosen(TSearchLocation location);
  void StartOver();
  void OpenFolderPage(bool with_chosen);
  void PickFolder();
  void RemovePageFolder();
  void FolderPageDone(bool ok);

  TFileType FFileType = TFileType::ftOffice;
  TSearchLocation FSearchLocation = TSearchLocation::soMyDocuments;
  std::vector<std::string> fFolderList;
  int fActiveStep = 1;
  const char* location_label_ = "";
  QLabel* lbTitle;
  QLabel* imgReady;
  QWidget* ltSummary;
  QLabel* lbFolderHeading;
  std::vector<TChoiceImage*> choices_;
};

}  // namespace nrv::ui
