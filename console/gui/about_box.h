#pragma once
#include <QDialog>
#include <QLabel>

#include "console/gui/clickable_label.h"
#include "console/session/session.h"

namespace sn::console::gui {

// "О программе": the product, its version and where to find the maker.
class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent = nullptr);
  void ApplyTexts(const Session& session);

 signals:
  void webAddressClicked();
  void mailAddressClicked();

 private:
  // Its size for the font and texts, with the background drawn to it.
  void Fit();

  QLabel* internetLabel_;
  QLabel* mailLabel_;
};

}  // namespace sn::console::gui
