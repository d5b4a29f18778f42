// Messages read with GMime: the body of the mail module.
#include "scanners/mail/mail_backend.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/long_paths.h"

namespace nrv::maildir {

namespace {

// Runs once across threads. The fallback charsets go on the default parser options, which
// g_mime_parser_construct_message uses when given nullptr.
void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_mime_init();
    // Raw 8-bit headers: UTF-8 when they are, else the usual Western charset.
    static const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(g_mime_parser_options_get_default(), fallback);
  });
}

// Owns one GObject reference.
template <class T>
struct TRef {
  T* p = nullptr;
  // Takes over an existing reference without adding one; copying is deleted so no reference is
  // released twice.
  explicit TRef(T* ptr) : p(ptr) {}
  ~TRef() {
    if (p) g_object_unref(p);
  }
  TRef(const TRef&) = delete;
  TRef& operator=(const TRef&) = delete;
};

// Null becomes an empty string. Invalid UTF-8 sequences are replaced, so callers always get valid
// UTF-8.
std::string ValidText(const char* s) {
  if (!s) return {};
  gchar* valid = g_utf8_make_valid(s, -1);
  std::string out(valid);
  g_free(valid);
  return out;
}

// A header may name any year up to 9999, but nanoseconds since 1970 in 64 bits
// reach only from 1677 to 2262: a date outside that is no date, never one
// wrapped round to another century.
TDateTime FromGDateTime(GDateTime* dt) {
  if (!dt) return {};
  // int64 max / 1e9 is 9223372036, so kLimit is 9223372035 s, which leaves room for the added
  // microseconds. A year-2300 date, about 10.4e9 s, gives an empty date.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1'000'000'000 - 1;
  const int64_t seconds = g_date_time_to_unix(dt);
  if (seconds > kLimit || seconds < -kLimit) return {};
  return TDateTime{seconds * 1'000'000'000 + g_date_time_get_microsecond(dt) * int64_t{1000}};
}

// The newest Received header comes first: each relay adds its own on top.
TDateTime NewestReceived(GMimeObject* message) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(message);
  const int count = g_mime_header_list_get_count(headers);
  // The first Received header in file order with a parsable date after its last semicolon wins;
  // headers without one are skipped.
  for (int i = 0; i < count; ++i) {
    GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
    if (g_ascii_strcasecmp(g_mime_header_get_name(h), "Received") != 0) continue;
    const char* value = g_mime_header_get_value(h);
    const char* semicolon = value ? std::strrchr(value, ';') : nullptr;
    if (!semicolon) continue;
    GDateTime* dt = g_mime_utils_header_decode_date(semicolon + 1);
    if (!dt) continue;
    TDateTime t = FromGDateTime(dt);
    g_date_time_unref(dt);
    return t;
  }
  return {};
}

bool HasMessageHeader(GMimeObject* message) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(message);
  // The parser makes a message of almost any file; requiring one of these headers turns away files
  // that are not mail.
  for (const char* name : {"From", "To", "Subject", "Date", "Message-ID", "Received"}) {
    if (g_mime_header_list_contains(headers, name)) return true;
  }
  return false;
}

std::string SenderOf(GMimeMessage* message) {
  InternetAddressList* from = g_mime_message_get_from(message);
  // Only the first From address counts: its display name if that is non-empty, otherwise the
  // mailbox address. A group address gives an empty string.
  if (!from || internet_address_list_length(from) == 0) return {};
  InternetAddress* first = internet_address_list_get_address(from, 0);
  const char* name = internet_address_get_name(first);
  if (name && *name) return ValidText(name);
  if (INTERNET_ADDRESS_IS_MAILBOX(first)) {
    return ValidText(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(first)));
  }
  return {};
}

std::string RecipientsOf(GMimeMessage* message) {
  InternetAddressList* to = g_mime_message_get_to(message);
  if (!to || internet_address_list_length(to) == 0) return {};
  // All To addresses as one string, not encoded, in display form.
  char* text = internet_address_list_to_string(to, nullptr, FALSE);
  std::string out = ValidText(text);
  g_free(text);
  return out;
}

