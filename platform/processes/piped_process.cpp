#include "platform/processes/piped_process.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Without a process descriptor (an old kernel) or a wake-up descriptor, how
// often the reader looks whether the child has ended or its owner has gone.
constexpr int kPollMilliseconds = 200;
// Output is handed on in chunks of at most this size, and no more than a few
// chunks wait on the loop at once: a child that prints faster than the loop
// takes it in is held back by its full pipe instead of filling our memory.
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr int kChunksInFlight = 4;

// A descriptor that becomes readable when the child ends, so the reader needs
// no timer; -1 where the kernel has none.
int openProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  return -1;
#endif
}

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The child's own signal state: nothing blocked, and the signals a parent may
// ignore or catch (a broken pipe, the termination requests) at their defaults,
// so the termination below always ends it.
bool defaultSignals(posix_spawnattr_t& attributes) {
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
  return posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
         posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
         posix_spawnattr_setsigdefault(&attributes, &defaults) == 0;
}

// Starts `command` with standard input and error on the null device and
// standard output on `outputFd`; 0 when it cannot start.
pid_t spawn(const ToolCommand& command, int outputFd) {
  std::vector<char*> argv;
  std::string program = command.program;
  std::vector<std::string> arguments = command.arguments;
  argv.push_back(program.data());
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  pid_t pid = 0;
  const bool prepared = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
                        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO) == 0 &&
                        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
                        defaultSignals(attributes);
  // A name without a slash is looked up on PATH. An exec failure (missing,
  // not executable) is reported here by the C library.
  if (!prepared || posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid = 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

struct PipedProcess::Shared {
  Shared(Handlers h, tk::Scheduler& s) : handlers(std::move(h)), scheduler(&s) {}
  ~Shared() {
    closeIfOpen(outputFd);
    closeIfOpen(processFd);
    closeIfOpen(wakeFd);
  }

  Handlers handlers;
  tk::Scheduler* scheduler;
  // Guards `cancelled` against the reader's posts, and the child's id against
  // its reaping: the id is signalled only while `reaped` is false under this
  // lock, and the reader reaps and sets `reaped` in one hold of it. Until it is
  // reaped the ended child stays a zombie that keeps its id, so no other
  // process can have taken the id when the signal goes.
  std::mutex mutex;
  std::atomic<bool> cancelled{false};
  bool reaped{false};
  // Chunks posted and not yet delivered; `room` wakes the reader when one
  // is, or when the owner goes.
  int chunksInFlight{0};
  std::condition_variable room;
  pid_t pid{0};
  // The reader's: the child's standard output and its process descriptor
  // (-1 where the kernel has none). The owner writes to `wakeFd` to wake it.
  int outputFd{-1};
  int processFd{-1};
  int wakeFd{-1};
  std::array<std::uint8_t, kChunkSize> readBuffer{};

  // From the reader thread: queues `deliver` on the loop unless the owner has
  // gone, and `then` after it whether or not the owner went meanwhile. Once
  // cancelled, the scheduler is not touched any more.
  void post(std::function<void(Shared&)> deliver, const std::shared_ptr<Shared>& self,
            std::function<void(Shared&)> then = {}) {
    std::lock_guard lock(mutex);
    if (cancelled) return;
    scheduler->post([self, deliver = std::move(deliver), then = std::move(then)] {
      if (!self->cancelled) deliver(*self);
      if (then) then(*self);
    });
  }

  // Signals the child unless it has been reaped.
  void signal(int sig) {
    std::lock_guard lock(mutex);
    if (!reaped && pid > 0) ::kill(pid, sig);
  }

  // Whether the child has ended; it is left a zombie, not reaped.
  bool hasEnded() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
  }

  // Waits for the child to end, then reaps it and marks it reaped at once.
  void reap() {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
  }

  // Reads one chunk of at most kChunkSize bytes and hands it on, first
  // waiting while the loop has not yet taken enough of the earlier ones.
  // Gives the bytes handed on (0 when the pipe is empty for now or the owner
  // has gone), none once the pipe is at its end (every writer gone) or broken.
  std::optional<std::size_t> readChunk(const std::shared_ptr<Shared>& self) {
    if (!waitForRoom()) return 0;
    ssize_t count = 0;
    do {
      count = ::read(outputFd, readBuffer.data(), readBuffer.size());
    } while (count < 0 && errno == EINTR);
    if (count == 0) return std::nullopt;
    if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? std::optional<std::size_t>(0) : std::nullopt;
    tk::Bytes chunk(readBuffer.begin(), readBuffer.begin() + count);
    {
      std::lock_guard lock(mutex);
      ++chunksInFlight;
    }
    post([chunk = std::move(chunk)](Shared& s) mutable {
      if (s.handlers.output) s.handlers.output(std::move(chunk));
    }, self, [](Shared& s) {
      {
        std::lock_guard lock(s.mutex);
        --s.chunksInFlight;
      }
      s.room.notify_all();
    });
    return static_cast<std::size_t>(count);
  }

  // Blocks while kChunksInFlight chunks wait on the loop; false once the owner has gone.
  bool waitForRoom() {
    std::unique_lock lock(mutex);
    room.wait(lock, [this] { return cancelled || chunksInFlight < kChunksInFlight; });
    return !cancelled;
  }

  // What the child wrote before it ended is all in the pipe by now: at most
  // the pipe's capacity, which bounds the reading when a grandchild that
  // inherited the pipe keeps writing.
  void drain(const std::shared_ptr<Shared>& self) {
    const int capacity = ::fcntl(outputFd, F_GETPIPE_SZ);
    std::size_t budget = capacity > 0 ? static_cast<std::size_t>(capacity) : kChunkSize;
    while (budget > 0) {
      const std::optional<std::size_t> handedOn = readChunk(self);
      if (!handedOn || *handedOn == 0) return;
      budget -= std::min(budget, *handedOn);
    }
  }

  // The reader thread: output as it comes until the child ends or the owner
  // goes. The child's end, not the pipe's, decides: a grandchild may hold the
  // pipe open long after.
  static void read(const std::shared_ptr<Shared>& self) {
    Shared& s = *self;
    while (!s.cancelled) {
      pollfd fds[3] = {{s.wakeFd, POLLIN, 0}, {s.outputFd, POLLIN, 0}, {s.processFd, POLLIN, 0}};
      // Both descriptors make every event that matters wake the poll.
      const bool wakesByItself = s.processFd >= 0 && s.wakeFd >= 0;
      const int result = ::poll(fds, 3, wakesByItself ? -1 : kPollMilliseconds);
      if (result < 0 && errno != EINTR) break;
      if (s.cancelled) break;
      if (s.outputFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !s.readChunk(self)) {
        closeIfOpen(s.outputFd);
      }
      if (s.processFd >= 0 ? (fds[2].revents & (POLLIN | POLLHUP)) != 0 : s.hasEnded()) break;
    }
    if (s.cancelled) {
      s.signal(SIGKILL);
      s.reap();
      return;
    }
    if (s.outputFd >= 0) s.drain(self);
    s.reap();
    s.post([](Shared& shared) {
      if (shared.handlers.finished) shared.handlers.finished();
    }, self);
  }
};

namespace {

struct HeldStart {
  PipedProcess* process;
  ToolCommand command;
};

// Loop-thread only, as every start is.
struct HeldStarts {
  bool holding{false};
  std::vector<HeldStart> queue;
};

HeldStarts& heldStarts() {
  static HeldStarts held;
  return held;
}

}  // namespace

PipedProcess::PipedProcess(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

std::unique_ptr<PipedProcess> PipedProcess::start(const ToolCommand& command, Handlers handlers,
                                                  tk::Scheduler& scheduler) {
  auto process =
      std::unique_ptr<PipedProcess>(new PipedProcess(std::make_shared<Shared>(std::move(handlers), scheduler)));
  if (heldStarts().holding) {
    heldStarts().queue.push_back({process.get(), command});
    return process;
  }
  if (!process->launch(command)) return nullptr;
  return process;
}

bool PipedProcess::launch(const ToolCommand& command) {
  Shared& shared = *shared_;
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return false;
  shared.outputFd = pipe[0];
  // Only the reading end waits on nothing; the child's standard output blocks as usual.
  ::fcntl(pipe[0], F_SETFL, ::fcntl(pipe[0], F_GETFL) | O_NONBLOCK);
  const pid_t pid = spawn(command, pipe[1]);
  ::close(pipe[1]);
  if (pid == 0) return false;
  {
    std::lock_guard lock(shared.mutex);
    shared.pid = pid;
  }
  shared.processFd = openProcessFd(pid);
  shared.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  reader_ = std::thread([shared = shared_] { Shared::read(shared); });
  return true;
}

void PipedProcess::holdStarts() { heldStarts().holding = true; }

void PipedProcess::releaseHeldStarts() {
  heldStarts().holding = false;
  // Starting runs no handler, so no owner goes while the queue is worked off.
  for (HeldStart& held : std::exchange(heldStarts().queue, {})) {
    if (held.process->launch(held.command)) continue;
    const std::shared_ptr<Shared>& shared = held.process->shared_;
    shared->post([](Shared& s) {
      if (s.handlers.finished) s.handlers.finished();
    }, shared);
  }
}

PipedProcess::~PipedProcess() {
  std::erase_if(heldStarts().queue, [this](const HeldStart& held) { return held.process == this; });
  {
    std::lock_guard lock(shared_->mutex);
    shared_->cancelled = true;
    // Ends the child now rather than at the reader's next look. The id is
    // still the child's: the reader reaps only under this lock.
    if (!shared_->reaped && shared_->pid > 0) ::kill(shared_->pid, SIGTERM);
  }
  shared_->room.notify_all();
  if (shared_->wakeFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(shared_->wakeFd, &one, sizeof one);
  }
  if (reader_.joinable()) reader_.join();
}

std::int64_t PipedProcess::processId() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->pid;
}

}  // namespace platform
