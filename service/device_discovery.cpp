#include "service/device_discovery.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <set>

#include "common/system/log_file.h"
#include "common/text/trimmed.h"

namespace sn::service {
namespace {

const char kPlus[] = "+";
const char kMinus[] = "-";
const std::string kBlankName(slot::kLineNameWidth, ' ');
const std::string kFullQuality(1, static_cast<char>(100));
const std::string kZeroByte(1, '\0');

bool SerialCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::optional<std::string> PresentSerialOf(const std::string& reported) {
  const std::string serial = Trimmed(reported, " ");
  if (serial.empty()) return std::nullopt;
  if (serial.size() != slot::kSerialWidth || serial.compare(0, 6, "ZOVRAK") != 0)
    return std::nullopt;
  // Serials become file names and log text: nothing else passes.
  if (!std::all_of(serial.begin(), serial.end(), SerialCharacter)) return std::nullopt;
  return serial;
}

// Which recorders have a running reader; shared with the readers' end notices, which may come
// after the discovery is gone.
struct DeviceDiscovery::Readers {
  std::mutex mu;
  std::set<std::string> running;
};

DeviceDiscovery::DeviceDiscovery(std::string managerDir, RecorderDriver& driver,
                                 ReaderLauncher& launcher, Clock& clock)
    : managerDir_(std::move(managerDir)),
      driver_(driver),
      launcher_(launcher),
      clock_(clock),
      readers_(std::make_shared<Readers>()) {}

DeviceDiscovery::~DeviceDiscovery() = default;

bool DeviceDiscovery::HasReader(const std::string& serial) const {
  std::lock_guard lock(readers_->mu);
  return readers_->running.count(serial) != 0;
}

void DeviceDiscovery::Run(std::stop_token stop, const std::function<void()>& afterPass) {
  while (!stop.stop_requested()) {
    try {
      ScanDevices();
    } catch (const std::exception&) {
      // A pass that fails is abandoned; the next one starts afresh.
    }
    if (afterPass) afterPass();
    if (!clock_.SleepFor(kDeviceScanInterval, stop)) break;
  }
}

void DeviceDiscovery::ResetPresence() {
  for (Family family : {Family::kVA, Family::kVB, Family::kVC}) {
    DeviceTable table(managerDir_, family, kScanTableAttempts, clock_);
    for (int k = 0; k < table.info().slots; ++k) {
      // A table that never opens is left as it is.
      if (!table.Write(k, slot::kConnected, kMinus)) break;
      if (family == Family::kVA) table.Write(k, slot::kVaSignal, kMinus);
    }
  }
}

void DeviceDiscovery::ScanDevices() {
  if (startup_) {
    ResetPresence();
    startup_ = false;
  }
  std::vector<std::string> present;
  for (const std::string& reported : driver_.ListSerials())
    if (auto serial = PresentSerialOf(reported)) present.push_back(*serial);
  // Without "mutexupdev" the list stays as it was and the pass is left to the next one.
  if (!present_.Replace(present)) return;

  for (const std::string& serial : present) {
    if (!IsValidSerial(serial)) continue;  // an unknown family: present, but no slot
    const std::optional<Family> family = FamilyOfSerial(serial);
    if (!family || HasReader(serial)) continue;
    Attach(serial, *family);
  }

  for (auto it = noted_.begin(); it != noted_.end();) {
    if (std::find(present.begin(), present.end(), it->first) == present.end())
      it = noted_.erase(it);
    else
      ++it;
  }
  known_ = std::move(present);
}

void DeviceDiscovery::Attach(const std::string& serial, Family family) {
  DeviceTable table(managerDir_, family, kScanTableAttempts, clock_);
  const FamilyInfo& info = table.info();
  std::optional<int> own, free;
  int damaged = 0;  // slots holding something that is no serial
  for (int k = 0; k < info.slots && !own; ++k) {
    const auto field = table.Read(k, slot::kSerial, slot::kSerialWidth);
    if (!field) return;  // the table cannot be used now: the next pass tries again
    const std::string held = Trimmed(*field, kCodesUpToBlank);
    if (held == serial)
      own = k;
    else if (held.empty() && !free)
      free = k;
    else if (!held.empty() && !IsValidSerial(held))
      ++damaged;
  }
  if (!own && !free) {
    Note(serial, Problem::kTableFull,
         damaged > 0
             ? std::string("Таблица устройств ") + info.tableName +
                   " повреждена: " + std::to_string(damaged) +
                   " ячеек не содержат серийного номера; устройство не записывается."
             : std::string("Нет свободного места в таблице устройств ") + info.tableName + ".");
    return;
  }

  std::unique_ptr<RecorderPort> port = OpenRecorder(serial);
  if (!port) {
    Note(serial, Problem::kOpenFailed, "Не удалось открыть устройство.");
    return;
  }
  const bool marked = own ? MarkKnownSlot(table, *own) : AssignSlot(table, *free, serial);
  if (!marked) {
    port->Close();
    return;
  }

  noted_.erase(serial);
  {
    std::lock_guard lock(readers_->mu);
    readers_->running.insert(serial);
  }
  std::weak_ptr<Readers> readers = readers_;
  auto ended = [readers, serial] {
    if (auto r = readers.lock()) {
      std::lock_guard lock(r->mu);
      r->running.erase(serial);
    }
  };
  if (!launcher_.StartReader(family, serial, std::move(port), ended)) ended();
}

std::unique_ptr<RecorderPort> DeviceDiscovery::OpenRecorder(const std::string& serial) {
  std::unique_ptr<RecorderPort> port = driver_.OpenBySerial(serial);
  if (!port) return nullptr;
  if (port->SetTimeouts(kRecorderReadTimeoutMs, kRecorderWriteTimeoutMs) &&
      port->SetDataCharacteristics(kRecorderDataBits, kRecorderStopBits, kRecorderParity) &&
      port->SetBaudRate(kRecorderBaudRate))
    return port;
  port->Close();
  return nullptr;
}

bool DeviceDiscovery::MarkKnownSlot(const DeviceTable& table, int k) {
  bool ok = table.Write(k, slot::kConnected, kPlus);
  switch (table.info().family) {
    case Family::kVA:
      ok = ok && table.Write(k, slot::kVaQuality, kFullQuality);
      // A learn request left from while it was away is dropped.
      ok = ok && table.Write(k, slot::kVaLearnRequest, kMinus);
      break;
    case Family::kVB:
      ok = ok && table.Write(k, slot::kVbQuality, kFullQuality);
      break;
    case Family::kVC:
      ok = ok && table.Write(k, slot::kVcQuality, kFullQuality);
      break;
  }
  return ok;
}

// The slot's fields are written first and its serial last, so that nobody finds the recorder
// in a slot half set up; a pass that could not finish leaves the slot free for the next one.
bool DeviceDiscovery::AssignSlot(const DeviceTable& table, int k, const std::string& serial) {
  bool ok = true;
  switch (table.info().family) {
    case Family::kVA:
      ok = ok && table.Write(k, slot::kVaIdleA, kZeroByte);
      ok = ok && table.Write(k, slot::kVaIdleB, kZeroByte);
      ok = ok && table.Write(k, slot::kVaLearnRequest, kMinus);
      ok = ok && table.Write(k, slot::kVaCtiKind, kMinus);
      for (int line = 1; line <= 30 && ok; ++line)
        ok = table.Write(k, slot::VaLineName(line), kBlankName);
      ok = ok && table.Write(k, slot::kVaQuality, kFullQuality);
      break;
    case Family::kVB:
      for (int line = 1; line <= 4 && ok; ++line)
        ok = table.Write(k, slot::VbDialMode(line), kMinus) &&
             table.Write(k, slot::VbLineName(line), kBlankName);
      ok = ok && table.Write(k, slot::kVbCtiKind, kMinus);
      ok = ok && table.Write(k, slot::kVbQuality, kFullQuality);
      break;
    case Family::kVC:
      for (int line = 1; line <= 8 && ok; ++line)
        ok = table.Write(k, slot::VcLineName(line), kBlankName);
      ok = ok && table.Write(k, slot::kVcSpare, kMinus);
      ok = ok && table.Write(k, slot::kVcQuality, kFullQuality);
      break;
  }
  ok = ok && table.Write(k, slot::kSerial, serial);
  return ok && table.Write(k, slot::kConnected, kPlus);
}

// Told once while the recorder stays attached with the same problem; it is tried again at
// every pass all the same.
void DeviceDiscovery::Note(const std::string& serial, Problem problem, const std::string& message) {
  Problem& last = noted_[serial];
  if (last == problem) return;
  last = problem;
  ServiceLog(managerDir_, clock_).Write(serial, message);
}

}  // namespace sn::service
