#pragma once
#include <string>

#include "common/protocol/pushes.h"

namespace sn::server {

// The state of every recorder in the device tables "VA", "VB" and "VC" of `managerDir`, as
// push "h" carries it: per present slot in slot order its serial as stored, present ("+"),
// link quality and, for VA, the signal byte. A table that cannot be read adds nothing.
DeviceStatusPush ReadDeviceStatus(const std::string& managerDir);

// True when the push would carry no recorder at all (then nothing is sent).
bool IsEmpty(const DeviceStatusPush& push);

}  // namespace sn::server
