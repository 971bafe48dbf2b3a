#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace sn {

// Passwords of the console users are kept as salted slow hashes (Argon2id, libsodium's
// crypto_pwhash_str text, about 97 ASCII characters) in the password slot of "data".
struct PasswordHashLimits {
  unsigned long long opsLimit;
  size_t memLimit;

  // What the system stores with.
  static PasswordHashLimits Interactive();
  // The cheapest the library allows; for tests only.
  static PasswordHashLimits Minimum();
};

// The hash text of a password. Throws std::runtime_error when the library cannot hash
// (out of memory).
std::string HashPassword(std::string_view password, const PasswordHashLimits& limits);

// Whether a stored password slot holds a hash rather than a password of an older file.
bool IsPasswordHash(std::string_view stored);

// Checks a typed password against a stored slot in constant time: against the hash, or, for
// a slot of an older file that still holds the password itself, against that text.
bool VerifyPassword(std::string_view stored, std::string_view candidate);

}  // namespace sn
