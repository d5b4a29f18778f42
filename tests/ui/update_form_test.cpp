// The update check against a real HTTPS server on 127.0.0.1 with a
// certificate and a signing key made in the test. Only this test's client
// trusts the certificate; certificate checks stay on. Nothing leaves the host.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/update_test_support.h"
#include "platform/desktop_services.h"
#include "services/app_settings.h"
#include "services/product_info.h"
#include "services/update_list.h"
#include "ui/desktop_services_qt.h"
#include "ui/dialogs/secondary_windows.h"
#include "ui/dialogs/update_form.h"
#include "ui/file_urls.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {

// Takes the file URLs the desktop is asked to open, in place of the package
// installer.
class TInstallerRecorder : public QObject {
  Q_OBJECT
 public:
  // While this object lives, QDesktopServices sends every file URL to its Open slot instead of to
  // the desktop, so a package the update form hands over is only recorded; the destructor removes
  // the handler, so only one recorder should exist at a time.
  TInstallerRecorder() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~TInstallerRecorder() override { QDesktopServices::unsetUrlHandler("file"); }
  std::vector<QUrl> urls;

 public slots:
  // URLs are kept in the order they were asked for; the tests check the count and that the single
  // URL is the saved package's file URL.
  void Open(const QUrl& url) { urls.push_back(url); }
};

