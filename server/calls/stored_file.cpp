#include "server/calls/stored_file.h"

#include "common/recording/store_path.h"

namespace sn::server {
namespace {

UniqueFd OpenDayFolder(const std::string& recFolder, const StoredCallKey& key) {
  if (!key.NamesFile()) return UniqueFd();
  const UniqueFd root = OpenFolder(StoreRoot(recFolder));
  return root.ok() ? OpenFolderAt(root.get(), key.dayFolder) : UniqueFd();
}

}  // namespace

UniqueFd OpenStoredFile(const std::string& recFolder, const StoredCallKey& key, bool forWriting) {
  const UniqueFd day = OpenDayFolder(recFolder, key);
  return day.ok() ? OpenRegularFileAt(day.get(), key.fileName, forWriting) : UniqueFd();
}

bool RemoveStoredFile(const std::string& recFolder, const StoredCallKey& key) {
  const UniqueFd day = OpenDayFolder(recFolder, key);
  return day.ok() && RemoveRegularFileAt(day.get(), key.fileName);
}

}  // namespace sn::server
