#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/channels/binary_messenger.h"

namespace runner::testing_support {

// Records the channels handlers are installed for, in order.
class RecordingMessenger final : public tk::BinaryMessenger {
 public:
  void send(std::string_view, tk::Bytes, tk::BinaryReply) override {}
  void setMessageHandler(std::string_view channel, tk::BinaryMessageHandler handler) override {
    if (handler) channels.emplace_back(channel);
  }
  std::vector<std::string> channels;
};

}  // namespace runner::testing_support
