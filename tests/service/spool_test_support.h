#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/settings/device_table.h"
#include "common/system/log_file.h"
#include "common/text/date_time_text.h"
#include "platform/clock.h"
#include "service/spool_recorder.h"
#include "support/temp_dir.h"

namespace sn::service::test {

inline std::string Le32(uint32_t v) {
  std::string s;
  for (int shift = 0; shift < 32; shift += 8) s += static_cast<char>((v >> shift) & 0xFF);
  return s;
}

// Headers as the layout tables give them, with the two sizes filled in.
inline std::string ExpectedHeader(Family family, uint32_t riff, uint32_t data) {
  if (family == Family::kVB) {
    const std::string fmt("fmt \x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0", 24);
    return "RIFF" + Le32(riff) + "WAVE" + fmt + "data" + Le32(data);
  }
  const std::string fmt("fmt \x12\0\0\0\x06\0\x02\0\x40\x1F\0\0\x80\x3E\0\0\x02\0\x08\0\0\0", 26);
  return "RIFF" + Le32(riff) + "WAVE" + fmt + "data" + Le32(data);
}

inline std::string ExpectedHeader(Family family, uint32_t data) {
  return ExpectedHeader(family, data + (family == Family::kVB ? 36 : 38), data);
}

inline size_t FrameBytes(Family family) {
  return family == Family::kVB ? 1 : 2;
}
inline size_t SpoolHeaderLen(Family family) {
  return family == Family::kVB ? 44 : 46;
}

// A temporary install with a manager folder, its spool and full-size device tables.
class SpoolFixture {
 public:
  SpoolFixture() {
    managerDir = root / "SNManager";
    ::mkdir(managerDir.c_str(), 0755);
    ::mkdir(spool().c_str(), 0755);
    for (Family f : {Family::kVA, Family::kVB, Family::kVC}) {
      const FamilyInfo& info = InfoOf(f);
      sn::test::WriteWholeFile(managerDir + "/" + info.tableName,
                               std::string(info.slotLength * info.slots, '\0'));
    }
    clock.Set(FromLocal({2026, 3, 7, 9, 5, 2}));
  }

  std::string spool() const { return managerDir + "/TempData"; }
  std::string log() const { return sn::test::ReadWholeFile(managerDir + "/SNService.log"); }

  std::unique_ptr<SpoolRecorder> Recorder(Family family, const std::string& serial) {
    return std::make_unique<SpoolRecorder>(
        SpoolRecorder::Context{managerDir, serial, family, &clock, ServiceLog(managerDir, clock)});
  }

  sn::test::TempDir root;
  std::string managerDir;
  FakeClock clock;
};

// Bytes that differ from frame to frame, so a wrong order shows.
inline std::vector<uint8_t> Audio(size_t n, uint32_t seed) {
  std::vector<uint8_t> bytes(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

inline std::string AsText(const std::vector<uint8_t>& bytes, size_t from = 0,
                          size_t n = std::string::npos) {
  const std::string all(bytes.begin(), bytes.end());
  return all.substr(from, n);
}

inline std::vector<uint8_t> AsVector(const std::vector<uint8_t>& bytes, size_t from, size_t n) {
  return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + n);
}

}  // namespace sn::service::test
