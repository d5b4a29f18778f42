/*
 * Checks for a newer version, downloads it and hands it to the desktop to install, in one small
 * window. The check runs either from UpdatesAvailable, which waits in a local event loop, or from
 * CheckTimer once the window shows. Both go through FetchList and JudgeList, which verify the list
 * against the public key and set FState. Yes starts a HEAD request for the size, then a GET whose
 * bytes go into FDownload; the file is checked against that size and the list's SHA-256 before
 * Install opens it. ShowState turns FState into texts and buttons. FReply holds the request in
 * flight, and FStop marks a cancel so that the finish handlers close the window.
 */
#include "ui/dialogs/update_form.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QSslConfiguration>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/desktop_services.h"
#include "platform/xdg_paths.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "services/product_info.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/file_urls.h"
#include "ui/ui_text.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

namespace {

constexpr QSize kClientSize(514, 125);
constexpr int kIconSize = 48;
// A list is a few lines; anything much larger is not one.
constexpr qint64 kMaxListSize = 64 * 1024;
// Without auto mode's limit a server that stops sending would leave the window
// checking for ever; this long without a byte ends the request.
constexpr int kStallTimeoutMs = 30000;

// A function-local static that stays empty until SetUpdateEnvironment; an empty ListUrl there
// means no override.
TUpdateEnvironment& OverriddenEnvironment() {
  static TUpdateEnvironment environment;
  return environment;
}

std::string Text(const QString& s) {
  return s.toStdString();
}

bool IsHttps(const QUrl& url) {
  return url.isValid() && url.scheme().compare("https", Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty();
}

// The reply's failure in words, or empty when it succeeded with 200.
std::string ReplyProblem(QNetworkReply* reply) {
  // A reason stored before abort() comes first, because the abort itself reports a
  // cancelled-operation error that would hide it.
  const QString refused = reply->property("nrvRefused").toString();
  if (!refused.isEmpty()) return Text(refused);
  if (reply->error() != QNetworkReply::NoError) return Text(reply->errorString());
  // A reply without a status gives 0 here. For example, a 404 reply becomes "HTTP 404 Not Found".
  const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (code != 200) {
    return "HTTP " + std::to_string(code) + " " +
           Text(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
  }
  return {};
}

}  // namespace

TUpdateEnvironment DefaultUpdateEnvironment() {
  TUpdateEnvironment environment;
  environment.ListUrl = QString::fromStdString(ConfiguredUpdateListUrl());
  environment.PublicKey = UpdatePublicKey();
  // Ending the program leaves the event loop with exit code 0.
  environment.EndProgram = [] { QCoreApplication::exit(0); };
  return environment;
}

void SetUpdateEnvironment(const TUpdateEnvironment& environment) {
  OverriddenEnvironment() = environment;
}

TUpdateEnvironment CurrentUpdateEnvironment() {
  const TUpdateEnvironment& overridden = OverriddenEnvironment();
  // Builds the defaults anew on each call unless an override with a list address was set.
  return overridden.ListUrl.isEmpty() ? DefaultUpdateEnvironment() : overridden;
}

std::string UpdateDownloadFolder() {
  const std::string xdg = platform::XdgUserDir("DOWNLOAD");
  // The fallback ends in a slash; a value from XdgUserDir is returned as it is.
  return xdg.empty() ? platform::HomeDir() + "/Downloads/" : xdg;
}

TfmUpdate::TfmUpdate(QWidget* parent, bool auto_mode, TUpdateEnvironment environment)
    : QDialog(parent), FAutoMode(auto_mode), FEnvironment(std::move(environment)) {
  PrepareActionDialog(this, "fmUpdate");
  auto* column = MakeDialogColumn(this);

  auto* body = new QWidget(this);
  body->setObjectName("rectUpdateBody");
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(20, 14, 20, 10);
  row->setSpacing(16);
  imgIcon = new QLabel(body);
  imgIcon->setObjectName("imgIcon");
  imgIcon->setFixedSize(kIconSize, kIconSize);
  row->addWidget(imgIcon, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout();
  text->setSpacing(6);
  StatusText = new QLabel(body);
  StatusText->setObjectName("StatusText");
  StatusText->setTextFormat(Qt::PlainText);
  StatusText->setWordWrap(true);
  ConfirmText = new QLabel(body);
  ConfirmText->setObjectName("ConfirmText");
  ConfirmText->setTextFormat(Qt::PlainText);
  ConfirmText->setWordWrap(true);
  DownloadProgress = new QProgressBar(body);
  DownloadProgress->setObjectName("DownloadProgress");
  DownloadProgress->setRange(0, 100);
  DownloadProgress->setTextVisible(false);
  text->addWidget(StatusText);
  text->addWidget(ConfirmText);
  text->addWidget(DownloadProgress);
  text->addStretch(1);
  row->addLayout(text, 1);
  column->addWidget(body, 1);

  QHBoxLayout* bar_row = nullptr;
  bar_ = MakeButtonBar(this, bar_row);
  chkCheckForUpdates = new QCheckBox(bar_);
  chkCheckForUpdates->setObjectName("chkCheckForUpdates");
  bar_row->insertWidget(0, chkCheckForUpdates);
  btnOK = AddBarButton(bar_, bar_row, "btnOK");
  btnYes = AddBarButton(bar_, bar_row, "btnYes");
  btnNo = AddBarButton(bar_, bar_row, "btnNo");
  btnCancel = AddBarButton(bar_, bar_row, "btnCancel");
  column->addWidget(bar_);

  // Unlike the settings dialog, this box writes to the live settings as soon as it is toggled.
  chkCheckForUpdates->setChecked(AppSettings().CheckForUpdates());
  connect(chkCheckForUpdates, &QCheckBox::toggled, this,
          [](bool on) { AppSettings().SetCheckForUpdates(on); });
  connect(btnOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btnNo, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(btnYes, &QPushButton::clicked, this, &TfmUpdate::StartDownload);
  connect(btnCancel, &QPushButton::clicked, this, &TfmUpdate::Cancel);

  // The check starts once the window shows, so that the user sees it working.
  CheckTimer.setSingleShot(true);
  // Single-shot, 2 ms after showEvent starts it, so the request begins after the window is
  // painted.
  CheckTimer.setInterval(2);
  connect(&CheckTimer, &QTimer::timeout, this, &TfmUpdate::OnCheckTimer);

  // Cookies are neither sent nor kept: the check identifies nobody.
  FHttp.setCookieJar(nullptr);
  RetranslateUi();
}

TfmUpdate::~TfmUpdate() {
  // The reply must not call back into a window that is going.
  if (FReply) {
    FReply->disconnect(this);
    FReply->abort();
  }
}

// Builds and sends one GET or HEAD request. A timeout_ms of 0 turns Qt's transfer timeout off.
// Given CA certificates replace the default set, so only they can vouch for the server. The caller
// owns the returned reply and deletes it later.
QNetworkReply* TfmUpdate::Request(const QString& url, bool head, int timeout_ms) {
  QNetworkRequest request{QUrl(url)};
  // Every hop of a redirect is checked below: only https is followed.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QString::fromStdString(ProductName() + "/" + AppVersion()));
  request.setTransferTimeout(timeout_ms);
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!FEnvironment.CaCertificates.isEmpty()) ssl.setCaCertificates(FEnvironment.CaCertificates);
  request.setSslConfiguration(ssl);
  QNetworkReply* reply = head ? FHttp.head(request) : FHttp.get(request);
  // Uses the reply as context, so the handler goes away with it. A refused hop sets the reason and
  // aborts; finished then fires and ReplyProblem reports the refusal. The log leaves out any user
  // info in the address.
  connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
    if (IsHttps(to)) {
      emit reply->redirectAllowed();
    } else {
      AppLog().WriteLog("Redirect refused: " + Text(to.toString(QUrl::RemoveUserInfo)), 2);
      reply->setProperty("nrvRefused", "A redirect led to an address that is not https");
      reply->abort();
    }
  });
  return reply;
}

// The early failures call done before returning, so a caller must allow done to run before its own
// wait begins.
void TfmUpdate::FetchList(int timeout_ms, std::function<void()> done) {
  FState = TState::usChecking;
  const QUrl url(FEnvironment.ListUrl);
  if (!IsHttps(url)) {
    FLastError = "The update list's address is not an https address";
    FState = TState::usCheckFailed;
    AppLog().WriteLog("Check for update failed: " + Text(FEnvironment.ListUrl), FLastError, 2);
    done();
    return;
  }
  // A build without a key trusts no list, so there is nothing to ask.
  if (FEnvironment.PublicKey.empty()) {
    FLastError = "This program was built without a key to check update lists";
    FState = TState::usCheckFailed;
    AppLog().WriteLog("Check for update failed", FLastError, 2);
    done();
    return;
  }
  // In auto mode the limit below is for the whole request, not only for
  // silence, so the reply's own silence limit is off there.
  QNetworkReply* reply = Request(FEnvironment.ListUrl, false, FAutoMode ? 0 : timeout_ms);
  FReply = reply;
  if (FAutoMode) {
    // The timer is tied to the reply, so it is dropped when the reply is deleted before the limit.
    QTimer::singleShot(timeout_ms, Qt::PreciseTimer, reply, [reply] {
      reply->setProperty("nrvRefused", "Connection timeout");
      reply->abort();
    });
  }
  // Only bytes received are judged; the announced total is ignored.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received <= kMaxListSize) return;
    reply->setProperty("nrvRefused", "The update list is too large");
    reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
    // deleteLater rather than delete, because the reply is still emitting this signal.
    reply->deleteLater();
    JudgeList(reply);
    done();
  });
}

