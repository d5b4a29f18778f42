// Language files (Languages/*.lng): the byte-order mark and its encoding, the
// lines, the language name and the lookups of the table.
#include "fuzz_input_file.h"
#include "services/language_controller.h"
#include "services/translation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nrv::fuzz::WriteInput(data, size, "xx.lng");
  {
    nrv::TLanguageController controller;
    controller.SetLanguagesPath(nrv::fuzz::InputFolder());
    controller.SetCurrentLanguage("xx");
    controller.SupportedLanguages();
    for (const char* text : {"Settings", "%d out of %d files skipped", "a\nb", "x"}) {
      nrv::Translate(text);
    }
    controller.TranslateFileTypeGroups("Pictures|*.jpg;*.png");
  }
  nrv::SetTranslationLookup({});
  return 0;
}
