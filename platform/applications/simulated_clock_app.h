#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/applications/accessibility.h"
#include "platform/preferences/preferences_store.h"
#include "platform/processes/system_log_feed.h"
#include "toolkit/scheduling/scheduler.h"

namespace platform {

// The system Clock app, which Linux lacks, as tests and the demo see it: its
// preferences store written in the app's own format, its window as an
// Accessibility tree with the "Stopwatch" and "Timers" tabs whose buttons
// change the store when pressed, its tones' playback lines in the system log,
// and its ringing banner in Notification Center, whose actions end the ring.
// Thread-safe: presses may come from any thread. Not copyable.
class SimulatedClockApp final {
 public:
  static constexpr std::string_view kBundleIdentifier = "com.apple.clock";
  static constexpr std::string_view kPath = "/System/Applications/Clock.app";
  static constexpr std::string_view kDomain = "com.apple.mobiletimerd";
  static constexpr std::string_view kNotificationCenterBundleIdentifier = "com.apple.notificationcenterui";
  static constexpr std::string_view kStopwatchTab = "Stopwatch";
  static constexpr std::string_view kTimersTab = "Timers";

  // Dates are seconds since 1970.
  struct Timer {
    std::string id;
    std::string title;
    double durationSeconds{0};
    // When it fires; none while paused.
    std::optional<double> fireDate;
    // What is left while paused.
    double pausedRemainingSeconds{0};
  };
  struct Stopwatch {
    std::string id;
    // When the running segment began; none while stopped.
    std::optional<double> startDate;
    double offsetSeconds{0};
    double previousLapsTotalSeconds{0};
    std::vector<double> laps;
  };
  struct Alarm {
    std::string id;
    std::string title;
    int hour{0};
    int minute{0};
    bool enabled{false};
    int repeatSchedule{0};
  };
  enum class Tone { timer, alarm };

  // `toneLog` receives the tone lines; none: they are not logged. The clock
  // of presses (a lap's length, a pause's remaining time) is `scheduler`'s.
  SimulatedClockApp(SimulatedPreferencesStore& store, SimulatedAccessibility& accessibility,
                    const SystemLogFeed* toneLog = nullptr, tk::Scheduler& scheduler = tk::Scheduler::instance());
  SimulatedClockApp(const SimulatedClockApp&) = delete;
  SimulatedClockApp& operator=(const SimulatedClockApp&) = delete;

  // The app's clock, in seconds since 1970.
  double nowSeconds() const;

  // The store.
  void setTimers(std::vector<Timer> timers);
  void setStopwatch(std::optional<Stopwatch> stopwatch);
  void setAlarms(std::vector<Alarm> alarms);
  std::vector<Timer> timers() const;
  std::optional<Stopwatch> stopwatch() const;

  // Opens the app's one window for the app running as `pid` (it may not run
  // yet), showing `tab`.
  void openWindow(std::int32_t pid, std::string_view tab, bool minimized = false);
  AXElement window() const;
  // The tab button titled `title`, or kNoElement.
  AXElement tab(std::string_view title) const;
  // The buttons the shown tab has, in order, by title.
  std::vector<std::string> buttonTitles() const;

  // A tone starts or stops playing: its line in the log.
  void logTone(Tone tone, bool playing) const;
  // Notification Center, running as `pid`, shows the ringing banner of `tone`
  // with the actions "Name:Stop" and "Name:Snooze" (each with a further line);
  // either ends the ring and the banner.
  void showRingingBanner(std::int32_t notificationCenterPid, Tone tone, std::string title);
  bool isBannerShown() const;
  // The ring ends on its own: the banner goes and the tone's stop line is logged.
  void stopRinging(Tone tone);

 private:
  void writeStoreLocked();
  void buildPaneLocked();
  AXElement addButtonLocked(std::vector<AXElement>& row, std::string title, std::function<void()> reaction);
  void react(AXElement element);
  void select(std::string tab);

  SimulatedPreferencesStore& store_;
  SimulatedAccessibility& accessibility_;
  const SystemLogFeed* toneLog_;
  tk::Scheduler& scheduler_;

  mutable std::mutex mutex_;
  std::vector<Timer> timers_;
  std::optional<Stopwatch> stopwatch_;
  std::vector<Alarm> alarms_;
  AXElement window_{kNoElement};
  AXElement pane_{kNoElement};
  std::map<std::string, AXElement, std::less<>> tabs_;
  std::string selectedTab_;
  std::vector<std::string> buttonTitles_;
  // What pressing a tab or the banner does, and a button of the pane.
  std::map<AXElement, std::function<void()>> reactions_;
  std::map<AXElement, std::function<void()>> paneReactions_;
  AXElement banner_{kNoElement};
  AXElement bannerCenter_{kNoElement};
  Subscription presses_;
};

}  // namespace platform
