#include "common/recording/spool_header.h"

namespace sn {
namespace {

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

}  // namespace

std::string AlawStereoHeader(uint32_t riffSize, uint32_t dataSize) {
  std::string h;
  h.reserve(kAlawHeaderLength);
  h += "RIFF";
  Put32(h, riffSize);
  h += "WAVEfmt ";
  Put32(h, 18);     // format chunk size
  Put16(h, 6);      // A-law
  Put16(h, 2);      // channels
  Put32(h, 8000);   // samples per second
  Put32(h, 16000);  // average bytes per second
  Put16(h, 2);      // block align
  Put16(h, 8);      // bits per sample
  Put16(h, 0);      // extra format bytes
  h += "data";
  Put32(h, dataSize);
  return h;
}

std::string PcmMonoHeader(uint32_t riffSize, uint32_t dataSize) {
  std::string h;
  h.reserve(kPcmHeaderLength);
  h += "RIFF";
  Put32(h, riffSize);
  h += "WAVEfmt ";
  Put32(h, 16);    // format chunk size
  Put16(h, 1);     // PCM
  Put16(h, 1);     // channels
  Put32(h, 8000);  // samples per second
  Put32(h, 8000);  // average bytes per second
  Put16(h, 1);     // block align
  Put16(h, 8);     // bits per sample
  h += "data";
  Put32(h, dataSize);
  return h;
}

size_t SpoolHeaderLength(Family family) {
  return family == Family::kVB ? kPcmHeaderLength : kAlawHeaderLength;
}

uint32_t SpoolRiffExtra(Family family) {
  return family == Family::kVB ? kPcmRiffExtra : kAlawRiffExtra;
}

std::string SpoolHeader(Family family, uint32_t dataSize) {
  return SpoolHeader(family, dataSize + SpoolRiffExtra(family), dataSize);
}

std::string SpoolHeader(Family family, uint32_t riffSize, uint32_t dataSize) {
  return family == Family::kVB ? PcmMonoHeader(riffSize, dataSize)
                               : AlawStereoHeader(riffSize, dataSize);
}

}  // namespace sn

namespace sn {

bool SpoolHeaderFits(Family family, std::string_view header, uint64_t fileSize) {
  const size_t length = SpoolHeaderLength(family);
  if (header.size() < length || fileSize < length) return false;
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(header[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(header[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(header[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(header[at + 3])) << 24;
  };
  const uint32_t data = le32(length - 4);
  const uint32_t riff = le32(4);
  // Every byte but the two sizes is fixed by the family.
  if (header.substr(0, length) != SpoolHeader(family, riff, data)) return false;
  if (riff != data + SpoolRiffExtra(family)) return false;
  return data <= fileSize - length;
}

}  // namespace sn
