#pragma once
#include <optional>
#include <string>

#include "common/audio_encoder.h"
#include "manager/manager_log.h"
#include "manager/store_converter.h"
#include "platform/clock.h"

namespace sn::manager {

// The storage format record of the settings (a wave format header of 18 bytes and its extra
// bytes); nullopt when the bytes are too short for it or for the extra size they name.
std::optional<EncoderFormat> StorageFormatOf(const std::string& record);

// Converts with the system's own encoders; a format they cannot write, or a conversion that
// fails, leaves the recording to be stored unconverted.
class EncodingStoreConverter : public StoreConverter {
 public:
  EncodingStoreConverter(Clock& clock, ManagerLog& log) : clock_(clock), log_(log) {}
  std::string Convert(const ConvertRequest& request) override;

 private:
  Clock& clock_;
  ManagerLog& log_;
};

}  // namespace sn::manager
