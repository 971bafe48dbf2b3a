#include "manager/recording_processor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/recording/recording_trailer.h"
#include "common/recording/spool_header.h"
#include "common/recording/spool_name.h"
#include "common/recording/store_path.h"
#include "common/text/number_list.h"
#include "common/text/outside_text.h"
#include "manager/dialled_number.h"
#include "manager/extension_recorder.h"
#include "manager/number_lookup.h"
#include "manager/recording_filter.h"
#include "manager/store_mover.h"
#include "manager/transfer_split.h"

namespace sn::manager {
namespace {

constexpr std::chrono::milliseconds kDeletePause{10};
// A kill leaves copy temporaries in the day folder of the recording; a restart looks this far.
constexpr int kStaleTemporaryDays = 31;

// The recorder line a recording is of, as its spool name writes it: "SERIAL - 05".
std::string LineOf(const SpoolFields& f) {
  return f.serial + " - " + f.channel;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the folder when missing; false when it is not there afterwards.
bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  return errno == EEXIST && IsFolder(path);
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
  return out;
}

// The format tag of a storage format record; 0 when none has been read.
int FormatTag(const std::string& format) {
  if (format.size() < 2) return 0;
  return static_cast<unsigned char>(format[0]) | static_cast<unsigned char>(format[1]) << 8;
}

// Seconds of audio of a spool or part file: (size - 44) over the byte rate, for every family.
int64_t Seconds(uint64_t size, int byteRate) {
  return size > 44 ? static_cast<int64_t>((size - 44) / static_cast<uint64_t>(byteRate)) : 0;
}

int ByteRate(bool vbFamily) {
  return vbFamily ? 8000 : 16000;
}

// A notice's byte rate follows the serial's family letter.
int NoticeByteRate(const std::string& serial, bool vbFamily) {
  if (serial.size() >= 9 && (serial[8] == 'A' || serial[8] == 'C')) return 16000;
  if (serial.size() >= 9 && serial[8] == 'B') return 8000;
  return ByteRate(vbFamily);
}

// "hhmmss" -> "hh mm ss"; another text is kept.
std::string SpacedTime(const std::string& hhmmss) {
  if (hhmmss.size() != 6) return hhmmss;
  return hhmmss.substr(0, 2) + " " + hhmmss.substr(2, 2) + " " + hhmmss.substr(4, 2);
}

int64_t ToMs(Clock::WallTime t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::vector<Clock::WallTime> Stamps(const FilingJournal& j) {
  std::vector<Clock::WallTime> out;
  for (int64_t ms : j.stampsMs) out.push_back(Clock::WallTime{std::chrono::milliseconds(ms)});
  return out;
}

// The regular file at `path`: its inode, or 0 when there is none there (a link is none).
uint64_t InodeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_ino);
}

// The header of a spool recording, read without following a link; empty when unreadable.
std::string ReadHeader(const std::string& path, size_t length) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string header(length, '\0');
  const ssize_t n = ::pread(fd, header.data(), length, 0);
  ::close(fd);
  if (n != static_cast<ssize_t>(length)) return std::string();
  return header;
}

}  // namespace

void FileRecordingProcessor::AtStart() {
  const std::string tempData = env_.managerDir + "/TempData";
  if (DIR* dir = ::opendir(tempData.c_str())) {
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir))
      if (IsJournalTemporary(e->d_name)) stale.push_back(e->d_name);
    ::closedir(dir);
    for (const auto& name : stale) ::unlink((tempData + "/" + name).c_str());
  }
  const auto snapshot = env_.settings.Snapshot();
  if (snapshot && !snapshot->recFolder.empty())
    RemoveStaleStoreTemporaries(StoreRoot(snapshot->recFolder), kStaleTemporaryDays);
}

