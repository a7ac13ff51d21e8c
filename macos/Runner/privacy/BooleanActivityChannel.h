#pragma once

#include <functional>
#include <optional>
#include <string>

#include "toolkit/channels/binary_messenger.h"
#include "toolkit/channels/event_channel.h"

namespace runner {

// The host end of an event stream of booleans (true: in use) fed by one
// watcher that runs only between the listener's listen and cancel. Both calls
// always succeed. Loop-thread only. Not copyable.
class BooleanActivityChannel : public tk::StreamHandler {
 public:
  explicit BooleanActivityChannel(std::string channelName) : channelName_(std::move(channelName)) {}
  ~BooleanActivityChannel() override = default;
  BooleanActivityChannel(const BooleanActivityChannel&) = delete;
  BooleanActivityChannel& operator=(const BooleanActivityChannel&) = delete;

  const std::string& channelName() const { return channelName_; }

  // Installs this object as the stream's handler on `messenger`. It must
  // outlive the registration.
  void registerOn(tk::BinaryMessenger& messenger);

  // Arguments are ignored. A listen while listening only hands the watcher
  // the new sink.
  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

 protected:
  virtual void startWatching(std::function<void(bool)> sink) = 0;
  virtual void stopWatching() = 0;

 private:
  std::string channelName_;
};

}  // namespace runner
