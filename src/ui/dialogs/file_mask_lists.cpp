/*
 * Holds the built-in mask groups and the string rules for entries of the form "description |
 * masks". The functions split and build entries, store a list as quoted comma text and read it
 * back, decide which entries start ticked for a given mask text, and list the characters a mask
 * may not hold. All of them are stateless and work only on their arguments and the two constant
 * tables.
 */
#include "ui/dialogs/file_mask_lists.h"

#include <algorithm>

namespace nrv::ui {

namespace {

const char* const kGeneralList[] = {
    "Any File | *.*",
    "Adobe Acrobat Files | *.PDF",
    "Archive Files | "
    "*.7Z;*.ACE;*.ALZ;*.ARC;*.ARJ;*.BZ2;*.CAB;*.JAR;*.LZH;*.PAK;*.RAR;*.AT3;*.TGZ;*.TAR;*.GZ;"
    "*.UHA;*.ZIP",
    "MS Office Files | "
    "*.MDB;*.ADP;*.MDA;*.MDE;*.ADE;*.XL;*.XLA;*.XLS*;*.XLT;*.XLM;*.XLC;*.XLW;*.PPS;*.PPT*;*.DOC*;"
    "*.WRI;*.CSV",
    "Music Files | "
    "*.M4A;*.M4P;*.MP2;*.AAC;*.AIFF;*.APE;*.AU;*.FLAC;*.MID;*.MP3;*.OGG;*.WAV;*.WMA;*.MP3PRO;*.RM;"
    "*.RA",
    "Open Office Files | *.ODT;*.ODS;*.ODG;*.ODP;*.ODM;*.ODF",
    "Photo Images | "
    "*.BMP;*.GIF;*.ICO;*.JNG;*.JPG;*.JPEG;*.JPE;*.JP2;*.JPC;*.J2K;*.PNG;*.TIF;*.TIFF;*.EPS;*.CLP;"
    "*.CRW;*.CR2;*.DCX;*.EXR;*.KDC;*.PCX;*.PSD;*.RAW;*.SFW;*.WMF",
    "Text Files | *.TXT;*.RTF",
    "Video Files | "
    "*.3GP;*.MP4;*.SWF;*.FLA;*.FLV;*.MKV;*.MPEG;*.MPG;*.M1V;*.MP2;*.MPA;*.MPE;*.MOV;*.AVI;*.WMV;"
    "*.DIVX;*.M2TS",
    "Web Files | *.ASP;*.CSS;*.HTML;*.HTM;*.PHP;*.XHTML;*.JS",
};

const char* const kMusicList[] = {
    "MPEG-4 Audio, iTunes | *.M4A",
    "MPEG-4 Protected | *.M4P",
    "MPEG Audio Layer II | *.MP2",
    "MPEG-2 Advanced Audio Coding  | *.AAC",
    "Audio Interchange File | *.AIFF",
    "Monkey's Audio | *.APE",
    "AU Audio File | *.AU",
    "Free Lossless Audio Codec | *.FLAC",
    "MIDI-sequention Sound | *.MID",
    "MPEG Audio Layer III | *.MP3",
    "Ogg Vorbis | *.OGG",
    "Waveform Audio | *.WAV",
    "Windows Media Audio | *.WMA",
    "mp3PRO | *.MP3PRO",
    "Real Media | *.RM",
    "Real Audio | *.RA",
};

}  // namespace

// mlMusic, and any value outside the three cases, falls through to the "Music" key.
const char* FileMaskListKey(TMaskListKind kind) {
  switch (kind) {
    case TMaskListKind::mlInclude:
      return "IncludeALL";
    case TMaskListKind::mlExclude:
      return "ExcludeALL";
    case TMaskListKind::mlMusic:
      break;
  }
  return "Music";
}

std::vector<std::string> DefaultMaskList(TMaskListKind kind) {
  if (kind == TMaskListKind::mlMusic) return {std::begin(kMusicList), std::end(kMusicList)};
  std::vector<std::string> list(std::begin(kGeneralList), std::end(kGeneralList));
  // Drops the first general entry, "Any File | *.*", so the exclude list starts at the PDF group.
  if (kind == TMaskListKind::mlExclude) list.erase(list.begin());
  return list;
}

std::string MasksPart(const std::string& entry) {
  const size_t bar = entry.find('|');
  if (bar == std::string::npos) return entry;
  // Exactly one character after the bar is skipped, taken to be the space of " | ". Example: "Text
  // Files | *.TXT;*.RTF" has its bar at 11, so the masks start at 13: "*.TXT;*.RTF". A bar in the
  // last or second-to-last position gives an empty string.
  return bar + 2 <= entry.size() ? entry.substr(bar + 2) : std::string();
}

std::string MakeMaskEntry(const std::string& description, const std::string& mask) {
  return description.empty() ? mask : description + " | " + mask;
}

void SplitMaskEntry(const std::string& entry, std::string& description, std::string& mask) {
  const size_t bar = entry.find('|');
  if (bar == std::string::npos) {
    description.clear();
    mask = entry;
    return;
  }
  // The description ends before the space that precedes the bar.
  description = entry.substr(0, bar > 0 ? bar - 1 : 0);
  mask = MasksPart(entry);
}

std::string ToCommaText(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& e : entries) {
    // Commas go only between entries and no space is written; the entries a"b and c are stored as
    // "a""b","c".
    if (!text.empty()) text += ',';
    text += '"';
    for (char c : e) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

std::vector<std::string> FromCommaText(const std::string& text) {
  std::vector<std::string> entries;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    while (i < n && text[i] == ' ') ++i;
    std::string entry;
    if (i < n && text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          // A doubled quote inside a quoted field stands for one quote, and a single quote ends
          // the field. An unterminated field runs to the end of the text.
          if (i + 1 < n && text[i + 1] == '"') {
            entry += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        entry += text[i++];
      }
      // Anything between the closing quote and the next comma is dropped.
      while (i < n && text[i] != ',') ++i;
    } else {
      while (i < n && text[i] != ',') entry += text[i++];
      while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    }
    // Empty entries, quoted or not, are dropped, so ",," or "" adds nothing.
    if (!entry.empty()) entries.push_back(std::move(entry));
    if (i < n) ++i;  // the comma
  }
  return entries;
}

namespace {

std::vector<std::string> SplitMasks(const std::string& masks) {
  std::vector<std::string> out;
  size_t from = 0;
  // The bound is <= so the piece after the last ';' is still read; npos is clamped to the size,
  // and end + 1 then leaves the loop. Empty pieces are skipped: "*.A;;*.B;" gives {*.A, *.B}.
  while (from <= masks.size()) {
    const size_t end = std::min(masks.find(';', from), masks.size());
    if (end > from) out.push_back(masks.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

}  // namespace

bool IsTickedBy(const std::string& entry, const std::string& current) {
  const std::string masks = MasksPart(entry);
  if (masks.empty()) return false;
  // First, a plain text match of the whole masks part: "Text Files | *.TXT;*.RTF" is ticked by
  // "*.PDF;*.TXT;*.RTF;". Only when that fails are the masks compared one by one.
  if (current.find(masks) != std::string::npos) return true;
  const std::vector<std::string> own = SplitMasks(masks);
  const std::vector<std::string> shown = SplitMasks(current);
  return !own.empty() && std::all_of(own.begin(), own.end(), [&](const std::string& m) {
    return std::find(shown.begin(), shown.end(), m) != shown.end();
  });
}

std::string WithoutRepeatedMasks(const std::string& entry) {
  const std::string masks = MasksPart(entry);
  std::vector<std::string> kept;
  for (const std::string& m : SplitMasks(masks)) {
    if (std::find(kept.begin(), kept.end(), m) == kept.end()) kept.push_back(m);
  }
  // Equal counts mean nothing was dropped; SplitMasks ignores empty pieces, so "*.A;;*.B" comes
  // back as it was.
  if (kept.size() == SplitMasks(masks).size()) return entry;
  std::string joined;
  for (const std::string& m : kept) joined += (joined.empty() ? "" : ";") + m;
  // The masks part is always the entry's tail, so cutting its length off keeps "description | ":
  // "X | *.A;*.B;*.A" becomes "X | *.A;*.B".
  return entry.substr(0, entry.size() - masks.size()) + joined;
}

std::string JoinTickedMasks(const std::vector<std::string>& ticked_entries) {
  std::string result;
  for (const std::string& e : ticked_entries) result += MasksPart(e) + ";";
  return result;
}

std::string ForbiddenMaskCharacters(TMaskType type) {
  std::string chars;
  for (char c = 0; c < 0x20; ++c) chars += c;
  // Folder masks may hold slash, colon and backslash, which file masks may not. Both lists begin
  // with all 32 codes below 0x20, NUL included.
  chars += type == TMaskType::mtFileMask ? "\"/:<>\\|" : "\"<>|";
  return chars;
}

std::string ForbiddenCharactersIn(const std::string& mask, TMaskType type) {
  std::string found;
  for (char c : ForbiddenMaskCharacters(type)) {
    // Walks the forbidden list, not the mask, so each character is reported once and in list
    // order.
    if (mask.find(c) != std::string::npos) found += c;
  }
  return found;
}

}  // namespace nrv::ui
