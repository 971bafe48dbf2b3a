#pragma once
#include <QDialog>

#include "console/gui/text_bindings.h"
#include "console/session/session.h"

class QGridLayout;

namespace sn::console::gui {

// A dialog whose caption and controls take their texts from the language table: each control
// is bound once to its text index, and ApplyTexts sets them all.
class TextedDialog : public QDialog {
  Q_OBJECT
 public:
  // `captionText` < 0: the caption is not a language text.
  TextedDialog(const char* name, const QString& caption, int captionText,
               QWidget* parent = nullptr);
  void ApplyTexts(const Session& session);

 protected:
  // A label, button, check box or group box that shows text `index`.
  template <typename W>
  W* Bound(W* widget, int index) {
    return texts_.Bind(widget, index);
  }

  // The OK and cancel buttons in `row` of `grid`, accepting and rejecting the dialog.
  void AddOkCancel(QGridLayout* grid, int row, const QString& ok, int okText, const QString& cancel,
                   int cancelText, int cancelColumn = 1);

 private:
  int captionText_;
  TextBindings texts_;
};

}  // namespace sn::console::gui
