/*
 * Loads the audio module's table of entry points on first use and hands analysis to it. When the
 * module cannot be loaded, the load failure's reason is returned as an AudioModuleProblem text or
 * as the error of an analysis left unopened.
 */
#include "scanners/audio/audio_analysis.h"

#include "platform/modules.h"
#include "scanners/audio/audio_backend.h"

namespace nrv::audio {

const TAudioBackend* AudioBackend(std::string& why) {
  return static_cast<const TAudioBackend*>(
      platform::ModuleTable(kAudioModule, kAudioBackendVersion, why));
}

std::string AudioModuleProblem() {
  std::string why;
  // An empty result means the module loaded.
  return AudioBackend(why) ? std::string() : why;
}

TAudioAnalysis AnalyzeAudio(const std::string& path, bool want_fingerprint,
                            const std::function<bool()>& stop, const TExpectedFile& expect,
                            const std::function<void(int fd)>& with_file) {
  std::string why;
  const TAudioBackend* backend = AudioBackend(why);
  if (!backend) {
    TAudioAnalysis missing;
    missing.error = why;
    return missing;
  }
  return backend->analyze(path, want_fingerprint, stop, expect, with_file);
}

}  // namespace nrv::audio
