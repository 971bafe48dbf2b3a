#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace sn::tools {

// The operator command sn-device-table: gives a recorder its slot in its family's device
// table (the first free one, when it has none yet) and sets its line names and, for VA, its
// idle pair — what the data server does on a console's request, for set-ups without one.
// Returns the exit status: 0 done, 1 failure, 2 wrong usage.
int RunDeviceTableCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err);

const char* DeviceTableUsage();

}  // namespace sn::tools
