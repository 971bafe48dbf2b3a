#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "common/protocol/field_reader.h"
#include "common/protocol/field_writer.h"

namespace sn {

// The pushes to a console's listener, each answered by PushAck.

// "1"[1]; its value is not looked at.
struct PushAck {
  bool operator==(const PushAck&) const = default;
};

// One recorder of "h": serial[16] (as stored, up to a zero byte), state[1] ("1" present),
// quality[3] (0..255), and for VA only signal[1] ("+" or "-").
struct DeviceStatusEntry {
  std::string serial;
  bool present = false;
  int quality = 0;
  std::string signal;  // VA entries only
  bool operator==(const DeviceStatusEntry&) const = default;
};

// "h": nVC[10], nVC x 20-byte entries, nVB[10], nVB x 20, nVA[10], nVA x 21 (at most 25, 25
// and 5: the tables' slots).
struct DeviceStatusPush {
  static constexpr char kLetter = 'h';
  std::vector<DeviceStatusEntry> vc;
  std::vector<DeviceStatusEntry> vb;
  std::vector<DeviceStatusEntry> va;
  bool operator==(const DeviceStatusPush&) const = default;
};

// "c": line[30], number[40], extension[40], incoming[2] ("1" incoming, "0" outgoing).
struct LineCallInfoPush {
  static constexpr char kLetter = 'c';
  std::string line;
  std::string number;
  std::string extension;
  bool incoming = false;
  bool operator==(const LineCallInfoPush&) const = default;
};

// "b" a recording started, "d" it finished: serial[30], channel[2] (the spool name's channel
// as written; VC row and channel).
struct RecordingEventPush {
  std::string serial;
  std::string channel;
  bool operator==(const RecordingEventPush&) const = default;
};
struct RecordingStartedPush : RecordingEventPush {
  static constexpr char kLetter = 'b';
};
struct RecordingFinishedPush : RecordingEventPush {
  static constexpr char kLetter = 'd';
};

// "a": serial[30], channel[2], lineName[30], dateTime[30], duration[10], number[35],
// extensions[100], callerId[30], partIndex[3] (extensions before callerId).
struct NewCallRecordPush {
  static constexpr char kLetter = 'a';
  std::string serial;
  std::string channel;
  std::string lineName;
  std::string dateTime;  // "dd.mm.yyyy hh mm ss"
  std::string duration;  // "hh mm ss"
  std::string number;
  std::string extensions;
  std::string callerId;
  int partIndex = 0;
  bool operator==(const NewCallRecordPush&) const = default;
};

void WriteFields(FieldWriter& w, const PushAck& m);
void ReadFields(FieldReader& r, PushAck& m);
void WriteFields(FieldWriter& w, const DeviceStatusPush& m);
void ReadFields(FieldReader& r, DeviceStatusPush& m);
void WriteFields(FieldWriter& w, const LineCallInfoPush& m);
void ReadFields(FieldReader& r, LineCallInfoPush& m);
void WriteFields(FieldWriter& w, const RecordingEventPush& m);
void ReadFields(FieldReader& r, RecordingEventPush& m);
void WriteFields(FieldWriter& w, const NewCallRecordPush& m);
void ReadFields(FieldReader& r, NewCallRecordPush& m);

}  // namespace sn
