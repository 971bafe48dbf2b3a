#include "server/requests/request_failure_log.h"

#include <cstdio>

#include "common/text/outside_text.h"

namespace sn::server {
namespace {

constexpr size_t kReasonLimit = 200;  // a reason quoting a sender's field stays one short line

std::string LetterText(char letter) {
  const auto c = static_cast<unsigned char>(letter);
  if (c > ' ' && c < 0x7f) return std::string("'") + letter + "'";
  char code[8];
  std::snprintf(code, sizeof code, "0x%02x", c);
  return code;
}

// At most kReasonLimit bytes, never cutting a UTF-8 character, and on one line: a reason may
// quote a sender's field, whose line break would otherwise forge a line of the log.
std::string Shortened(const std::string& text) {
  const std::string reason = BlankControlCharacters(text);
  if (reason.size() <= kReasonLimit) return reason;
  size_t end = kReasonLimit;
  while (end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80) --end;
  return reason.substr(0, end) + "...";
}

}  // namespace

bool RequestFailureLog::Room(TimePoint now) {
  if (episodes_.size() < kSenders) return true;
  // Ended episodes make room; their unlogged counts are dropped with them.
  std::erase_if(episodes_, [&](const auto& e) { return now - e.second.last >= kQuiet; });
  return episodes_.size() < kSenders;
}

void RequestFailureLog::Write(TimePoint now, char letter, const std::string& peer,
                              const std::string& reason) {
  std::string unlogged;
  std::string line;
  {
    std::lock_guard lock(mu_);
    auto it = episodes_.find(peer);
    if (it == episodes_.end()) {
      if (!Room(now)) return;  // every followed sender is mid-episode: a flood of senders
      it = episodes_.emplace(peer, Episode{now}).first;
    }
    Episode& e = it->second;
    if (now - e.last >= kQuiet) {
      if (e.unlogged > 0)
        unlogged = "Запросы от " + peer + ": не записано отказов: " + std::to_string(e.unlogged);
      e = Episode{now};
    }
    e.last = now;
    if (e.lines == kLinesPerEpisode) {
      ++e.unlogged;
      return;
    }
    ++e.lines;
    line = "Запрос " + LetterText(letter) + " от " + peer + " не выполнен: " + Shortened(reason);
    if (e.lines == kLinesPerEpisode) line += " (дальнейшие отказы не записываются до паузы)";
  }
  if (!unlogged.empty()) log_.Write(unlogged);
  log_.Write(line);
}

}  // namespace sn::server
