#include "service/va_frame_sync.h"

namespace sn::service {

VaFrameSync::Block VaFrameSync::Scan(const uint8_t* block) {
  Block result;
  bool good = true;
  int markers = 0;
  int zeros = 0;
  int dataStart = -1;
  for (int k = 1; k <= 63; ++k) {
    const uint8_t b = block[k - 1];
    if (b == 0) {
      ++zeros;
    } else if (b == 0xFF) {
      int& remembered = markers == 0 ? markerPosA_ : markerPosB_;
      if (remembered != k - 1) good = false;
      remembered = k - 1;
      ++markers;
      // Data begins two bytes after the last marker byte of a run.
      if (block[k] != 0xFF) dataStart = k + 2;
    }
    if (dataStart < 0 && k == 63) dataStart = 2;
  }
  // The last byte is always the later marker byte of the block when it is one.
  if (block[63] == 0xFF) {
    if (markerPosB_ != 63) good = false;
    markerPosB_ = 63;
    ++markers;
  }
  result.good = markers == 2 && good;
  result.signal = zeros != 63;
  result.dataStart = dataStart;
  return result;
}

}  // namespace sn::service
