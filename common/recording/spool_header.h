#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/settings/device_table.h"

namespace sn {

// WAVE headers of spool recordings (TempRecording). VA and VC: 46 bytes, A-law stereo,
// 8000 samples per second; VB: 44 bytes, 8-bit PCM mono. All numbers little-endian.
constexpr size_t kAlawHeaderLength = 46;
constexpr size_t kPcmHeaderLength = 44;
constexpr uint32_t kAlawRiffExtra = 38;  // RIFF size = data size + 38
constexpr uint32_t kPcmRiffExtra = 36;   // RIFF size = data size + 36
// A new A-law recording claims eight seconds of audio before its first flush.
constexpr uint32_t kAlawNewFileDataSize = 8 * 16000;

std::string AlawStereoHeader(uint32_t riffSize, uint32_t dataSize);
std::string PcmMonoHeader(uint32_t riffSize, uint32_t dataSize);

size_t SpoolHeaderLength(Family family);
uint32_t SpoolRiffExtra(Family family);
// The family's header for `dataSize` audio bytes, RIFF size derived (modulo 2^32).
std::string SpoolHeader(Family family, uint32_t dataSize);
std::string SpoolHeader(Family family, uint32_t riffSize, uint32_t dataSize);

// True when `header` (at least the family's header length) is the family's header with a RIFF
// size that matches its data size and a data size the file of `fileSize` bytes can hold.
bool SpoolHeaderFits(Family family, std::string_view header, uint64_t fileSize);

}  // namespace sn