void TfmUpdate::JudgeList(QNetworkReply* reply) {
  FLastError = ReplyProblem(reply);
  // The body is read only from a reply that succeeded with 200. CheckUpdateList fills FList on
  // success and FLastError on failure.
  const QByteArray body = FLastError.empty() ? reply->readAll() : QByteArray();
  if (FLastError.empty() &&
      CheckUpdateList(std::string_view(body.constData(), static_cast<size_t>(body.size())),
                      FEnvironment.PublicKey, FList, FLastError)) {
    // A version equal to or older than the running one is treated as no update.
    if (IsNewerVersion(FList.Version, AppVersion())) {
      FState = TState::usOffered;
      AppLog().WriteLog("New version available: " + FList.Version, 3);
    } else {
      FState = TState::usNoUpdate;
    }
    return;
  }
  // Whatever went wrong counts as no update, and the log says why.
  FState = TState::usCheckFailed;
  AppLog().WriteLog("Check for update failed", FLastError, 2);
}

bool TfmUpdate::UpdatesAvailable() {
  QEventLoop loop;
  bool finished = false;
  // done may run at once, when FetchList fails before sending anything; a quit() called then would
  // be lost and exec() would never return. The flag skips the wait in that case.
  FetchList(FAutoMode ? kAutoTimeoutMs : kStallTimeoutMs, [&] {
    finished = true;
    loop.quit();
  });
  if (!finished) loop.exec();
  // Once offered, the window is shown as a manual one: the list it holds is
  // the one verified here, not fetched a second time.
  FAutoMode = false;
  ShowState();
  return FState == TState::usOffered;
}