// HTML shown as text: tags dropped, the common entities replaced.
std::string HtmlAsText(const std::string& html) {
  // Works through the text one character at a time. Everything from '<' to '>' is dropped,
  // including the rest of the text after an unclosed '<'. Only these five entities are replaced;
  // others stay as written. Example: "a&lt;b<br>c" becomes "a<bc".
  std::string out;
  bool in_tag = false;
  for (size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (in_tag) {
      if (c == '>') in_tag = false;
      continue;
    }
    if (c == '<') {
      in_tag = true;
      continue;
    }
    if (c == '&') {
      static const std::pair<const char*, const char*> entities[] = {
          {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}};
      bool replaced = false;
      for (const auto& [entity, text] : entities) {
        if (html.compare(i, std::strlen(entity), entity) == 0) {
          out += text;
          // Minus one because the loop's own increment steps past the last character.
          i += std::strlen(entity) - 1;
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    out += c;
  }
  return out;
}

// State shared across the VisitPart callbacks. It holds the first text/plain and the first
// text/html body, a 1-based attachment counter, and the attachment list as "name:position:size;"
// entries.
struct TWalk {
  const TParseRequest* request;
  std::string plain, html;
  bool have_plain = false, have_html = false;
  int position = 0;
  std::string attachments;
};

// Counts the decoded bytes by writing the content to a null stream. A negative result of that
// write is returned as it is.
ssize_t DecodedSize(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return 0;
  TRef<GMimeStream> counter(g_mime_stream_null_new());
  return g_mime_data_wrapper_write_to_stream(content, counter.p);
}

void VisitPart(GMimeObject* /*parent*/, GMimeObject* part, gpointer data) {
  auto& walk = *static_cast<TWalk*>(data);
  // The size is that of the inner message written out, and the name comes from the
  // Content-Disposition filename.
  if (GMIME_IS_MESSAGE_PART(part)) {
    // An attached message: an attachment, its own parts are not walked.
    ++walk.position;
    if (walk.request->attachments) {
      const char* name = g_mime_object_get_content_disposition_parameter(part, "filename");
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
      ssize_t size = 0;
      if (inner) {
        TRef<GMimeStream> counter(g_mime_stream_null_new());
        size = g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, counter.p);
      }
      walk.attachments += ValidText(name ? name : "") + ":" + std::to_string(walk.position) + ":" +
                          std::to_string(size) + ";";
    }
    return;
  }
  // Multiparts are not handled themselves; the foreach walk visits their children.
  if (!GMIME_IS_PART(part)) return;
  GMimePart* leaf = GMIME_PART(part);
  if (g_mime_part_is_attachment(leaf)) {
    ++walk.position;
    if (walk.request->attachments) {
      const char* name = g_mime_part_get_filename(leaf);
      walk.attachments += ValidText(name ? name : "") + ":" + std::to_string(walk.position) + ":" +
                          std::to_string(DecodedSize(leaf)) + ";";
    }
    return;
  }
  // Body text comes only from text parts that are not attachments.
  if (!walk.request->content || !GMIME_IS_TEXT_PART(part)) return;
  GMimeContentType* type = g_mime_object_get_content_type(part);
  const bool plain = g_mime_content_type_is_type(type, "text", "plain");
  const bool html = g_mime_content_type_is_type(type, "text", "html");
  // Only the first text/plain and the first text/html part are kept; other text subtypes are
  // ignored.
  if ((plain && walk.have_plain) || (html && walk.have_html) || (!plain && !html)) return;
  char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
  (plain ? walk.plain : walk.html) = ValidText(text);
  (plain ? walk.have_plain : walk.have_html) = true;
  g_free(text);
}

}  // namespace

bool ParseWithGMime(const std::string& path, const TParseRequest& request, TParsedMail& mail,
                    std::string& why) {
  InitGMime();
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
  const int fd = platform::OpenPath(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  // The stream owns the descriptor from here on.
  TRef<GMimeStream> stream(g_mime_stream_fs_new(fd));
  TRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
  TRef<GMimeMessage> message(g_mime_parser_construct_message(parser.p, nullptr));
  // A failed parse and a parse without message headers give the same reason.
  if (!message.p || !HasMessageHeader(GMIME_OBJECT(message.p))) {
    why = "not a mail message (no message headers)";
    return false;
  }
  mail.subject = ValidText(g_mime_message_get_subject(message.p));
  mail.sender = SenderOf(message.p);
  mail.recipients = RecipientsOf(message.p);
  // A missing Date header or one out of range leaves time_sent empty.
  mail.time_sent = FromGDateTime(g_mime_message_get_date(message.p));
  mail.time_received = NewestReceived(GMIME_OBJECT(message.p));
  if (request.content || request.attachments) {
    TWalk walk;
    walk.request = &request;
    g_mime_message_foreach(message.p, VisitPart, &walk);
    // Plain text is preferred; otherwise the HTML is shown as text, and with neither the content
    // is empty.
    if (request.content) mail.content = walk.have_plain ? walk.plain : HtmlAsText(walk.html);
    // Also assigned when only content was requested, in which case the list is empty.
    mail.attachments = std::move(walk.attachments);
  }
  return true;
}

}  // namespace nrv::maildir
