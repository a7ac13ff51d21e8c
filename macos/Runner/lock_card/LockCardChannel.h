#pragma once

#include <QString>
#include <memory>
#include <string_view>

#include "macos/Runner/lock_card/LockCardView.h"
#include "platform/applications/running_applications.h"
#include "toolkit/channels/binary_messenger.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/foundation/value.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

class LockScreenCard;

// The host's end of "marovell/lock-card": applies the UI layer's "update"
// calls to the lock-screen card's model and carries the card's transport,
// seek and speed commands back as "command". Made with the panel, idle until
// registered; registered once. Destroying it removes its handler, and the
// model's commands are dropped from then on. Loop-thread only. Not copyable.
class LockCardChannel final {
 public:
  // Borrows the card and the running applications; does no work.
  LockCardChannel(LockScreenCard& card, const platform::RunningApplications& applications,
                  tk::Scheduler& scheduler);
  ~LockCardChannel();
  LockCardChannel(const LockCardChannel&) = delete;
  LockCardChannel& operator=(const LockCardChannel&) = delete;

  // Creates the channel on `messenger`, installs the model's three command
  // callbacks and the handler of the UI layer's calls.
  void registerOn(tk::BinaryMessenger& messenger);

  // One update, in the order its fields are taken; keys that are missing or
  // of another type take their defaults.
  static void apply(const tk::Value& update, LockCardModel& model,
                    const platform::RunningApplications& applications, tk::WallTime now);
  // The speakers when built in, else the output the name suggests.
  static LockCardModel::Output output(const QString& name, bool builtIn);
  // The installed application's display name without ".app", else the last
  // dot-separated piece of the identifier, else the identifier itself.
  static QString appName(const QString& bundle, const platform::RunningApplications& applications);

 private:
  void handle(const tk::MethodCall& call, const tk::MethodResult& result);

  LockScreenCard& card_;
  const platform::RunningApplications& applications_;
  tk::Scheduler& scheduler_;
  // The model's callbacks hold it weakly.
  std::shared_ptr<tk::MethodChannel> channel_;
  // Last: queued updates check it before touching the model.
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner
