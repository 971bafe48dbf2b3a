#pragma once
#include <string>
#include <vector>

namespace sn::service {

// What the service does with what it finds in the spool when it starts and when it stops.
// Finished recordings ("0"), the manager's parts ("1") and its filing journals are the
// manager's: kept, so that the manager takes them when it starts. A growing one ("3") left by a run
// that ended without finishing it gets the header of what it holds and is handed over. Any other
// regular file whose name is longer than 4 characters (notices, strays) is deleted. Only plain
// entries of the spool itself are touched: no sub-folder is entered, no symbolic link followed.
struct SpoolSweep {
  std::vector<std::string> finalized;  // "3" names handed over (their "0" names)
  std::vector<std::string> kept;       // "0" recordings left for the manager
  std::vector<std::string> deleted;
  std::vector<std::string> failed;  // entries that should have gone or changed and did not
};

SpoolSweep SweepSpool(const std::string& spoolFolder);

// True when the spool holds a finished recording the manager has not taken yet, or the filing
// journal of one it has not finished.
bool SpoolHasFinishedRecordings(const std::string& spoolFolder);
// The same, counting only recordings the manager can file: those whose recorder has a slot in
// its family's device table under `managerDir` (or whose table cannot be read just now).
bool SpoolHasRecordingsToFile(const std::string& spoolFolder, const std::string& managerDir);

// Rewrites the header of a recording of `name` (its family from the serial in the name) so
// that it describes the whole audio the file holds; false when it is no recording or cannot
// be written.
bool FinalizeHeader(int folderFd, const std::string& name);

}  // namespace sn::service
