#pragma once
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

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

 private:
  QDateEdit* from_;
  QDateEdit* to_;
};

// Changing a user's password.
class ChangePasswordDialog : public TextedDialog {
  Q_OBJECT
 public:
  explicit ChangePasswordDialog(QWidget* parent = nullptr);
};

// A user's name, rights, allowed extensions and description.
class UserDialog : public TextedDialog {
  Q_OBJECT
 public:
  explicit UserDialog(QWidget* parent = nullptr);
};

// Playback of a downloaded recording.
class PlayerWindow : public TextedDialog {
  Q_OBJECT
 public:
  explicit PlayerWindow(QWidget* parent = nullptr);
};

// The period and kind of a statistics report.
class ReportPeriodDialog : public TextedDialog {
  Q_OBJECT
 public:
  explicit ReportPeriodDialog(QWidget* parent = nullptr);
  void ApplyKinds(const Session& session);
  QDateEdit* from() const { return from_; }
  QDateEdit* to() const { return to_; }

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
};

}  // namespace sn::console::gui
