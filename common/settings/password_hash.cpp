#include "common/settings/password_hash.h"

#include <sodium.h>

#include <stdexcept>
#include <string>

namespace sn {
namespace {

void InitSodium() {
  static const int ready = sodium_init();
  if (ready < 0) throw std::runtime_error("libsodium cannot be initialised");
}

}  // namespace

PasswordHashLimits PasswordHashLimits::Interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHashLimits PasswordHashLimits::Minimum() {
  return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

std::string HashPassword(std::string_view password, const PasswordHashLimits& limits) {
  InitSodium();
  char out[crypto_pwhash_STRBYTES] = {};
  if (crypto_pwhash_str(out, password.data(), password.size(), limits.opsLimit, limits.memLimit) !=
      0)
    throw std::runtime_error("password hashing failed (out of memory)");
  return out;
}

bool IsPasswordHash(std::string_view stored) {
  return stored.starts_with("$argon2id$") || stored.starts_with("$argon2i$");
}

bool VerifyPassword(std::string_view stored, std::string_view candidate) {
  InitSodium();
  if (IsPasswordHash(stored)) {
    if (stored.size() >= crypto_pwhash_STRBYTES) return false;
    const std::string hash(stored);  // zero-terminated for the library
    return crypto_pwhash_str_verify(hash.c_str(), candidate.data(), candidate.size()) == 0;
  }
  // An older file's password: compare digests, so neither the text nor its length leaks
  // through the time taken.
  unsigned char a[crypto_generichash_BYTES];
  unsigned char b[crypto_generichash_BYTES];
  crypto_generichash(a, sizeof a, reinterpret_cast<const unsigned char*>(stored.data()),
                     stored.size(), nullptr, 0);
  crypto_generichash(b, sizeof b, reinterpret_cast<const unsigned char*>(candidate.data()),
                     candidate.size(), nullptr, 0);
  return sodium_memcmp(a, b, sizeof a) == 0;
}

}  // namespace sn
