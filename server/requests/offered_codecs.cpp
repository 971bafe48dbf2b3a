/*
 * Filters an enumerated codec list for the login reply, keeping its order and leaving the input as
 * it is.
 */
#include "server/requests/offered_codecs.h"

#include <algorithm>

#include "common/audio/audio_format_table.h"
#include "common/protocol/wire_records.h"

namespace sn::server {

std::vector<CodecListEntry> OfferedCodecs(const std::vector<CodecListEntry>& list) {
  std::vector<CodecListEntry> offered;
  const size_t considered = std::min(list.size(), kMaxWireCodecEntries);
  for (size_t i = 0; i < considered; ++i) {
    const CodecListEntry& entry = list[i];
    // A missing name ends the list, while a zero byte rate below skips just that entry.
    if (entry.name.empty()) break;
    const AudioFormatRecord& f = entry.format;
    if (f.avgBytesPerSec == 0) continue;
    // Compared with the entries already taken, so the first of several equal formats gives the
    // description. Mono and stereo of one tag and byte rate both stay.
    const bool repeated = std::any_of(offered.begin(), offered.end(), [&](const auto& o) {
      return o.format.formatTag == f.formatTag && o.format.avgBytesPerSec == f.avgBytesPerSec &&
             o.format.channels == f.channels;
    });
    if (repeated) continue;
    // The wire field cuts the name to its 100 bytes.
    offered.push_back({AudioFormatTagName(f.formatTag) + " (" + entry.name + ")", f});
  }
  return offered;
}

}  // namespace sn::server
