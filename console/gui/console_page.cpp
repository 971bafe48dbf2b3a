#include "console/gui/console_page.h"

namespace sn::console::gui {

ConsolePage::~ConsolePage() = default;

}  // namespace sn::console::gui
