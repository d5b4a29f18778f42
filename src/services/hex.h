#pragma once
// Bytes as lower-case hexadecimal digits and back: how digests are shown,
// exported and kept in the checksum cache's interface.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nrv {

// `n` bytes as lower-case hexadecimal digits, two per byte.
std::string HexOf(const uint8_t* bytes, size_t n);
// The `n` bytes that `hex` (exactly 2n lower-case hexadecimal digits) stands
// for; false, and `out` untouched, for anything else.
bool BytesOfHex(std::string_view hex, uint8_t* out, size_t n);

}  // namespace nrv
