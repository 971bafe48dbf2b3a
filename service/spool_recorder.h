#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/settings/device_table.h"
#include "common/system/log_file.h"
#include "platform/clock.h"

namespace sn::service {

class HandOver;  // renames finished recordings "3..." -> "0..." on worker threads

// Per-line recording state of one recorder (RecordingChannel), owned by that recorder's
// reader thread. Lines are numbered from 1: VA 1..30, VB 1..4, VC 1..8 with line
// (row - 1) * 2 + channel.
struct RecordingChannel {
  bool recording = false;
  std::string filePath;
  // The file at filePath was created by this recording. Without it filePath only names the
  // recording in messages: the name may belong to another recording's file.
  bool hasFile = false;
  // Where the last search for a free name stopped: its second ("dd.mm.yyyy hh mm ss") and the
  // first step not yet found taken.
  std::string nameSearchSecond;
  int nameSearchNext = 0;
  std::string startText;  // "dd.mm.yyyy hh mm ss" as it stands in the name
  std::vector<uint8_t> ring;
  size_t writePos = 0;
  size_t unflushed = 0;
  uint64_t dataBytes = 0;
  // The line's writes fail for want of disk space (or a writable disk): told once, and again
  // when writing works.
  bool noSpace = false;
};

// The spool machinery the three readers share: names, headers, the rings, flushes, the
// final header and the hand-over, and the disconnect clean-up.
class SpoolRecorder {
 public:
  struct Context {
    std::string managerDir;  // the spool is managerDir + "/TempData"
    std::string serial;
    Family family;
    Clock* clock;
    TextLog log;  // SNService.log, reader line form (serial + " - " + message)
  };
  explicit SpoolRecorder(Context context);
  ~SpoolRecorder();  // waits for its hand-overs (bounded)

  void StartRecording(int line);
  // The frame's bytes for the line: 2 for VA and VC, 1 for VB. Ignored unless recording.
  // Inline: the readers call it for every frame of every recording line.
  void StoreSample(int line, const uint8_t* bytes) {
    RecordingChannel& ch = channels_.at(static_cast<size_t>(line - 1));
    if (!ch.recording) return;
    for (size_t i = 0; i < bytesPerFrame_; ++i) {
      if (ch.writePos == ch.ring.size()) ch.writePos = 0;
      ch.ring[ch.writePos++] = bytes[i];
    }
    ch.unflushed += bytesPerFrame_;
    ch.dataBytes += bytesPerFrame_;
  }
  // StoreSample of the families with two bytes per frame (VA, VC): their rings have an even
  // length and take whole pairs, so a pair never straddles the wrap.
  void StorePair(int line, uint8_t first, uint8_t second) {
    RecordingChannel& ch = channels_[static_cast<size_t>(line - 1)];
    if (!ch.recording) return;
    size_t pos = ch.writePos == ch.ring.size() ? 0 : ch.writePos;
    uint8_t* ring = ch.ring.data();
    ring[pos] = first;
    ring[pos + 1] = second;
    ch.writePos = pos + 2;
    ch.unflushed += 2;
    ch.dataBytes += 2;
  }
  // Writes every recording line of lines [first, first + count); resets their unflushed counts.
  void FlushRecordings(int first, int count);
  void StopRecording(int line);
  // The reader is told to stop: every open recording is stopped and handed over.
  void StopAll();
  // Disconnect clean-up after a read error: slot marked absent; each open recording is
  // written out (ring and final header) and handed over; other growing "3" files of this
  // serial are handed over as they stand.
  void ReleaseDeviceFiles(int slotIndex);
  // Blocks until every started hand-over has ended (tests, shut-down).
  void WaitForHandOvers();

  bool IsRecording(int line) const { return channels_.at(line - 1).recording; }
  const RecordingChannel& channel(int line) const { return channels_.at(line - 1); }
  const Context& context() const { return context_; }

 private:
  std::string SpoolFolder() const;
  void Log(const std::string& message) const;
  // Appends the unflushed ring bytes and rewrites the header; false after any fault.
  bool WriteRecording(RecordingChannel& ch, const char* openFailure);
  // A failed write of the line with its errno: `message` + path when `logged` (the families'
  // own messages), except that a full or read-only disk is told once per line and episode.
  void Fault(RecordingChannel& ch, int error, const char* message, bool logged);
  // A write of the line's audio succeeded: the end of a full-disk episode is told.
  void Written(RecordingChannel& ch);

  Context context_;
  std::vector<RecordingChannel> channels_;
  size_t bytesPerFrame_;
  // VB: one header record for all four lines, the sizes of the most recent rewrite.
  uint32_t vbRiffSize_ = 0;
  uint32_t vbDataSize_ = 0;
  std::unique_ptr<HandOver> handOver_;
};

}  // namespace sn::service
