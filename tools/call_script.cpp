/*
 * Reads a script with one call per line, written as key=value items, into a list of calls.
 * ParseCallScript() cuts the text into lines, SplitItems() cuts a line into pairs, and the parser
 * checks each value and then whether the needed keys were there. The first problem ends the whole
 * parse, so the caller never gets a partial script. Blank lines and lines starting with # are
 * skipped but still counted, which keeps the reported line numbers true to the text.
 */
#include "tools/call_script.h"

#include <cmath>
#include <cstdlib>

namespace sn::tools {
namespace {

// Lets only digits and one point through, so signs, exponents and words such as "inf" never reach
// strtod().
bool ParseSeconds(const std::string& text, uint64_t* frames) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.'))
    return false;
  const double seconds = std::strtod(text.c_str(), nullptr);
  // The upper bound keeps the number of frames far inside the range of llround().
  if (!(seconds >= 0) || seconds > 1e7) return false;
  *frames = static_cast<uint64_t>(std::llround(seconds * kFramesPerSecond));
  return true;
}

// Splits "key=value key2="quoted value"" into pairs; false on a malformed item.
bool SplitItems(std::string_view line, std::vector<std::pair<std::string, std::string>>* items,
                std::string* why) {
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) return true;
    const size_t eq = line.find('=', i);
    const size_t blank = line.find_first_of(" \t", i);
    if (eq == std::string_view::npos || (blank != std::string_view::npos && blank < eq)) {
      *why = "expected key=value at \"" + std::string(line.substr(i, blank - i)) + "\"";
      return false;
    }
    std::string key(line.substr(i, eq - i));
    i = eq + 1;
    std::string value;
    // A quote counts only right after the "=". There is no escape, so a quoted value can hold
    // blanks but no quote.
    if (i < line.size() && line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) {
        *why = "unterminated quote";
        return false;
      }
      value = std::string(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      // An empty value is passed on as it is; the check for its key refuses it.
      const size_t end = std::min(line.find_first_of(" \t\r", i), line.size());
      value = std::string(line.substr(i, end - i));
      i = end;
    }
    items->emplace_back(std::move(key), std::move(value));
  }
}

}  // namespace

std::optional<CallScript> ParseCallScript(std::string_view text, const std::string& scriptDir,
                                          std::string* error) {
  CallScript script;
  int lineNo = 0;
  size_t pos = 0;
  // With <=, the empty piece after a final newline is read as one more blank line and skipped.
  while (pos <= text.size()) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') {
      if (end == text.size()) break;
      continue;
    }
    std::vector<std::pair<std::string, std::string>> items;
    std::string why;
    ScriptCall call;
    call.scriptLine = lineNo;
    bool haveLine = false, haveStart = false, haveLength = false;
    // A count and not a flag, so "tone=440 tone=880" is refused as well as a tone with a WAV.
    int sources = 0;
    if (SplitItems(line, &items, &why)) {
      // Keys may come in any order, and a repeated line, start or length replaces the earlier one.
      // A break leaves this loop with the reason in `why`.
      for (const auto& [key, value] : items) {
        if (key == "line") {
          char* stop = nullptr;
          const long n = std::strtol(value.c_str(), &stop, 10);
          // Stopping before the end refuses "3x". A number too big for long comes back as LONG_MAX
          // and fails the upper bound.
          if (value.empty() || *stop != '\0' || n < 1 || n > 1000) {
            why = "bad line number \"" + value + "\"";
            break;
          }
          call.line = static_cast<int>(n);
          haveLine = true;
        } else if (key == "start") {
          if (!ParseSeconds(value, &call.startFrame)) {
            why = "bad start \"" + value + "\"";
            break;
          }
          haveStart = true;
        } else if (key == "length") {
          // Zero is refused, so 0 frames can mean "not given": CallAudio::Make() then takes the
          // length of the WAV.
          if (!ParseSeconds(value, &call.frames) || call.frames == 0) {
            why = "bad length \"" + value + "\"";
            break;
          }
          haveLength = true;
        } else if (key == "tone") {
          char* stop = nullptr;
          call.toneHz = std::strtod(value.c_str(), &stop);
          // Written as a negated range so that "nan", which strtod() accepts, fails too.
          if (value.empty() || *stop != '\0' || !(call.toneHz > 0 && call.toneHz < 4000)) {
            why = "bad tone \"" + value + "\" (Hz, below 4000)";
            break;
          }
          call.kind = ScriptCall::Kind::kTone;
          ++sources;
        } else if (key == "dtmf") {
          if (value.empty() ||
              value.find_first_not_of("0123456789*#ABCDabcd") != std::string::npos) {
            why = "bad DTMF digits \"" + value + "\"";
            break;
          }
          call.digits = value;
          call.kind = ScriptCall::Kind::kDtmf;
          ++sources;
        } else if (key == "wav") {
          if (value.empty()) {
            why = "empty WAV path";
            break;
          }
          // Relative paths start at the script's folder: "a.wav" with "/tmp/s" becomes
          // "/tmp/s/a.wav".
          call.wavPath = value[0] == '/' || scriptDir.empty() ? value : scriptDir + "/" + value;
          call.kind = ScriptCall::Kind::kWav;
          ++sources;
        } else {
          why = "unknown key \"" + key + "\"";
          break;
        }
      }
    }
    // Runs only when no value was bad, so the earlier and more exact reason is not overwritten.
    if (why.empty()) {
      if (!haveLine)
        why = "line= is missing";
      else if (!haveStart)
        why = "start= is missing";
      else if (sources != 1)
        why = "exactly one of tone=, dtmf=, wav= is needed";
      else if (!haveLength && call.kind != ScriptCall::Kind::kWav)
        why = "length= is missing";
    }
    if (!why.empty()) {
      if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
      return std::nullopt;
    }
    script.calls.push_back(std::move(call));
    if (end == text.size()) break;
  }
  // A text without any call gives an empty script, not an error.
  return script;
}

}  // namespace sn::tools