ProcessResult FileRecordingProcessor::Process(const RecordingJob& job) {
  const auto fields = TakeSpoolFields(job.spoolName);
  if (!fields) return Finish(job, {ProcessResult::kFailed, "имя не подходит для хранилища"});
  const SpoolFields& f = *fields;
  const std::string tempData = env_.managerDir + "/TempData";
  const std::string spoolPath = tempData + "/" + job.spoolName;

  Call call;
  if (auto journal = ReadJournal(tempData, job.spoolName)) {
    call.journal = std::move(*journal);
    call.resumed = true;
  } else {
    std::lock_guard lock(pendingMutex_);
    auto it = pending_.find(job.spoolName);
    if (it != pending_.end()) {
      call = it->second;
      // A look-up between its tries has done none of the filing steps yet.
      call.resumed = !call.lookup;
    }
  }

  // A look-up under way goes on with the settings its recording was taken with.
  const auto snapshot = call.lookupSettings ? call.lookupSettings : env_.settings.Snapshot();
  if (!snapshot) return Finish(job, {ProcessResult::kRetryLater, "настройки заняты"});
  const ManagerSettings& s = *snapshot;

  // A store that cannot be reached keeps the recording in the spool until it is back. The day
  // folder is there for all but a day's first recording, which alone needs the folders made.
  const std::string dayFolder = DayFolderPath(s.recFolder, f.dayName);
  const bool dayFolderThere = !s.recFolder.empty() && IsFolder(dayFolder);
  if (!dayFolderThere && (s.recFolder.empty() || !IsFolder(s.recFolder)))
    return Finish(job, {ProcessResult::kRetryLater, "нет папки записей \"" + s.recFolder + "\""});

  // The spool file is looked at when it is first handed over, not on each try of its look-up.
  const bool firstTry = !call.resumed && !call.lookup;
  struct stat st {};
  if (firstTry) {
    if (::lstat(spoolPath.c_str(), &st) != 0) return ProcessResult::kDone;  // gone meanwhile
    if (!S_ISREG(st.st_mode)) {
      env_.log.Write(" Запись " + BlankControlCharacters(job.spoolName) +
                     " не обычный файл и оставлена в TempData");
      return ProcessResult::kDone;
    }
    call.size = static_cast<uint64_t>(st.st_size);
    if (call.size < kSmallestStoredSize) {
      TellDropped(job, f,
                  "длиной " + std::to_string(call.size) + " байт слишком коротка и удалена");
      return DeleteSpoolFile(spoolPath)
                 ? ProcessResult::kDone
                 : Finish(job, {ProcessResult::kFailed, "не удаётся удалить короткую запись"});
    }
    const Family family =
        job.vbFamily ? Family::kVB
                     : (f.serial.size() >= 9 && f.serial[8] == 'C' ? Family::kVC : Family::kVA);
    const size_t headerLength = SpoolHeaderLength(family);
    if (!SpoolHeaderFits(family, ReadHeader(spoolPath, headerLength), call.size)) {
      // Not what the service writes: kept for a person to look at, never filed or deleted.
      env_.log.Write(" Запись " + BlankControlCharacters(job.spoolName) +
                     " не начинается заголовком WAV своего семейства и оставлена в TempData");
      return ProcessResult::kDone;
    }
  }

  if ((!dayFolderThere && (!MakeFolder(StoreRoot(s.recFolder)) || !MakeFolder(dayFolder))) ||
      ::access(dayFolder.c_str(), W_OK | X_OK) != 0) {
    return Finish(job,
                  {ProcessResult::kRetryLater,
                   "папка \"" + dayFolder + "\" недоступна для записи: " + std::strerror(errno)});
  }

  if (!call.resumed) {
    const Step assembled =
        call.lookup ? ContinueLookup(s, call) : Assemble(job, s, f, spoolPath, call);
    if (assembled.result == ProcessResult::kLookUpLater) {
      KeepPending(job.spoolName, call);
      return ProcessResult::kLookUpLater;
    }
    if (assembled.result != ProcessResult::kDone) return Finish(job, assembled);
    if (call.keep) {
      call.journal.lineName = job.lineName;
      call.journal.vbFamily = job.vbFamily;
      if (!call.journal.split) {
        // After a look-up of several tries the file is looked at again for what is filed.
        const uint64_t inode = firstTry ? static_cast<uint64_t>(st.st_ino) : InodeOf(spoolPath);
        if (inode == 0) return ProcessResult::kDone;  // gone meanwhile, or no longer a file
        call.journal.units = {FilingUnit{job.spoolName, call.size, inode, 0, -1}};
      }
      SaveJournal(job.spoolName, call, true);  // none that reads is there yet
      Reached("journal");
    }
  }

  Step stored{ProcessResult::kDone, ""};
  if (!call.keep) {
    if (!DeleteSpoolFile(spoolPath)) stored = {ProcessResult::kFailed, "не удаётся удалить запись"};
  } else if (call.journal.split) {
    stored = StoreParts(job, s, f, call);
  } else {
    stored = StoreWhole(job, s, f, call);
  }

  if (stored.result == ProcessResult::kDone) {
    RemoveJournal(tempData, job.spoolName, &spares_);
    std::lock_guard lock(pendingMutex_);
    pending_.erase(job.spoolName);
    journalFailed_.erase(job.spoolName);
    std::erase_if(announced_,
                  [&](const std::string& k) { return k.rfind(job.spoolName + "\t", 0) == 0; });
  } else {
    KeepPending(job.spoolName, call);
  }
  return Finish(job, stored);
}

