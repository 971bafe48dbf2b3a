#pragma once
#include <string>
#include <vector>

#include "common/settings/device_table.h"
#include "platform/clock.h"

namespace sn::e2e {

// Plays the generator's stream of `script` (the call script text) for a recorder of `family`
// into its real reader, on this thread and on a fake clock of its own, as if the recorder
// were plugged in until the stream ends. The reader cuts the calls and hands each one over
// into managerDir/TempData, where a running manager takes it. Returns the problems met
// (a bad script, a family without a generator or reader); empty when it played. The stream
// begins `startsAfter` the fake clock's first moment, which names the recordings.
std::vector<std::string> PlayRecorderStream(const std::string& managerDir, Family family,
                                            const std::string& serial, const std::string& script,
                                            Clock::Duration startsAfter = {});

}  // namespace sn::e2e