void TfmUpdate::OnCheckTimer() {
  CheckTimer.stop();
  // Skips the fetch when the check is already done, as after UpdatesAvailable, or a request is
  // already in flight.
  if (FState != TState::usChecking || FReply) return;
  FetchList(FAutoMode ? kAutoTimeoutMs : kStallTimeoutMs, [this] { ShowState(); });
}

void TfmUpdate::StartDownload() {
  // Yes is disabled so that a second click cannot start a second download.
  btnYes->setEnabled(false);
  FState = TState::usDownloading;
  FStop = false;
  FShownError.clear();
  ShowState();
  // The list's address was checked with the list; checked again at each hop.
  QNetworkReply* head = Request(QString::fromStdString(FList.DownloadUrl), true, kStallTimeoutMs);
  FReply = head;
  connect(head, &QNetworkReply::finished, this, [this, head] {
    head->deleteLater();
    OnHeadFinished(head);
  });
}

void TfmUpdate::OnHeadFinished(QNetworkReply* reply) {
  // A cancel while the HEAD was running closes the window here.
  if (FStop) {
    done(QDialog::Accepted);
    return;
  }
  const std::string problem = ReplyProblem(reply);
  if (!problem.empty()) {
    FailDownload(problem, QString::fromStdString(problem));
    return;
  }
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  // The size is needed for the progress bar and the final check, so a missing or zero
  // Content-Length fails the download.
  if (!length.isValid() || length.toLongLong() <= 0) {
    FailDownload("Server response incorrect", Tx("Server response incorrect"));
    return;
  }
  FFileSize = static_cast<uint64_t>(length.toLongLong());

  const QUrl url(QString::fromStdString(FList.DownloadUrl));
  // The last path segment of the address, percent-decoded, is passed with a fallback name to
  // UpdateFileName.
  const std::string name = UpdateFileName(
      QByteArray::fromPercentEncoding(url.fileName(QUrl::FullyEncoded).toLatin1()).toStdString(),
      "norvalis-update.deb");
  const std::string folder = UpdateDownloadFolder();
  std::string why;
  if (!FDownload.Begin(folder, name, why)) {
    FailDownload(why, QString::fromStdString(why));
    return;
  }
  QNetworkReply* get = Request(QString::fromStdString(FList.DownloadUrl), false, kStallTimeoutMs);
  FReply = get;
  // Each chunk goes straight into FDownload. A failed write, or more bytes than the HEAD
  // announced, aborts with that reason.
  connect(get, &QNetworkReply::readyRead, this, [this, get] {
    if (FStop) return;
    const QByteArray chunk = get->readAll();
    std::string problem;
    if (!FDownload.Append(chunk.constData(), static_cast<size_t>(chunk.size()), problem)) {
      get->setProperty("nrvRefused", QString::fromStdString(problem));
      get->abort();
    } else if (FDownload.Received() > FFileSize) {
      // No need to take more than was announced: it is wrong already.
      get->setProperty("nrvRefused", kUpdateTooLong);
      get->abort();
    }
  });
  connect(get, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
    if (DownloadProgress->isVisible() && FFileSize > 0) {
      // For example, 512 of 2048 bytes gives 25; the product is taken in 64 bits and capped at
      // 100.
      DownloadProgress->setValue(static_cast<int>(
          std::min<uint64_t>(100, static_cast<uint64_t>(received) * 100 / FFileSize)));
    }
  });
  connect(get, &QNetworkReply::finished, this, [this, get] {
    get->deleteLater();
    OnDownloadFinished(get);
  });
}

