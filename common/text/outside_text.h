#pragma once
#include <string>
#include <string_view>

namespace sn {

// Numbers, caller ids and extensions come from outside programs (call accounting, CTI) and
// line names from tables others write. A zero byte would end a field early and a control
// character would break a trailer, a notice, a row or a log line, so each becomes a blank.
std::string BlankControlCharacters(std::string_view text);

}  // namespace sn
