#pragma once
#include <functional>
#include <memory>
#include <string>

#include "common/audio/audio_encoder.h"
#include "manager/manager_log.h"
#include "manager/store_converter.h"
#include "platform/clock.h"

namespace sn::manager {

// Converts with the system's own encoders into the storage format of the settings (the 18 + X
// bytes of `fmt1` or `fmt2`). A format they cannot write, or a conversion that fails, is
// logged with the converter's texts, leaves no file behind and leaves the recording to be
// stored unconverted.
class EncodingStoreConverter : public StoreConverter {
 public:
  using EncoderMaker = std::function<std::unique_ptr<AudioEncoder>(const StoredAudioFormat&)>;

  // `makeEncoder` empty: MakeAudioEncoder (tests inject failing encoders here).
  EncodingStoreConverter(Clock& clock, ManagerLog& log, EncoderMaker makeEncoder = {})
      : clock_(clock), log_(log), makeEncoder_(std::move(makeEncoder)) {}
  std::string Convert(const ConvertRequest& request) override;

 private:
  Clock& clock_;
  ManagerLog& log_;
  EncoderMaker makeEncoder_;
};

}  // namespace sn::manager
