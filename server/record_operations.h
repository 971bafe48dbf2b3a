#pragma once
#include "server/dispatcher.h"

namespace sn::server {

// The requests on single stored calls: "i" download, "m" comment, "n" deletion, "r" keep
// flag. Each acts only on calls its user may see; only "i" answers.
RequestAction ReadDownload(RequestContext& request);
RequestAction ReadSetComment(RequestContext& request);
RequestAction ReadDeleteRecords(RequestContext& request);
RequestAction ReadSetKeepFlag(RequestContext& request);

void AddRecordOperations(Dispatcher& dispatcher);

}  // namespace sn::server
