#pragma once
#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace sn::console::gui {

// A grid whose cells start editing on any key. A letter that an input method composes (the
// usual way for Cyrillic under X) opens the editor in Qt's own handling but is then lost, so
// the name typed loses its first letter; here it is handed on as the key press it stands for,
// which opens the editor with that letter in it.
template <typename Grid>
class ComposedKeyEditing : public Grid {
 public:
  using Grid::Grid;

 protected:
  void inputMethodEvent(QInputMethodEvent* event) override {
    if (this->state() != QAbstractItemView::EditingState && event->preeditString().isEmpty() &&
        !event->commitString().isEmpty()) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, event->commitString());
      this->keyPressEvent(&key);
      event->accept();
      return;
    }
    Grid::inputMethodEvent(event);
  }
};

}  // namespace sn::console::gui
