#include "platform/service_host.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace sn {
namespace {

std::atomic<int> gWakeFd{-1};
std::atomic<bool> gHostActive{false};
// Set by the destructor before its own wake-up, so the watcher tells it from a signal.
std::atomic<bool> gQuitting{false};
struct sigaction gOldTerm;
struct sigaction gOldInt;

// Async-signal-safe: one write to the eventfd.
void OnStopSignal(int) {
  const int saved = errno;
  const int fd = gWakeFd.load();
  if (fd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
  }
  errno = saved;
}

}  // namespace

ServiceHost::ServiceHost() {
  if (gHostActive.exchange(true)) throw std::logic_error("a ServiceHost already runs");
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    gHostActive = false;
    throw std::runtime_error("eventfd failed");
  }
  gQuitting = false;
  gWakeFd = wakeFd_;
  struct sigaction sa = {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, &gOldTerm);
  sigaction(SIGINT, &sa, &gOldInt);
  watcher_ = std::thread([this] { Watch(); });
}

ServiceHost::~ServiceHost() {
  sigaction(SIGTERM, &gOldTerm, nullptr);
  sigaction(SIGINT, &gOldInt, nullptr);
  gQuitting = true;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
  watcher_.join();
  gWakeFd = -1;
  close(wakeFd_);
  gHostActive = false;
}

void ServiceHost::Watch() {
  for (;;) {
    pollfd pfd = {wakeFd_, POLLIN, 0};
    if (poll(&pfd, 1, -1) < 0 && errno != EINTR) return;
    uint64_t count = 0;
    if (read(wakeFd_, &count, sizeof count) != sizeof count) continue;
    if (gQuitting) return;
    stop_.request_stop();
  }
}

int ServiceHost::Run(const std::function<int(std::stop_token)>& program) {
  return program(stop_.get_token());
}

void ServiceHost::WaitForStopSignal() {
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock lock(mu);
  cv.wait(lock, stop_.get_token(), [] { return false; });
}

}  // namespace sn
