/*
 * Decides which language's conventions the program's readable output follows and formats dates and
 * decimal separators in it through ICU. UserFormatLanguage takes the chosen language from the
 * language controller and the system locale name from the environment, and UserFormatLanguageFor
 * returns none when the choice is empty, "en", or already the locale's language.
 * FormatDateInLanguage and DecimalSeparatorOf then use that language name as an ICU locale.
 */
#include "services/user_formats.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

#include "services/language_controller.h"

namespace nrv {

namespace {

// The locale the system formats with: what setlocale(LC_TIME, "") would take.
std::string SystemLocaleName() {
  // The first non-empty variable wins, so LC_ALL overrides LC_TIME, which overrides LANG; with
  // none set the C locale applies.
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return value;
  }
  return "C";
}

// "de" of "de_DE.UTF-8@euro"; empty for "C" and "POSIX".
std::string LanguageOfLocale(const std::string& name) {
  // When none of "_.@" occurs, find_first_of gives npos and substr keeps the whole name, so "de"
  // stays "de".
  const std::string language = name.substr(0, name.find_first_of("_.@"));
  return language == "C" || language == "POSIX" ? std::string() : language;
}

}  // namespace

std::optional<std::string> UserFormatLanguageFor(const std::string& chosen,
                                                 const std::string& system_locale) {
  if (chosen.empty() || chosen == "en") return std::nullopt;
  // Example: chosen "de" with "de_DE.UTF-8" yields "de" and so nullopt; with "en_US.UTF-8" it
  // returns "de".
  if (LanguageOfLocale(system_locale) == chosen) return std::nullopt;
  return chosen;
}

std::optional<std::string> UserFormatLanguage() {
  return UserFormatLanguageFor(LanguageController().CurrentLanguage(), SystemLocaleName());
}

std::string FormatDateInLanguage(TDateTime moment, TDateForm form, const std::string& language) {
  icu::DateFormat::EStyle date = icu::DateFormat::kMedium;
  // dfDateTime keeps the medium date; the time is always medium.
  if (form == TDateForm::dfWeekdayDateTime) date = icu::DateFormat::kFull;
  if (form == TDateForm::dfLongDateTime) date = icu::DateFormat::kLong;
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      date, icu::DateFormat::kMedium, icu::Locale(language.c_str())));
  // Without a formatter the result is empty, as when no language applies.
  if (!format) return {};
  // ICU counts milliseconds since 1970 and shows them in the local time zone.
  const UDate when = static_cast<UDate>(moment.Seconds()) * 1000.0 +
                     static_cast<UDate>(moment.SubsecondNanos() / 1'000'000);
  icu::UnicodeString text;
  format->format(when, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

char DecimalSeparatorOf(const std::string& language) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(icu::Locale(language.c_str()), status);
  if (U_FAILURE(status)) return '.';
  std::string separator;
  symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
  // A separator longer than one UTF-8 byte cannot fit a char, so it falls back to '.' as a failed
  // lookup does.
  return separator.size() == 1 ? separator[0] : '.';
}

}  // namespace nrv