void FileRecordingProcessor::SaveJournal(const std::string& spoolName, const Call& call,
                                         bool first) {
  const std::string tempData = env_.managerDir + "/TempData";
  if (first ? CreateJournal(tempData, spoolName, call.journal, &spares_)
            : WriteJournal(tempData, spoolName, call.journal, &spares_))
    return;
  const int err = errno;
  // Filing goes on: only a kill before it ends would lose what the journal holds.
  std::lock_guard lock(pendingMutex_);
  if (journalFailed_.insert(spoolName).second)
    env_.log.Write(" Журнал записи " + BlankControlCharacters(spoolName) +
                   " не записан: " + std::strerror(err));
}

FileRecordingProcessor::Step FileRecordingProcessor::Assemble(const RecordingJob& job,
                                                              const ManagerSettings& s,
                                                              const SpoolFields& f,
                                                              const std::string& spoolPath,
                                                              Call& call) {
  const int byteRate = ByteRate(job.vbFamily);
  const int64_t minLen = s.minLen < 2 ? 1 : s.minLen;
  if (call.size <= static_cast<uint64_t>(minLen) * static_cast<uint64_t>(byteRate) + 44) {
    TellDropped(job, f,
                "длиной " + std::to_string(call.size) + " байт короче минимальной длины звонка (" +
                    std::to_string(minLen) + " с) и удалена");
    call.keep = false;
    return {ProcessResult::kDone, ""};
  }
  room_.Written(LineOf(f));
  FilingJournal& j = call.journal;

  if (s.numberMode == 1 || s.numberMode == 3) {
    LookupRequest request;
    request.lineName = job.lineName;
    request.extensionRecorder = (f.serial.size() >= 9 && f.serial[8] == 'C') ||
                                IsExtensionRecorder(env_.managerDir, f.serial, env_.clock);
    request.hiddenNumbers = s.hiddenNumbers;
    const Clock::WallTime begun =
        job.acceptedAt == Clock::WallTime{} ? env_.clock.Now() : job.acceptedAt;
    call.lookup.emplace(std::move(request), begun);
    call.lookupSettings = s;
    return ContinueLookup(s, call);
  }
  if (s.numberMode == 2) {
    if (job.vbFamily && call.size > 16000) {
      int32_t lastDigitEnd = 0;
      j.number = ScanDialledDigits(DialledDigitsLength(call.size), spoolPath, job.toneDialling,
                                   lastDigitEnd);
    }
  }
  return {ProcessResult::kDone, ""};
}

FileRecordingProcessor::Step FileRecordingProcessor::ContinueLookup(const ManagerSettings& s,
                                                                    Call& call) {
  if (!call.lookup->Try(env_.callLists)) return {ProcessResult::kLookUpLater, ""};
  const FoundCall found = call.lookup->found();
  const LookupRequest request = call.lookup->request();
  call.lookup.reset();
  call.lookupSettings.reset();

  FilingJournal& j = call.journal;
  j.number = BlankControlCharacters(found.number);
  j.callerId = BlankControlCharacters(found.callerId);
  for (const auto& e : found.extensions) j.extensions.push_back(BlankControlCharacters(e));
  for (const auto& t : found.extensionStamps) j.stampsMs.push_back(ToMs(t));

  if (!found.mainFound) {
    if (s.logging) env_.log.WriteLog(FailedLookupText(env_.callLists, env_.clock, request));
  } else if (s.splitTransfers && s.numberMode == 3 && j.extensions.size() >= 2) {
    j.split = true;  // the parts are written once the journal holds the call
  }

  if (s.recFilter == kFilterExclude) ParseNumberList(s.excludeList, call.filterList);
  if (s.recFilter == kFilterInclude) ParseNumberList(s.includeList, call.filterList);
  call.keep = j.split ? true : KeepRecording(s.recFilter, call.filterList, j.extensions);
  return {ProcessResult::kDone, ""};
}

