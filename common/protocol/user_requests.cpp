#include "common/protocol/user_requests.h"

namespace sn {

namespace {

// The flags, allowed lines and description, shared by "f" and "h".
void WriteRights(FieldWriter& w, const UserData& u) {
  w.Flag(u.active);
  w.Flag(u.online);
  w.Flag(u.settings);
  w.Flag(u.deleteRecords);
  w.Text(u.allowedLines, 500);
  w.Text(u.description, 100);
}

void ReadRights(FieldReader& r, UserData& u) {
  u.active = r.Flag();
  u.online = r.Flag();
  u.settings = r.Flag();
  u.deleteRecords = r.Flag();
  u.allowedLines = r.Text(500);
  u.description = r.Text(100);
}

}  // namespace

void WriteFields(FieldWriter& w, const ChangePasswordRequest& m) {
  w.Text(m.name, 100);
  w.Text(m.newPassword, 100);
}

void ReadFields(FieldReader& r, ChangePasswordRequest& m) {
  m.name = r.Text(100);
  m.newPassword = r.Text(100);
}

void WriteFields(FieldWriter& w, const AddUserRequest& m) {
  w.Text(m.user.name, 100);
  w.Text(m.user.password, 100);
  WriteRights(w, m.user);
}

void ReadFields(FieldReader& r, AddUserRequest& m) {
  m.user.name = r.Text(100);
  m.user.password = r.Text(100);
  ReadRights(r, m.user);
}

void WriteFields(FieldWriter& w, const DeleteUserRequest& m) {
  w.Text(m.name, 100);
}

void ReadFields(FieldReader& r, DeleteUserRequest& m) {
  m.name = r.Text(100);
}

void WriteFields(FieldWriter& w, const ChangeUserRequest& m) {
  w.Text(m.oldName, 100);
  w.Text(m.user.name, 100);
  WriteRights(w, m.user);
}

void ReadFields(FieldReader& r, ChangeUserRequest& m) {
  m.oldName = r.Text(100);
  m.user.name = r.Text(100);
  ReadRights(r, m.user);
}

}  // namespace sn
