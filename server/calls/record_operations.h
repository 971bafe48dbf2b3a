#pragma once
#include <cstddef>

#include "server/calls/requester.h"
#include "server/requests/dispatcher.h"

namespace sn::server {

// "n" deletes at most this many calls per transaction and per hold of dataLock.
inline constexpr size_t kDeleteBatchKeys = 1000;

// The requests on single stored calls: "i" download, "m" comment, "n" deletion, "r" keep
// flag. Each acts only on calls its user may see; only "i" answers. The reader of "n" reads
// only the count: its action reads the keys batch by batch while it deletes.
RequestAction ReadDownload(RequestContext& request, const CallParts& parts);
RequestAction ReadSetComment(RequestContext& request, const CallParts& parts);
RequestAction ReadDeleteRecords(RequestContext& request, const CallParts& parts);
RequestAction ReadSetKeepFlag(RequestContext& request, const CallParts& parts);

void AddRecordOperations(Dispatcher& dispatcher, const CallParts& parts);

}  // namespace sn::server