FileRecordingProcessor::Step FileRecordingProcessor::PutIntoStore(
    const RecordingJob& job, const ManagerSettings& s, const std::string& path,
    const std::string& name, const std::string& dayFolder, const std::string& hhmmss,
    const std::string& tagText, std::string& storedTime, const BeforeNaming& beforeNaming) {
  const std::string lineName = BlankControlCharacters(job.lineName);
  const std::string& format = job.vbFamily ? s.fmt1 : s.fmt2;
  const int tag = FormatTag(format);
  const int ownTag = job.vbFamily ? 1 : 6;

  StoreResult r;
  bool converted = false;
  if (tag != 0 && tag != ownTag) {
    int storeError = 0;
    ConvertRequest request{path,    name,       job.vbFamily,
                           format,  dayFolder,  StoredFileName(lineName, hhmmss),
                           tagText, &storeError};
    std::string file;
    {
      TimedLockGuard guard(env_.storeLock);
      if (guard.locked()) file = env_.converter.Convert(request);
    }
    if (file.empty() && IsNoRoomError(storeError))
      return {ProcessResult::kRetryLater,
              std::string("конвертированная запись не помещается в хранилище: ") +
                  std::strerror(storeError)};
    if (!file.empty()) {
      converted = true;
      if (beforeNaming) beforeNaming(InodeOf(file));
      r = MoveIntoStore(file, dayFolder, lineName, hhmmss, env_.storeLock, env_.clock);
      if (r.outcome != StoreOutcome::kStored) {
        ::unlink(file.c_str());
        if (r.outcome == StoreOutcome::kSourceMissing) r.outcome = StoreOutcome::kFailed;
      } else if (!DeleteSpoolFile(path)) {
        env_.log.Write(" Запись " + name + " сохранена, но не удалена из TempData");
      }
    } else {
      env_.log.Write(" Конвертация в формат " + std::to_string(tag) + " недоступна: запись " +
                     name + " сохранена без конвертации");
    }
  }
  if (!converted) {
    r = AppendTrailerAndMove(path, dayFolder, lineName, hhmmss, tagText, env_.storeLock, env_.clock,
                             beforeNaming, [this] { Reached("trailer"); });
  }
  switch (r.outcome) {
    case StoreOutcome::kStored:
      storedTime = r.storedTime;
      return {ProcessResult::kDone, ""};
    case StoreOutcome::kStoreUnreachable:
      return {ProcessResult::kRetryLater, r.error};
    case StoreOutcome::kSourceMissing:
      // Removed from the spool meanwhile: there is nothing left to file.
      env_.log.Write(" Запись " + name + " исчезла из TempData до сохранения");
      return {ProcessResult::kDone, ""};
    case StoreOutcome::kFailed:
      break;
  }
  return {ProcessResult::kFailed, r.error};
}

