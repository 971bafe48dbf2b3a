#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "common/protocol/field_reader.h"
#include "common/protocol/field_writer.h"

namespace sn {

// Live listening, console leave and the watchdog probe.

// "l": target[30], the 15-character serial directly followed by the line ("1".."30" VA,
// "1".."4" VB, row and channel "11".."42" VC). The server splits it after 15 bytes.
struct ListenRequest {
  static constexpr char kLetter = 'l';
  std::string serial;
  std::string line;
  bool operator==(const ListenRequest&) const = default;
};

// "s": no fields; answered by StopListenReply "1"[1], always.
struct StopListenRequest {
  static constexpr char kLetter = 's';
  bool operator==(const StopListenRequest&) const = default;
};
struct StopListenReply {
  bool operator==(const StopListenReply&) const = default;
};

// "j": no fields, no answer.
struct ConsoleLeaveRequest {
  static constexpr char kLetter = 'j';
  bool operator==(const ConsoleLeaveRequest&) const = default;
};

// "e", the live audio on the back-connection of "l": blocks raw[N] until the server closes;
// N is 8000 when the serial's ninth character is the VB letter, else 16000.
constexpr char kLiveAudioPushLetter = 'e';
size_t LiveAudioBlockSize(std::string_view serial);

// "w", the manager's probe: probeName[30], the server's first answer[10], probePassword[20],
// the second answer[10], alternating on the one connection (server_probe.h holds the texts).
struct WatchdogName {
  static constexpr char kLetter = 'w';
  std::string text;
  bool operator==(const WatchdogName&) const = default;
};
struct WatchdogPassword {
  std::string text;
  bool operator==(const WatchdogPassword&) const = default;
};
struct WatchdogAnswer {
  std::string text;
  bool operator==(const WatchdogAnswer&) const = default;
};

void WriteFields(FieldWriter& w, const ListenRequest& m);
void ReadFields(FieldReader& r, ListenRequest& m);
void WriteFields(FieldWriter& w, const StopListenRequest& m);
void ReadFields(FieldReader& r, StopListenRequest& m);
void WriteFields(FieldWriter& w, const StopListenReply& m);
void ReadFields(FieldReader& r, StopListenReply& m);
void WriteFields(FieldWriter& w, const ConsoleLeaveRequest& m);
void ReadFields(FieldReader& r, ConsoleLeaveRequest& m);
void WriteFields(FieldWriter& w, const WatchdogName& m);
void ReadFields(FieldReader& r, WatchdogName& m);
void WriteFields(FieldWriter& w, const WatchdogPassword& m);
void ReadFields(FieldReader& r, WatchdogPassword& m);
void WriteFields(FieldWriter& w, const WatchdogAnswer& m);
void ReadFields(FieldReader& r, WatchdogAnswer& m);

}  // namespace sn
