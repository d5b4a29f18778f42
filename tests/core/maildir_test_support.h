#pragma once
// Maildir stores built in temporary folders: folders with cur/, new/ and tmp/,
// messages written as RFC 5322 text.
#include <filesystem>
#include <fstream>
#include <string>

#include "action_test_support.h"

namespace nrv::testing {

// Makes `path` a Maildir folder (with its parents); returns it with a trailing "/".
inline std::string MakeMaildir(const std::string& path) {
  for (const char* sub : {"cur", "new", "tmp"})
    std::filesystem::create_directories(path + "/" + sub);
  return path.back() == '/' ? path : path + "/";
}

// Writes a message file into folder/subdir and returns its path.
inline std::string PutMessage(const std::string& folder, const std::string& subdir,
                              const std::string& file_name, const std::string& text) {
  const std::string path = folder + subdir + "/" + file_name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct TMailText {
  std::string from = "Anna Berg <anna@example.org>";
  std::string to = "Bo Lind <bo@example.org>";
  std::string subject = "Minutes";
  std::string date = "Tue, 01 Dec 2026 09:30:00 +0000";
  std::string received;  // a Received header's value, when wanted
  std::string body = "See you on Friday.\n";
};

// A plain text message.
inline std::string MailText(const TMailText& m) {
  std::string s;
  if (!m.received.empty()) s += "Received: " + m.received + "\n";
  s += "From: " + m.from + "\nTo: " + m.to + "\nSubject: " + m.subject + "\nDate: " + m.date +
       "\nMessage-ID: <" + std::to_string(std::hash<std::string>{}(m.subject + m.body)) +
       "@example.org>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n\n" + m.body;
  return s;
}

// A multipart message with one text part and base64 attachments (name, content).
inline std::string MailWithAttachments(
    const TMailText& m, const std::vector<std::pair<std::string, std::string>>& files) {
  static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto encode = [](const std::string& in) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
      unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                   (static_cast<unsigned char>(in[i + 1]) << 8) |
                   static_cast<unsigned char>(in[i + 2]);
      for (int k = 18; k >= 0; k -= 6) out += b64[(v >> k) & 63];
    }
    if (i < in.size()) {
      unsigned v = static_cast<unsigned char>(in[i]) << 16;
      if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
      out += b64[(v >> 18) & 63];
      out += b64[(v >> 12) & 63];
      out += i + 1 < in.size() ? b64[(v >> 6) & 63] : '=';
      out += '=';
    }
    return out;
  };
  std::string s = "From: " + m.from + "\nTo: " + m.to + "\nSubject: " + m.subject +
                  "\nDate: " + m.date +
                  "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"XyZ\"\n\n"
                  "--XyZ\nContent-Type: text/plain; charset=utf-8\n\n" +
                  m.body + "\n";
  for (const auto& [name, content] : files) {
    s += "--XyZ\nContent-Type: application/octet-stream\nContent-Disposition: attachment; "
         "filename=\"" +
         name + "\"\nContent-Transfer-Encoding: base64\n\n" + encode(content) + "\n";
  }
  return s + "--XyZ--\n";
}

// A test with an engine of its own, a temporary home for stores and a trash
// under a temporary data folder (never the user's).
class MailTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterScanModes(engine); }

  TScanConfig Config(std::vector<std::string> folders) {
    auto c = ConfigFor(std::move(folders));
    c.EmailScanSettings = compare;
    return c;
  }
  void Scan(std::vector<std::string> folders) {
    RunScan(engine, 4, Config(std::move(folders)));
    ASSERT_EQ(engine.GetStatus(), TScanStatus::ssFinished);
    // Every member unchecked: each test checks what it acts on.
    for (const auto& f : engine.GetAllFiles()) f->SetChecked(false);
  }
  IFileInfoPtr Item(const std::string& full_name) {
    for (const auto& f : engine.GetAllFiles()) {
      if (f->GetFullName() == full_name) return f;
    }
    throw std::runtime_error("not in the results: " + full_name);
  }

  TTempDir dir;
  TTempDir data;
  TScopedEnv xdg_data{"XDG_DATA_HOME", data.Path()};
  // The machine's own mail server configuration plays no part.
  TScopedEnv dovecot{"NORVALIS_DOVECOT_CONFIG", data / "no-dovecot.conf"};
  TScanEngine engine;
  TEmailScanInfo compare;
};

}  // namespace nrv::testing
