// sn-recorder-stream: the byte stream of a recorder for a call script (see --help).
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <stop_token>
#include <thread>

#include "tools/recorder_stream_command.h"

int main(int argc, char** argv) {
  // SIGINT and SIGTERM end the writing cleanly; they are taken by a thread of their own so
  // that nothing runs inside a signal handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::stop_source stop;
  std::atomic<bool> done{false};
  std::thread([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    stop.request_stop();
    // A writer blocked in opening a FIFO nobody reads cannot see the stop.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!done) std::_Exit(1);
  }).detach();

  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = sn::tools::RunRecorderStreamCommand(args, std::cout, std::cerr,
                                                         sn::SystemClock(), stop.get_token());
  done = true;
  return status;
}
