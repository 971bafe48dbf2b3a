#pragma once
#include <cstddef>

#include "server/requests/dispatcher.h"

namespace sn::server {

// "n" deletes at most this many calls per transaction and per hold of dataLock.
inline constexpr size_t kDeleteBatchKeys = 1000;

// The requests on single stored calls: "i" download, "m" comment, "n" deletion, "r" keep
// flag. Each acts only on calls its user may see; only "i" answers. The reader of "n" reads
// only the count: its action reads the keys batch by batch while it deletes.
RequestAction ReadDownload(RequestContext& request);
RequestAction ReadSetComment(RequestContext& request);
RequestAction ReadDeleteRecords(RequestContext& request);
RequestAction ReadSetKeepFlag(RequestContext& request);

void AddRecordOperations(Dispatcher& dispatcher);

}  // namespace sn::server
