/*
 * Shows the session's users in a grid and lets the administrator add, change and delete them
 * through two shared dialogs. AddUser and ChangeUser note what is being edited in addMode_ and
 * selected_ and open the user dialog; OnUserOk and OnPasswordOk later read those two fields. A
 * handler checks the input, gives the runner a job with its own copy of the server address and
 * request, and returns before the result is known. The session changes in the completion callback,
 * after a successful send, and Refresh then redraws the grid where its cells are affected.
 */
#include "console/gui/settings/users_page.h"

#include <QHeaderView>
#include <QVBoxLayout>
#include <memory>

#include "console/gui/console_dialogs.h"
#include "console/gui/font_scale.h"
#include "console/gui/gui_text.h"
#include "console/settings/user_edits.h"

namespace sn::console::gui {

UsersPage::UsersPage(Session& session, UserDialog* userDialog, ChangePasswordDialog* passwordDialog,
                     UsersPageEnvironment environment, QWidget* parent)
    : ConsolePage(parent),
      s_(session),
      userDialog_(userDialog),
      passwordDialog_(passwordDialog),
      env_(std::move(environment)) {
  runner_ = new RequestRunner(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  grid_ = new QTableWidget(0, 7, this);
  grid_->verticalHeader()->hide();
  const FontScale scale(grid_->font());
  grid_->verticalHeader()->setDefaultSectionSize(scale.Height(19));
  grid_->horizontalHeader()->setFixedHeight(scale.Height(31));
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(grid_);
  add_ = new QAction(this);
  delete_ = new QAction(this);
  change_ = new QAction(this);
  grid_->addAction(add_);
  grid_->addAction(delete_);
  grid_->addAction(change_);
  connect(add_, &QAction::triggered, this, &UsersPage::AddUser);
  // The row is read when the action fires, so the command applies to the row current at that
  // moment.
  connect(change_, &QAction::triggered, this, [this] { ChangeUser(grid_->currentRow()); });
  connect(delete_, &QAction::triggered, this, [this] { DeleteUser(grid_->currentRow()); });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ChangeUser(row); });
  connect(grid_, &QTableWidget::currentCellChanged, this, &UsersPage::UpdateCommands);
  userDialog_->onOk = [this] { return OnUserOk(); };
  passwordDialog_->onOk = [this] { return OnPasswordOk(); };
  connect(userDialog_->changePassword(), &QPushButton::clicked, this, [this] {
    if (s_.isAdmin) passwordDialog_->open();
  });
  // Runs last, as it fills the grid and the three actions created above.
  Refresh();
}

void UsersPage::ShowSession(const Session&) {
  Refresh();
}

void UsersPage::ApplyTexts(const Session&) {
  Refresh();
}

// Rebuilds headers, command texts and cells from the session, so it serves a language change as
// well as a changed list. Grid row r shows s_.users[r]; the commands rely on that match.
void UsersPage::Refresh() {
  for (int c = 0; c < 7; ++c)
    grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(Tx(s_, 58 + c)));
  add_->setText(Tx(s_, 82));
  delete_->setText(Tx(s_, 83));
  change_->setText(Tx(s_, 84));
  // An empty user list still gets one blank row; ChangeUser and DeleteUser reject it because its
  // index is not below the list's size.
  grid_->setRowCount(std::max<int>(1, static_cast<int>(s_.users.size())));
  grid_->clearContents();
  for (int r = 0; r < static_cast<int>(s_.users.size()); ++r) {
    const UserData& u = s_.users[r];
    QString cells[7] = {Qs(u.name), {}, {}, {}, {}, {}, Qs(u.description)};
    if (r > 0) {  // the administrator's row shows only name and description
      cells[1] = Tx(s_, u.active ? 118 : 119);
      cells[2] = Tx(s_, u.online ? 120 : 121);
      cells[3] = Qs(u.allowedLines);
      cells[4] = Tx(s_, u.settings ? 122 : 123);
      cells[5] = Tx(s_, u.deleteRecords ? 124 : 125);
    }
    for (int c = 0; c < 7; ++c) grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  // Wide enough for the words of either state and for every user's cells.
  static constexpr int kWidths[7] = {85, 82, 48, 123, 125, 115, 115};
  QList<QStringList> samples{{}, {Tx(s_, 118), Tx(s_, 119)}, {Tx(s_, 120), Tx(s_, 121)},
                             {}, {Tx(s_, 122), Tx(s_, 123)}, {Tx(s_, 124), Tx(s_, 125)},
                             {}};
  for (int r = 0; r < grid_->rowCount(); ++r)
    for (int c = 0; c < 7; ++c)
      if (const QTableWidgetItem* item = grid_->item(r, c)) samples[c] << item->text();
  FitColumns(grid_, grid_->horizontalHeader(), kWidths, 7, samples);
  UpdateCommands();
}

// The current row is -1 when no cell is current, so the test for a row above 0 covers that case
// and the administrator's row. Refresh calls this too, since the session's rights can differ
// without the current cell moving.
void UsersPage::UpdateCommands() {
  add_->setEnabled(s_.isAdmin);
  change_->setEnabled(s_.isAdmin);
  delete_->setEnabled(s_.isAdmin && grid_->currentRow() > 0);
}

