/*
 * Maps the grid's model columns to the attributes they show, and attributes to their English
 * header and sample texts, using two constant tables. kColumnAttributes is indexed by column and
 * kAttributeTexts by the attribute's enum value, so each table's order must match its enum. Both
 * the check column and colGroup map to atGroup, which is why the reverse lookup treats atGroup
 * separately.
 */
#include "ui/results/results_columns.h"

#include <array>

namespace nrv::ui {

namespace {

using A = TSupportedAttribute;

// header is shown in the column title; sample is measured to size a column that has no rows yet.
struct TAttributeTexts {
  const char* header;
  const char* sample;
};

// Indexed by TSupportedAttribute.
constexpr std::array<TAttributeTexts, 19> kAttributeTexts{{
    {"Group", "Group"},
    {"File Name", "File Name"},
    {"Path", "Path"},
    {"Size", "### ### B"},
    {"Modified", "00.00.0000 00:00:00"},
    {"Album", "Album"},
    {"Artist", "Artist"},
    {"Bitrate", "#### kbps"},
    {"Duration", "00:00:00"},
    {"Genre", "Genre"},
    {"Title", "Title"},
    {"Track", "Track"},
    {"Year", "2020"},
    {"Subject", "Subject"},
    {"Sender", "name.sender@example.de"},
    {"Recipients", "name.recipient@example.de"},
    {"Sent", "00.00.0000 00:00:00"},
    {"Received", "00.00.0000 00:00:00"},
    {"Master", "Master"},
}};

// Indexed by TGridColumn.
constexpr std::array<A, kGridColumnCount> kColumnAttributes{
    A::atGroup,    A::atName,       A::atPath,     A::atSize,        A::atGroup,
    A::atModified, A::atAlbum,      A::atArtist,   A::atBitrate,     A::atDuration,
    A::atGenre,    A::atTitle,      A::atTrack,    A::atYear,        A::atSubject,
    A::atSender,   A::atRecipients, A::atTimeSent, A::atTimeReceived};

// Indexed by column; for example, DesignWidth(colPath) gives 351.
constexpr std::array<int, kGridColumnCount> kDesignWidths{
    20, 124, 351, 79, 87, 143, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};

// Relies on the enum's values running from 0 in kAttributeTexts' order.
size_t Index(A attr) {
  return static_cast<size_t>(attr);
}

}  // namespace

// Columns out of range fall back to atGroup, the same as the check column.
TSupportedAttribute GetAttrByCol(int column) {
  if (column < 0 || column >= kGridColumnCount) return A::atGroup;
  return kColumnAttributes[static_cast<size_t>(column)];
}

// atGroup appears twice in the table, first for the check column, so it is answered directly and
// the search starts after column 0. For example, atPath is found at column 2, and an attribute the
// table lacks gives -1.
int GetColByAttr(TSupportedAttribute attr) {
  if (attr == A::atGroup) return colGroup;
  for (int c = colFileName; c < kGridColumnCount; ++c) {
    if (kColumnAttributes[static_cast<size_t>(c)] == attr) return c;
  }
  return -1;
}

const char* ColumnHeaderName(TSupportedAttribute attr) {
  // Enum values past the table's 19 entries give an empty text instead of reading out of bounds.
  return Index(attr) < kAttributeTexts.size() ? kAttributeTexts[Index(attr)].header : "";
}

const char* ColumnSampleText(TSupportedAttribute attr) {
  return Index(attr) < kAttributeTexts.size() ? kAttributeTexts[Index(attr)].sample : "";
}

bool IsSharedColumn(int column) {
  return column == colFileName || column == colPath || column == colSubject;
}

// Out-of-range columns get 100, the width of most tag columns.
int DesignWidth(int column) {
  return column >= 0 && column < kGridColumnCount ? kDesignWidths[static_cast<size_t>(column)]
                                                  : 100;
}

}  // namespace nrv::ui
