#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/recording/spool_name.h"

namespace sn::manager {

// One file on its way into the store: a whole recording or one part of a split one.
struct FilingUnit {
  std::string name;       // in TempData
  uint64_t size = 0;      // its size before the trailer
  uint64_t inode = 0;     // a rename into the store keeps it
  uint64_t prepared = 0;  // a converted or copied file in the day folder, before it is named
  int extension = -1;     // a part: index of its extension; -1 for a whole recording
};

// What the manager still has to do with a finished recording, kept beside it in TempData from
// the moment its numbers are found until its rows are in. A manager killed at any step finds
// it at the next start and goes on from there: the numbers are not looked up again (their
// entries are gone), a file already in the store is not stored twice and rows already entered
// are not entered again.
struct FilingJournal {
  std::string lineName;
  bool vbFamily = false;
  std::string number;
  std::string callerId;
  std::vector<std::string> extensions;
  std::vector<int64_t> stampsMs;  // wall-clock milliseconds, parallel to extensions
  bool split = false;             // stored as parts; `units` are the parts still to store
  bool partsWritten = false;      // the parts are in TempData (the recording itself may be too)
  bool firstPartStored = false;
  std::vector<FilingUnit> units;
};

// Journal names: JournalName and SpoolNameOfJournal of common/spool_name.h.

std::string JournalText(const FilingJournal& journal);
std::optional<FilingJournal> ParseJournal(std::string_view text);

// Written whole under a temporary name and renamed over the old one, so a kill leaves the old
// journal or the new one. False with errno set when it could not be written.
bool WriteJournal(const std::string& tempData, const std::string& spoolName,
                  const FilingJournal& journal);
// The first journal of a recording, while none that reads is there: written under its own name
// at once, which spares the spool folder a rename per recording. A kill while it is written
// leaves a journal that does not read, which counts as none, and the recording is still in the
// spool then, so it is filed from the start. What is already there under that name is replaced
// as WriteJournal does. False with errno set when it could not be written.
bool CreateJournal(const std::string& tempData, const std::string& spoolName,
                   const FilingJournal& journal);
// nullopt when there is none (or it is not a regular file, or unreadable).
std::optional<FilingJournal> ReadJournal(const std::string& tempData, const std::string& spoolName);
void RemoveJournal(const std::string& tempData, const std::string& spoolName);

// Temporary names of journals being written: "." + journal name + ".tmp".
bool IsJournalTemporary(std::string_view name);

}  // namespace sn::manager
