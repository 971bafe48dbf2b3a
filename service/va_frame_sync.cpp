#include "service/va_frame_sync.h"

#include <bit>

namespace sn::service {
namespace {

constexpr uint64_t kFirst63 = ~uint64_t{0} >> 1;

bool ExactlyTwoBits(uint64_t x) {
  const uint64_t rest = x & (x - 1);
  return rest != 0 && (rest & (rest - 1)) == 0;
}

}  // namespace

VaFrameSync::Block VaFrameSync::Scan(const uint8_t* block) {
  const uint64_t markerBits = VaFrameSync::ByteMask(block, 0xFF);
  // The steady state: the same two marker bytes as in the block before, which left them as
  // the remembered positions, so the block is good with the same data start; a marker byte
  // stands among the first 63 bytes, so they are not all 0.
  if (markerBits == lastGoodMarkers_ && markerBits != 0) {
    Block result;
    result.good = true;
    result.signal = true;
    result.dataStart = lastGoodDataStart_;
    return result;
  }
  const uint64_t zeroBits = VaFrameSync::ByteMask(block, 0);
  bool good = true;
  // Among the first 63 bytes the first marker byte is compared with and stored as position A,
  // every later one as position B.
  const uint64_t inner = markerBits & kFirst63;
  if (inner != 0) {
    const int first = std::countr_zero(inner);
    if (markerPosA_ != first) good = false;
    markerPosA_ = first;
    for (uint64_t rest = inner & (inner - 1); rest != 0; rest &= rest - 1) {
      const int at = std::countr_zero(rest);
      if (markerPosB_ != at) good = false;
      markerPosB_ = at;
    }
  }
  // The last byte is always the later marker byte of the block when it is one.
  if ((markerBits >> 63) != 0) {
    if (markerPosB_ != 63) good = false;
    markerPosB_ = 63;
  }
  // Data begins two bytes after the last marker byte of a run; the last such run decides.
  const uint64_t runEnds = inner & ~(markerBits >> 1);
  Block result;
  result.dataStart = runEnds != 0 ? 63 - std::countl_zero(runEnds) + 3 : 2;
  result.good = ExactlyTwoBits(markerBits) && good;
  result.signal = (zeroBits & kFirst63) != kFirst63;
  // Two marker bytes leave exactly their positions remembered: the next block with the same
  // two is good.
  lastGoodMarkers_ = ExactlyTwoBits(markerBits) ? markerBits : 0;
  lastGoodDataStart_ = result.dataStart;
  return result;
}

}  // namespace sn::service
