#pragma once
#include <vector>

#include "common/audio/codec_enumeration.h"

namespace sn::server {

// A codec list as the login reply offers it: of the entries before the first one without a
// name (at most 40), those with a byte rate, each format (tag, byte rate, channels) once;
// named "tag name (description)".
std::vector<CodecListEntry> OfferedCodecs(const std::vector<CodecListEntry>& list);

}  // namespace sn::server
