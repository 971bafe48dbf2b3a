#pragma once
#include <string>

#include "platform/clock.h"

namespace sn::manager {

// Whether the lines of the recorder with this serial are extensions (its ctiKind byte in the
// device table is "+") rather than trunk lines. A serial whose ninth character is "A" is looked
// up in "VA", any other in "VB"; every VC recorder is an extension recorder and is decided by
// the caller. A table that cannot be read is tried 20 times 10 ms apart; then, as for a serial
// in no slot, the answer is false.
constexpr int kDeviceTableAttempts = 20;
bool IsExtensionRecorder(const std::string& managerDir, const std::string& serial, Clock& clock);

}  // namespace sn::manager
