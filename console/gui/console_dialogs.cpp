#include "console/gui/console_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>

#include "console/gui/gui_text.h"

namespace sn::console::gui {
namespace {

QDateEdit* DateBox() {
  auto* box = new QDateEdit(QDate::currentDate());
  box->setDisplayFormat("dd.MM.yyyy");
  box->setCalendarPopup(true);
  return box;
}

QLineEdit* PasswordBox() {
  auto* edit = new QLineEdit;
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

}  // namespace

RecordSelectionDialog::RecordSelectionDialog(QWidget* parent)
    : TextedDialog("RecordSelectionDialog", "Отбор записей", 116, parent) {
  from_ = DateBox();
  to_ = DateBox();
  auto* grid = new QGridLayout(this);
  grid->addWidget(Bound(new QLabel("С:"), 76), 0, 0);
  grid->addWidget(from_, 0, 1);
  grid->addWidget(Bound(new QLabel("По:"), 77), 1, 0);
  grid->addWidget(to_, 1, 1);
  grid->addWidget(Bound(new QCheckBox("По линиям"), 78), 2, 0, 1, 2);
  grid->addWidget(new QLineEdit, 3, 0, 1, 2);
  grid->addWidget(Bound(new QCheckBox("По внутренним номерам"), 79), 4, 0, 1, 2);
  grid->addWidget(new QLineEdit, 5, 0, 1, 2);
  AddOkCancel(grid, 6, "ОК", 80, "Отмена", 81);
}

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent)
    : TextedDialog("ChangePasswordDialog", "Изменение пароля", 110, parent) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(Bound(new QLabel("Старый пароль"), 111), 0, 0);
  grid->addWidget(PasswordBox(), 0, 1);
  grid->addWidget(Bound(new QLabel("Новый пароль"), 112), 1, 0);
  grid->addWidget(PasswordBox(), 1, 1);
  grid->addWidget(Bound(new QLabel("Подтверждение пароля"), 113), 2, 0);
  grid->addWidget(PasswordBox(), 2, 1);
  AddOkCancel(grid, 3, "OK", 114, "Отмена", 115);
}

UserDialog::UserDialog(QWidget* parent)
    : TextedDialog("UserDialog", "Параметры пользователя", 117, parent) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(Bound(new QLabel("Имя пользователя:"), 65), 0, 0);
  grid->addWidget(new QLineEdit, 0, 1);
  grid->addWidget(Bound(new QLabel("Пароль:"), 66), 1, 0);
  grid->addWidget(PasswordBox(), 1, 1);
  grid->addWidget(Bound(new QPushButton("Сменить"), 67), 1, 2);
  int row = 2;
  for (int index : {68, 69, 70, 71})
    grid->addWidget(Bound(new QCheckBox(Qs(Session{}.Text(index))), index), row++, 0, 1, 3);
  grid->addWidget(Bound(new QLabel("Список разрешённых внутренних номеров:"), 72), row++, 0, 1, 3);
  grid->addWidget(new QLineEdit, row++, 0, 1, 3);
  grid->addWidget(Bound(new QLabel("Описание пользователя:"), 73), row++, 0, 1, 3);
  grid->addWidget(new QTextEdit, row++, 0, 1, 3);
  AddOkCancel(grid, row, "OK", 74, "Отмена", 75, 2);
}

PlayerWindow::PlayerWindow(QWidget* parent)
    : TextedDialog("PlayerWindow", "SNConsole", -1, parent) {
  auto* row = new QHBoxLayout(this);
  auto* play = new QPushButton("▶");
  play->setObjectName("PlayButton");
  auto* stop = new QPushButton("■");
  stop->setObjectName("StopButton");
  auto* position = new QSlider(Qt::Horizontal);
  position->setObjectName("PositionSlider");
  row->addWidget(play);
  row->addWidget(stop);
  row->addWidget(position, 1);
  resize(360, 60);
}

ReportPeriodDialog::ReportPeriodDialog(QWidget* parent)
    : TextedDialog("ReportPeriodDialog", "Отчет", 163, parent) {
  from_ = DateBox();
  to_ = DateBox();
  kind_ = new QComboBox;
  kind_->setObjectName("ComboBox1");
  auto* grid = new QGridLayout(this);
  grid->addWidget(Bound(new QLabel("С:"), 76), 0, 0);
  grid->addWidget(from_, 0, 1);
  grid->addWidget(Bound(new QLabel("По:"), 77), 1, 0);
  grid->addWidget(to_, 1, 1);
  grid->addWidget(kind_, 2, 0, 1, 2);
  AddOkCancel(grid, 3, "OK", 155, "Отмена", 156);
  ApplyKinds(Session{});
}

void ReportPeriodDialog::ApplyKinds(const Session& s) {
  kind_->clear();
  kind_->addItem(Tx(s, 153));
  kind_->addItem(Tx(s, 154));
  kind_->setCurrentIndex(0);
}

ProgressWindow::ProgressWindow(QWidget* parent)
    : TextedDialog("ProgressWindow", "Загрузка...", -1, parent) {
  auto* row = new QHBoxLayout(this);
  auto* bar = new QProgressBar;
  bar->setRange(0, 0);
  row->addWidget(bar);
  resize(300, 60);
}

}  // namespace sn::console::gui
