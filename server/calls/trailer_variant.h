#pragma once
#include <cstddef>
#include <string_view>

namespace sn::server {

// The three trailers the store may hold, told apart by bytes 33 and 40 (1-based) and
// confirmed by their tag bytes, so that a number or caller id whose characters happen to
// sit where another variant's marks do is not misread.
enum class TrailerVariant {
  kCurrent,      // as the manager writes it: comment 44-71
  kSwapped,      // [40] "I": comment and extension slots exchanged, comment 108-200
  kShortNumber,  // [33] "I": a 28-character number, comment 101-200
};

// The 200 bytes of a trailer (its "NUM" already checked).
TrailerVariant TrailerVariantOf(std::string_view trailer);

// A 1-based slot of the trailer.
struct TrailerSlot {
  size_t first;
  size_t width;
};
TrailerSlot CommentSlotOf(TrailerVariant variant);

}  // namespace sn::server
