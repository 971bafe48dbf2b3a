#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sn {

// Status codes of a recorder read, as the recorders' driver reports them: 0 success (with 0
// bytes meaning the read time-out passed without data), 4 the I/O error; any other value is
// some other failure.
constexpr int kReadOk = 0;
constexpr int kReadIoError = 4;
constexpr int kReadOtherError = 1;

struct ReadResult {
  int status = kReadOk;
  size_t bytes = 0;
};

// One opened recorder. The service never writes to a recorder. Each port is used by exactly
// one reader thread.
class RecorderPort {
 public:
  virtual ~RecorderPort() = default;
  virtual bool SetTimeouts(int readMs, int writeMs) = 0;
  virtual bool SetDataCharacteristics(int dataBits, int stopBits, int parity) = 0;
  virtual bool SetBaudRate(int baud) = 0;
  // Reads up to `length` bytes; returns within about the read time-out without data.
  virtual ReadResult Read(uint8_t* buffer, size_t length) = 0;
  // After a read that returned nothing: the device resumes sending.
  virtual bool Reset() = 0;
  // Returns false when closing failed (the reader logs it).
  virtual bool Close() = 0;
};

// The attached recorders.
class RecorderDriver {
 public:
  virtual ~RecorderDriver() = default;
  // Serial numbers of the attached devices, as reported (not yet validated).
  virtual std::vector<std::string> ListSerials() = 0;
  // nullptr when the device cannot be opened.
  virtual std::unique_ptr<RecorderPort> OpenBySerial(const std::string& serial) = 0;
};

// The backend for this process: the replay backend when SONARO_REPLAY_DIR is set, the USB
// backend otherwise.
std::unique_ptr<RecorderDriver> MakeRecorderDriver();

}  // namespace sn
