#pragma once
#include <optional>
#include <string>

#include "engine/date_time.h"

namespace nrv {

// Dates and numbers in what the program writes for a person to read (the
// exported lists and reports) follow the program's language, as the window's
// do: a German window writes German dates. English is the language of a
// program nobody switched, so then, and when the system already speaks the
// chosen language, the system's own conventions stay.

// The language whose conventions apply, or none for the system's.
std::optional<std::string> UserFormatLanguage();
// The same for a given chosen language and system locale name ("de_DE.UTF-8").
std::optional<std::string> UserFormatLanguageFor(const std::string& chosen,
                                                 const std::string& system_locale);

enum class TDateForm {
  dfWeekdayDateTime,  // "Sonntag, 13. Dezember 2026 um 09:44:00"
  dfLongDateTime,     // "13. Dezember 2026 um 09:44:00"
  dfDateTime,         // "13.12.2026, 09:44:00"
};
// A moment in local time in the language's form; empty when no language
// applies (the caller then uses the system's form).
std::string FormatDateInLanguage(TDateTime moment, TDateForm form, const std::string& language);
// The language's decimal separator when it is a single byte ("," or ".").
char DecimalSeparatorOf(const std::string& language);

}  // namespace nrv
