#pragma once
#include <string>
#include <string_view>

namespace sn {

// The day-by-day store: <recFolder>/VoiceData/<yyyymmdd>/<line><hhmmss>.wav.
constexpr const char* kStoreFolderName = "VoiceData";

// The line name as it appears in stored file names: every character that separates or
// globs paths (\ / | : * ? " > <) becomes "0". The "calls" rows keep the name unchanged.
std::string StoreLineName(std::string_view lineName);

// "dd.mm.yyyy" -> "yyyymmdd"; empty when the text is not a date of that form.
std::string DayFolderName(std::string_view ddmmyyyy);

// "hh mm ss" -> "hhmmss"; a text of another length is kept as it is (trimmed).
std::string StoreTimeText(std::string_view startTime);

// <recFolder>/VoiceData
std::string StoreRoot(const std::string& recFolder);
// <recFolder>/VoiceData/<yyyymmdd>
std::string DayFolderPath(const std::string& recFolder, const std::string& yyyymmdd);
// <line replaced><hhmmss>.wav
std::string StoredFileName(std::string_view lineName, std::string_view hhmmss);

}  // namespace sn
