#pragma once
// The dialled number of a VB spool recording, found in its audio by tone or pulse analysis.
#include <cstdint>
#include <string>

namespace sn::manager {

// The analysis starts after the 44-byte VB header and the first 500 samples of the call.
inline constexpr std::int64_t kDialledDigitsOffset = 544;
// At most one minute of VB audio is analysed.
inline constexpr std::int32_t kMaxDialledDigitsLength = 480000;

// How many bytes of a VB recording of recordingSize bytes are analysed: the size less 8000,
// at most 480000; 0 when the recording is 16000 bytes or smaller and gets no number.
std::int32_t DialledDigitsLength(std::uint64_t recordingSize);

// Reads up to length bytes of the recording at path from kDialledDigitsOffset on and returns
// the digits found in them: by tone analysis when toneDialling, else by pulse analysis.
// Only the bytes actually read are analysed (a shorter file gives fewer). A file that cannot be
// opened, or is not a regular file, gives the empty text. lastDigitEnd is the processor's own
// (0 for a new recording) and is updated by the tone analysis.
std::string ScanDialledDigits(std::int32_t length, const std::string& path, bool toneDialling,
                              std::int32_t& lastDigitEnd);

}  // namespace sn::manager
