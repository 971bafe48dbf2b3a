#pragma once
#include <cstdint>
#include <mutex>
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

// Spare files of one spool folder to write journals in. Every recording's journal is made and
// removed again, and making and removing files is what costs a file system most (ext4 without
// a journal looks past every inode freed in the last minute for each new one), so a removed
// journal is renamed to a spare, and the next journal is written in a spare and renamed into
// place. Spares are hidden temporaries ("." + "j" ... ".tmp"): nothing takes them for a
// recording, and a start removes them with the other temporaries (as does the end of their
// owner, for those it kept).
class JournalSpares {
 public:
  explicit JournalSpares(std::string tempData) : tempData_(std::move(tempData)) {}
  ~JournalSpares();
  JournalSpares(const JournalSpares&) = delete;
  JournalSpares& operator=(const JournalSpares&) = delete;

  // A name to write the next journal under: a kept spare, else a new one.
  std::string Take();
  // A name for a file to become a spare; empty when enough are kept (it is removed instead).
  std::string Room();
  // Keeps `name` (given by Take or Room) as a spare for a later Take.
  void Keep(std::string name);

 private:
  static constexpr size_t kMostKept = 16;
  const std::string tempData_;
  std::mutex mu_;
  std::vector<std::string> kept_;
  uint64_t next_ = 0;
};

// Written whole under a temporary name (a spare, when `spares` are given) and renamed over the
// old one, so a kill leaves the old journal or the new one. With spares the old journal is
// exchanged with the new one and becomes a spare itself. False with errno set when it could not
// be written.
bool WriteJournal(const std::string& tempData, const std::string& spoolName,
                  const FilingJournal& journal, JournalSpares* spares = nullptr);
// The first journal of a recording, while none that reads is there. Without spares it is
// written under its own name at once, which spares the spool folder a rename: a kill while it is
// written leaves a journal that does not read, which counts as none, and the recording is still
// in the spool then, so it is filed from the start. With spares it is written as WriteJournal
// does. What is already there under that name is replaced. False with errno set when it could
// not be written.
bool CreateJournal(const std::string& tempData, const std::string& spoolName,
                   const FilingJournal& journal, JournalSpares* spares = nullptr);
// nullopt when there is none (or it is not a regular file, or unreadable).
std::optional<FilingJournal> ReadJournal(const std::string& tempData, const std::string& spoolName);
// With spares the journal is renamed to one, while fewer than enough are kept.
void RemoveJournal(const std::string& tempData, const std::string& spoolName,
                   JournalSpares* spares = nullptr);

// Temporary names of journals being written ("." + journal name + ".tmp") and of spares.
bool IsJournalTemporary(std::string_view name);

}  // namespace sn::manager
