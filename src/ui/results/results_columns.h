#pragma once
#include <QString>

#include "engine/scan_enums.h"

namespace nrv::ui {

// The grid's columns in their initial order. The number is the model's column
// (its logical index); the user may move columns, which changes only where
// they are shown.
enum TGridColumn : int {
  colCheck = 0,
  colFileName,
  colPath,
  colSize,
  colGroup,
  colModified,
  colAlbum,
  colArtist,
  colBitrate,
  colDuration,
  colGenre,
  colTitle,
  colTrack,
  colYear,
  colSubject,
  colSender,
  colRecipients,
  colSent,
  colReceived,
  kGridColumnCount
};

// The attribute a column shows; the check column, which shows none, gives atGroup.
TSupportedAttribute GetAttrByCol(int column);
// The column of an attribute, or -1 for atMaster, which has none.
int GetColByAttr(TSupportedAttribute attr);
// The English header name of an attribute (translated when shown).
const char* ColumnHeaderName(TSupportedAttribute attr);
// A text as wide as the attribute's values usually are; measured untranslated.
const char* ColumnSampleText(TSupportedAttribute attr);
// The columns that share the room the others leave: the names (file name,
// or the subject of a mail) and the path.
bool IsSharedColumn(int column);
// The column's design width, used until the grid sizes its columns.
int DesignWidth(int column);

}  // namespace nrv::ui
