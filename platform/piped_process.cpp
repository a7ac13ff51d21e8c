#include "platform/piped_process.h"

#include <QProcess>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <future>
#include <mutex>

#include <signal.h>
#include <sys/types.h>

namespace platform {

namespace {

// How often the reader looks whether its owner has gone while the child is quiet.
constexpr int kPollMilliseconds = 200;

}  // namespace

struct PipedProcess::Shared {
  Shared(Handlers h, tk::Scheduler& s) : handlers(std::move(h)), scheduler(&s) {}

  Handlers handlers;
  tk::Scheduler* scheduler;
  std::mutex mutex;  // guards `cancelled` against the reader's posts and `exited`
  std::atomic<bool> cancelled{false};
  bool exited{false};
  std::int64_t pid{0};

  // From the reader thread: queues `deliver` on the loop unless the owner has
  // gone. Once cancelled, the scheduler is not touched any more.
  void post(std::function<void(Shared&)> deliver, const std::shared_ptr<Shared>& self) {
    std::lock_guard lock(mutex);
    if (cancelled) return;
    scheduler->post([self, deliver = std::move(deliver)] {
      if (!self->cancelled) deliver(*self);
    });
  }
};

PipedProcess::PipedProcess(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

std::unique_ptr<PipedProcess> PipedProcess::start(const ToolCommand& command, Handlers handlers,
                                                  tk::Scheduler& scheduler) {
  auto shared = std::make_shared<Shared>(std::move(handlers), scheduler);
  std::promise<bool> started;
  auto startedResult = started.get_future();

  std::thread reader([shared, command, started = std::move(started)]() mutable {
    QProcess process;
    QStringList arguments;
    for (const auto& a : command.arguments) arguments << QString::fromStdString(a);
    process.setProgram(QString::fromStdString(command.program));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    const bool ok = process.waitForStarted(-1);
    {
      std::lock_guard lock(shared->mutex);
      shared->pid = ok ? process.processId() : 0;
    }
    started.set_value(ok);
    if (!ok) return;

    auto deliverOutput = [&](QByteArray bytes) {
      if (bytes.isEmpty()) return;
      shared->post([chunk = tk::Bytes(bytes.begin(), bytes.end())](Shared& s) {
        if (s.handlers.output) s.handlers.output(chunk);
      }, shared);
    };
    while (!shared->cancelled) {
      if (process.waitForReadyRead(kPollMilliseconds)) {
        deliverOutput(process.readAllStandardOutput());
      } else if (process.state() == QProcess::NotRunning) {
        break;
      }
    }
    if (shared->cancelled) {
      process.kill();
      process.waitForFinished(-1);
      return;
    }
    deliverOutput(process.readAllStandardOutput());
    {
      std::lock_guard lock(shared->mutex);
      shared->exited = true;
    }
    shared->post([](Shared& s) {
      if (s.handlers.finished) s.handlers.finished();
    }, shared);
  });

  if (!startedResult.get()) {
    reader.join();
    return nullptr;
  }
  auto process = std::unique_ptr<PipedProcess>(new PipedProcess(shared));
  process->reader_ = std::move(reader);
  return process;
}

PipedProcess::~PipedProcess() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->cancelled = true;
    // Wakes the reader now rather than at its next poll. Until `exited` is set
    // the child is running or has just ended this instant, still under this pid.
    if (!shared_->exited && shared_->pid > 0) ::kill(static_cast<pid_t>(shared_->pid), SIGTERM);
  }
  if (reader_.joinable()) reader_.join();
}

std::int64_t PipedProcess::processId() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->pid;
}

}  // namespace platform
