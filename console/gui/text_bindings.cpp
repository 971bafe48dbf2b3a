/*
 * Sets the texts of bound widgets from the session's language, choosing the setter by widget type.
 */
#include "console/gui/text_bindings.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include "console/gui/gui_text.h"

namespace sn::console::gui {

// A widget of another type is skipped silently. The bindings are plain pointers, so bound widgets
// must still exist here.
void TextBindings::Apply(const Session& s) const {
  for (const auto& [widget, index] : bindings_) {
    const QString text = Tx(s, index);
    if (auto* label = qobject_cast<QLabel*>(widget))
      label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
      button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
      group->setTitle(text);
  }
}

}  // namespace sn::console::gui