FileRecordingProcessor::Step FileRecordingProcessor::StoreUnit(
    const RecordingJob& job, const ManagerSettings& s, Call& call, const std::string& dayFolder,
    const std::string& hhmmss, const std::string& tagText, std::string& storedTime, bool& fresh) {
  FilingUnit& unit = call.journal.units.front();
  const std::string path = env_.managerDir + "/TempData/" + unit.name;
  // Only a resumed try asks what is in the spool: a fresh one has just looked at the file.
  const uint64_t here = call.resumed ? InodeOf(path) : 0;
  fresh = false;
  // The file still in the spool and no copy of it made: it has not reached the store.
  const bool maybeStored = call.resumed && !(here != 0 && here == unit.inode && unit.prepared == 0);
  if (maybeStored) {
    const StoreResult found = FindStoredFile(dayFolder, BlankControlCharacters(job.lineName),
                                             hhmmss, {unit.inode, unit.prepared});
    if (found.outcome == StoreOutcome::kStored) {
      // Stored by an earlier try; the original of a copy or a conversion may still be there.
      if (here != 0 && here == unit.inode && unit.prepared != 0) ::unlink(path.c_str());
      storedTime = found.storedTime;
      return {ProcessResult::kDone, ""};
    }
    if (here == 0) {
      env_.log.Write(" Запись " + BlankControlCharacters(unit.name) +
                     " исчезла из TempData до сохранения");
      return {ProcessResult::kDone, ""};
    }
  }
  if (unit.prepared != 0) {
    unit.prepared = 0;
    SaveJournal(job.spoolName, call);
  }
  const std::string spoolName = job.spoolName;
  auto beforeNaming = [this, &call, spoolName](uint64_t inode) {
    call.journal.units.front().prepared = inode;
    SaveJournal(spoolName, call);
  };
  const Step step =
      PutIntoStore(job, s, path, unit.name, dayFolder, hhmmss, tagText, storedTime, beforeNaming);
  fresh = step.result == ProcessResult::kDone && !storedTime.empty();
  if (fresh) Reached("stored");
  return step;
}

FileRecordingProcessor::Step FileRecordingProcessor::AnnounceAndEnter(
    const ManagerSettings& s, const SpoolFields& f, const std::string& key,
    const std::string& lineName, const std::string& start, int64_t seconds,
    const std::string& tagText, const std::vector<CallRow>& rows, bool fresh) {
  // Rows an earlier try entered are not entered again; its notice went before them.
  const bool entered =
      !fresh && s.useDb && !rows.empty() && env_.rows.Contains(s.dbFolder, rows[0]);
  if (entered) return {ProcessResult::kDone, ""};
  bool announce = false;
  {
    std::lock_guard lock(pendingMutex_);
    announce = announced_.insert(key).second;
  }
  // The notice follows the store, so that the data server finds the file it announces.
  if (announce) WriteNotice(f, lineName, start, seconds, tagText, key.substr(key.find('\t') + 1));
  Reached("announced");
  if (s.useDb && !env_.rows.Insert(s.dbFolder, rows))
    return {ProcessResult::kRetryLater, "строки не записаны в базу данных"};
  Reached("entered");
  return {ProcessResult::kDone, ""};
}

FileRecordingProcessor::Step FileRecordingProcessor::StoreWhole(const RecordingJob& job,
                                                                const ManagerSettings& s,
                                                                const SpoolFields& f, Call& call) {
  const FilingJournal& j = call.journal;
  if (j.units.empty()) return {ProcessResult::kDone, ""};
  const uint64_t size = j.units.front().size;
  const std::string tagText = BuildTagText(j.number, Joined(j.extensions, ","), j.callerId);
  const std::string dayFolder = DayFolderPath(s.recFolder, f.dayName);
  std::string storedTime;
  bool fresh = false;
  const Step step =
      StoreUnit(job, s, call, dayFolder, StoreTimeText(f.time), tagText, storedTime, fresh);
  if (step.result != ProcessResult::kDone || storedTime.empty()) return step;

  std::vector<CallRow> rows;
  if (s.useDb) {
    StoredCall stored;
    stored.lineName = job.lineName;
    stored.date = f.date;
    stored.storedTime = storedTime;
    stored.durationSeconds = Seconds(size, ByteRate(job.vbFamily));
    stored.extensions = j.extensions;
    stored.number = j.number;
    stored.callerId = j.callerId;
    stored.numberMode = s.numberMode;
    stored.byteRate = ByteRate(job.vbFamily);
    if (s.numberMode == 3 && j.extensions.size() >= 2)
      stored.legs = env_.splitter.SplitOffsets(job.spoolName, size, Stamps(j), job.vbFamily);
    rows = RowsOfWholeRecording(stored);
  }
  return AnnounceAndEnter(s, f, job.spoolName + "\t" + job.spoolName, job.lineName,
                          f.date + " " + SpacedTime(storedTime),
                          Seconds(size, NoticeByteRate(f.serial, job.vbFamily)), tagText, rows,
                          fresh);
}