namespace {

namespace fs = std::filesystem;
using nrv::testing::TSigningKey;
using State = TfmUpdate::TState;

// A self-signed certificate for 127.0.0.1 (EC P-256).
struct TLocalCertificate {
  // The server uses both members; the client is given only the certificate, as its one trusted CA.
  QSslCertificate certificate;
  QSslKey key;
};

// Builds a P-256 key and a version 3 certificate with OpenSSL, signs the certificate with its own
// key, and converts both to Qt types through PEM text held in memory; the unique_ptr deleters free
// the OpenSSL objects when the function returns.
TLocalCertificate MakeLocalCertificate() {
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pkey(
      EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, void (*)(X509*)> x509(X509_new(), X509_free);
  X509* x = x509.get();
  // The value 2 stands for X.509 version 3, which the extensions added below require.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  // Validity starts an hour back so a small clock difference cannot make the certificate not yet
  // valid, and ends a day after now.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_set_pubkey(x, pkey.get());
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer set to the subject: the certificate is self-signed.
  X509_set_issuer_name(x, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context names this certificate as both issuer and subject, so the extensions are built
  // against it alone.
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(x, pkey.get(), EVP_sha256());
  // Writes through `write` into a memory BIO and copies the bytes out before the BIO is freed,
  // since BIO_get_mem_data only points into the BIO's own buffer.
  auto pem = [](auto write) {
    std::unique_ptr<BIO, int (*)(BIO*)> bio(BIO_new(BIO_s_mem()), BIO_free);
    write(bio.get());
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(n));
  };
  TLocalCertificate out;
  out.certificate = QSslCertificate(pem([x](BIO* b) { PEM_write_bio_X509(b, x); }));
  out.key =
      QSslKey(pem([&](BIO* b) {
                PEM_write_bio_PrivateKey(b, pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
              }),
              QSsl::Ec);
  return out;
}

// What the server answers for one path.
struct TResponse {
  // A default response is an empty 200; each setter below returns *this, so a route reads as
  // TResponse(body).HeadLength(n).GetLength(m).
  explicit TResponse(QByteArray content = {}, int code = 200)
      : body(std::move(content)), status(code) {}
  TResponse& Location(const QString& target) {
    location = target.toUtf8();
    return *this;
  }
  TResponse& HeadLength(qint64 n) {
    head_length = n;
    return *this;
  }
  TResponse& GetLength(qint64 n) {
    get_length = n;
    return *this;
  }
  TResponse& Silent() {
    silent = true;
    return *this;
  }
  TResponse& SilentGet() {
    silent_get = true;
    return *this;
  }
  QByteArray body;
  int status = 200;
  QByteArray location;                // a redirect's target
  // Left unset, both lengths announce the body's real size. Setting them lets the server announce
  // one size and send another: "short download" sends 199918 bytes while HEAD announces 200018.
  std::optional<qint64> head_length;  // Content-Length a HEAD announces
  std::optional<qint64> get_length;   // Content-Length a GET announces
  bool silent = false;                // accepts the request and never answers
  bool silent_get = false;            // answers HEAD, never GET
};

// An HTTPS server of one request per connection, on the test's event loop.
class TLocalHttpsServer {
 public:
  // TLS with the test's certificate; peer verification is off because the client presents none.
  // Every connection waiting is served, and listening on port 0 lets the system pick a free port,
  // which Url reads back.
  explicit TLocalHttpsServer(const TLocalCertificate& cert) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(cert.certificate);
    ssl.setPrivateKey(cert.key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(ssl);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) Serve(socket);
    });
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
  }
  QString Url(const QString& path) const {
    return QString("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  // Keys are request paths with their leading slash. `requests` counts every request whose header
  // arrived, including those answered 404 and those never answered.
  std::map<QString, TResponse> routes;
  int requests = 0;

 private:
  // Collects bytes until the blank line that ends the header, takes the method and path from the
  // request line, answers from `routes`, and closes. The shared buffer lives as long as the
  // lambda, which the socket owns; any request body is ignored.
  void Serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    // The socket deletes itself once either side has closed the connection.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      *buffer += socket->readAll();
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      // The request line "GET /list.txt HTTP/1.1" splits into method, path and protocol; value()
      // gives an empty array where a part is missing, which matches no route.
      const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
      buffer->clear();
      ++requests;
      const bool head = first.value(0) == "HEAD";
      const auto route = routes.find(QString::fromLatin1(first.value(1)));
      TResponse r;
      // A path with no route gets a 404 with an empty body.
      if (route == routes.end()) {
        r.status = 404;
      } else {
        r = route->second;
      }
      // A silent answer leaves the connection open without writing anything, so the client waits
      // until its own timeout or a cancel ends the request.
      if (r.silent || (r.silent_get && !head)) return;
      // For "cut part-way", GET announces 200018 bytes but sends 199918 and then closes, so the
      // client sees the connection end early.
      const qint64 length =
          head ? r.head_length.value_or(r.body.size()) : r.get_length.value_or(r.body.size());
      // The reason phrase is a fixed placeholder; only the status code is meant to matter.
      // "Connection: close" followed by the disconnect gives one request per connection.
      QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\n";
      if (!r.location.isEmpty()) out += "Location: " + r.location + "\r\n";
      out += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
      if (!head) out += r.body;
      socket->write(out);
      socket->disconnectFromHost();
    });
  }

  QSslServer server_;
};

// Points the XDG Downloads folder at a folder of the test's own.
class TDownloadsFolder {
 public:
  // Writes user-dirs.dirs into the XDG_CONFIG_HOME that main set up, naming a Downloads folder
  // inside a fresh temporary folder; the destructor deletes the config file again.
  TDownloadsFolder() {
    const std::string config = std::string(getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
    fs::create_directories(dir_ / "Downloads");
    std::ofstream(config) << "XDG_DOWNLOAD_DIR=\"" << (dir_ / "Downloads") << "\"\n";
    config_ = config;
  }
  ~TDownloadsFolder() { fs::remove(config_); }
  std::string Path() const { return dir_ / "Downloads"; }
  // Bare file names in directory order; the tests compare only against an empty list or a single
  // name.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(Path())) out.push_back(e.path().filename());
    return out;
  }

 private:
  TTempDir dir_;
  std::string config_;
};

// A desktop on which nothing opens a package.
class TNoInstaller : public platform::IDesktopServices {
 public:
  bool SelectDirectories(const std::string&, const std::string&, std::vector<std::string>&,
                         bool) override {
    return false;
  }
  bool OpenFile(const std::string&) override { return false; }
  bool OpenFileWith(const std::string&) override { return false; }
  bool OpenDocument(const std::string&) override { return false; }
  bool OpenFolder(const std::string&) override { return false; }
  bool ShowItem(const std::string&) override { return false; }
  bool ShowItemProperties(const std::string&) override { return false; }
  bool ShowTrash() override { return false; }
};

