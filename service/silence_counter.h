#pragma once
#include <cstdint>

namespace sn::service {

// The silence count of one audio stream, as the VA and VC voice switches keep it: 65535 is
// full silence, 0 full voice. A silent byte climbs by `silenceStep` (straight to 65535 above
// 65526); any other byte falls by `voiceStep` (straight to 0 at 2000 or less). The count never
// leaves 0..65535, whatever the steps.
class SilenceCounter {
 public:
  static constexpr int32_t kSilent = 65535;
  static constexpr int32_t kVoice = 0;

  SilenceCounter(int32_t silenceStep, int32_t voiceStep)
      : silenceStep_(silenceStep), voiceStep_(voiceStep) {}

  void Update(bool silent) {
    if (silent) {
      if (count_ == kSilent) return;
      count_ = count_ > kSilent - 9 ? kSilent : count_ + silenceStep_;
      if (count_ > kSilent) count_ = kSilent;
    } else {
      if (count_ == kVoice) return;
      count_ = count_ <= 2000 ? kVoice : count_ - voiceStep_;
      if (count_ < kVoice) count_ = kVoice;
    }
  }
  int32_t count() const { return count_; }

 private:
  int32_t silenceStep_;
  int32_t voiceStep_;
  int32_t count_ = kSilent;
};

}  // namespace sn::service
