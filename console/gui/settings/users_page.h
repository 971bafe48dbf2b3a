#pragma once
#include <QAction>
#include <QTableWidget>
#include <functional>

#include "console/gui/console_page.h"
#include "console/gui/request_runner.h"
#include "console/server_requests.h"

namespace sn::console::gui {

class UserDialog;
class ChangePasswordDialog;

struct UsersPageEnvironment {
  std::function<ServerAddress()> server;
  std::function<void(QWidget*, const QString&)> showMessage;
};

// The users page: seven columns of the session's users, and for the administrator the
// commands add, change and delete with the user and password dialogs. Requests run on
// workers; the list and grid follow once a request went.
class UsersPage : public ConsolePage {
  Q_OBJECT
 public:
  UsersPage(Session& session, UserDialog* userDialog, ChangePasswordDialog* passwordDialog,
            UsersPageEnvironment environment, QWidget* parent = nullptr);

  void ShowSession(const Session& session) override;
  void ApplyTexts(const Session& session) override;

  // The context menu's commands on grid row `row` (row 0 the administrator).
  void AddUser();
  void ChangeUser(int row);
  void DeleteUser(int row);

  QTableWidget* grid() const { return grid_; }
  QAction* addAction() const { return add_; }
  QAction* changeAction() const { return change_; }
  QAction* deleteAction() const { return delete_; }
  int runningRequests() const { return runner_->running(); }

 private:
  void Refresh();
  void UpdateCommands();
  bool OnUserOk();
  bool OnPasswordOk();

  Session& s_;
  UserDialog* userDialog_;
  ChangePasswordDialog* passwordDialog_;
  UsersPageEnvironment env_;
  RequestRunner* runner_;
  QTableWidget* grid_;
  QAction* add_;
  QAction* change_;
  QAction* delete_;
  bool addMode_ = false;
  int selected_ = -1;
};

}  // namespace sn::console::gui
