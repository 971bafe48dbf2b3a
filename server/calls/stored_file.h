#pragma once
#include <string>

#include "platform/folder_entries.h"
#include "server/calls/stored_call_key.h"

namespace sn::server {

// The stored file of a call in recFolder's store. Below the store root nothing is followed
// through a link; only a regular file is opened, never created or truncated. Not-ok when
// the key names no file or the file does not open.
UniqueFd OpenStoredFile(const std::string& recFolder, const StoredCallKey& key, bool forWriting);

// Deletes the stored file of a call (a regular file only); false when nothing was deleted.
bool RemoveStoredFile(const std::string& recFolder, const StoredCallKey& key);

}  // namespace sn::server
