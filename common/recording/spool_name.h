#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/settings/device_table.h"
#include "common/text/date_time_text.h"

namespace sn {

// Spool names of recordings (RecordingFileName), 1-based positions:
//   1 state ("3" being recorded, "0" handed over, "1" a manager's part)
//   2-20 start "dd.mm.yyyy hh mm ss", 21 blank, 22-36 serial, 37-39 " - ",
//   40- channel text, then ".wav".
constexpr char kStateRecording = '3';
constexpr char kStateFinished = '0';
constexpr char kStatePart = '1';

// "dd.mm.yyyy hh mm ss"
std::string StartText(const LocalDateTime& start);
// VA and VB: the line number; VC: row digit and channel digit, "11" to "42".
std::string ChannelText(Family family, int line);
std::string RecordingFileName(char state, std::string_view startText, std::string_view serial,
                              Family family, int line);

// The serial field of a spool name as the disconnect clean-up reads it: names of at most 41
// characters have none; when positions 13-20 trimmed are 8 characters long the field is
// positions 22-36, otherwise 21-35.
std::optional<std::string> SerialFieldOfName(std::string_view name);
// 0-based index where that field starts.
std::optional<size_t> SerialFieldPosition(std::string_view name);

// The start of a name (positions 2-20), when those are a valid "dd.mm.yyyy hh mm ss".
std::optional<LocalDateTime> StartOfName(std::string_view name);
// Calendar arithmetic on a broken-down time (no time-zone rules involved).
LocalDateTime AddSeconds(const LocalDateTime& time, int seconds);
// The same name with its start one second later, so that a name already taken is never
// overwritten; nullopt when the name holds no valid start.
std::optional<std::string> NameWithNextSecond(std::string_view name);
// The same name with another first character.
std::string WithState(std::string_view name, char state);

// The manager's filing journal of a finished recording lies beside it in the spool under
// "j" + the name without its state and ".wav" + ".job"; no program takes such a name for a
// recording or a notice, and the service leaves it (and the parts it stands for) alone.
constexpr char kJournalState = 'j';
std::string JournalName(std::string_view spoolName);
// The finished recording's name ("0...wav") a journal name stands for; nullopt for any other.
std::optional<std::string> SpoolNameOfJournal(std::string_view name);

}  // namespace sn
