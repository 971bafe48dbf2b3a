#include "common/protocol/live_and_watchdog.h"

#include "common/protocol/server_probe.h"
#include "common/text/text_codec.h"

namespace sn {

namespace {

constexpr size_t kTargetSerialBytes = 15;

}  // namespace

void WriteFields(FieldWriter& w, const ListenRequest& m) {
  w.Text(m.serial + m.line, 30);
}

void ReadFields(FieldReader& r, ListenRequest& m) {
  // Split on the 1251 bytes, where every character is one byte.
  const std::string target = Utf8ToCp1251(r.Text(30));
  m.serial = Cp1251ToUtf8(target.substr(0, kTargetSerialBytes));
  m.line = target.size() > kTargetSerialBytes ? Cp1251ToUtf8(target.substr(kTargetSerialBytes))
                                              : std::string();
}

void WriteFields(FieldWriter&, const StopListenRequest&) {}
void ReadFields(FieldReader&, StopListenRequest&) {}

void WriteFields(FieldWriter& w, const StopListenReply&) {
  w.Text("1", 1);
}
void ReadFields(FieldReader& r, StopListenReply&) {
  r.Text(1);
}

void WriteFields(FieldWriter&, const ConsoleLeaveRequest&) {}
void ReadFields(FieldReader&, ConsoleLeaveRequest&) {}

size_t LiveAudioBlockSize(std::string_view serial) {
  constexpr size_t kFamilyChar = 8;  // the ninth character names the family
  return serial.size() > kFamilyChar && serial[kFamilyChar] == 'B' ? 8000 : 16000;
}

void WriteFields(FieldWriter& w, const WatchdogName& m) {
  w.Text(m.text, kProbeNameWidth);
}
void ReadFields(FieldReader& r, WatchdogName& m) {
  m.text = r.Text(kProbeNameWidth);
}

void WriteFields(FieldWriter& w, const WatchdogPassword& m) {
  w.Text(m.text, kProbePasswordWidth);
}
void ReadFields(FieldReader& r, WatchdogPassword& m) {
  m.text = r.Text(kProbePasswordWidth);
}

void WriteFields(FieldWriter& w, const WatchdogAnswer& m) {
  w.Text(m.text, kWatchdogAnswerWidth);
}
void ReadFields(FieldReader& r, WatchdogAnswer& m) {
  m.text = r.Text(kWatchdogAnswerWidth);
}

}  // namespace sn
