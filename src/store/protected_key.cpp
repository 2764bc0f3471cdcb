/*
 * Turns a clear key into prefixed Base64 text and back. When sealing or opening is needed,
 * loadSecret reads the secret once and keeps it in secret_; only protect lets it make a new one.
 * Success ends in remember, whose pair of clear and stored text lets protect answer for an
 * unchanged key.
 */
#include "store/protected_key.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace pemberlox {

namespace {

constexpr unsigned kSecretFileMode = 0600;
constexpr unsigned kSecretDirMode = 0700;
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

// The header writes the size of Secret as a plain 32, so a differing library key length must stop
// the build.
static_assert(crypto_secretbox_KEYBYTES == 32);

Status sodiumReady() {
  if (sodium_init() < 0) return fail("libsodium could not be started");
  return {};
}

}  // namespace

KeyProtector::KeyProtector(Files& files, std::string secretKeyPath)
    : files_(files), path_(std::move(secretKeyPath)) {}

KeyProtector::~KeyProtector() {
  if (secret_) sodium_memzero(secret_->data(), secret_->size());
  sodium_memzero(lastClear_.data(), lastClear_.size());
}

void KeyProtector::remember(std::string_view clear, std::string_view stored) {
  // Wiped before assign, which could otherwise leave the old key's tail in the buffer or in memory
  // it gives back.
  sodium_memzero(lastClear_.data(), lastClear_.size());
  lastClear_.assign(clear);
  lastStored_.assign(stored);
}

Status KeyProtector::loadSecret(bool create) {
  if (secret_) return {};
  if (Status s = sodiumReady(); !s) return s;
  if (path_.empty()) return fail("no place to keep the secret key");
  Result<std::string> data = files_.readFile(path_);
  if (data && data->size() == crypto_secretbox_KEYBYTES) {
    Secret s;
    std::copy(data->begin(), data->end(), s.begin());
    sodium_memzero(data->data(), data->size());
    secret_ = s;
    return {};
  }
  if (!data && data.error().code() != std::errc::no_such_file_or_directory) {
    // An unreadable secret is never replaced: it may still open the stored key.
    return fail(data.error());
  }
  if (data) sodium_memzero(data->data(), data->size());
  if (!create) return fail("secret key " + path_ + " is missing or damaged");

  // A missing or damaged secret file: nothing it sealed can be opened any more,
  // so a new secret loses nothing.
  Secret s;
  crypto_secretbox_keygen(s.data());
  const std::string dir = std::filesystem::path(path_).parent_path().string();
  const std::string tmp = path_ + ".tmp";
  const std::string_view bytes(reinterpret_cast<const char*>(s.data()), s.size());
  // The bytes are flushed under a temporary name before the rename, so a failed write leaves path_
  // as it was. secret_ is set only after all four steps succeed, or a key could be sealed with a
  // secret that was never kept.
  Status st = files_.makeDirs(dir, kSecretDirMode);
  if (st) st = files_.writeFile(tmp, bytes, kSecretFileMode, /*flush=*/true);
  if (st) st = files_.rename(tmp, path_);
  if (st) st = files_.syncDir(dir);
  if (!st) {
    sodium_memzero(s.data(), s.size());
    return st;
  }
  secret_ = s;
  sodium_memzero(s.data(), s.size());
  return {};
}

std::string KeyProtector::reveal(std::string_view stored) {
  if (!stored.starts_with(kProtectedKeyPrefix)) return std::string(stored);
  if (!loadSecret(/*create=*/false)) return "";
  const std::string_view b64 = stored.substr(kProtectedKeyPrefix.size());
  std::string raw(b64.size(), '\0');  // Base64 never decodes to more bytes than it has
  size_t rawLen = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at stray trailing characters without an error, hence
  // the comparison of end. The length check keeps the subtractions below from wrapping: "c2hvcnQ="
  // decodes to 5 bytes, under the 24 + 16 needed.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), b64.data(),
                        b64.size(), nullptr, &rawLen, &end, kBase64Variant) != 0 ||
      end != b64.data() + b64.size() ||
      rawLen < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return "";
  }
  const auto* nonce = reinterpret_cast<const unsigned char*>(raw.data());
  const auto* box = nonce + crypto_secretbox_NONCEBYTES;
  const size_t boxLen = rawLen - crypto_secretbox_NONCEBYTES;
  std::string clear(boxLen - crypto_secretbox_MACBYTES, '\0');
  // The box is authenticated, so another secret or a changed byte fails here instead of yielding
  // garbage.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), box, boxLen, nonce,
                                 secret_->data()) != 0) {
    return "";
  }
  remember(clear, stored);
  return clear;
}

Result<std::string> KeyProtector::protect(std::string_view clear) {
  if (clear.empty()) return std::string();
  // Sealing again would draw a new nonce and so change the text of an unchanged key.
  if (!lastStored_.empty() && clear == lastClear_) return lastStored_;
  if (Status s = loadSecret(/*create=*/true); !s) {
    return fail(s.error().wrap("protect the SerpApi key"));
  }
  // A 64-character key takes 24 + 16 + 64 = 104 bytes, which become 140 Base64 characters, or 145
  // with the prefix.
  std::string raw(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(raw.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(clear.data()), clear.size(), nonce,
                        secret_->data());
  std::string b64(sodium_base64_encoded_len(raw.size(), kBase64Variant), '\0');
  sodium_bin2base64(b64.data(), b64.size(), nonce, raw.size(), kBase64Variant);
  b64.resize(b64.size() - 1);  // the encoder counts its closing NUL
  std::string stored = std::string(kProtectedKeyPrefix) + b64;
  remember(clear, stored);
  return stored;
}

}  // namespace pemberlox