void UsersPage::AddUser() {
  if (!s_.isAdmin) return;
  addMode_ = true;
  // No existing user is being edited; in this state OnPasswordOk returns at once.
  selected_ = -1;
  UserDialog* d = userDialog_;
  d->name()->clear();
  d->password()->clear();
  d->allowedLines()->clear();
  d->description()->clear();
  d->password()->setEnabled(true);
  d->allowedLines()->setEnabled(true);
  for (int i = 0; i < 4; ++i) d->right(i)->setEnabled(true);
  d->changePassword()->setEnabled(false);
  d->open();
}

void UsersPage::ChangeUser(int row) {
  if (!s_.isAdmin || row < 0 || row >= static_cast<int>(s_.users.size())) return;
  addMode_ = false;
  selected_ = row;
  const UserData& u = s_.users[row];
  UserDialog* d = userDialog_;
  d->password()->clear();
  d->password()->setEnabled(false);
  d->changePassword()->setEnabled(true);
  d->name()->setText(Qs(u.name));
  const bool admin = row == 0;
  // Same order as the dialog's four check boxes, which OnUserOk reads back by index.
  const bool rights[4] = {u.active, u.online, u.settings, u.deleteRecords};
  for (int i = 0; i < 4; ++i) {
    // Row 0 shows all four rights checked and locked whatever its stored flags are; another row
    // shows its own, so {true, false, true, false} checks boxes 0 and 2.
    d->right(i)->setChecked(admin || rights[i]);
    d->right(i)->setEnabled(!admin);
  }
  d->allowedLines()->setText(admin ? QString() : Qs(u.allowedLines));
  d->allowedLines()->setEnabled(!admin);
  d->description()->setPlainText(Qs(u.description));
  d->open();
}

void UsersPage::DeleteUser(int row) {
  if (!s_.isAdmin || row <= 0 || row >= static_cast<int>(s_.users.size())) return;
  // The callback gets the name, not the row: other completions may change the list while this
  // request runs, and a row number could then point at a different user.
  const std::string name = s_.users[row].name;
  const ServerAddress to = env_.server();
  runner_->Run([to, name] { SendRequest(to, DeleteUserRequest{name}); },
               [this, name](bool ok) {
                 if (!ok) return env_.showMessage(this, Tx(s_, 145));
                 RemoveUser(s_, name);
                 Refresh();
               });
}

// Returns false after showing a message when the input is refused, and true as soon as the request
// is handed to the runner. A later send failure is therefore reported over the page instead of the
// dialog, and the session stays as it was.
bool UsersPage::OnUserOk() {
  UserDialog* d = userDialog_;
  UserDialogInput in;
  in.addMode = addMode_;
  in.selected = selected_;
  in.name = d->name()->text().toStdString();
  in.password = d->password()->text().toStdString();
  in.active = d->right(0)->isChecked();
  in.online = d->right(1)->isChecked();
  in.settings = d->right(2)->isChecked();
  in.deleteRecords = d->right(3)->isChecked();
  in.allowedLines = d->allowedLines()->text().toStdString();
  in.description = d->description()->toPlainText().toStdString();
  const UserDialogOutcome outcome = CheckUserDialog(s_, in);
  if (const int* text = std::get_if<int>(&outcome)) {
    env_.showMessage(d, Tx(s_, *text));
    return false;
  }
  in.password.clear();  // the worker has its own copy in the request
  const ServerAddress to = env_.server();
  auto send = [to, outcome] {
    if (const auto* add = std::get_if<AddUserRequest>(&outcome))
      SendRequest(to, *add);
    else
      SendRequest(to, std::get<ChangeUserRequest>(outcome));
  };
  runner_->Run(send, [this, in](bool ok) {
    if (!ok) return env_.showMessage(this, Tx(s_, 145));
    ApplyUserDialog(s_, in);
    Refresh();
  });
  return true;
}

bool UsersPage::OnPasswordOk() {
  // A password change needs an existing user, chosen by ChangeUser; the row is checked again
  // because the list may have shrunk since.
  if (addMode_ || selected_ < 0 || selected_ >= static_cast<int>(s_.users.size())) return false;
  ChangePasswordDialog* d = passwordDialog_;
  const PasswordOutcome outcome = CheckPasswordChange(
      s_, s_.users[selected_].name, d->oldPassword()->text().toStdString(),
      d->newPassword()->text().toStdString(), d->confirmation()->text().toStdString());
  if (const int* text = std::get_if<int>(&outcome)) {
    // Index 0 refuses the change without a message.
    if (*text != 0) env_.showMessage(d, Tx(s_, *text));
    return false;
  }
  const ChangePasswordRequest request = std::get<ChangePasswordRequest>(outcome);
  const ServerAddress to = env_.server();
  runner_->Run([to, request] { SendRequest(to, request); },
               [this, request](bool ok) {
                 if (!ok) return env_.showMessage(this, Tx(s_, 145));
                 // No Refresh is needed here: the grid has no password column.
                 ApplyPasswordChange(s_, request);
               });
  return true;
}

}  // namespace sn::console::gui
