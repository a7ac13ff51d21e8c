#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/foundation/value.h"

namespace platform {

// A program and its argument vector. It is started directly, never through a
// shell, so no argument is ever interpreted as a command.
struct ToolCommand {
  std::string program;
  std::vector<std::string> arguments;

  friend bool operator==(const ToolCommand&, const ToolCommand&) = default;
};

// A child process whose standard output is read as it comes; standard input and
// standard error are the null device. A thread of its own waits on the pipe, so
// a long output never blocks the child, and every chunk hops to the scheduler's
// loop. Loop-thread only. Not copyable.
class PipedProcess final {
 public:
  struct Handlers {
    // Each chunk of standard output, in order, on the loop.
    std::function<void(tk::Bytes chunk)> output;
    // Once, after the last chunk, when the child has ended for any reason.
    std::function<void()> finished;
  };

  // Starts the child; nullptr when it cannot be started (a missing or
  // non-executable program). Waits only for the start itself. While starts
  // are held (below) the child starts at the release instead, and a child
  // that cannot start then ends at once: `finished` runs.
  static std::unique_ptr<PipedProcess> start(const ToolCommand& command, Handlers handlers,
                                             tk::Scheduler& scheduler = tk::Scheduler::instance());

  // From holdStarts() to releaseHeldStarts(), start() returns at once and
  // the children start at the release, in the order start() was called; one
  // whose owner has gone meanwhile never starts. The program holds its
  // helpers this way until the panel has shown its first frame. Loop-thread
  // only.
  static void holdStarts();
  static void releaseHeldStarts();

  // Terminates the child if it still runs (SIGTERM, then SIGKILL), and never
  // signals its id once the child has been reaped. No handler runs after this,
  // also not one already queued on the loop. May be called from within a handler.
  ~PipedProcess();
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;

  // 0 until the child has started.
  std::int64_t processId() const;

 private:
  struct Shared;
  explicit PipedProcess(std::shared_ptr<Shared> shared);
  // Starts the child and its reader; false when it cannot start.
  bool launch(const ToolCommand& command);

  std::shared_ptr<Shared> shared_;
  std::thread reader_;
};

}  // namespace platform
