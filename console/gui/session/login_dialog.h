#pragma once
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "console/session/user_files.h"

namespace sn::console::gui {

// The first window: user name, password and server, and "Подключиться".
class LoginDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LoginDialog(QWidget* parent = nullptr);

  // Shows the remembered name and server and the texts of "conlan".
  void ShowRemembered(const std::string& user, const std::string& host,
                      const LoginDialogTexts& texts);
  // Disables the inputs and shows a busy cursor while a login runs.
  void SetBusy(bool busy);

  QString userTyped() const { return user_->text(); }
  QString passwordTyped() const { return password_->text(); }
  QString hostTyped() const { return host_->text(); }
  void ClearPassword() { password_->clear(); }
  QLineEdit* userEdit() const { return user_; }
  QLineEdit* passwordEdit() const { return password_; }
  QLineEdit* hostEdit() const { return host_; }
  QPushButton* connectButton() const { return button_; }

 signals:
  void loginRequested();
  void closedByUser();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  QLabel* userLabel_;
  QLabel* passwordLabel_;
  QLabel* hostLabel_;
  QLineEdit* user_;
  QLineEdit* password_;
  QLineEdit* host_;
  QPushButton* button_;
  bool busy_ = false;
};

}  // namespace sn::console::gui
