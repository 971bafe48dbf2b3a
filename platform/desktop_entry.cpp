#include "platform/desktop_entry.h"

namespace sn {

std::string DesktopExecQuotedText(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

}  // namespace sn
