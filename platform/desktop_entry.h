#pragma once
#include <string>

namespace sn {

// Text that stands inside a double-quoted argument of a desktop entry's Exec value: '"', '`',
// '$' and '\' take a backslash, '%' is doubled, and then every backslash is doubled once
// more, as every string value of a desktop entry wants. Line ends cannot be given there.
std::string DesktopExecQuotedText(const std::string& text);

}  // namespace sn
