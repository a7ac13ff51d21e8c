#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "macos/Runner/support/LineCutter.h"
#include "platform/processes/piped_process.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/foundation/value.h"

namespace runner {

// Applies one adapter line to the kept now-playing state. A line counts when it
// is valid UTF-8 JSON whose top level is an object with an object "payload":
// with "diff" the boolean true the payload's keys are written into `state`
// (a null is kept as a null), otherwise the payload replaces `state`. Returns
// whether the line counted, that is whether `state` is to be sent.
bool applyAdapterLine(tk::ValueMap& state, const QByteArray& line);

// Runs the media-remote adapter: the long-lived stream process while the UI
// layer listens, and the one-shot "send", "seek" and "speed" runs. The
// adapter script and its framework folder lie in the folder "MediaRemoteAdapter"
// of the resources folder. Loop-thread only. Not copyable.
class NowPlayingAdapter final {
 public:
  using EventCallback = std::function<void(const tk::Value& event)>;

  // `resourcesFolder` holds the adapter folder; nullopt means there is none
  // and nothing of the adapter ever runs.
  explicit NowPlayingAdapter(std::optional<QString> resourcesFolder = defaultResourcesFolder());
  ~NowPlayingAdapter();
  NowPlayingAdapter(const NowPlayingAdapter&) = delete;
  NowPlayingAdapter& operator=(const NowPlayingAdapter&) = delete;

  // The executable's own folder; nullopt before the application object exists.
  static std::optional<QString> defaultResourcesFolder();
  // Which players the adapter in `resourcesFolder` will follow, for the
  // start-up log: "MPRIS" (the desktop's own, on the session bus), "the
  // simulated player" (its state file is in the framework folder, or the
  // link to the desktop is not), or "unavailable" with the reason.
  static std::string playersDescription(const std::optional<QString>& resourcesFolder);

  // A new listener: keeps `sink`, empties the kept state, resets the restart
  // count and starts the stream process. A listener that replaces another
  // without a cancel reuses nothing of the old process.
  void start(EventCallback sink);
  // The listener cancelled: drops the sink, ends the process, and blocks
  // every restart until the next start(). The kept state stays.
  void stop();

  // One-shot runs; the host does not wait for them and ignores their outcome.
  void send(std::int64_t command) const;
  // Returns false, running nothing, when the position cannot be expressed.
  bool seek(double seconds) const;
  // Returns false, running nothing, when the rate is not finite.
  bool setSpeed(double rate) const;
  void runAdapter(const QStringList& commandArguments) const;

  // The position sent for `seconds`: negative or NaN seconds count as 0, then
  // whole microseconds, halves away from zero. nullopt when the count does not
  // fit a signed 64-bit integer (among them +infinity).
  static std::optional<std::int64_t> seekMicroseconds(double seconds);

  // State, for the channel's owner and tests.
  const tk::ValueMap& currentState() const { return currentState_; }
  int restartAttempt() const { return restartAttempt_; }
  bool isRunning() const { return process_ != nullptr; }
  std::optional<std::int64_t> processId() const;
  bool isRestartPending() const { return restartTimer_.isActive(); }

 private:
  struct Paths {
    QString script;
    QString framework;
  };
  std::optional<Paths> paths() const;
  static std::optional<Paths> pathsIn(const std::optional<QString>& resourcesFolder);

  void launch();
  void teardownProcess();
  void scheduleRestart();
  void receive(const tk::Bytes& chunk);
  void handle(const QByteArray& line);
  void processEnded();

  std::optional<QString> resourcesFolder_;
  std::unique_ptr<platform::PipedProcess> process_;
  LineCutter lineBuffer_;
  tk::ValueMap currentState_;
  int restartAttempt_{0};
  bool stoppedIntentionally_{false};
  EventCallback eventSink_;
  tk::Timer restartTimer_;
  tk::LifeGuard life_;
};

}  // namespace runner
