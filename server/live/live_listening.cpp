#include "server/live/live_listening.h"

#include "common/protocol/command_field.h"
#include "common/protocol/field_writer.h"
#include "common/protocol/live_and_watchdog.h"

namespace sn::server {

LiveListening::LiveListening(ListenerList& listeners, SpoolChanges& changes,
                             std::string tempDataDir, const TextLog* log, Options options)
    : listeners_(listeners),
      changes_(changes),
      dir_(std::move(tempDataDir)),
      log_(log),
      options_(options) {}

LiveListening::~LiveListening() {
  StopAll();
}

void LiveListening::Listen(const std::string& host, const ListenTarget& target) {
  {
    std::lock_guard lock(mu_);
    if (stopped_) return;
    Reap();
    const auto it = sessions_.find(host);
    if (it != sessions_.end() && !it->second->ended()) {
      it->second->Retarget(target);
      return;
    }
  }
  // No lock while connecting: a console that does not answer holds up only its own request.
  TcpStream back;
  try {
    back = TcpStream::Connect(host, options_.port, options_.connectTimeout);
    back.SetWriteTimeout(options_.writeTimeout);
    FieldWriter command;
    command.Command(kLiveAudioPushLetter);
    back.WriteAll(command.bytes().data(), command.bytes().size());
  } catch (const TcpError& e) {
    if (log_ != nullptr)
      log_->Write("Консоль " + host + " не принимает прослушивание: " + e.what());
    return;
  }
  std::lock_guard lock(mu_);
  if (stopped_) return;
  const auto it = sessions_.find(host);
  if (it != sessions_.end() && !it->second->ended()) {
    it->second->Retarget(target);  // a second "l" came first; this connection closes
    return;
  }
  if (it != sessions_.end()) {
    // One that ended and has not given up its record yet: it goes now.
    listeners_.StopAndRemove(host);
    ended_.push_back(std::move(it->second));
    sessions_.erase(it);
  }
  auto session = std::make_unique<LiveSession>(host, std::move(back), target, dir_, changes_,
                                               [this](LiveSession& s) { Ended(s); });
  LiveSession* running = session.get();
  sessions_.emplace(host, std::move(session));
  // "s" and "j" stop it through the listener list.
  listeners_.Add({host, [running] { running->RequestStop(); }});
}

void LiveListening::Ended(LiveSession& session) {
  std::lock_guard lock(mu_);
  const auto it = sessions_.find(session.host());
  if (it == sessions_.end() || it->second.get() != &session) return;
  // Its record goes (when "s" has not taken it already), so a new "l" starts afresh.
  listeners_.StopAndRemove(session.host());
  ended_.push_back(std::move(it->second));
  sessions_.erase(it);
}

void LiveListening::Reap() {
  std::erase_if(ended_, [](const std::unique_ptr<LiveSession>& s) { return s->done(); });
}

void LiveListening::StopAll() {
  std::map<std::string, std::unique_ptr<LiveSession>> sessions;
  std::vector<std::unique_ptr<LiveSession>> ended;
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
    sessions.swap(sessions_);
    ended.swap(ended_);
  }
  for (auto& [host, s] : sessions) listeners_.StopAndRemove(host);
  // The destructors stop and join, outside the lock that Ended takes.
}

size_t LiveListening::running() {
  std::lock_guard lock(mu_);
  size_t n = 0;
  for (auto& [host, s] : sessions_) n += s->ended() ? 0 : 1;
  return n;
}

}  // namespace sn::server
