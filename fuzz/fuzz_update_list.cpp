// The update list as a server could send it: the lines and their names, the
// signed part, the signature's and the key's base64, the version comparison
// and the file name taken from the download address. The first input byte
// picks the key: a well-formed one (that never signed anything) or the input's
// own bytes, so that malformed keys are reached too.
#include <string>
#include <string_view>

#include "services/update_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string key = data[0] & 1 ? std::string(text.substr(0, 44))
                                      : "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
  nrv::TUpdateList list;
  std::string why;
  nrv::CheckUpdateList(text, key, list, why);
  nrv::IsNewerVersion(list.Version, "0.1.0");
  nrv::IsNewerVersion("7.2.0.5", list.Version);
  const size_t slash = list.DownloadUrl.rfind('/');
  nrv::UpdateFileName(
      slash == std::string::npos ? list.DownloadUrl : list.DownloadUrl.substr(slash + 1),
      "update.deb");
  std::string bytes;
  nrv::DecodeBase64(list.Signature, bytes);
  return 0;
}
