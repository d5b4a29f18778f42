#include "services/hex.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace nrv {

namespace {

// The value of each lower-case hexadecimal digit, -1 for every other byte: a
// scan with the cache turns millions of digests from text back to bytes.
constexpr std::array<int8_t, 256> kDigitValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (int c = '0'; c <= '9'; ++c) values[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c)
    values[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'a' + 10);
  return values;
}();

int DigitValue(char c) {
  return kDigitValues[static_cast<unsigned char>(c)];
}

}  // namespace

std::string HexOf(const uint8_t* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
  return hex;
}

bool BytesOfHex(std::string_view hex, uint8_t* out, size_t n) {
  if (hex.size() != 2 * n) return false;
  // Checked whole before the first byte is written.
  if (!std::all_of(hex.begin(), hex.end(), [](char c) { return DigitValue(c) >= 0; })) return false;
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>(DigitValue(hex[2 * i]) * 16 + DigitValue(hex[2 * i + 1]));
  return true;
}

}  // namespace nrv
