#pragma once
#include "service/present_serials.h"
#include "service/reader_launcher_impl.h"
#include "service/usb_power_cycle.h"

namespace sn::service {

// The stream readers this build has, one per family, each given the present-device list and
// the USB power cycle. Families not in the map have no reader yet.
ReaderBodies FamilyReaders(const PresentSerials& present, UsbPowerCycle& powerCycle);

}  // namespace sn::service