// 200000 bytes plus an 18-byte tail, 200018 in all; the distinct tail means a cut-off copy differs
// at its end.
const QByteArray kPackage = QByteArray(200000, 'p') + "end of the package";
// The name that the list's DownloadUrl ends in and the name under which the download is expected
// in Downloads.
const std::string kPackageName = "norvalis_9.0.0_amd64.deb";

class UpdateFormTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so `cert` exists before `server(cert)` runs. The
  // environment points at the local list, trusts only the test certificate, checks against the
  // test key, and replaces ending the program with a counter.
  UpdateFormTest() : server(cert) {
    server.routes["/" + QString::fromStdString(kPackageName)] = TResponse(kPackage);
    environment.ListUrl = server.Url("/list.txt");
    environment.PublicKey = key.PublicBase64();
    environment.CaCertificates = {cert.certificate};
    environment.EndProgram = [this] { ++program_ends; };
    SetUpdateEnvironment(environment);
  }
  ~UpdateFormTest() override {
    // Resetting the environment keeps later tests from using a server that dies with this fixture.
    SetUpdateEnvironment({});
    // Installing saves the settings; later tests expect a first start.
    if (!settings_existed) fs::remove(AppSettings().SettingsFileName());
  }

  // The three fields of an unsigned list, with DownloadUrl naming the package route on the local
  // server.
  std::string ListLines(const std::string& version, const std::string& sha) const {
    return "Version: " + version + "\nDownloadUrl: " +
           server.Url("/" + QString::fromStdString(kPackageName)).toStdString() +
           "\nSha256: " + sha + "\n";
  }
  void Publish(const std::string& text) {
    server.routes["/list.txt"] = TResponse(QByteArray::fromStdString(text));
  }
  // The list carries the package's real SHA-256 and the fixture key's signature, so it leads to an
  // offer whenever the version is newer.
  void PublishSigned(const std::string& version) {
    Publish(key.SignedList(ListLines(version, Sha256Hex(kPackage.toStdString()))));
  }

  TLocalCertificate cert = MakeLocalCertificate();
  TLocalHttpsServer server;
  TSigningKey key;
  TUpdateEnvironment environment;
  TDownloadsFolder downloads;
  int program_ends = 0;
  // Read at construction, before the test runs, so the destructor deletes only a settings file the
  // test itself made.
  bool settings_existed = fs::exists(AppSettings().SettingsFileName());
};

// The menu item: the window checks at once, offers the newer version, and
// "Yes" saves the package under its own name in Downloads, checked, and hands
// it to the desktop; the settings are saved and the program is told to end.
TEST_F(UpdateFormTest, NewerVersionIsOfferedVerifiedSavedAndHandedToTheDesktop) {
  // CheckForUpdates(true) shows the form modally; the WhenModal callback runs inside that dialog's
  // loop and returns only after the click.
  PublishSigned("9.0.0");
  TInstallerRecorder installer;
  QString offer;
  WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TfmUpdate*>(w);
    ASSERT_NE(form, nullptr);
    // The form starts in usChecking, and the result arrives through the event loop.
    ASSERT_TRUE(ProcessUntil([&] { return form->State() != State::usChecking; }));
    ASSERT_EQ(form->State(), State::usOffered) << form->LastError();
    offer = form->StatusText->text() + "\n" + form->ConfirmText->text();
    EXPECT_TRUE(form->btnYes->isVisible());
    EXPECT_FALSE(form->btnOK->isVisible());
    form->btnYes->click();
  });
  // Returns once the dialog has closed; by then the download, the check and the hand-over to the
  // desktop have happened.
  CheckForUpdates(true);
  EXPECT_EQ(offer,
            "New version available: 9.0.0\nDo you want to download and install this update?");
  const std::string saved = downloads.Path() + "/" + kPackageName;
  EXPECT_EQ(downloads.Files(), std::vector<std::string>{kPackageName});
  std::ifstream in(saved, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, kPackage.toStdString());
  ASSERT_EQ(installer.urls.size(), 1u);
  EXPECT_EQ(installer.urls[0], FileUrl(saved));
  EXPECT_EQ(program_ends, 1);
}