FileRecordingProcessor::Step FileRecordingProcessor::WritePartFiles(const RecordingJob& job,
                                                                    Call& call) {
  FilingJournal& j = call.journal;
  const std::string folder = env_.managerDir + "/TempData";
  const std::string spoolPath = folder + "/" + job.spoolName;
  const uint64_t spoolInode = InodeOf(spoolPath);
  if (spoolInode == 0) {
    env_.log.Write(" Запись " + BlankControlCharacters(job.spoolName) +
                   " исчезла из TempData до разделения");
    return {ProcessResult::kDone, ""};
  }
  if (call.size == 0) {
    struct stat st {};
    if (::lstat(spoolPath.c_str(), &st) == 0) call.size = static_cast<uint64_t>(st.st_size);
  }
  const auto stamps = Stamps(j);
  if (call.resumed) {
    // Parts a killed try had begun to write are its own: made again from the recording.
    const bool vb = job.spoolName.size() > 29 ? job.spoolName[29] == 'B' : job.vbFamily;
    const auto legs = TransferLegs(job.spoolName, call.size, stamps, vb);
    for (size_t i = 0; i < legs.size(); ++i) {
      const std::string name =
          i == 0 ? WithState(job.spoolName, kStatePart) : PartName(job.spoolName, legs[i].start);
      ::unlink((folder + "/" + name).c_str());
    }
  }
  auto parts = env_.splitter.WritePartFiles(job.spoolName, call.size, stamps, job.vbFamily);
  j.units.clear();
  if (parts.size() != j.extensions.size()) {
    for (const auto& p : parts) ::unlink((folder + "/" + p.name).c_str());
    // Not split: the recording is filed whole, as the filter decides.
    j.split = false;
    j.units = {FilingUnit{job.spoolName, call.size, spoolInode, 0, -1}};
    SaveJournal(job.spoolName, call);
    return {ProcessResult::kDone, ""};
  }
  for (size_t i = 0; i < parts.size(); ++i)
    j.units.push_back(FilingUnit{parts[i].name, parts[i].size,
                                 InodeOf(folder + "/" + parts[i].name), 0, static_cast<int>(i)});
  j.partsWritten = true;
  SaveJournal(job.spoolName, call);
  Reached("parts");
  // The parts are noted: the recording itself may go.
  ::unlink(spoolPath.c_str());
  return {ProcessResult::kDone, ""};
}

FileRecordingProcessor::Step FileRecordingProcessor::StoreParts(const RecordingJob& job,
                                                                const ManagerSettings& s,
                                                                const SpoolFields& f, Call& call) {
  FilingJournal& j = call.journal;
  if (call.filterList.empty()) {
    if (s.recFilter == kFilterExclude) ParseNumberList(s.excludeList, call.filterList);
    if (s.recFilter == kFilterInclude) ParseNumberList(s.includeList, call.filterList);
  }
  if (!j.partsWritten) {
    const Step written = WritePartFiles(job, call);
    if (written.result != ProcessResult::kDone) return written;
    if (!j.split) {
      if (KeepRecording(s.recFilter, call.filterList, j.extensions))
        return StoreWhole(job, s, f, call);
      if (!DeleteSpoolFile(env_.managerDir + "/TempData/" + job.spoolName))
        return {ProcessResult::kFailed, "не удаётся удалить запись"};
      return written;
    }
    if (j.units.empty()) return written;
  } else {
    // Noted, but a kill came before the recording was removed.
    ::unlink((env_.managerDir + "/TempData/" + job.spoolName).c_str());
  }
  const std::string dayFolder = DayFolderPath(s.recFolder, f.dayName);
  while (!j.units.empty()) {
    const FilingUnit part = j.units.front();
    const std::string& extension =
        part.extension >= 0 && static_cast<size_t>(part.extension) < j.extensions.size()
            ? j.extensions[static_cast<size_t>(part.extension)]
            : std::string();
    const std::string path = env_.managerDir + "/TempData/" + part.name;
    const auto partFields = TakeSpoolFields(part.name);

    if (!KeepPart(s.recFilter, call.filterList, extension) || !partFields) {
      // A part the filter leaves out is discarded like a whole recording it leaves out.
      if (!DeleteSpoolFile(path))
        return {ProcessResult::kFailed, "не удаётся удалить часть " + part.name};
      j.units.erase(j.units.begin());
      SaveJournal(job.spoolName, call);
      continue;
    }
    const std::string tagText = BuildTagText(j.number, extension, j.callerId);
    const int64_t seconds = Seconds(part.size, ByteRate(job.vbFamily));
    std::string storedTime;
    bool fresh = false;
    const Step step = StoreUnit(job, s, call, dayFolder, StoreTimeText(partFields->time), tagText,
                                storedTime, fresh);
    if (step.result != ProcessResult::kDone) return step;
    if (!storedTime.empty()) {
      // The notice of a part follows its store and names it as stored.
      std::vector<CallRow> rows;
      if (s.useDb)
        rows = {RowOfPart(job.lineName, partFields->date, storedTime, seconds, extension,
                          !j.firstPartStored, j.number, j.callerId)};
      const Step entered = AnnounceAndEnter(
          s, *partFields, job.spoolName + "\t" + part.name, job.lineName,
          partFields->date + " " + SpacedTime(storedTime),
          Seconds(part.size, NoticeByteRate(f.serial, job.vbFamily)), tagText, rows, fresh);
      if (entered.result != ProcessResult::kDone) return entered;
      j.firstPartStored = true;
    }
    j.units.erase(j.units.begin());
    call.resumed = true;  // later parts: an inode check tells what is stored
    SaveJournal(job.spoolName, call);
  }
  return {ProcessResult::kDone, ""};
}

