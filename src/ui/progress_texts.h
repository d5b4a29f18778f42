#pragma once
#include <QString>
#include <chrono>
#include <cstdint>
#include <initializer_list>

namespace nrv::ui {

// A time span as "hh:mm:ss"; whole days are left out (25 h 3 min 4 s shows as
// 01:03:04), as the window has always shown it.
QString FormatSpan(std::chrono::milliseconds span);

// A count with its digits in groups of three separated by a space ("1 234 567").
QString FormatCount(int64_t count);

}  // namespace nrv::ui

namespace nrv::ui {

// Puts the numbers into the "%d" places of a (translated) text, in order. A
// translation with other or fewer placeholders still shows, it cannot crash.
QString FillCounts(const QString& format, std::initializer_list<int64_t> numbers);

// A text about a number of things in the grammatical form that fits the
// number: `one` ("%d file") or `many` ("%d files"). Both are English sources
// of their own, so a language file translates each form; English and German
// take the singular for exactly one and the plural for every other number
// (0 files, 2 files). The chosen form is translated and `numbers` (the count
// itself when none are given) fill its "%d" places.
QString TxCount(int64_t count, const char* one, const char* many,
                std::initializer_list<int64_t> numbers = {});

// An amount of data with its unit, "328 KB", the unit chosen to fit.
QString FormatBytes(int64_t bytes);

}  // namespace nrv::ui