// Lists that must not lead to an offer. The window says what it found; none
// of them reaches the download.
TEST_F(UpdateFormTest, NoOfferForOldSignedOrBrokenLists) {
  const std::string sha = Sha256Hex(kPackage.toStdString());
  const std::string good = key.SignedList(ListLines("9.0.0", sha));
  std::string changed = good;
  // Replaces the first character of the first "9.0.0" in the signed text, so the version reads
  // "8.0.0" under the old signature.
  changed[changed.find("9.0.0")] = '8';
  const TSigningKey other;
  const struct {
    std::string name;
    std::string list;
    State state;
    std::string why;
  } cases[] = {
      {"same version", key.SignedList(ListLines(AppVersion(), sha)), State::usNoUpdate, ""},
      {"older version", key.SignedList(ListLines("0.0.1", sha)), State::usNoUpdate, ""},
      {"other letter case and spaces",
       key.SignedList("  vERSION :  9.0.0  \r\ndownloadURL:\t" +
                      server.Url("/x.deb").toStdString() + " \r\nSHA256 : " + sha + "\r\n"),
       State::usOffered, ""},
      {"no download address", key.SignedList("Version: 9.0.0\nSha256: " + sha + "\n"),
       State::usCheckFailed, "The update list names no download address"},
      {"no checksum",
       key.SignedList("Version: 9.0.0\nDownloadUrl: " + server.Url("/x.deb").toStdString() + "\n"),
       State::usCheckFailed, "The update list has no SHA-256 checksum"},
      {"no signature", ListLines("9.0.0", sha), State::usCheckFailed,
       "The update list is not signed"},
      {"signed by another key", other.SignedList(ListLines("9.0.0", sha)), State::usCheckFailed,
       "The update list's signature does not match"},
      {"one byte changed", changed, State::usCheckFailed,
       "The update list's signature does not match"},
  };
  for (const auto& c : cases) {
    Publish(c.list);
    QString status;
    WhenModal([&](QWidget* w) {
      auto* form = qobject_cast<TfmUpdate*>(w);
      ASSERT_NE(form, nullptr);
      ASSERT_TRUE(ProcessUntil([&] { return form->State() != State::usChecking; }));
      EXPECT_EQ(form->State(), c.state) << c.name;
      EXPECT_EQ(form->LastError(), c.why) << c.name;
      // btnOK is visible when there is nothing to offer; on an offer btnNo declines, which is why
      // no case, the offered one included, reaches the download.
      status = form->StatusText->text();
      (form->btnOK->isVisible() ? form->btnOK : form->btnNo)->click();
    });
    CheckForUpdates(true);
    if (c.state == State::usNoUpdate) {
      EXPECT_EQ(status, "There are no new updates") << c.name;
    }
    if (c.state == State::usCheckFailed) {
      EXPECT_EQ(status, "Could not check for updates:") << c.name;
    }
  }
  EXPECT_TRUE(downloads.Files().empty());
}

