#pragma once
// Signing keys made on the spot for the update-list tests, so that no test
// depends on a key anyone holds.
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nrv::testing {

inline std::string Base64(std::string_view bytes) {
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
}

// A fresh Ed25519 key pair.
class TSigningKey {
 public:
  TSigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {
    if (!key_) throw std::runtime_error("no Ed25519 key");
  }
  // Base64 of the raw 32-byte public key, as the build option holds it.
  std::string PublicBase64() const {
    unsigned char raw[32];
    size_t len = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_.get(), raw, &len);
    return Base64(std::string_view(reinterpret_cast<const char*>(raw), len));
  }
  // Base64 of the signature over `message`.
  std::string Sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char sig[64];
    size_t len = sizeof sig;
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      throw std::runtime_error("signing failed");
    }
    return Base64(std::string_view(reinterpret_cast<const char*>(sig), len));
  }
  // The list as the release process publishes it: its lines, then the
  // signature over them.
  std::string SignedList(const std::string& lines) const {
    return lines + "Signature: " + Sign(lines) + "\n";
  }

 private:
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
};

}  // namespace nrv::testing
