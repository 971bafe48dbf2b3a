#pragma once
#include <QWidget>
#include <utility>
#include <vector>

#include "console/session/session.h"

namespace sn::console::gui {

// Labels, buttons, check boxes and group boxes bound once to their text index; Apply sets
// them all from the language in use.
class TextBindings {
 public:
  template <typename W>
  W* Bind(W* widget, int index) {
    bindings_.emplace_back(widget, index);
    return widget;
  }
  void Apply(const Session& session) const;

 private:
  std::vector<std::pair<QWidget*, int>> bindings_;
};

}  // namespace sn::console::gui
