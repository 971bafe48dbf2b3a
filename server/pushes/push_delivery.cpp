#include "server/pushes/push_delivery.h"

#include <set>

#include "platform/tcp_stream.h"

namespace sn::server {

// One console's delivery: its events in order, delivered one at a time on its own thread.
class PushDelivery::ConsoleQueue {
 public:
  ConsoleQueue(std::string address, const TextLog* log, const Options& options)
      : address_(std::move(address)), log_(log), options_(options) {
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }
  ~ConsoleQueue() {
    RequestStop();
    thread_.join();
  }

  void Add(const Event& event) {
    std::lock_guard lock(mu_);
    if (queue_.size() >= options_.queueLimit) {
      queue_.pop_front();
      if (!overflowLogged_ && log_ != nullptr)
        log_->Write("Консоль " + address_ + " не принимает события: старые отброшены");
      overflowLogged_ = true;
    }
    queue_.push_back(event);
    wake_.notify_one();
  }

  void RequestStop() {
    thread_.request_stop();
    std::lock_guard lock(mu_);
    wake_.notify_one();
  }

  bool Idle() {
    std::lock_guard lock(mu_);
    return queue_.empty() && !busy_;
  }
  bool Finished() const { return finished_; }

 private:
  void Run(std::stop_token stop) {
    for (;;) {
      Event event;
      {
        std::unique_lock lock(mu_);
        busy_ = false;
        wake_.wait(lock, [&] { return stop.stop_requested() || !queue_.empty(); });
        if (stop.stop_requested()) break;
        event = std::move(queue_.front());
        queue_.pop_front();
        if (queue_.empty()) overflowLogged_ = false;
        busy_ = true;
      }
      Deliver(*event);
    }
    finished_ = true;
  }

  // A console that is off, refuses or does not acknowledge misses this event only.
  void Deliver(const std::string& bytes) {
    try {
      TcpStream s = TcpStream::Connect(address_, options_.port, options_.connectTimeout);
      s.SetWriteTimeout(options_.writeTimeout);
      s.SetReadTimeout(options_.ackTimeout);
      s.WriteAll(bytes.data(), bytes.size());
      char ack = 0;
      s.ReadExactly(&ack, 1);  // `PushAck`: its value does not matter
    } catch (const TcpError&) {
    }
  }

  const std::string address_;
  const TextLog* log_;
  const Options options_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<Event> queue_;
  bool busy_ = false;
  bool overflowLogged_ = false;
  std::atomic<bool> finished_{false};
  std::jthread thread_;
};

PushDelivery::PushDelivery(ConsoleList& consoles, const TextLog* log, Options options)
    : consoles_(consoles), log_(log), options_(options) {}

PushDelivery::~PushDelivery() {
  Stop();
}

void PushDelivery::Push(std::string bytes, const UserFilter& filter) {
  const std::optional<std::vector<ConsoleEntry>> consoles = consoles_.Snapshot();
  if (!consoles) return;  // the list's lock was not had: logged there, the event is lost
  const Event event = std::make_shared<const std::string>(std::move(bytes));
  std::lock_guard lock(mu_);
  if (stopped_) return;
  std::set<std::string> present;
  for (const ConsoleEntry& c : *consoles) {
    present.insert(c.address);
    if (filter && !filter(c.userName)) continue;
    auto& queue = queues_[c.address];
    if (!queue) queue = std::make_unique<ConsoleQueue>(c.address, log_, options_);
    queue->Add(event);
  }
  for (auto it = queues_.begin(); it != queues_.end();) {
    if (present.count(it->first) == 0) {
      it->second->RequestStop();
      retired_.push_back(std::move(it->second));
      it = queues_.erase(it);
    } else {
      ++it;
    }
  }
  // Only queues whose thread has ended are joined here, so Push never waits for a socket.
  std::erase_if(retired_, [](const std::unique_ptr<ConsoleQueue>& q) { return q->Finished(); });
}

void PushDelivery::Stop() {
  std::map<std::string, std::unique_ptr<ConsoleQueue>> queues;
  std::vector<std::unique_ptr<ConsoleQueue>> retired;
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
    queues.swap(queues_);
    retired.swap(retired_);
  }
  for (auto& [address, q] : queues) q->RequestStop();
  for (auto& q : retired) q->RequestStop();
  // The destructors join; a delivery under way ends within its own time-outs.
}

bool PushDelivery::Idle() {
  std::lock_guard lock(mu_);
  for (auto& [address, q] : queues_)
    if (!q->Idle()) return false;
  return true;
}

}  // namespace sn::server
