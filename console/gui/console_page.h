#pragma once
#include <QWidget>

#include "console/session/session.h"

namespace sn::console::gui {

// A page of the main window's page area. A later page derives from this, is handed to
// MainWindow::SetPage, and gets the session after the login and at every language switch.
class ConsolePage : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  ~ConsolePage() override;
  // Fills the page from the session once the login succeeded.
  virtual void ShowSession(const Session& session) { ApplyTexts(session); }
  // Sets every caption from the language in use.
  virtual void ApplyTexts(const Session&) {}
};

}  // namespace sn::console::gui
