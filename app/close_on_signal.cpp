/*
 * Carries a signal from its handler into the event loop through a socket pair. Both ends are
 * file-scope variables because a signal handler gets no object pointer, so one CloseOnSignal may
 * live at a time. The handlers go in after the pair and its notifier exist, and the destructor
 * takes them out first, so none writes to a closed socket.
 */
#include "app/close_on_signal.h"

#include <QSocketNotifier>

#ifndef _WIN32
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalSockets[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

}  // namespace

CloseOnSignal::CloseOnSignal(std::function<void()> requestClose)
    : requestClose_(std::move(requestClose)) {
  // On failure the signals keep the action they had, and `notifier_` stays null, which the
  // destructor's delete accepts.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) return;
  notifier_ = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(signalSockets[1], &byte, 1);
    requestClose_();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // A system call that the signal interrupts is resumed where the system can, instead of failing
  // with EINTR.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

CloseOnSignal::~CloseOnSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  delete notifier_;
  for (int& socket : signalSockets) {
    if (socket >= 0) ::close(socket);
    socket = -1;
  }
}

#else

// Windows ends console-less GUI programs through the window's own close.
CloseOnSignal::CloseOnSignal(std::function<void()> requestClose)
    : requestClose_(std::move(requestClose)) {}
CloseOnSignal::~CloseOnSignal() = default;

#endif
