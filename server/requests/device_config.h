#pragma once
#include <string>

#include "common/protocol/device_requests.h"
#include "server/requests/dispatcher.h"

namespace sn::server {

// The device and line configuration requests on the device tables of `managerDir`. Each
// checks its values before it opens a table; a refused request changes nothing and returns
// false with the reason in `why`.
// "c": the dial mode ("T" tone "-", anything else pulse "+") of VB line 1 to 4.
bool SetDialMode(const std::string& managerDir, const SetDialModeRequest& m, std::string& why);
// "k": the idle pair (0 to 255 each) of every VA slot holding the serial.
bool SetIdlePattern(const std::string& managerDir, const SetIdlePatternRequest& m,
                    std::string& why);
// "o": the line names of each listed recorder, in the order VC, VA, VB; a serial in no slot
// is skipped. A block with more recorders than its table has slots refuses the request.
bool RenameLines(const std::string& managerDir, const RenameLinesRequest& m, std::string& why);
// "q": blanks the serial and the line names of the recorder's first slot.
bool RemoveDevice(const std::string& managerDir, const RemoveDeviceRequest& m, std::string& why);

// The 16 bytes a line name is stored as: control characters blanked (names become store
// file names), 1251, cut or blank-padded.
std::string StoredLineName(const std::string& name);

// Registers "c", "k", "o" and "q".
void AddDeviceConfiguration(Dispatcher& dispatcher, const std::string& managerDir);

}  // namespace sn::server
