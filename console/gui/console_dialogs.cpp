#include "console/gui/console_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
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

QTimeEdit* TimeBox(QTime time) {
  auto* box = new QTimeEdit(time);
  box->setDisplayFormat("hh:mm:ss");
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
  fromTime_ = TimeBox(QTime(0, 0, 0));
  toTime_ = TimeBox(QTime(23, 59, 59));
  fromOn_ = new QCheckBox;
  toOn_ = new QCheckBox;
  byLines_ = Bound(new QCheckBox("По линиям"), 78);
  byExtensions_ = Bound(new QCheckBox("По внутренним номерам"), 79);
  lines_ = new QLineEdit;
  extensions_ = new QLineEdit;
  auto* grid = new QGridLayout(this);
  grid->addWidget(fromOn_, 0, 0);
  grid->addWidget(Bound(new QLabel("С:"), 76), 0, 1);
  grid->addWidget(from_, 0, 2);
  grid->addWidget(fromTime_, 0, 3);
  grid->addWidget(toOn_, 1, 0);
  grid->addWidget(Bound(new QLabel("По:"), 77), 1, 1);
  grid->addWidget(to_, 1, 2);
  grid->addWidget(toTime_, 1, 3);
  grid->addWidget(byLines_, 2, 0, 1, 4);
  grid->addWidget(lines_, 3, 0, 1, 4);
  grid->addWidget(byExtensions_, 4, 0, 1, 4);
  grid->addWidget(extensions_, 5, 0, 1, 4);
  AddOkCancel(grid, 6, "ОК", 80, "Отмена", 81, 3);
  // Each picker pair is usable exactly while its box is checked, each list while its box is.
  const auto follow = [](QCheckBox* box, std::initializer_list<QWidget*> widgets) {
    connect(box, &QCheckBox::toggled, box, [widgets = std::vector<QWidget*>(widgets)](bool on) {
      for (QWidget* w : widgets) w->setEnabled(on);
    });
  };
  follow(fromOn_, {from_, fromTime_});
  follow(toOn_, {to_, toTime_});
  follow(byLines_, {lines_});
  follow(byExtensions_, {extensions_});
  fromOn_->setChecked(true);
  toOn_->setChecked(true);
  lines_->setEnabled(false);
  extensions_->setEnabled(false);
}

void RecordSelectionDialog::ShowQuery(const QueryState& last) {
  lines_->setText(Qs(last.linesText));
  extensions_->setText(Qs(last.extensionsText));
  byLines_->setChecked(last.byLines);
  byExtensions_->setChecked(last.byExtensions);
  lines_->setEnabled(last.byLines);
  extensions_->setEnabled(last.byExtensions);
}

QuerySelection RecordSelectionDialog::Selection() const {
  QuerySelection s;
  s.fromOn = fromOn_->isChecked();
  s.fromDate = from_->date().toString("dd.MM.yyyy").toStdString();
  s.fromTime = fromTime_->time().toString("hh:mm:ss").toStdString();
  s.toOn = toOn_->isChecked();
  s.toDate = to_->date().toString("dd.MM.yyyy").toStdString();
  s.toTime = toTime_->time().toString("hh:mm:ss").toStdString();
  s.byLines = byLines_->isChecked();
  s.linesText = lines_->text().toStdString();
  s.byExtensions = byExtensions_->isChecked();
  s.extensionsText = extensions_->text().toStdString();
  return s;
}

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent)
    : TextedDialog("ChangePasswordDialog", "Изменение пароля", 110, parent) {
  auto* grid = new QGridLayout(this);
  old_ = PasswordBox();
  new_ = PasswordBox();
  confirm_ = PasswordBox();
  grid->addWidget(Bound(new QLabel("Старый пароль"), 111), 0, 0);
  grid->addWidget(old_, 0, 1);
  grid->addWidget(Bound(new QLabel("Новый пароль"), 112), 1, 0);
  grid->addWidget(new_, 1, 1);
  grid->addWidget(Bound(new QLabel("Подтверждение пароля"), 113), 2, 0);
  grid->addWidget(confirm_, 2, 1);
  AddOkCancel(grid, 3, "OK", 114, "Отмена", 115);
}

void ChangePasswordDialog::accept() {
  if (!onOk || onOk()) QDialog::accept();
}

UserDialog::UserDialog(QWidget* parent)
    : TextedDialog("UserDialog", "Параметры пользователя", 117, parent) {
  auto* grid = new QGridLayout(this);
  name_ = new QLineEdit;
  password_ = PasswordBox();
  change_ = Bound(new QPushButton("Сменить"), 67);
  grid->addWidget(Bound(new QLabel("Имя пользователя:"), 65), 0, 0);
  grid->addWidget(name_, 0, 1);
  grid->addWidget(Bound(new QLabel("Пароль:"), 66), 1, 0);
  grid->addWidget(password_, 1, 1);
  grid->addWidget(change_, 1, 2);
  int row = 2;
  for (int i = 0; i < 4; ++i) {
    rights_[i] = Bound(new QCheckBox(Qs(Session{}.Text(68 + i))), 68 + i);
    grid->addWidget(rights_[i], row++, 0, 1, 3);
  }
  grid->addWidget(Bound(new QLabel("Список разрешённых внутренних номеров:"), 72), row++, 0, 1, 3);
  allowed_ = new QLineEdit;
  grid->addWidget(allowed_, row++, 0, 1, 3);
  grid->addWidget(Bound(new QLabel("Описание пользователя:"), 73), row++, 0, 1, 3);
  description_ = new QTextEdit;
  grid->addWidget(description_, row++, 0, 1, 3);
  AddOkCancel(grid, row, "OK", 74, "Отмена", 75, 2);
}

void UserDialog::accept() {
  if (!onOk || onOk()) QDialog::accept();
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

ReportSelection ReportPeriodDialog::Selection() const {
  return {from_->date().toString("dd.MM.yyyy").toStdString(),
          to_->date().toString("dd.MM.yyyy").toStdString(), kind_->currentIndex() != 1};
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
  bar_ = new QProgressBar;
  bar_->setRange(0, 100);
  bar_->setValue(0);
  row->addWidget(bar_);
  resize(273, 25);
}

}  // namespace sn::console::gui
