#pragma once
#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace nrv::ui {

// What "Copy Product Info to the Clipboard" copies, for a message to whoever
// helps: the product, its build, the system's name (PRETTY_NAME of the first
// of `os_release_files` that has one, else "Linux") and the kernel release,
// each line ended by CR LF so that it pastes alike into any mail program.
QString ProductInfoText(const std::vector<std::string>& os_release_files = {"/etc/os-release",
                                                                            "/usr/lib/os-release"});

// The about box: the logo, the product's name, version and release date, its
// licence, a link to the user guide and one that copies the product's details.
class TfmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfmAbout(QWidget* parent = nullptr);

  QLabel* imgLogo;
  QLabel* txtProductName;
  QLabel* txtVersion;
  QLabel* txtReleaseDate;
  QLabel* txtLicense;
  QPushButton* lbNeedHelp;
  QPushButton* lbCopyInfo;
  QPushButton* btnOK;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RetranslateUi();

  QWidget* bar_;
};

}  // namespace nrv::ui
