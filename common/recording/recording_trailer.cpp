#include "common/recording/recording_trailer.h"

#include "common/text/outside_text.h"
#include "common/text/text_codec.h"

namespace sn {
namespace {

void FitTo(std::string& text, size_t width) {
  text.resize(width, ' ');
}

}  // namespace

std::string BuildTagText(std::string_view number, std::string_view extensions,
                         std::string_view callerId) {
  std::string t = "INUM" + Utf8ToCp1251(BlankControlCharacters(number));
  FitTo(t, 39);
  t += "ICMT";
  FitTo(t, 71);
  t += "ICID" + Utf8ToCp1251(BlankControlCharacters(callerId));
  FitTo(t, 103);
  t += "IEXT" + Utf8ToCp1251(BlankControlCharacters(extensions));
  FitTo(t, kTrailerLength);
  return t;
}

std::string RecordingTrailer(std::string_view tagText) {
  std::string bytes(tagText);
  FitTo(bytes, kTrailerLength);
  bytes[kTrailerZeroPosition - 1] = '\0';
  return bytes;
}

}  // namespace sn
