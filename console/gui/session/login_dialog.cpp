#include "console/gui/session/login_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>

#include "console/gui/font_scale.h"
#include "console/gui/gui_text.h"
#include "console/gui/pictures.h"

namespace sn::console::gui {
namespace {

constexpr int kWidth = 304;
constexpr int kHeight = 199;

}  // namespace

LoginDialog::LoginDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("LoginDialog");
  setWindowTitle("Подключение к серверу");
  setWindowIcon(LogoPicture(32));
  QFont f("Tahoma", 8);
  f.setBold(true);
  setFont(f);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  userLabel_ = new QLabel("Имя пользователя:");
  passwordLabel_ = new QLabel("Пароль пользователя:");
  hostLabel_ = new QLabel("Имя или IP адрес сервера:");
  userLabel_->setObjectName("Label1");
  passwordLabel_->setObjectName("Label2");
  hostLabel_->setObjectName("Label3");
  for (QLabel* l : {userLabel_, passwordLabel_, hostLabel_}) l->setWordWrap(true);
  user_ = new QLineEdit("Administrator");
  password_ = new QLineEdit;
  password_->setEchoMode(QLineEdit::Password);
  host_ = new QLineEdit("localhost");
  user_->setObjectName("Edit1");
  password_->setObjectName("Edit2");
  host_->setObjectName("Edit3");
  button_ = new QPushButton("Подключиться");
  button_->setObjectName("Button1");
  button_->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(18, 18, 18, 18);
  grid->addWidget(userLabel_, 0, 0);
  grid->addWidget(user_, 0, 1);
  grid->addWidget(passwordLabel_, 1, 0);
  grid->addWidget(password_, 1, 1);
  grid->addWidget(hostLabel_, 2, 0);
  grid->addWidget(host_, 2, 1);
  grid->addWidget(button_, 3, 0, 1, 2, Qt::AlignHCenter);
  grid->setColumnStretch(0, 1);
  setTabOrder(user_, password_);
  setTabOrder(password_, host_);
  setTabOrder(host_, button_);
  connect(button_, &QPushButton::clicked, this, &LoginDialog::loginRequested);
  FitFixedSize(this, kWidth, kHeight);
}

void LoginDialog::ShowRemembered(const std::string& user, const std::string& host,
                                 const LoginDialogTexts& texts) {
  user_->setText(user.empty() ? QString("Administrator") : Qs(user));
  host_->setText(host.empty() ? QString("localhost") : Qs(host));
  setWindowTitle(Qs(texts.caption));
  userLabel_->setText(Qs(texts.userLabel));
  passwordLabel_->setText(Qs(texts.passwordLabel));
  hostLabel_->setText(Qs(texts.serverLabel));
  button_->setText(Qs(texts.connectButton));
  FitFixedSize(this, kWidth, kHeight);
}

void LoginDialog::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  for (QWidget* w : std::initializer_list<QWidget*>{user_, password_, host_, button_})
    w->setEnabled(!busy);
  if (busy)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QApplication::restoreOverrideCursor();
}

void LoginDialog::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !busy_) {
    emit loginRequested();
    return;
  }
  QDialog::keyPressEvent(event);
}

void LoginDialog::closeEvent(QCloseEvent* event) {
  event->accept();
  emit closedByUser();
}

void LoginDialog::reject() {
  QDialog::reject();
  emit closedByUser();
}

}  // namespace sn::console::gui
