// Settings files and scan profiles (INI text): parsed, loaded into the
// settings store and written back, and the written text read again.
#include "fuzz_input_file.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "services/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    nrv::AppLog().Initialize(nrv::fuzz::InputFolder(), 0, nrv::TLogLevel::None);
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const nrv::TIniFile ini = nrv::TIniFile::Parse(text);
  for (const std::string& section : ini.SectionNames()) {
    for (const std::string& line : ini.ReadSectionLines(section)) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) ini.ReadString(section, line.substr(0, eq), "");
    }
  }
  // What the store writes it must read back.
  const nrv::TIniFile again = nrv::TIniFile::Parse(ini.ToText());
  if (again.SectionNames().size() != ini.SectionNames().size()) __builtin_trap();

  nrv::TAppSettings settings;
  settings.ResetToDefaults();
  settings.LoadFromFile(nrv::fuzz::WriteInput(data, size, "input.nrvsp"));
  std::string out = text;
  if (settings.SaveToStream(out)) settings.LoadFromStream(out);
  return 0;
}