// Plain http is refused wherever it appears: the list's own address (nothing
// is even asked) and a redirect of the list to http. A redirect to https is
// followed.
TEST_F(UpdateFormTest, HttpIsRefusedAtTheAddressAndInRedirects) {
  PublishSigned("9.0.0");
  // "/moved" sends the client to the https list, costing two requests; "/to-http" sends it to the
  // same port over http, and only the redirect itself is requested.
  server.routes["/moved"] = TResponse({}, 302).Location(server.Url("/list.txt"));
  QString http = server.Url("/list.txt");
  http.replace("https://", "http://");
  server.routes["/to-http"] = TResponse({}, 302).Location(http);
  const struct {
    QString url;
    State state;
    int requests;  // that reach the server
    std::string why;
  } cases[] = {
      {http, State::usCheckFailed, 0, "The update list's address is not an https address"},
      {server.Url("/to-http"), State::usCheckFailed, 1,
       "A redirect led to an address that is not https"},
      {server.Url("/moved"), State::usOffered, 2, ""},
  };
  for (const auto& c : cases) {
    // The counter is reset so each case's count stands alone.
    server.requests = 0;
    TUpdateEnvironment env = environment;
    env.ListUrl = c.url;
    TfmUpdate form(nullptr, false, env);
    // Nothing processes events between construction and these checks, so the check has ended
    // before the constructor returns.
    EXPECT_EQ(form.UpdatesAvailable(), c.state == State::usOffered) << c.url.toStdString();
    EXPECT_EQ(form.State(), c.state) << c.url.toStdString();
    EXPECT_EQ(form.LastError(), c.why) << c.url.toStdString();
    EXPECT_EQ(server.requests, c.requests) << c.url.toStdString();
  }
}

// A package that is not exactly what the list announced is reported, deleted
// and never opened.
TEST_F(UpdateFormTest, WrongDownloadsAreReportedDeletedAndNeverOpened) {
  const std::string sha = Sha256Hex(kPackage.toStdString());
  const QString path = "/" + QString::fromStdString(kPackageName);
  QByteArray changed = kPackage;
  // One byte changed at offset 10 keeps the length at 200018, so only the checksum can catch it.
  changed[10] = 'q';
  // 100 bytes short: 199918 bytes.
  const QByteArray shorter = kPackage.left(kPackage.size() - 100);
  const struct {
    std::string name;
    TResponse package;
    std::string why;  // how the reason starts
  } cases[] = {
      {"wrong checksum", TResponse(changed), kUpdateDigestMismatch},
      {"short download", TResponse(shorter).HeadLength(kPackage.size()), kUpdateTooShort},
      {"longer download", TResponse(kPackage + "more").HeadLength(kPackage.size()), kUpdateTooLong},
      {"cut part-way", TResponse(shorter).HeadLength(kPackage.size()).GetLength(kPackage.size()),
       ""},
      {"no length announced", TResponse(kPackage).HeadLength(0), "Server response incorrect"},
      {"missing", TResponse({}, 404), ""},
  };
  TInstallerRecorder installer;
  for (const auto& c : cases) {
    // Each case replaces the package route; the list is republished unchanged.
    server.routes[path] = c.package;
    PublishSigned("9.0.0");
    TfmUpdate form(nullptr, false, environment);
    ASSERT_TRUE(form.UpdatesAvailable()) << form.LastError();
    form.btnYes->click();
    // The download runs through the event loop after the click.
    ASSERT_TRUE(ProcessUntil([&] { return form.State() != State::usDownloading; }));
    EXPECT_EQ(form.State(), State::usError) << c.name;
    // rfind(why, 0) == 0 checks that the reason starts with `why`; an empty `why` accepts any
    // reason, as for "cut part-way" and "missing".
    EXPECT_EQ(form.LastError().rfind(c.why, 0), 0u) << c.name << ": " << form.LastError();
    EXPECT_EQ(form.StatusText->text(), "Error downloading update:") << c.name;
    EXPECT_TRUE(form.ConfirmText->isVisibleTo(&form)) << c.name;
    EXPECT_TRUE(form.btnOK->isEnabled()) << c.name;
    // Whatever arrived was deleted, so nothing is left in Downloads for any case.
    EXPECT_TRUE(downloads.Files().empty()) << c.name;
  }
  EXPECT_TRUE(installer.urls.empty());
  EXPECT_EQ(program_ends, 0);
}

