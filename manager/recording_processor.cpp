#include "manager/recording_processor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/recording/recording_trailer.h"
#include "common/recording/store_path.h"
#include "common/text/number_list.h"
#include "common/text/outside_text.h"
#include "manager/dialled_number.h"
#include "manager/extension_recorder.h"
#include "manager/number_lookup.h"
#include "manager/recording_filter.h"
#include "manager/store_mover.h"

namespace sn::manager {
namespace {

constexpr std::chrono::milliseconds kDeletePause{10};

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

}  // namespace

ProcessResult FileRecordingProcessor::Process(const RecordingJob& job) {
  const auto fields = TakeSpoolFields(job.spoolName);
  if (!fields) return Finish(job, {ProcessResult::kFailed, "имя не подходит для хранилища"});
  const SpoolFields& f = *fields;
  const std::string spoolPath = env_.managerDir + "/TempData/" + job.spoolName;

  Call call;
  bool resumed = false;
  {
    std::lock_guard lock(pendingMutex_);
    auto it = pending_.find(job.spoolName);
    if (it != pending_.end()) {
      call = it->second;
      resumed = true;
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

  if (!resumed) {
    struct stat st;
    if (::stat(spoolPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return ProcessResult::kDone;  // gone meanwhile: nothing to file
    call.size = static_cast<uint64_t>(st.st_size);
    if (call.size < kSmallestStoredSize) {
      return DeleteSpoolFile(spoolPath)
                 ? ProcessResult::kDone
                 : Finish(job, {ProcessResult::kFailed, "не удаётся удалить короткую запись"});
    }
  }

  if ((!dayFolderThere && (!MakeFolder(StoreRoot(s.recFolder)) || !MakeFolder(dayFolder))) ||
      ::access(dayFolder.c_str(), W_OK | X_OK) != 0) {
    return Finish(job,
                  {ProcessResult::kRetryLater,
                   "папка \"" + dayFolder + "\" недоступна для записи: " + std::strerror(errno)});
  }

  if (!resumed || call.lookup) {
    const Step assembled =
        resumed ? ContinueLookup(job, s, call) : Assemble(job, s, f, spoolPath, call);
    if (assembled.result == ProcessResult::kLookUpLater) {
      KeepPending(job.spoolName, call);
      return ProcessResult::kLookUpLater;
    }
    if (assembled.result != ProcessResult::kDone) return Finish(job, assembled);
  }

  Step stored{ProcessResult::kDone, ""};
  if (!call.keep) {
    if (!DeleteSpoolFile(spoolPath)) stored = {ProcessResult::kFailed, "не удаётся удалить запись"};
  } else if (call.split) {
    stored = StoreParts(job, s, f, call);
  } else {
    stored = StoreWhole(job, s, f, spoolPath, call);
  }

  if (stored.result == ProcessResult::kDone) {
    std::lock_guard lock(pendingMutex_);
    pending_.erase(job.spoolName);
  } else {
    KeepPending(job.spoolName, call);
  }
  return Finish(job, stored);
}

FileRecordingProcessor::Step FileRecordingProcessor::Assemble(const RecordingJob& job,
                                                              const ManagerSettings& s,
                                                              const SpoolFields& f,
                                                              const std::string& spoolPath,
                                                              Call& call) {
  const int byteRate = ByteRate(job.vbFamily);
  const int64_t minLen = s.minLen < 2 ? 1 : s.minLen;
  if (call.size <= static_cast<uint64_t>(minLen) * static_cast<uint64_t>(byteRate) + 44) {
    call.keep = false;
    return {ProcessResult::kDone, ""};
  }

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
    return ContinueLookup(job, s, call);
  }
  if (s.numberMode == 2) {
    if (job.vbFamily && call.size > 16000) {
      int32_t lastDigitEnd = 0;
      call.number = ScanDialledDigits(DialledDigitsLength(call.size), spoolPath, job.toneDialling,
                                      lastDigitEnd);
    }
  }
  return {ProcessResult::kDone, ""};
}

FileRecordingProcessor::Step FileRecordingProcessor::ContinueLookup(const RecordingJob& job,
                                                                    const ManagerSettings& s,
                                                                    Call& call) {
  if (!call.lookup->Try(env_.callLists)) return {ProcessResult::kLookUpLater, ""};
  const FoundCall found = call.lookup->found();
  const LookupRequest request = call.lookup->request();
  call.lookup.reset();
  call.lookupSettings.reset();

  call.number = BlankControlCharacters(found.number);
  call.callerId = BlankControlCharacters(found.callerId);
  for (const auto& e : found.extensions) call.extensions.push_back(BlankControlCharacters(e));
  call.stamps = found.extensionStamps;

  if (!found.mainFound) {
    if (s.logging) env_.log.WriteLog(FailedLookupText(env_.callLists, env_.clock, request));
  } else if (s.splitTransfers && s.numberMode == 3 && call.extensions.size() >= 2) {
    auto parts = env_.splitter.WriteParts(job.spoolName, call.size, call.stamps, job.vbFamily);
    if (parts.size() == call.extensions.size()) {
      call.parts = std::move(parts);
      call.split = true;
    }
  }

  if (s.recFilter == kFilterExclude) ParseNumberList(s.excludeList, call.filterList);
  if (s.recFilter == kFilterInclude) ParseNumberList(s.includeList, call.filterList);
  call.keep =
      call.parts.empty() ? KeepRecording(s.recFilter, call.filterList, call.extensions) : true;
  return {ProcessResult::kDone, ""};
}

FileRecordingProcessor::Step FileRecordingProcessor::PutIntoStore(
    const RecordingJob& job, const ManagerSettings& s, const std::string& path,
    const std::string& name, const std::string& dayFolder, const std::string& hhmmss,
    const std::string& tagText, std::string& storedTime) {
  const std::string lineName = BlankControlCharacters(job.lineName);
  const std::string& format = job.vbFamily ? s.fmt1 : s.fmt2;
  const int tag = FormatTag(format);
  const int ownTag = job.vbFamily ? 1 : 6;

  StoreResult r;
  bool converted = false;
  if (tag != 0 && tag != ownTag) {
    ConvertRequest request{
        path, name, job.vbFamily, format, dayFolder, StoredFileName(lineName, hhmmss), tagText};
    std::string file;
    {
      TimedLockGuard guard(env_.storeLock);
      if (guard.locked()) file = env_.converter.Convert(request);
    }
    if (!file.empty()) {
      converted = true;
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
    r = AppendTrailerAndMove(path, dayFolder, lineName, hhmmss, tagText, env_.storeLock,
                             env_.clock);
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

FileRecordingProcessor::Step FileRecordingProcessor::StoreWhole(const RecordingJob& job,
                                                                const ManagerSettings& s,
                                                                const SpoolFields& f,
                                                                const std::string& spoolPath,
                                                                const Call& call) {
  const std::string tagText =
      BuildTagText(call.number, Joined(call.extensions, ","), call.callerId);
  const std::string dayFolder = DayFolderPath(s.recFolder, f.dayName);
  std::string storedTime;
  const Step step = PutIntoStore(job, s, spoolPath, job.spoolName, dayFolder, StoreTimeText(f.time),
                                 tagText, storedTime);
  if (step.result != ProcessResult::kDone || storedTime.empty()) return step;

  // The notice follows the store, so that the data server finds the file it announces.
  WriteNotice(f, job.lineName, f.date + " " + SpacedTime(storedTime),
              Seconds(call.size, NoticeByteRate(f.serial, job.vbFamily)), tagText, job.spoolName);

  if (s.useDb) {
    StoredCall stored;
    stored.lineName = job.lineName;
    stored.date = f.date;
    stored.storedTime = storedTime;
    stored.durationSeconds = Seconds(call.size, ByteRate(job.vbFamily));
    stored.extensions = call.extensions;
    stored.number = call.number;
    stored.callerId = call.callerId;
    stored.numberMode = s.numberMode;
    stored.byteRate = ByteRate(job.vbFamily);
    if (s.numberMode == 3 && call.extensions.size() >= 2)
      stored.legs = env_.splitter.SplitOffsets(job.spoolName, call.size, call.stamps, job.vbFamily);
    env_.rows.Insert(s.dbFolder, RowsOfWholeRecording(stored));
  }
  return {ProcessResult::kDone, ""};
}

FileRecordingProcessor::Step FileRecordingProcessor::StoreParts(const RecordingJob& job,
                                                                const ManagerSettings& s,
                                                                const SpoolFields& f, Call& call) {
  const std::string dayFolder = DayFolderPath(s.recFolder, f.dayName);
  const size_t total = call.extensions.size();
  while (!call.parts.empty()) {
    const SpoolPart part = call.parts.front();
    const size_t index = total - call.parts.size();
    const std::string& extension = index < total ? call.extensions[index] : std::string();
    const std::string path = env_.managerDir + "/TempData/" + part.name;
    const auto partFields = TakeSpoolFields(part.name);

    if (!KeepPart(s.recFilter, call.filterList, extension) || !partFields) {
      // A part the filter leaves out is discarded like a whole recording it leaves out.
      if (!DeleteSpoolFile(path))
        return {ProcessResult::kFailed, "не удаётся удалить часть " + part.name};
      call.parts.erase(call.parts.begin());
      continue;
    }
    const std::string tagText = BuildTagText(call.number, extension, call.callerId);
    const int64_t seconds = Seconds(part.size, ByteRate(job.vbFamily));
    // A part is announced before it is stored; its notice carries the part's own start.
    if (!call.partAnnounced) {
      WriteNotice(*partFields, job.lineName, partFields->date + " " + partFields->time,
                  Seconds(part.size, NoticeByteRate(f.serial, job.vbFamily)), tagText, part.name);
      call.partAnnounced = true;
    }
    std::string storedTime;
    const Step step = PutIntoStore(job, s, path, part.name, dayFolder,
                                   StoreTimeText(partFields->time), tagText, storedTime);
    if (step.result != ProcessResult::kDone) return step;
    if (storedTime.empty()) {  // the part vanished: nothing of it to enter
      call.partAnnounced = false;
      call.parts.erase(call.parts.begin());
      continue;
    }
    if (s.useDb) {
      env_.rows.Insert(s.dbFolder,
                       {RowOfPart(job.lineName, partFields->date, storedTime, seconds, extension,
                                  !call.firstPartStored, call.number, call.callerId)});
    }
    call.firstPartStored = true;
    call.partAnnounced = false;
    call.parts.erase(call.parts.begin());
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
