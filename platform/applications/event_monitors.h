#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace platform {

// Event types as the window system numbers them, and the mask bit of each.
inline constexpr std::uint32_t kEventTypeLeftMouseDown = 1;
inline constexpr std::uint32_t kEventTypeRightMouseDown = 3;
inline constexpr std::uint32_t kEventTypeSystemDefined = 14;
constexpr std::uint64_t eventMask(std::uint32_t type) { return std::uint64_t{1} << type; }

// One input event as a monitor sees it. System-defined events carry their
// meaning in `subtype` and the first data word `data1`.
struct InputEvent {
  std::uint32_t type{0};
  std::int16_t subtype{0};
  std::int64_t data1{0};
  double x{0};
  double y{0};
};

using MonitorId = std::uint64_t;

// Global monitors see events the system sends to other applications; local
// monitors see the application's own events before it handles them and may
// pass them on (possibly changed) or consume them. Handlers run on the loop.
class EventMonitors {
 public:
  using GlobalHandler = std::function<void(const InputEvent&)>;
  // Returns the event to pass on, or nullopt to consume it.
  using LocalHandler = std::function<std::optional<InputEvent>(const InputEvent&)>;

  virtual ~EventMonitors() = default;

  virtual MonitorId addGlobalMonitor(std::uint64_t mask, GlobalHandler handler) = 0;
  virtual MonitorId addLocalMonitor(std::uint64_t mask, LocalHandler handler) = 0;
  virtual void removeMonitor(MonitorId id) = 0;
  // Whether one of the application's windows is the key window.
  virtual bool applicationHasKeyWindow() const = 0;
};

// Monitors fed by tests and the demo through deliver().
class SimulatedEventMonitors final : public EventMonitors {
 public:
  void setApplicationHasKeyWindow(bool hasKeyWindow) { hasKeyWindow_ = hasKeyWindow; }

  // Delivers one event as the system would. System-defined events (the media
  // keys) are broadcast: every global monitor sees them, and while the
  // application has a key window its local monitors see them as well. Other
  // events go to the local monitors while the application is key, else to the
  // global ones. Returns the event the application itself received after its
  // local monitors, or nullopt when it received none or one was consumed.
  std::optional<InputEvent> deliver(const InputEvent& event);

  std::size_t monitorCount() const { return monitors_.size(); }

  MonitorId addGlobalMonitor(std::uint64_t mask, GlobalHandler handler) override;
  MonitorId addLocalMonitor(std::uint64_t mask, LocalHandler handler) override;
  void removeMonitor(MonitorId id) override;
  bool applicationHasKeyWindow() const override { return hasKeyWindow_; }

 private:
  struct Monitor {
    std::uint64_t mask{0};
    GlobalHandler global;
    LocalHandler local;
  };

  bool hasKeyWindow_{false};
  MonitorId nextId_{1};
  std::map<MonitorId, Monitor> monitors_;
};

}  // namespace platform
