#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace sn {

// The 200-byte tag trailer after the audio of a stored recording, in Windows-1251, 1-based:
// 1 keep flag ("I" may be deleted automatically, "N" kept), 2-4 "NUM", 5-39 number, 40 a zero
// byte, 41-43 "CMT", 44-71 comment, 72-75 "ICID", 76-103 caller id, 104-107 "IEXT",
// 108-200 extensions; texts blank-padded or cut.
constexpr size_t kTrailerLength = 200;
constexpr size_t kTrailerZeroPosition = 40;  // 1-based
constexpr char kKeepAllowDelete = 'I';
constexpr char kKeepProtected = 'N';

// The trailer as text (Windows-1251 bytes): the same 200 characters but with "I" at position 40,
// so it reads "INUM" number "ICMT" comment "ICID" caller id "IEXT" extensions. The inputs are
// UTF-8; control characters become blanks. A number keeps at most 35 bytes, a caller id 28,
// the extensions 93.
std::string BuildTagText(std::string_view number, std::string_view extensions,
                         std::string_view callerId);

// The bytes that go into the file: the tag text with a zero byte at position 40. A text of
// another length is padded with blanks or cut to 200 first.
std::string RecordingTrailer(std::string_view tagText);

}  // namespace sn
