#pragma once
#include <QDialog>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>

#include "services/update_list.h"

class QCheckBox;
class QLabel;
class QNetworkReply;
class QProgressBar;
class QPushButton;

namespace nrv::ui {

// Where the update check looks and whom it trusts. The program uses the
// build's list address and key, the system's certificate authorities and
// ends itself once the package was handed to the desktop; tests put a local
// server, their own key and certificate and a recorder of the end in place.
struct TUpdateEnvironment {
  QString ListUrl;
  std::string PublicKey;                  // base64 of the raw Ed25519 public key
  QList<QSslCertificate> CaCertificates;  // empty: the system's
  std::function<void()> EndProgram;
};
TUpdateEnvironment DefaultUpdateEnvironment();
// Replaces the environment of every later check; an empty ListUrl restores
// the default.
void SetUpdateEnvironment(const TUpdateEnvironment& environment);
TUpdateEnvironment CurrentUpdateEnvironment();

// The folder a downloaded update is saved in: the XDG Downloads folder, else
// ~/Downloads/ (with a trailing "/").
std::string UpdateDownloadFolder();

// The update window ("Automatic Update"): fetches the signed update list,
// offers a newer version, downloads it next to the user's other downloads,
// checks its length and SHA-256, and hands it to the desktop's installer.
class TfmUpdate : public QDialog {
  Q_OBJECT
 public:
  enum class TState { usChecking, usNoUpdate, usCheckFailed, usOffered, usDownloading, usError };
  // Auto mode gives up on the list after this long.
  static constexpr int kAutoTimeoutMs = 3000;

  TfmUpdate(QWidget* parent, bool auto_mode, TUpdateEnvironment environment);
  ~TfmUpdate() override;

  // Fetches and judges the list while the event loop runs, within
  // kAutoTimeoutMs in auto mode: true when a newer, correctly signed version
  // is offered (the window then shows the offer).
  bool UpdatesAvailable();
  TState State() const { return FState; }
  // Why the last check or download failed (English, for the log and tests).
  const std::string& LastError() const { return FLastError; }
  // Where the download was saved, empty before.
  const std::string& SavedFile() const { return FSavedFile; }

  QLabel* imgIcon;
  QLabel* StatusText;
  QLabel* ConfirmText;
  QProgressBar* DownloadProgress;
  QCheckBox* chkCheckForUpdates;
  QPushButton* btnOK;
  QPushButton* btnYes;
  QPushButton* btnNo;
  QPushButton* btnCancel;
  QTimer CheckTimer;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void reject() override;

 private:
  QNetworkReply* Request(const QString& url, bool head, int timeout_ms);
  void FetchList(int timeout_ms, std::function<void()> done);
  void JudgeList(QNetworkReply* reply);
  void OnCheckTimer();
  void StartDownload();
  void OnHeadFinished(QNetworkReply* reply);
  void OnDownloadFinished(QNetworkReply* reply);
  void FailDownload(const std::string& reason, const QString& shown);
  void Install();
  void Cancel();
  void ShowState();
  void RetranslateUi();

  bool FAutoMode;
  TUpdateEnvironment FEnvironment;
  QNetworkAccessManager FHttp;
  QPointer<QNetworkReply> FReply;
  TState FState = TState::usChecking;
  TUpdateList FList;
  std::string FLastError;
  QString FShownError;  // translated, for the question line
  uint64_t FFileSize = 0;
  bool FStop = false;
  TUpdateDownload FDownload;
  std::string FSavedFile;
  QWidget* bar_;
};

}  // namespace nrv::ui
