// Protection of the SerpApi key in the data file: the key is sealed with
// libsodium's secret box under a random per-user key kept outside the data
// folder, so a copied or shared data file does not give the key away.
// Stored form: kProtectedKeyPrefix, then Base64 of nonce || ciphertext.
// Not thread-safe: the store calls it under its lock.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/files.h"

namespace pemberlox {

// Tells a protected value from a key that stands in the file as clear text.
inline constexpr std::string_view kProtectedKeyPrefix = "pxk1:";

class KeyProtector {
 public:
  // `secretKeyPath` is the file of the 32-byte secret; it and its folder are
  // made (0600 and 0700) the first time a key needs protecting.
  KeyProtector(Files& files, std::string secretKeyPath);
  ~KeyProtector();
  KeyProtector(const KeyProtector&) = delete;
  KeyProtector& operator=(const KeyProtector&) = delete;

  // The clear key for a value read from the data file. A value without the
  // prefix is a clear-text key and comes back unchanged; a protected value
  // that cannot be opened (no secret file, another secret, damaged text)
  // gives "", which the program treats as no key saved.
  std::string reveal(std::string_view stored);

  // The form to write for `clear`: "" stays "", anything else is sealed. The
  // value last revealed or protected gives back the same stored text, so an
  // unchanged document is written back byte for byte.
  Result<std::string> protect(std::string_view clear);

 private:
  using Secret = std::array<unsigned char, 32>;
  // Reads the secret file; with `create`, makes a new secret when the file is
  // missing or damaged.
  Status loadSecret(bool create);
  void remember(std::string_view clear, std::string_view stored);

  Files& files_;
  std::string path_;
  std::optional<Secret> secret_;
  std::string lastClear_;
  std::string lastStored_;
};

}  // namespace pemberlox