void TfmUpdate::OnDownloadFinished(QNetworkReply* reply) {
  // A cancel arrives here through the abort; the partial file is thrown away.
  if (FStop) {
    FDownload.Discard();
    AppLog().WriteLog("Update download cancelled", 3);
    done(QDialog::Accepted);
    return;
  }
  std::string problem = ReplyProblem(reply);
  if (problem.empty()) {
    // Takes any bytes that readyRead has not read yet.
    const QByteArray rest = reply->readAll();
    FDownload.Append(rest.constData(), static_cast<size_t>(rest.size()), problem);
  }
  if (!problem.empty()) {
    FDownload.Discard();
    FailDownload(problem, QString::fromStdString(problem));
    return;
  }
  const uint64_t received = FDownload.Received();
  std::string why;
  // Finish checks the byte count against the HEAD's size and the content against the list's
  // SHA-256 before the file is kept.
  if (!FDownload.Finish(FFileSize, FList.Sha256, FSavedFile, why)) {
    // The log gets the counts as well; the user sees only the translated reason.
    FailDownload(
        why + " (" + std::to_string(received) + " of " + std::to_string(FFileSize) + " bytes)",
        Tx(why));
    return;
  }
  AppLog().WriteLog("Update saved: " + FSavedFile, 3);
  Install();
}

void TfmUpdate::FailDownload(const std::string& reason, const QString& shown) {
  FDownload.Discard();
  FState = TState::usError;
  FLastError = reason;
  FShownError = shown;
  AppLog().WriteLog("Error downloading update: " + reason, 1);
  ShowState();
}

