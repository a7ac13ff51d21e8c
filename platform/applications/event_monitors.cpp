#include "platform/applications/event_monitors.h"

namespace platform {

std::optional<InputEvent> SimulatedEventMonitors::deliver(const InputEvent& event) {
  const std::uint64_t bit = event.type < 64 ? eventMask(event.type) : 0;
  const bool broadcast = event.type == kEventTypeSystemDefined;
  // Handlers may add or remove monitors while they run.
  const auto monitors = monitors_;
  if (broadcast || !hasKeyWindow_) {
    for (const auto& [id, monitor] : monitors)
      if (monitor.global && (monitor.mask & bit) && monitors_.contains(id)) monitor.global(event);
  }
  if (!hasKeyWindow_) return std::nullopt;
  std::optional<InputEvent> current = event;
  for (const auto& [id, monitor] : monitors) {
    if (!current) break;
    if (monitor.local && (monitor.mask & bit) && monitors_.contains(id)) current = monitor.local(*current);
  }
  return current;
}

MonitorId SimulatedEventMonitors::addGlobalMonitor(std::uint64_t mask, GlobalHandler handler) {
  const MonitorId id = nextId_++;
  monitors_[id] = Monitor{mask, std::move(handler), nullptr};
  return id;
}

MonitorId SimulatedEventMonitors::addLocalMonitor(std::uint64_t mask, LocalHandler handler) {
  const MonitorId id = nextId_++;
  monitors_[id] = Monitor{mask, nullptr, std::move(handler)};
  return id;
}

void SimulatedEventMonitors::removeMonitor(MonitorId id) { monitors_.erase(id); }

}  // namespace platform
