#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimeEdit>
#include <array>
#include <functional>

#include "console/calls/record_requests.h"
#include "console/calls/statistics_report.h"

#include "console/gui/texted_dialog.h"

namespace sn::console::gui {

// The console's dialogs as their pages will use them; what they do belongs to those pages.

// "Отбор записей": the period, lines and extensions of a new query.
class RecordSelectionDialog : public TextedDialog {
  Q_OBJECT
 public:
  explicit RecordSelectionDialog(QWidget* parent = nullptr);
  QDateEdit* from() const { return from_; }
  QDateEdit* to() const { return to_; }
  QTimeEdit* fromTime() const { return fromTime_; }
  QTimeEdit* toTime() const { return toTime_; }
  QCheckBox* fromOn() const { return fromOn_; }
  QCheckBox* toOn() const { return toOn_; }
  QCheckBox* byLines() const { return byLines_; }
  QCheckBox* byExtensions() const { return byExtensions_; }
  QLineEdit* lines() const { return lines_; }
  QLineEdit* extensions() const { return extensions_; }

  // The lists and their boxes of the last query; the period stays as the operator left it.
  void ShowQuery(const QueryState& last);
  QuerySelection Selection() const;

 private:
  QDateEdit* from_;
  QDateEdit* to_;
  QTimeEdit* fromTime_;
  QTimeEdit* toTime_;
  QCheckBox* fromOn_;
  QCheckBox* toOn_;
  QCheckBox* byLines_;
  QCheckBox* byExtensions_;
  QLineEdit* lines_;
  QLineEdit* extensions_;
};

// Changing a user's password.
class ChangePasswordDialog : public TextedDialog {
  Q_OBJECT
 public:
  explicit ChangePasswordDialog(QWidget* parent = nullptr);
  QLineEdit* oldPassword() const { return old_; }
  QLineEdit* newPassword() const { return new_; }
  QLineEdit* confirmation() const { return confirm_; }
  // OK closes the dialog only when this returns true (a refused entry keeps it open).
  std::function<bool()> onOk;
  void accept() override;

 private:
  QLineEdit* old_;
  QLineEdit* new_;
  QLineEdit* confirm_;
};

// A user's name, rights, allowed extensions and description.
class UserDialog : public TextedDialog {
  Q_OBJECT
 public:
  explicit UserDialog(QWidget* parent = nullptr);
  QLineEdit* name() const { return name_; }
  QLineEdit* password() const { return password_; }
  QPushButton* changePassword() const { return change_; }
  // Active, on-line listening, settings, deleting records.
  QCheckBox* right(int i) const { return rights_[i]; }
  QLineEdit* allowedLines() const { return allowed_; }
  QTextEdit* description() const { return description_; }
  std::function<bool()> onOk;
  void accept() override;

 private:
  QLineEdit* name_;
  QLineEdit* password_;
  QPushButton* change_;
  std::array<QCheckBox*, 4> rights_{};
  QLineEdit* allowed_;
  QTextEdit* description_;
};

// The period and kind of a statistics report.
class ReportPeriodDialog : public TextedDialog {
  Q_OBJECT
 public:
  explicit ReportPeriodDialog(QWidget* parent = nullptr);
  void ApplyKinds(const Session& session);
  QDateEdit* from() const { return from_; }
  QDateEdit* to() const { return to_; }
  QComboBox* kind() const { return kind_; }
  ReportSelection Selection() const;

 private:
  QDateEdit* from_;
  QDateEdit* to_;
  QComboBox* kind_;
};

// "Загрузка...": shown while a query's answer arrives.
class ProgressWindow : public TextedDialog {
  Q_OBJECT
 public:
  explicit ProgressWindow(QWidget* parent = nullptr);
  QProgressBar* bar() const { return bar_; }

 private:
  QProgressBar* bar_;
};

}  // namespace sn::console::gui
