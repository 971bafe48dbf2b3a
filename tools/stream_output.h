#pragma once
#include <cstdint>
#include <stop_token>
#include <string>

#include "platform/clock.h"
#include "tools/stream_generator.h"

namespace sn::tools {

struct OutputOptions {
  // Deliver at the family's byte rate (always so for a FIFO) rather than as fast as possible.
  bool paced = false;
  // Start over at the end, until stopped or the reader of a FIFO goes away.
  bool loop = false;
};

// Writes the generator's stream to `path`: a FIFO is opened for writing (waiting for its
// reader) and always paced; anything else is created or truncated. Returns false with the
// reason in *error; a reader that closes a FIFO ends the writing as a finished one.
bool WriteStream(StreamGenerator& generator, const std::string& path, OutputOptions options,
                 Clock& clock, std::stop_token stop, std::string* error);

}  // namespace sn::tools
