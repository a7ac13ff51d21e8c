/*
 * Keeps timers, a stopwatch and alarms in memory and mirrors them outward, as property lists in
 * the preferences store and as buttons in an Accessibility tree. A press comes in through the
 * action subscription, react() finds the element's reaction, and the reaction edits the model,
 * rewrites the store and, where the buttons may change, rebuilds the pane. mutex_ guards the model
 * and the element maps; methods ending in Locked expect the caller to hold it, while reactions
 * take it themselves. The tabs and the pane exist only after openWindow().
 */
#include "platform/applications/simulated_clock_app.h"

#include <chrono>
#include <numeric>

namespace platform {

namespace {

constexpr const char* kPress = "AXPress";

// One element of a collection: the record wrapped under its element key.
PlistValue wrapped(const char* elementKey, PlistDictionary record) {
  return PlistDictionary{{elementKey, PlistValue(std::move(record))}};
}

// A collection as the app stores it: the array under its key, twice.
PlistValue collection(const char* key, PlistArray elements) {
  return PlistDictionary{{key, PlistValue(std::move(elements))}};
}

PlistValue timerRecord(const SimulatedClockApp::Timer& timer) {
  PlistDictionary record{
      {"MTTimerID", timer.id}, {"MTTimerTitle", timer.title}, {"MTTimerDuration", timer.durationSeconds}};
  // A paused timer is stored without a fire time. Its remaining seconds are not written to the
  // record at all; they live only in the Timer in memory.
  if (timer.fireDate) {
    record["MTTimerFireTime"] =
        PlistDictionary{{"$MTTimerDate", PlistDictionary{{"MTTimerTimeDate", PlistDate{*timer.fireDate}}}}};
  }
  return wrapped("$MTTimer", std::move(record));
}

PlistValue stopwatchRecord(const SimulatedClockApp::Stopwatch& stopwatch) {
  PlistArray laps(stopwatch.laps.begin(), stopwatch.laps.end());
  PlistDictionary record{{"MTStopwatchIdentifier", stopwatch.id},
                         {"MTStopwatchOffset", stopwatch.offsetSeconds},
                         {"MTStopwatchPreviousLapsTotalInterval", stopwatch.previousLapsTotalSeconds},
                         {"MTStopwatchLaps", std::move(laps)}};
  // The missing key is what marks a stopped stopwatch; the time gathered so far is in the offset
  // either way.
  if (stopwatch.startDate) record["MTStopwatchStartDate"] = PlistDate{*stopwatch.startDate};
  return wrapped("$MTStopwatch", std::move(record));
}

PlistValue alarmRecord(const SimulatedClockApp::Alarm& alarm) {
  return wrapped("$MTAlarm", {{"MTAlarmID", alarm.id},
                              {"MTAlarmTitle", alarm.title},
                              {"MTAlarmHour", alarm.hour},
                              {"MTAlarmMinute", alarm.minute},
                              {"MTAlarmEnabled", alarm.enabled},
                              {"MTAlarmRepeatSchedule", alarm.repeatSchedule}});
}

std::string toneName(SimulatedClockApp::Tone tone) {
  return tone == SimulatedClockApp::Tone::timer ? "timer" : "alarm";
}

}  // namespace

SimulatedClockApp::SimulatedClockApp(SimulatedPreferencesStore& store, SimulatedAccessibility& accessibility,
                                     const SystemLogFeed* toneLog, tk::Scheduler& scheduler)
    : store_(store), accessibility_(accessibility), toneLog_(toneLog), scheduler_(scheduler) {
  // Banner actions carry further lines after their name, so they are matched by the "Name:"
  // prefix. Which action was chosen is not passed on: a press, Stop and Snooze on the banner all
  // lead to the same reaction. The subscription is the last member declared, so it is destroyed
  // before the maps and mutex its callback uses.
  presses_ = accessibility_.observeActions([this](AXElement element, const std::string& action) {
    if (action == kPress || action.starts_with("Name:")) react(element);
  });
}

// Replaces the whole list. Before a window is opened only the store changes, since rebuilding the
// pane then does nothing.
void SimulatedClockApp::setTimers(std::vector<Timer> timers) {
  std::lock_guard lock(mutex_);
  timers_ = std::move(timers);
  writeStoreLocked();
  buildPaneLocked();
}

void SimulatedClockApp::setStopwatch(std::optional<Stopwatch> stopwatch) {
  std::lock_guard lock(mutex_);
  stopwatch_ = std::move(stopwatch);
  writeStoreLocked();
  buildPaneLocked();
}

// No pane rebuild is needed, because neither tab shows alarms.
void SimulatedClockApp::setAlarms(std::vector<Alarm> alarms) {
  std::lock_guard lock(mutex_);
  alarms_ = std::move(alarms);
  writeStoreLocked();
}

std::vector<SimulatedClockApp::Timer> SimulatedClockApp::timers() const {
  std::lock_guard lock(mutex_);
  return timers_;
}

std::optional<SimulatedClockApp::Stopwatch> SimulatedClockApp::stopwatch() const {
  std::lock_guard lock(mutex_);
  return stopwatch_;
}

// Builds the fixed part of the tree once, the toolbar with its tabs and an empty pane, then lets
// buildPaneLocked() fill the pane. pane_ and selectedTab_ must be set before that call. A tab name
// that matches neither title leaves both tab buttons at 0 and the pane empty.
void SimulatedClockApp::openWindow(std::int32_t pid, std::string_view tab, bool minimized) {
  std::lock_guard lock(mutex_);
  const AXElement application = accessibility_.addApplication(pid);
  window_ = accessibility_.addWindow(application, "Clock", minimized);
  accessibility_.setElementAttribute(window_, "AXRole", std::string("AXWindow"));
  const AXElement toolbar = accessibility_.addElement();
  accessibility_.setElementAttribute(toolbar, "AXRole", std::string("AXToolbar"));
  std::vector<AXElement> tabButtons;
  for (std::string_view title : {kStopwatchTab, kTimersTab}) {
    const AXElement button = accessibility_.addElement();
    accessibility_.setElementAttribute(button, "AXRole", std::string("AXRadioButton"));
    accessibility_.setElementAttribute(button, "AXTitle", std::string(title));
    tabs_[std::string(title)] = button;
    // Tab reactions go into reactions_, not paneReactions_, so they survive the pane rebuild that
    // selecting a tab causes. The title is captured as an owned string.
    reactions_[button] = [this, title = std::string(title)] { select(title); };
    tabButtons.push_back(button);
  }
  accessibility_.setElementAttribute(toolbar, "AXChildren", tabButtons);
  pane_ = accessibility_.addElement();
  accessibility_.setElementAttribute(pane_, "AXRole", std::string("AXGroup"));
  accessibility_.setElementAttribute(window_, "AXChildren", std::vector<AXElement>{toolbar, pane_});
  selectedTab_ = std::string(tab);
  buildPaneLocked();
}

AXElement SimulatedClockApp::window() const {
  std::lock_guard lock(mutex_);
  return window_;
}

AXElement SimulatedClockApp::tab(std::string_view title) const {
  std::lock_guard lock(mutex_);
  const auto found = tabs_.find(title);
  return found == tabs_.end() ? kNoElement : found->second;
}

std::vector<std::string> SimulatedClockApp::buttonTitles() const {
  std::lock_guard lock(mutex_);
  return buttonTitles_;
}

// Takes no lock: toneLog_ is set in the constructor and not reassigned, so this can be called
// whether or not mutex_ is held.
void SimulatedClockApp::logTone(Tone tone, bool playing) const {
  if (!toneLog_) return;
  const std::string marker = playing ? "-play\xE2\x80\xA6:" : "-stop\xE2\x80\xA6:";
  toneLog_->append({"mobiletimerd", "com.apple.ToneLibrary", "Playback",
                    "ToneLibrary player " + marker + " type = " + toneName(tone) + ", tone = Radial", std::nullopt});
}

// Shows the banner only; the line for the tone starting to play is a separate logTone() call. The
// banner becomes Notification Center's sole child, and its reaction is kept apart from the pane's
// so that a rebuild of the pane does not drop it.
void SimulatedClockApp::showRingingBanner(std::int32_t notificationCenterPid, Tone tone, std::string title) {
  std::lock_guard lock(mutex_);
  const AXElement center = accessibility_.addApplication(notificationCenterPid);
  banner_ = accessibility_.addElement();
  accessibility_.setElementAttribute(banner_, "AXRole", std::string("AXGroup"));
  accessibility_.setElementAttribute(banner_, "AXDescription", std::move(title));
  accessibility_.setActionNames(
      banner_, {"AXPress", "Name:Stop\nTarget:0x0\nSelector:(null)", "Name:Snooze\nTarget:0x0\nSelector:(null)"});
  accessibility_.setElementAttribute(center, "AXChildren", std::vector<AXElement>{banner_});
  bannerCenter_ = center;
  reactions_[banner_] = [this, tone] { stopRinging(tone); };
}

// Serves both the banner's actions and a ring that ends by itself. The stop line is logged even
// when no banner is shown, and only after the lock is released, so the log is not appended to
// while mutex_ is held. Erasing the banner's reaction from within that reaction works because
// react() runs a copy.
void SimulatedClockApp::stopRinging(Tone tone) {
  {
    std::lock_guard lock(mutex_);
    if (banner_ != kNoElement) {
      accessibility_.setElementAttribute(bannerCenter_, "AXChildren", std::vector<AXElement>{});
      reactions_.erase(banner_);
      banner_ = kNoElement;
    }
  }
  logTone(tone, false);
}

bool SimulatedClockApp::isBannerShown() const {
  std::lock_guard lock(mutex_);
  return banner_ != kNoElement;
}

// Rewrites all three collections on each call, whichever one changed. Empty ones are written as
// empty arrays, so a removed stopwatch or last timer replaces the old value instead of leaving it
// behind.
void SimulatedClockApp::writeStoreLocked() {
  PlistArray timers;
  for (const Timer& timer : timers_) timers.push_back(timerRecord(timer));
  PlistArray stopwatches;
  if (stopwatch_) stopwatches.push_back(stopwatchRecord(*stopwatch_));
  PlistArray alarms;
  for (const Alarm& alarm : alarms_) alarms.push_back(alarmRecord(alarm));
  store_.setValue(kDomain, "MTTimers", collection("MTTimers", std::move(timers)));
  store_.setValue(kDomain, "MTStopwatches", collection("MTStopwatches", std::move(stopwatches)));
  store_.setValue(kDomain, "MTAlarms", collection("MTAlarms", std::move(alarms)));
}

// Recreates the pane's contents from the model instead of patching them, so elements taken from
// the pane earlier no longer react after any rebuild. The Start, Stop, Pause and Resume buttons
// depend on whether a date is set, which is why their reactions end by calling this again.
void SimulatedClockApp::buildPaneLocked() {
  if (pane_ == kNoElement) return;
  for (const auto& [title, button] : tabs_)
    accessibility_.setElementAttribute(button, "AXValue", title == selectedTab_ ? 1.0 : 0.0);
  // The pane's old buttons are gone with it.
  paneReactions_.clear();
  buttonTitles_.clear();
  std::vector<AXElement> rows;
  if (selectedTab_ == kStopwatchTab && stopwatch_) {
    std::vector<AXElement> row;
    if (stopwatch_->startDate) {
      addButtonLocked(row, "Lap", [this] {
        std::lock_guard lock(mutex_);
        // The state is checked again because it may have changed on another thread between react()
        // copying this reaction and the lock being taken here.
        if (!stopwatch_ || !stopwatch_->startDate) return;
        // A lap is the total elapsed time less the laps already recorded. With offset 10, start
        // 100, now 130 and laps 15 and 12, elapsed is 40 and the new lap is 13. The buttons stay
        // the same, so the pane is not rebuilt.
        const double elapsed = stopwatch_->offsetSeconds + nowSeconds() - *stopwatch_->startDate;
        stopwatch_->laps.push_back(elapsed - std::accumulate(stopwatch_->laps.begin(), stopwatch_->laps.end(), 0.0));
        writeStoreLocked();
      });
      addButtonLocked(row, "Stop", [this] {
        std::lock_guard lock(mutex_);
        if (!stopwatch_ || !stopwatch_->startDate) return;
        // Folds the running segment into the offset before the start date is cleared: offset 10
        // with a segment from 100 to 130 becomes 40, and a later Start counts on from there.
        stopwatch_->offsetSeconds += nowSeconds() - *stopwatch_->startDate;
        stopwatch_->startDate.reset();
        writeStoreLocked();
        buildPaneLocked();
      });
    } else {
      addButtonLocked(row, "Start", [this] {
        std::lock_guard lock(mutex_);
        if (!stopwatch_ || stopwatch_->startDate) return;
        stopwatch_->startDate = nowSeconds();
        writeStoreLocked();
        buildPaneLocked();
      });
    }
    const AXElement group = accessibility_.addElement();
    accessibility_.setElementAttribute(group, "AXRole", std::string("AXGroup"));
    accessibility_.setElementAttribute(group, "AXChildren", row);
    rows.push_back(group);
  }
  if (selectedTab_ == kTimersTab) {
    for (const Timer& timer : timers_) {
      std::vector<AXElement> row;
      const std::string id = timer.id;
      // Wraps an edit of one timer with the steps each such button shares: lock, find, edit,
      // store, rebuild. The timer is found by id at press time, since a reference or iterator kept
      // from now could dangle once timers_ changes; a timer that has gone makes the press do
      // nothing.
      const auto change = [this, id](std::function<void(std::vector<Timer>&, std::vector<Timer>::iterator)> edit) {
        return [this, id, edit] {
          std::lock_guard lock(mutex_);
          const auto found = std::find_if(timers_.begin(), timers_.end(), [&id](const Timer& t) { return t.id == id; });
          if (found == timers_.end()) return;
          // The edit may erase the element, so the iterator must not be used after this call.
          edit(timers_, found);
          writeStoreLocked();
          buildPaneLocked();
        };
      };
      addButtonLocked(row, "Cancel", change([](std::vector<Timer>& all, auto it) { all.erase(it); }));
      if (timer.fireDate) {
        addButtonLocked(row, "Pause", change([this](std::vector<Timer>&, auto it) {
                          // The remainder must be taken before the fire date is reset. A timer due
                          // at 500 and paused at 440 keeps 60 seconds; resumed at 700, it is due
                          // at 760.
                          it->pausedRemainingSeconds = *it->fireDate - nowSeconds();
                          it->fireDate.reset();
                        }));
      } else {
        addButtonLocked(row, "Resume", change([this](std::vector<Timer>&, auto it) {
                          it->fireDate = nowSeconds() + it->pausedRemainingSeconds;
                        }));
      }
      const AXElement group = accessibility_.addElement();
      accessibility_.setElementAttribute(group, "AXRole", std::string("AXGroup"));
      accessibility_.setElementAttribute(group, "AXTitle", timer.title);
      accessibility_.setElementAttribute(group, "AXChildren", row);
      rows.push_back(group);
    }
  }
  accessibility_.setElementAttribute(pane_, "AXChildren", rows);
}

// Must run after buildPaneLocked() has cleared the old entries, as it adds to both paneReactions_
// and buttonTitles_. Titles repeat across rows: a running and a paused timer give Cancel, Pause,
// Cancel, Resume.
AXElement SimulatedClockApp::addButtonLocked(std::vector<AXElement>& row, std::string title,
                                             std::function<void()> reaction) {
  const AXElement button = accessibility_.addElement();
  accessibility_.setElementAttribute(button, "AXRole", std::string("AXButton"));
  accessibility_.setElementAttribute(button, "AXTitle", title);
  paneReactions_[button] = std::move(reaction);
  buttonTitles_.push_back(std::move(title));
  row.push_back(button);
  return button;
}

void SimulatedClockApp::react(AXElement element) {
  // The reaction is copied out and run without the lock for two reasons: it locks mutex_ itself,
  // and a rebuild clears paneReactions_, which would destroy the function while it is running.
  std::function<void()> reaction;
  {
    std::lock_guard lock(mutex_);
    if (const auto found = reactions_.find(element); found != reactions_.end()) {
      reaction = found->second;
    } else if (const auto button = paneReactions_.find(element); button != paneReactions_.end()) {
      reaction = button->second;
    } else {
      return;
    }
  }
  reaction();
}

void SimulatedClockApp::select(std::string tab) {
  std::lock_guard lock(mutex_);
  selectedTab_ = std::move(tab);
  buildPaneLocked();
}

// Reactions call this while holding mutex_, so it must not take that lock.
double SimulatedClockApp::nowSeconds() const {
  return std::chrono::duration<double>(scheduler_.now().time_since_epoch()).count();
}

}  // namespace platform
