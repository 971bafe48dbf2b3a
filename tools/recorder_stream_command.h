#pragma once
#include <iosfwd>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace sn::tools {

// The operator command sn-recorder-stream: writes the byte stream a recorder would send for a
// call script, to a file or paced to a FIFO (for the replay folder of the recorder driver).
// Returns the exit status: 0 done, 1 failure, 2 wrong usage.
int RunRecorderStreamCommand(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err, Clock& clock = SystemClock(),
                             std::stop_token stop = {});

// The --help text.
const char* RecorderStreamUsage();

}  // namespace sn::tools
