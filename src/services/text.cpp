/*
 * Case conversion, case-insensitive comparison, locale collation and UTF-8 checks for UTF-8 text,
 * built on ICU. Each case function takes a byte-by-byte path when the text is pure ASCII.
 * Otherwise MapValidRuns hands each run of valid UTF-8 to ICU and copies invalid bytes through
 * unchanged, and the comparisons then compare folded strings. Locale comparison and sort keys
 * share one collator per thread, made on first use. They fall back to plain byte order when it
 * cannot be made.
 */
#include "services/text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace nrv::text {

namespace {

bool IsAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiLower(char c) {
  // Only A-Z change; 32 is the distance between an ASCII capital and its small letter.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Length of the valid UTF-8 sequence starting at i, or 0 when the byte there
// does not start one (ICU rejects overlong forms, surrogates and truncation).
int32_t ValidSequenceLength(const std::string& s, int32_t i) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  int32_t j = i;
  UChar32 c;
  // U8_NEXT moves j past the sequence and sets c negative when the bytes are not valid UTF-8.
  U8_NEXT(p, j, n, c);
  return c < 0 ? 0 : j - i;
}

// Applies `convert` to every run of valid UTF-8 and copies the bytes that are
// not valid UTF-8 through unchanged, so no byte of a file name is ever lost.
template <typename Convert>
std::string MapValidRuns(const std::string& s, Convert convert) {
  std::string out;
  out.reserve(s.size());
  const auto n = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < n) {
    int32_t run_end = i;
    // The run grows while each next sequence is valid, so it ends at the first bad byte or at the
    // end of s.
    while (run_end < n) {
      int32_t len = ValidSequenceLength(s, run_end);
      if (len == 0) break;
      run_end += len;
    }
    if (run_end > i) {
      icu::UnicodeString u =
          icu::UnicodeString::fromUTF8(icu::StringPiece(s.data() + i, run_end - i));
      convert(u);
      u.toUTF8String(out);
      i = run_end;
    } else {
      // A byte that starts no valid sequence is copied as it is, and scanning resumes at the next
      // byte.
      out.push_back(s[i]);
      ++i;
    }
  }
  return out;
}

// The collator of the user's locale; one per thread because a collator is not
// safe for concurrent use.
icu::Collator* ThreadCollator() {
  // The lambda runs once per thread; if creation fails the pointer stays null, and callers treat
  // that as having no collator.
  thread_local std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(
        icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) c.reset();
    return c;
  }();
  return collator.get();
}

int Sign(int v) {
  // Maps any comparison result to -1, 0 or 1.
  return (v > 0) - (v < 0);
}

}  // namespace

std::string FoldCase(const std::string& s) {
  // For pure ASCII, folding only maps A-Z to a-z, so the byte loop matches ICU's result.
  if (IsAscii(s)) {
    std::string out = s;
    for (char& c : out) c = AsciiLower(c);
    return out;
  }
  // Full folding may change the length: "ß" becomes "ss".
  return MapValidRuns(s, [](icu::UnicodeString& u) { u.foldCase(U_FOLD_CASE_DEFAULT); });
}

std::string ToLower(const std::string& s) {
  if (IsAscii(s)) {
    std::string out = s;
    for (char& c : out) c = AsciiLower(c);
    return out;
  }
  // The root locale keeps results independent of the user's language.
  return MapValidRuns(s, [](icu::UnicodeString& u) { u.toLower(icu::Locale::getRoot()); });
}

std::string ToUpper(const std::string& s) {
  if (IsAscii(s)) {
    std::string out = s;
    for (char& c : out) c = AsciiUpper(c);
    return out;
  }
  return MapValidRuns(s, [](icu::UnicodeString& u) { u.toUpper(icu::Locale::getRoot()); });
}

int CompareNoCase(const std::string& a, const std::string& b) {
  // Both texts must be ASCII; if either holds other bytes, both go through folding.
  if (IsAscii(a) && IsAscii(b)) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      char x = AsciiLower(a[i]);
      char y = AsciiLower(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    // With equal prefixes the shorter text sorts first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  // Byte order of UTF-8 is code point order, so the folded forms compare bytewise.
  return Sign(FoldCase(a).compare(FoldCase(b)));
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (IsAscii(a) && IsAscii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
  }
  return FoldCase(a) == FoldCase(b);
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (IsAscii(s) && IsAscii(prefix)) {
    if (prefix.size() > s.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      if (AsciiLower(s[i]) != AsciiLower(prefix[i])) return false;
    }
    return true;
  }
  std::string fs = FoldCase(s);
  std::string fp = FoldCase(prefix);
  // The test runs on folded forms, whose lengths may differ from the input: "Straße" starts with
  // "STRASS".
  return fs.size() >= fp.size() && fs.compare(0, fp.size(), fp) == 0;
}

int CompareLocale(const std::string& a, const std::string& b) {
  icu::Collator* collator = ThreadCollator();
  // Without a collator the order is plain byte order.
  if (collator == nullptr) return Sign(a.compare(b));
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), a.size()),
                                             icu::StringPiece(b.data(), b.size()), status);
  if (U_FAILURE(status)) return Sign(a.compare(b));
  return static_cast<int>(r);
}

std::string LocaleSortKey(const std::string& s) {
  icu::Collator* collator = ThreadCollator();
  if (collator == nullptr) return s;
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), s.size()));
  // A first try with 64 bytes; when the buffer is too small getSortKey returns the size it needs,
  // and the second call fills the enlarged buffer.
  std::string key(64, '\0');
  int32_t size = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                                      static_cast<int32_t>(key.size()));
  if (size > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<size_t>(size));
    size = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), size);
  }
  // A result of 0 or less leaves an empty key.
  key.resize(static_cast<size_t>(std::max(size, 0)));
  return key;
}

bool IsValidUtf8(const std::string& s) {
  const auto n = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < n) {
    // ASCII bytes are skipped without a call into ICU.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    int32_t len = ValidSequenceLength(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

size_t CodePointCount(const std::string& s) {
  const auto n = static_cast<int32_t>(s.size());
  size_t count = 0;
  int32_t i = 0;
  while (i < n) {
    int32_t len = ValidSequenceLength(s, i);
    // An invalid byte counts as one code point and the scan moves on by one byte, so "a\xFFb"
    // counts 3.
    i += len == 0 ? 1 : len;
    ++count;
  }
  return count;
}

bool DecodeImapMailboxName(const std::string& name, std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  // The unique_ptr closes the converter on every return path.
  std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open("IMAP-mailbox-name", &status),
                                                          &ucnv_close);
  if (U_FAILURE(status)) return false;
  // A malformed sequence ends the conversion instead of becoming U+FFFD.
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // The name's bytes are decoded to UTF-16 through the converter; status reports a failure,
  // including a malformed sequence.
  const icu::UnicodeString decoded(name.data(), static_cast<int32_t>(name.size()), conv.get(),
                                   status);
  if (U_FAILURE(status)) return false;
  // utf8 changes only after decoding succeeded.
  utf8.clear();
  decoded.toUTF8String(utf8);
  return true;
}

}  // namespace nrv::text
