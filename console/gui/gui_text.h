#pragma once
#include <QString>

#include "console/session/session.h"

namespace sn::console::gui {

// Text `index` of the language in use, for a caption.
inline QString Tx(const Session& session, int index) {
  return QString::fromStdString(session.Text(index));
}

inline QString Qs(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace sn::console::gui
