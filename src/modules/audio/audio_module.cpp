// The audio module's one exported symbol.
#include "modules/audio/audio_decoder.h"

// Returns the decoder and tag-reader table only for a matching version, and nullptr otherwise.
extern "C" __attribute__((visibility("default"))) const void* norvalis_module_table(int version) {
  static const nrv::audio::TAudioBackend table{&nrv::audio::DecodeAudio, &nrv::audio::ReadRawTags};
  return version == nrv::audio::kAudioBackendVersion ? &table : nullptr;
}
