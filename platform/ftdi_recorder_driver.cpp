#include "platform/ftdi_recorder_driver.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/full_read.h"

namespace sn {
namespace {

// libftdi's code for a context without an open device.
constexpr int kFtdiDeviceUnavailable = -666;

struct ContextDeleter {
  void operator()(ftdi_context* c) const { ftdi_free(c); }
};
using Context = std::unique_ptr<ftdi_context, ContextDeleter>;

class FtdiPort : public RecorderPort {
 public:
  explicit FtdiPort(Context context) : ctx_(std::move(context)) {}
  ~FtdiPort() override {
    if (open_) ftdi_usb_close(ctx_.get());
  }

  bool SetTimeouts(int readMs, int writeMs) override {
    if (!open_ || readMs < 0 || writeMs < 0) return false;
    // One bulk transfer never waits longer than the whole read may.
    ctx_->usb_read_timeout = readMs;
    if (writeMs > 0) ctx_->usb_write_timeout = writeMs;
    readTimeout_ = std::chrono::milliseconds{readMs};
    return true;
  }

  bool SetDataCharacteristics(int dataBits, int stopBits, int parity) override {
    if (!open_) return false;
    ftdi_bits_type bits;
    if (dataBits == 7)
      bits = BITS_7;
    else if (dataBits == 8)
      bits = BITS_8;
    else
      return false;
    // The recorders' driver counts stop bits as 0 = one, 1 = one and a half, 2 = two.
    ftdi_stopbits_type stop;
    if (stopBits == 0)
      stop = STOP_BIT_1;
    else if (stopBits == 1)
      stop = STOP_BIT_15;
    else if (stopBits == 2)
      stop = STOP_BIT_2;
    else
      return false;
    if (parity < 0 || parity > 4) return false;
    return ftdi_set_line_property(ctx_.get(), bits, stop, static_cast<ftdi_parity_type>(parity)) ==
           0;
  }

  bool SetBaudRate(int baud) override {
    return open_ && baud > 0 && ftdi_set_baudrate(ctx_.get(), baud) == 0;
  }

  ReadResult Read(uint8_t* buffer, size_t length) override {
    if (!open_) return {kReadOtherError, 0};
    // One call of libftdi brings what the chip sent in its latency periods so far, often less
    // than a block and nothing at all when the chip had nothing: the readers drop a short
    // block, so the read goes on until the block is whole or the time-out has passed.
    return ReadUntilFull(
        buffer, length, readTimeout_, SystemClock(), [this](uint8_t* to, size_t want) {
          const int rc =
              ftdi_read_data(ctx_.get(), to, static_cast<int>(std::min<size_t>(want, INT_MAX)));
          if (rc >= 0) return ReadResult{kReadOk, static_cast<size_t>(rc)};
          if (rc == LIBUSB_ERROR_TIMEOUT || rc == LIBUSB_ERROR_INTERRUPTED)
            return ReadResult{kReadOk, 0};
          if (rc == LIBUSB_ERROR_NO_DEVICE || rc == LIBUSB_ERROR_IO || rc == LIBUSB_ERROR_PIPE ||
              rc == kFtdiDeviceUnavailable)
            return ReadResult{kReadIoError, 0};
          return ReadResult{kReadOtherError, 0};
        });
  }

  bool Reset() override { return open_ && ftdi_usb_reset(ctx_.get()) == 0; }

  bool Close() override {
    if (!open_) return false;
    open_ = false;
    return ftdi_usb_close(ctx_.get()) == 0;
  }

 private:
  Context ctx_;
  bool open_ = true;
  std::chrono::milliseconds readTimeout_{1000};
};

}  // namespace

std::vector<std::string> FtdiRecorderDriver::ListSerials() {
  std::vector<std::string> serials;
  Context ctx(ftdi_new());
  if (!ctx) return serials;
  ftdi_device_list* list = nullptr;
  if (ftdi_usb_find_all(ctx.get(), &list, kVendor, kProduct) < 0) return serials;
  for (ftdi_device_list* d = list; d != nullptr; d = d->next) {
    char serial[64] = {};
    if (ftdi_usb_get_strings(ctx.get(), d->dev, nullptr, 0, nullptr, 0, serial, sizeof serial) < 0)
      continue;
    serials.emplace_back(serial);
  }
  ftdi_list_free(&list);
  return serials;
}

std::unique_ptr<RecorderPort> FtdiRecorderDriver::OpenBySerial(const std::string& serial) {
  if (serial.empty() || serial.find('\0') != std::string::npos) return nullptr;
  Context ctx(ftdi_new());
  if (!ctx) return nullptr;
  if (ftdi_usb_open_desc(ctx.get(), kVendor, kProduct, nullptr, serial.c_str()) != 0)
    return nullptr;
  if (ftdi_set_latency_timer(ctx.get(), kLatencyMs) != 0) {
    ftdi_usb_close(ctx.get());
    return nullptr;
  }
  return std::make_unique<FtdiPort>(std::move(ctx));
}

}  // namespace sn
