#include "platform/applications/application.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// The write end of the pipe that carries a termination signal into the loop.
int gSignalWriteFd = -1;

void onTerminationSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here; a full pipe already holds a wake-up.
  [[maybe_unused]] auto written = ::write(gSignalWriteFd, &byte, 1);
}

}  // namespace

struct QtApplication::Signals {
  // Scopes the connections to this object's life; the QApplication may outlive it.
  QObject context;
  int fds[2]{-1, -1};
  std::unique_ptr<QSocketNotifier> notifier;

  ~Signals() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
    notifier.reset();
    gSignalWriteFd = -1;
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
};

QtApplication::QtApplication(QApplication& app) : app_(app), signals_(std::make_unique<Signals>()) {
  QObject::connect(&app_, &QCoreApplication::aboutToQuit, &signals_->context, [this] { willTerminate_.notify(); });

  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signals_->fds) != 0) return;
  gSignalWriteFd = signals_->fds[0];
  signals_->notifier = std::make_unique<QSocketNotifier>(signals_->fds[1], QSocketNotifier::Read);
  QObject::connect(signals_->notifier.get(), &QSocketNotifier::activated, [this] {
    char buffer[16];
    while (::read(signals_->fds[1], buffer, sizeof buffer) > 0) {
    }
    terminate();
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

QtApplication::~QtApplication() = default;

void QtApplication::terminate() { QCoreApplication::quit(); }

Subscription QtApplication::observeWillTerminate(std::function<void()> observer) {
  return willTerminate_.add(std::move(observer));
}

void QtApplication::setTerminatesAfterLastWindowClosed(bool terminates) {
  QApplication::setQuitOnLastWindowClosed(terminates);
}

std::uint64_t QtApplication::beginActivity(std::uint64_t, const QString&) { return nextActivity_++; }

std::int64_t QtApplication::processId() const { return QCoreApplication::applicationPid(); }

void SimulatedApplication::terminate() {
  if (terminated_) return;
  terminated_ = true;
  willTerminate_.notify();
}

Subscription SimulatedApplication::observeWillTerminate(std::function<void()> observer) {
  return willTerminate_.add(std::move(observer));
}

std::uint64_t SimulatedApplication::beginActivity(std::uint64_t options, const QString& reason) {
  ++activityCount_;
  lastOptions_ = options;
  lastReason_ = reason;
  return static_cast<std::uint64_t>(activityCount_);
}

}  // namespace platform
