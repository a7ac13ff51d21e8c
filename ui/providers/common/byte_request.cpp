/*
 * Sends one method call over the UI messenger and turns the reply into optional bytes, through a
 * promise whose future the caller already holds.
 */
#include "ui/providers/common/byte_request.h"

#include <string>

#include "toolkit/channels/method_channel.h"
#include "ui/ui_messenger.h"

namespace ui {

tk::Future<std::optional<tk::Bytes>> requestBytes(std::string_view channel, std::string_view method,
                                                  const tk::Value& argument) {
  tk::Promise<std::optional<tk::Bytes>> answer;
  tk::MethodChannel(uiMessenger(), std::string(channel))
      .invokeMethod(std::string(method), argument)
      .then([answer](const tk::Result<tk::Value>& reply) {
        const tk::Bytes* bytes = reply.ok() ? reply.value().toBytes() : nullptr;
        // The bytes are copied because the pointer leads into the reply.
        answer.succeed(bytes ? std::optional<tk::Bytes>(*bytes) : std::nullopt);
      });
  return answer.future();
}

}  // namespace ui
