#pragma once
#include <functional>
#include <vector>

#include "common/protocol/field_reader.h"
#include "console/calls/call_list.h"

namespace sn::console {

// What the reader of a query answer reports while it reads, on the connection's thread.
struct QueryReceptionEvents {
  std::function<void(int percent)> progress;  // database mode, each figure, then 100
  // The calls received so far, at every 100 (scanning: true while the scan goes on).
  std::function<void(size_t count, bool scanning)> counted;
  // Every progress figure, batch and block as it arrives: the answer is still coming.
  std::function<void()> arrived;
};

// Reads "f" after its command field: database mode (progress figures, then blocks of 100
// records, in the order sent) or store scan mode (batches, each call placed newest first,
// equal starts in arrival order). Throws ProtocolError or TcpError for an answer that breaks
// off or does not read; nothing is returned then.
std::vector<CallRow> ReceiveQueryResults(FieldReader& reader, const QueryReceptionEvents& events);

}  // namespace sn::console
