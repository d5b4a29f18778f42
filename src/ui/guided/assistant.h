#pragma once
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace nrv::ui {

class TChoiceImage;

enum class TResolveMethod { rmDeleteDuplicates = 0, rmMoveDuplicates = 1, rmRenameDuplicates = 2 };

// What the assistant was told: the selection rule that marks the copies to
// give up, what to do with them, and that action's options.
struct TAssistantChoice {
  int SelectMethod = 8;
  TResolveMethod ResolveMethod = TResolveMethod::rmDeleteDuplicates;
  bool Permanently = false;  // removing: delete instead of the trash
  std::string Folder;        // moving: the folder (bytes)
  bool KeepFolderStructure = false;
  std::string AddText;  // renaming
  bool NameAsOriginal = false;
  bool UseSuffix = true;
};

// The assistant: found duplicates resolved in three clicks. Step 1 asks which
// copy to keep (newest, oldest, the original), step 2 what to do with the
// others (remove, move, rename), step 3 shows that action's options and
// starts. It changes nothing itself: the window's commands carry out the
// answer.
class TfmAssistant : public QDialog {
  Q_OBJECT
 public:
  explicit TfmAssistant(QWidget* parent);

  // The answer as the window stands (meaningful once step 3 is reached).
  TAssistantChoice Choice() const;
  int ActiveStep() const { return step_; }
  // "Example: Filename_Duplicate_.ext", for the rename options as they stand.
  QString RenameExample() const;

  // Runs the assistant; the answer when it ended with "Get Started".
  static std::optional<TAssistantChoice> ShowAssistant(QWidget* parent);

  TChoiceImage *imgNewest, *imgOldest, *imgOriginals;
  TChoiceImage *imgRemove, *imgMove, *imgRename;
  QPushButton* btnGetStarted;
  QPushButton* lbBack;
  QPushButton* lbStartOver;
  QLabel* lbTitle;
  QLabel* txtStep;
  QLabel* lbDescription;
  // The option panels.
  QWidget* ltRemove;
  QRadioButton* rbMoveToRecycleBin;
  QRadioButton* rbDeletePermanently;
  QWidget* ltMove;
  QLabel* lbFolder;
  QLineEdit* edFolder;
  QPushButton* btnBrowse;
  QCheckBox* chkKFS;
  QWidget* ltRename;
  QLabel* lbPrefix;
  QLineEdit* edPrefix;
  QLabel* lExample;
  QRadioButton* rbPrefix;
  QRadioButton* rbPostfix;
  QCheckBox* chkRenameAsOriginal;

  void done(int result) override;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* MakeRemovePanel();
  QWidget* MakeMovePanel();
  QWidget* MakeRenamePanel();
  void RetranslateUi();
  void ShowChoices(const std::vector<TChoiceImage*>& shown, bool back);
  void ShowStep(int step);
  void StartOver();
  void KeepChosen(TChoiceImage* image, int rule);
  void ActionChosen(TChoiceImage* image, TResolveMethod method);
  void Back();
  void Browse();
  void UpdateExample();
  void UpdateDescription();
  // The checks before "Get Started" closes; each shows its warning.
  bool CheckOptions();

  int FSelectMethod = 8;
  TResolveMethod FResolveMethod = TResolveMethod::rmDeleteDuplicates;
  TChoiceImage* keep_image_ = nullptr;
  TChoiceImage* action_image_ = nullptr;
  int step_ = 1;
  std::vector<TChoiceImage*> choices_;
};

}  // namespace nrv::ui