void FileRecordingProcessor::WriteNotice(const SpoolFields& f, const std::string& lineName,
                                         const std::string& start, int64_t seconds,
                                         const std::string& tagText, const std::string& what) {
  PlayNoticeFields n{f.serial, f.channel, lineName, start, seconds, tagText};
  switch (env_.notices.Write(BuildPlayNotice(n))) {
    case PlayNoticeWriter::Result::kWritten:
      return;
    case PlayNoticeWriter::Result::kLockTimedOut:
      env_.log.Write(std::string(" Уведомление о записи ") + what + " не записано: \"" +
                     kNoticeLockName + "\" занят");
      return;
    case PlayNoticeWriter::Result::kNotWritten:
      env_.log.Write(" Уведомление о записи " + what + " не записано");
      return;
  }
}

bool FileRecordingProcessor::DeleteSpoolFile(const std::string& path) {
  for (int attempt = 0; attempt < kSpoolDeleteAttempts; ++attempt) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    env_.clock.SleepFor(kDeletePause);
  }
  return false;
}

void FileRecordingProcessor::KeepPending(const std::string& spoolName, const Call& call) {
  std::lock_guard lock(pendingMutex_);
  if (pending_.size() < kMaxPendingCalls || pending_.count(spoolName)) pending_[spoolName] = call;
}

void FileRecordingProcessor::TellDropped(const RecordingJob& job, const SpoolFields& f,
                                         const std::string& why) {
  const std::string name = BlankControlCharacters(job.spoolName);
  const std::string line = LineOf(f);
  if (!room_.Full()) {
    room_.Written(line);
    env_.log.Write(" Запись " + name + " " + why);
    return;
  }
  // Its audio could not be written: the call is lost, not short.
  if (room_.FirstLoss(line))
    env_.log.Write(" Запись " + name + " потеряна: на диске TempData нет места, звук не записан" +
                   "; о следующих потерях линии " + BlankControlCharacters(line) +
                   " до освобождения места не сообщается");
}

ProcessResult FileRecordingProcessor::Finish(const RecordingJob& job, const Step& step) {
  const std::string name = BlankControlCharacters(job.spoolName);
  if (step.result == ProcessResult::kRetryLater) {
    if (job.attempt == 1 || job.attempt % kUnreachableLogEvery == 0)
      env_.log.Write(" Запись " + name + " оставлена в TempData до следующей попытки (" +
                     std::to_string(job.attempt) + "): " + step.error);
  } else if (step.result == ProcessResult::kFailed) {
    if (job.attempt >= kMaxProcessAttempts) {
      env_.log.Write(" Запись " + name + " не обработана после " + std::to_string(job.attempt) +
                     " попыток и оставлена в TempData: " + step.error);
      std::lock_guard lock(pendingMutex_);
      pending_.erase(job.spoolName);
    } else {
      env_.log.Write(" Запись " + name + " не обработана (попытка " + std::to_string(job.attempt) +
                     "): " + step.error);
    }
  }
  return step.result;
}

}  // namespace sn::manager
