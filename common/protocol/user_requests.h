#pragma once
#include <string>

#include "common/protocol/field_reader.h"
#include "common/protocol/field_writer.h"
#include "common/settings/settings_data.h"

namespace sn {

// The user administration requests; none is answered.

// "e": name[100], newPassword[100].
struct ChangePasswordRequest {
  static constexpr char kLetter = 'e';
  std::string name;
  std::string newPassword;
  bool operator==(const ChangePasswordRequest&) const = default;
};

// "f": name[100], password[100], active[1], online[1], settings[1], delete[1],
// allowedLines[500], description[100] (shorter than in the login reply: longer is cut).
struct AddUserRequest {
  static constexpr char kLetter = 'f';
  UserData user;
  bool operator==(const AddUserRequest&) const = default;
};

// "g": name[100].
struct DeleteUserRequest {
  static constexpr char kLetter = 'g';
  std::string name;
  bool operator==(const DeleteUserRequest&) const = default;
};

// "h": oldName[100], newName[100], active[1], online[1], settings[1], delete[1],
// allowedLines[500], description[100]. No password travels: user.password stays empty.
struct ChangeUserRequest {
  static constexpr char kLetter = 'h';
  std::string oldName;
  UserData user;  // user.name is the new name
  bool operator==(const ChangeUserRequest&) const = default;
};

void WriteFields(FieldWriter& w, const ChangePasswordRequest& m);
void ReadFields(FieldReader& r, ChangePasswordRequest& m);
void WriteFields(FieldWriter& w, const AddUserRequest& m);
void ReadFields(FieldReader& r, AddUserRequest& m);
void WriteFields(FieldWriter& w, const DeleteUserRequest& m);
void ReadFields(FieldReader& r, DeleteUserRequest& m);
void WriteFields(FieldWriter& w, const ChangeUserRequest& m);
void ReadFields(FieldReader& r, ChangeUserRequest& m);

}  // namespace sn
