/*
 * Tests that Translate answers through a lookup installed with SetTranslationLookup, and that a
 * language controller's SetCurrentLanguage makes Translate answer from its .lng file. This holds
 * even for a controller local to one test, so tests share that state and each sets the language it
 * needs. The tests cover these things: file parsing (byte order marks, CRLF, escaped line breaks,
 * repeated keys, lines without '='), the list of offered languages, fallback to English, composed
 * reasons, and the record of texts a language lacks.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "services/language_controller.h"
#include "services/translation.h"

namespace nrv {
namespace {

namespace fs = std::filesystem;

TEST(TranslateTest, EntryPointRules) {
  int calls = 0;
  SetTranslationLookup([&](const std::string& s) {
    ++calls;
    // An empty answer means not found, so Translate falls back to the given text.
    return s == "known" ? std::string("bekannt") : std::string();
  });
  EXPECT_EQ(Translate(""), "");
  EXPECT_EQ(calls, 0) << "an empty text is not looked up";
  EXPECT_EQ(Translate("known"), "bekannt");
  EXPECT_EQ(Translate("unknown"), "unknown");
  // With an empty lookup, Translate returns every text unchanged.
  SetTranslationLookup({});
  EXPECT_EQ(Translate("known"), "known");
}

class LanguageControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/nrv-lang-XXXXXX";
    // mkdtemp fills in the XXXXXX, so each test writes into a fresh folder that TearDown removes.
    dir_ = mkdtemp(templ);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string dir_;
};

TEST_F(LanguageControllerTest, LookupRules) {
  // The file has a UTF-8 mark, CRLF endings, an empty value, a \n escape in both key and value,
  // $APP_NAME$ in the key and in lower case in the value, a repeated Cancel whose first value
  // wins, and a line without '='.
  Write("de.lng",
        "\xEF\xBB\xBF;LangName=Deutsch\r\n"
        "Cancel=Abbrechen\r\n"
        "Empty=\r\n"
        "Line one\\nLine two=Zeile eins\\nZeile zwei\r\n"
        "Check for updates on startup=Beim Start nach Updates suchen\r\n"
        "About $APP_NAME$=\xC3\x9C"
        "ber $app_name$\r\n"
        "Cancel=Second line does not count\r\n"
        "a note without equals sign\r\n");
  TLanguageController c;
  c.SetLanguagesPath(dir_);
  c.SetCurrentLanguage("de");
  struct TCase {
    const char* text;
    const char* shown;
  };
  // A key with an empty value falls back to the key, a key with CRLF or LF matches the escaped \n,
  // and keys match with case, so the capitalised "Updates" line stays English.
  const TCase cases[] = {
      {"Cancel", "Abbrechen"},
      {"Not in the file", "Not in the file"},
      {"Empty", "Empty"},
      {"Line one\r\nLine two", "Zeile eins\nZeile zwei"},
      {"Line one\nLine two", "Zeile eins\nZeile zwei"},
      {"Check for updates on startup", "Beim Start nach Updates suchen"},
      {"Check for Updates on Startup", "Check for Updates on Startup"},
      {"About Norvalis",
       "\xC3\x9C"
       "ber Norvalis"},
      {"a note without equals sign", "a note without equals sign"},
      {"", ""},
  };
  for (const TCase& t : cases) EXPECT_EQ(Translate(t.text), t.shown) << t.text;
}

TEST_F(LanguageControllerTest, LanguageListAndSelection) {
  Write("de.lng", ";LangName=Deutsch\nCancel=Abbrechen\n");
  // Only .lng files are offered; notes.txt is not read as a language.
  Write("notes.txt", "Cancel=nope\n");
  TLanguageController c;
  c.SetLanguagesPath(dir_);
  using TList = std::vector<std::pair<std::string, std::string>>;
  // Built-in English is listed first even without a file for it.
  EXPECT_EQ(c.SupportedLanguages(), (TList{{"en", "English"}, {"de", "Deutsch"}}));
  EXPECT_EQ(c.CurrentLanguage(), "en");

  int changes = 0;
  int id = c.AddLanguageChangedHandler([&] { ++changes; });
  c.SetCurrentLanguage("de");
  EXPECT_EQ(Translate("Cancel"), "Abbrechen");
  c.SetCurrentLanguage("");  // keeps the language and reloads its file
  EXPECT_EQ(c.CurrentLanguage(), "de");
  EXPECT_EQ(Translate("Cancel"), "Abbrechen");
  c.SetCurrentLanguage("fr");  // no such file: English
  EXPECT_EQ(c.CurrentLanguage(), "en");
  EXPECT_EQ(Translate("Cancel"), "Cancel");
  // Each of the three SetCurrentLanguage calls fires the handler, including the reload and the
  // fallback to English.
  EXPECT_EQ(changes, 3);
  c.RemoveLanguageChangedHandler(id);

  // A file for "en" itself (in UTF-16 with its mark) is offered and used.
  const std::u16string utf16 = u";LangName=British\r\nCancel=Cancel it\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t ch : utf16) {
    // Little-endian order: low byte first, so ';' (0x003B) becomes 3B 00.
    bytes += static_cast<char>(ch & 0xFF);
    bytes += static_cast<char>(ch >> 8);
  }
  Write("EN.lng", bytes);
  // The folder is read again so that the new file is offered; the upper-case EN.lng still gives
  // code "en".
  c.SetLanguagesPath(dir_);
  EXPECT_EQ(c.SupportedLanguages(),
            (TList{{"en", "English"}, {"en", "British"}, {"de", "Deutsch"}}));
  c.SetCurrentLanguage("en");
  EXPECT_EQ(Translate("Cancel"), "Cancel it");

  // A chosen language whose file has gone shows English.
  c.SetCurrentLanguage("de");
  fs::remove(dir_ + "/de.lng");
  c.SetCurrentLanguage("de");
  EXPECT_EQ(c.CurrentLanguage(), "de");
  // The language stays chosen, but with its file gone every lookup falls back to the key.
  EXPECT_EQ(Translate("Cancel"), "Cancel");
}

TEST_F(LanguageControllerTest, MissingFolderOffersEnglishOnly) {
  TLanguageController c;
  c.SetLanguagesPath(dir_ + "/absent");
  EXPECT_EQ(c.SupportedLanguages().size(), 1u);
  c.SetCurrentLanguage("de");
  EXPECT_EQ(c.CurrentLanguage(), "en");
  EXPECT_EQ(Translate("Cancel"), "Cancel");
}

// The core composes reasons from sentences and what they concern (a path, an
// error); the window shows each part in the language as far as it has it.
TEST_F(LanguageControllerTest, ComposedReasonsAreTranslatedPartByPart) {
  Write("de.lng",
        ";LangName=Deutsch\r\n"
        "the file changed after the scan=die Datei wurde geaendert\r\n"
        "its content differs from the kept copy=ihr Inhalt weicht ab von\r\n"
        "its folder could not be opened:=ihr Ordner ist nicht zu oeffnen:\r\n"
        "permission denied=Zugriff verweigert\r\n"
        "the file=die Datei\r\n");
  // TranslateReason and MissingTexts are checked through the global controller, so it is the one
  // pointed at this folder.
  LanguageController().SetLanguagesPath(dir_);
  LanguageController().SetCurrentLanguage("de");
  const struct {
    const char* reason;
    const char* shown;
  } cases[] = {
      {"the file changed after the scan", "die Datei wurde geaendert"},
      {"its content differs from the kept copy /a b/kept.jpg",
       "ihr Inhalt weicht ab von /a b/kept.jpg"},
      {"its folder could not be opened: permission denied",
       "ihr Ordner ist nicht zu oeffnen: Zugriff verweigert"},
      {"its folder could not be opened: Exec format error",
       "ihr Ordner ist nicht zu oeffnen: Exec format error"},
      // A few words at the start are no sentence of their own.
      {"the file /x is odd", "the file /x is odd"},
      {"something new", "something new"},
  };
  // A whole sentence is translated; a known sentence at the start keeps the rest, such as a path;
  // after a known sentence ending in ':', the rest is translated when the file has it and kept
  // otherwise.
  for (const auto& c : cases) EXPECT_EQ(TranslateReason(c.reason), c.shown) << c.reason;
  // Probing the parts leaves no trace among the texts the language lacks;
  // what Translate is asked for and the file lacks is kept, once.
  EXPECT_TRUE(LanguageController().MissingTexts().empty());
  Translate("not in the file");
  Translate("not in the file");
  EXPECT_EQ(LanguageController().MissingTexts(), std::vector<std::string>{"not in the file"});
  LanguageController().SetCurrentLanguage("en");
  // Switching language empties the record of missing texts.
  EXPECT_TRUE(LanguageController().MissingTexts().empty());
}

TEST(GermanTranslationTest, ShippedFileSwitchesTranslateToGerman) {
  // From the build, not from __FILE__: a compiler cache may make that path relative.
  const std::string folder = NORVALIS_SOURCE_LANGUAGES;
  TLanguageController c;
  c.SetLanguagesPath(folder);
  bool offered = false;
  for (const auto& [code, name] : c.SupportedLanguages())
    offered |= code == "de" && name == "Deutsch";
  EXPECT_TRUE(offered);
  c.SetCurrentLanguage("de");
  EXPECT_EQ(Translate("Cancel"), "Abbrechen");
  EXPECT_EQ(Translate("Scanning"), "Durchsuchen");
  // The German file keeps this word as it is, so equal output here is expected and not a fallback.
  EXPECT_EQ(Translate("Administrator"), "Administrator");
  c.SetCurrentLanguage("en");
  EXPECT_EQ(Translate("Scanning"), "Scanning");
}

}  // namespace
}  // namespace nrv