void TfmUpdate::Install() {
  StatusText->setText(Tx("Installing update..."));
  DownloadProgress->hide();
  btnCancel->hide();
  // Settings are saved before the hand-off, because EndProgram may end the program straight after.
  AppSettings().SaveSettings();
  // A .deb goes to the desktop's package installer (the software centre).
  if (platform::OpenFile(FSavedFile)) {
    done(QDialog::Accepted);
    if (FEnvironment.EndProgram) FEnvironment.EndProgram();
    return;
  }
  AppLog().WriteLog("Failed to run application update: " + FSavedFile, 1);
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is used as the
  // name.
  const size_t slash = FSavedFile.rfind('/');
  const std::string name = FSavedFile.substr(slash + 1);
  const QString text = Tx("No program could open the downloaded update. It was saved as:") + "\n" +
                       PathText(FSavedFile) + "\n\n" +
                       Tx("To install it, run this command in a terminal in that folder:") + "\n" +
                       QString::fromStdString("sudo apt install ./" + name);
  done(QDialog::Accepted);
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, text.toStdString(), {"OK"}, 1);
}

// During a download this only marks the stop and aborts; the finish handler of the HEAD or the GET
// then sees FStop and closes the window.
void TfmUpdate::Cancel() {
  if (FState == TState::usDownloading) {
    FStop = true;
    btnCancel->setEnabled(false);
    if (FReply) FReply->abort();
    return;
  }
  done(QDialog::Accepted);
}

void TfmUpdate::reject() {
  // The close mark and Escape: a download in progress is cancelled first.
  if (FState == TState::usDownloading) {
    Cancel();
    return;
  }
  if (FReply) FReply->abort();
  QDialog::reject();
}

// ConfirmText shows only for an offer or a failure, and is red for a failure. OK is hidden during
// an offer or a download and disabled while checking, and Yes and No show only for an offer.
void TfmUpdate::ShowState() {
  const bool offered = FState == TState::usOffered;
  const bool downloading = FState == TState::usDownloading;
  const bool error = FState == TState::usError;
  switch (FState) {
    case TState::usChecking:
      StatusText->setText(Tx("Checking for updates…"));
      break;
    case TState::usNoUpdate:
      StatusText->setText(Tx("There are no new updates"));
      break;
    case TState::usCheckFailed:
      StatusText->setText(Tx("Could not check for updates:"));
      ConfirmText->setText(Tx(FLastError));
      break;
    case TState::usOffered:
      StatusText->setText(Tx("New version available:") + " " +
                          QString::fromStdString(FList.Version));
      ConfirmText->setText(Tx("Do you want to download and install this update?"));
      break;
    case TState::usDownloading:
      StatusText->setText(Tx("Downloading update ..."));
      break;
    case TState::usError:
      StatusText->setText(Tx("Error downloading update:"));
      ConfirmText->setText(FShownError);
      break;
  }
  ConfirmText->setProperty("error", error || FState == TState::usCheckFailed);
  ConfirmText->setStyleSheet(ConfirmText->property("error").toBool() ? "color: #c00000;" : "");
  ConfirmText->setVisible(offered || error || FState == TState::usCheckFailed);
  DownloadProgress->setVisible(downloading);
  if (downloading) DownloadProgress->setValue(0);
  btnOK->setVisible(!offered && !downloading);
  btnOK->setEnabled(FState != TState::usChecking);
  btnOK->setDefault(!offered);
  btnYes->setVisible(offered);
  btnYes->setDefault(offered);
  btnNo->setVisible(offered);
  btnCancel->setVisible(downloading);
  btnCancel->setEnabled(downloading);
  FitBarButtons(bar_);
}

void TfmUpdate::RetranslateUi() {
  setWindowTitle(Tx("Automatic Update"));
  chkCheckForUpdates->setText(Tx("Check for updates on startup"));
  chkCheckForUpdates->setToolTip(Tx("Application performs a check for updates on startup"));
  btnOK->setText(Tx("OK"));
  btnYes->setText(Tx("Yes"));
  btnNo->setText(Tx("No"));
  btnCancel->setText(Tx("Cancel"));
  // ShowState re-sets the state texts, so they follow a language change as well.
  ShowState();
  FixClientSize(this, kClientSize);
}

void TfmUpdate::showEvent(QShowEvent* event) {
  imgIcon->setPixmap(SvgPixmap(":/images/logo.svg", imgIcon->size(), devicePixelRatioF()));
  CentreOnMainWindow(this);
  QDialog::showEvent(event);
  // A window that UpdatesAvailable has already checked is past usChecking, so it does not check
  // again.
  if (FState == TState::usChecking) CheckTimer.start();
}

void TfmUpdate::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(event);
}

}  // namespace nrv::ui
