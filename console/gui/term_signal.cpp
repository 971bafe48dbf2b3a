/*
 * Carries SIGTERM into the Qt event loop: the handler writes a byte to one end of a socket pair,
 * and a notifier on the other end emits received() from ordinary code.
 */
#include "console/gui/term_signal.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sn::console::gui {
namespace {

int g_pipe[2] = {-1, -1};

void OnTerm(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);  // async-signal-safe
}

}  // namespace

TermSignal::TermSignal(QObject* parent) : QObject(parent) {
  // Non-blocking ends keep the handler from stalling on a full buffer and let the drain loop below
  // finish, so several quick signals can yield one received().
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) return;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    emit received();
  });
  struct sigaction action {};
  action.sa_handler = OnTerm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

TermSignal::~TermSignal() {
  // The default action comes back first, so that no handler writes to a descriptor closed below.
  signal(SIGTERM, SIG_DFL);
  delete notifier_;
  notifier_ = nullptr;
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace sn::console::gui
