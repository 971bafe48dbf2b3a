#include "server/calls/trailer_variant.h"

namespace sn::server {
namespace {

bool HasAt(std::string_view t, size_t position, std::string_view tag) {
  return t.size() >= position - 1 + tag.size() && t.substr(position - 1, tag.size()) == tag;
}

}  // namespace

TrailerVariant TrailerVariantOf(std::string_view t) {
  const bool currentTags = HasAt(t, 41, "CMT") && HasAt(t, 72, "ICID") && HasAt(t, 104, "IEXT");
  const bool shortTags = HasAt(t, 33, "ICMT") && HasAt(t, 65, "ICID") && HasAt(t, 97, "IEXT");
  // A short-number mark that the tags contradict is a character of a current number.
  if (HasAt(t, 33, "I") && !(currentTags && !shortTags)) return TrailerVariant::kShortNumber;
  return HasAt(t, 40, "I") ? TrailerVariant::kSwapped : TrailerVariant::kCurrent;
}

TrailerSlot CommentSlotOf(TrailerVariant variant) {
  switch (variant) {
    case TrailerVariant::kShortNumber:
      return {101, 100};
    case TrailerVariant::kSwapped:
      return {108, 93};
    case TrailerVariant::kCurrent:
      break;
  }
  return {44, 28};
}

}  // namespace sn::server