// "Cancel" during the download stops it, removes what was received and
// closes the window; nothing is opened.
TEST_F(UpdateFormTest, CancelDuringTheDownloadLeavesNothing) {
  // HEAD is answered but GET never is, so the download stays open after its file has been created.
  server.routes["/" + QString::fromStdString(kPackageName)] = TResponse(kPackage).SilentGet();
  PublishSigned("9.0.0");
  TInstallerRecorder installer;
  TfmUpdate form(nullptr, false, environment);
  ASSERT_TRUE(form.UpdatesAvailable()) << form.LastError();
  form.btnYes->click();
  // The partial file showing up marks that the download has started.
  ASSERT_TRUE(ProcessUntil([&] { return !downloads.Files().empty(); }));
  EXPECT_EQ(form.State(), State::usDownloading);
  EXPECT_TRUE(form.btnCancel->isVisibleTo(&form));
  EXPECT_FALSE(form.btnYes->isVisibleTo(&form));
  form.btnCancel->click();
  ASSERT_TRUE(ProcessUntil([&] { return downloads.Files().empty(); }));
  // The form closes as Accepted after the cancel.
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(installer.urls.empty());
  EXPECT_EQ(program_ends, 0);
}

// At start-up the check shows nothing unless there is something to offer: a
// server that never answers ends the check (after its 3 seconds) with no
// window; a newer version shows the offer.
TEST_F(UpdateFormTest, AutoModeShowsAWindowOnlyForANewerVersion) {
  // The list request is never answered, so only the check's own timeout can end it.
  server.routes["/list.txt"] = TResponse().Silent();
  QStringList shown;
  // Every 10 ms, any modal window is recorded and closed, so an unexpected window is reported
  // instead of blocking the test.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      shown << modal->objectName();
      modal->close();
    }
  });
  watch.start(10);
  CheckForUpdates(false);
  EXPECT_TRUE(shown.isEmpty()) << shown.join(",").toStdString();
  // The same version as the running program offers nothing and must show nothing.
  PublishSigned(AppVersion());
  CheckForUpdates(false);
  EXPECT_TRUE(shown.isEmpty()) << shown.join(",").toStdString();
  watch.stop();

  // The watch has stopped, so the WhenModal callback is the only one answering the offer.
  PublishSigned("9.0.0");
  QString offered;
  WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TfmUpdate*>(w);
    ASSERT_NE(form, nullptr);
    offered = form->StatusText->text();
    form->btnNo->click();
  });
  CheckForUpdates(false);
  EXPECT_EQ(offered, "New version available: 9.0.0");
  EXPECT_TRUE(downloads.Files().empty());
}

// Without a program for packages the user is told where the file is and how
// to install it; the program goes on.
TEST_F(UpdateFormTest, WithoutAnInstallerTheMessageNamesTheFileAndTheCommand) {
  PublishSigned("9.0.0");
  // Replaces the desktop services so that opening the package fails.
  platform::SetDesktopServices(std::make_shared<TNoInstaller>());
  QString message;
  TfmUpdate form(nullptr, false, environment);
  ASSERT_TRUE(form.UpdatesAvailable()) << form.LastError();
  WhenModal([&](QWidget* w) {
    for (QLabel* l : w->findChildren<QLabel*>()) message += l->text() + "\n";
    // Button 1 closes the message box after its label texts have been collected.
    ClickDialogButton(w, 1);
  });
  form.btnYes->click();
  // The return value is ignored; the checks below fail on their own if no message came.
  ProcessUntil([&] { return !message.isEmpty(); });
  // Restores the Qt desktop services main installed, for the tests that follow.
  InstallDesktopServices();
  EXPECT_TRUE(message.contains(PathText(downloads.Path() + "/" + kPackageName)))
      << message.toStdString();
  EXPECT_TRUE(message.contains(QString::fromStdString("sudo apt install ./" + kPackageName)))
      << message.toStdString();
  EXPECT_EQ(program_ends, 0);
  // The package stays in Downloads for the user to install.
  EXPECT_EQ(downloads.Files(), std::vector<std::string>{kPackageName});
}

}  // namespace
}  // namespace nrv::ui::testing

#include "update_form_test.moc"
