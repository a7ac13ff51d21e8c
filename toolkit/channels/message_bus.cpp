#include "toolkit/channels/message_bus.h"

#include <map>
#include <string>

namespace tk {

namespace {

// One side's messenger. Every delivery runs in a task posted to the loop and
// checks the bus's liveness token first, so a message or reply in flight when
// the bus dies is dropped instead of reaching freed memory.
class BusSide final : public BinaryMessenger {
 public:
  BusSide(Scheduler& scheduler, std::weak_ptr<void> alive) : scheduler_(scheduler), alive_(std::move(alive)) {}

  void connect(BusSide* peer) { peer_ = peer; }

  void send(std::string_view channel, Bytes message, BinaryReply reply) override {
    scheduler_.post([this, alive = alive_, channel = std::string(channel), message = std::move(message),
                     reply = std::move(reply)]() mutable {
      if (alive.expired()) return;
      peer_->deliver(channel, message, guardReply(std::move(reply)));
    });
  }

  void setMessageHandler(std::string_view channel, BinaryMessageHandler handler) override {
    if (handler) {
      handlers_.insert_or_assign(std::string(channel), std::make_shared<BinaryMessageHandler>(std::move(handler)));
    } else {
      handlers_.erase(std::string(channel));
    }
  }

 private:
  void deliver(const std::string& channel, const Bytes& message, BinaryReply reply) {
    auto it = handlers_.find(channel);
    if (it == handlers_.end()) {
      reply(std::nullopt);
      return;
    }
    // Held for the call: the handler may replace or remove itself.
    auto handler = it->second;
    (*handler)(message, std::move(reply));
  }

  // The reply the other side's handler receives: posted back to this side,
  // answered at most once, dropped when the bus is gone.
  BinaryReply guardReply(BinaryReply reply) {
    auto answered = std::make_shared<bool>(false);
    auto target = std::make_shared<BinaryReply>(std::move(reply));
    return [scheduler = &scheduler_, alive = alive_, answered, target](std::optional<Bytes> bytes) {
      if (*answered) return;
      *answered = true;
      if (!*target) return;
      scheduler->post([alive, target, bytes = std::move(bytes)]() mutable {
        if (!alive.expired()) (*target)(std::move(bytes));
      });
    };
  }

  Scheduler& scheduler_;
  std::weak_ptr<void> alive_;
  BusSide* peer_{nullptr};
  std::map<std::string, std::shared_ptr<BinaryMessageHandler>, std::less<>> handlers_;
};

}  // namespace

struct MessageBus::Impl {
  explicit Impl(Scheduler& scheduler) : host(scheduler, guard.handle()), ui(scheduler, guard.handle()) {
    host.connect(&ui);
    ui.connect(&host);
  }

  LifeGuard guard;
  BusSide host;
  BusSide ui;
};

MessageBus::MessageBus(Scheduler& scheduler) : impl_(std::make_unique<Impl>(scheduler)) {}

MessageBus::~MessageBus() = default;

BinaryMessenger& MessageBus::host() { return impl_->host; }
BinaryMessenger& MessageBus::ui() { return impl_->ui; }

}  // namespace tk
