#pragma once
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "common/settings/device_table.h"
#include "fake_reader_host.h"
#include "fake_recorder_port.h"
#include "service/reader_common.h"
#include "support/temp_dir.h"

namespace sn::test {

inline std::string SerialOf(Family family) {
  switch (family) {
    case Family::kVA:
      return "ZOVRAK_VA100001";
    case Family::kVB:
      return "ZOVRAK_VB100001";
    case Family::kVC:
      return "ZOVRAK_VC100001";
  }
  return "";
}

// One recorder of a family as its reader sees it: a manager folder with "TempData" and the
// family's device table, whose slot 0 holds another recorder and slot 1 this one, with every
// line unnamed (16 blanks); the reader runs on the test's thread over a fake port.
class ReaderRig {
 public:
  static constexpr int kSlot = 1;

  explicit ReaderRig(Family family)
      : family(family), serial(SerialOf(family)), info_(InfoOf(family)), host(clock) {
    std::filesystem::create_directory(dir / "TempData");
    WriteWholeFile(dir / info_.tableName, std::string(info_.slots * info_.slotLength, '\0'));
    SetSlot(0, SerialOf(family).substr(0, 14) + "9");  // another recorder before ours
    SetSlot(kSlot, serial);
  }
  virtual ~ReaderRig() = default;

  void SetSlot(int slot, const std::string& serialText) {
    Poke(slot, slot::kConnected, "+");
    Poke(slot, slot::kSerial, serialText);
    if (family == Family::kVA) {
      Poke(slot, slot::kVaIdleA, "\x55");
      Poke(slot, slot::kVaIdleB, "\xD5");
      Poke(slot, slot::kVaSignal, "-");
      Poke(slot, slot::kVaQuality, std::string(1, char(100)));
      Poke(slot, slot::kVaLearnRequest, "-");
    } else if (family == Family::kVB) {
      Poke(slot, slot::kVbQuality, std::string(1, char(100)));
    }
    for (int n = 1; n <= info_.lines; ++n)
      Poke(slot, slot::LineNameOffset(family, n), std::string(slot::kLineNameWidth, ' '));
  }
  // The name field's bytes as given, padded with blanks to 16.
  void NameLine(int line, const std::string& name16) {
    std::string field = name16;
    field.resize(slot::kLineNameWidth, ' ');
    Poke(kSlot, slot::LineNameOffset(family, line), field);
  }
  void Poke(int slot, size_t offset, const std::string& bytes) {
    std::fstream f(dir / info_.tableName, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(slot * info_.slotLength + offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Peek(int slot, size_t offset, size_t width) {
    return ReadWholeFile(dir / info_.tableName).substr(slot * info_.slotLength + offset, width);
  }

  // Runs the family's reader over `source` on this thread until it ends; `port` is set
  // before the first read.
  void RunOn(FakeRecorderPort::Source source, std::stop_source* stop = nullptr);

  // One answer of the port: bytes (empty: a read that returned nothing) or a failure.
  struct Answer {
    std::string bytes;
    int status = kReadOk;
  };
  static std::vector<Answer> Answers(const std::vector<std::string>& pieces) {
    std::vector<Answer> answers;
    for (const std::string& p : pieces) answers.push_back({p});
    return answers;
  }
  // The answers one per read, then `end` for ever; `onRead(index)` before each.
  void RunReads(std::vector<Answer> answers, ReadResult end = {kReadIoError, 0},
                std::stop_source* stop = nullptr) {
    RunOn(
        [answers = std::move(answers), end, this, index = size_t{0}](
            uint8_t* buffer, size_t length) mutable -> ReadResult {
          const size_t i = index++;
          if (onRead) onRead(i);
          if (i >= answers.size()) return end;
          const Answer& a = answers[i];
          if (a.status != kReadOk) return ReadResult{a.status, 0};
          const size_t n = std::min(length, a.bytes.size());
          std::copy_n(a.bytes.data(), n, buffer);
          return ReadResult{kReadOk, n};
        },
        stop);
  }

  // Ends the reader, so that every hand-over has finished.
  virtual void FinishReader() { reader_.reset(); }

  struct Recording {
    std::string name;
    std::string header;
    std::string audio;
  };
  // The spool's files, sorted by name, once the reader has finished.
  std::vector<Recording> Recordings() {
    FinishReader();
    const size_t headerLength = family == Family::kVB ? 44 : 46;
    std::vector<Recording> out;
    for (const std::string& name : ListFolder(dir / "TempData")) {
      const std::string bytes = ReadWholeFile(dir / ("TempData/" + name));
      out.push_back({name, bytes.substr(0, headerLength),
                     bytes.size() > headerLength ? bytes.substr(headerLength) : ""});
    }
    return out;
  }
  // How often the reader's log line with `message` stands in "SNService.log".
  int LogCount(const std::string& message) {
    const std::string log = ReadWholeFile(dir / "SNService.log");
    const std::string needle = serial + " - " + message + "\n";
    int count = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1))
      ++count;
    return count;
  }
  long long NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               clock.Monotonic().time_since_epoch())
        .count();
  }

  const Family family;
  const std::string serial;
  const FamilyInfo& info_;
  TempDir dir;
  FakeClock clock;
  FakeReaderHost host;
  FakeRecorderPort* port = nullptr;
  std::function<void(size_t readIndex)> onRead;

 private:
  struct AnyReader {
    virtual ~AnyReader() = default;
    virtual void Run(std::stop_token stop) = 0;
  };
  template <class R>
  struct ReaderOf;
  std::unique_ptr<AnyReader> reader_;
};

}  // namespace sn::test
