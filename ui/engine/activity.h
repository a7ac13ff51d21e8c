#pragma once

#include <functional>
#include <optional>
#include <string>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/view.h"
#include "ui/shell/lifecycle_state.h"

namespace ui {

// Ordering class of an activity. An earlier member stands nearer the top of
// the stack; among equal priorities the newest activity stands first.
enum class ActivityPriority { call, ringingEvent, shelfActive, screenshot, alert, clock, shelf, dashboard };

// Look and timing of the hold cue, the thin line that drains along the bottom
// of the pill before the top activity's lifetime ends. A plain value.
struct HoldCueStyle {
  double width{52.0};         // line width while the pill is expanded
  double compactWidth{32.0};  // line width while the pill is compact
  double drainAlpha{0.2};     // peak opacity of the draining line
  tk::Duration fadeIn{tk::milliseconds(200)};
  tk::Duration fadeOut{tk::milliseconds(250)};
  double heldScale{1.0};  // factor on the width while the pointer holds the pill
  double heldExtra{8.0};  // points added to the width while held
  double heldAlpha{0.4};  // opacity while held
  // Spring into / ease out of the held look; none switches at once.
  std::optional<tk::Duration> holdIn;
  std::optional<tk::Duration> holdOut;
  double reducedMotionWidth{24.0};
  double reducedMotionAlpha{0.18};
  // Opacity of the static line while held under reduced motion; none keeps the
  // animated line even under reduced motion.
  std::optional<double> reducedMotionHeldAlpha;
  // How long before the deadline the drain starts; none lets the shell decide.
  std::optional<tk::Duration> span;

  // The style every activity carries except the call pill.
  static HoldCueStyle standard();
  // The call pill's style, without a span: the call activity adds its own with withSpan().
  static HoldCueStyle call();

  // A copy with `span` replaced and every other field kept.
  HoldCueStyle withSpan(std::optional<tk::Duration> newSpan) const;

  friend bool operator==(const HoldCueStyle&, const HoldCueStyle&) = default;
};

// Ids of the activities the shell has rules of its own for.
inline constexpr const char* kNowPlayingActivityId = "now-playing";
inline constexpr const char* kCallActivityId = "call";  // every call pill, live or ended
inline constexpr const char* kScreenshotActivityId = "screenshot";
inline constexpr const char* kShelfActivityId = "shelf";
inline constexpr const char* kTimerRingingActivityId = "timer-ringing";
inline constexpr const char* kAlarmRingingActivityId = "alarm-ringing";

// Builds the collapsed or expanded content for the shell's current lifecycle state.
using ActivityViewBuilder = std::function<tk::ViewPtr(tk::BuildContext&, LifecycleState)>;
// Builds the content for the expansion progress t (0 collapsed, 1 expanded).
using ActivityMorphBuilder = std::function<tk::ViewPtr(tk::BuildContext&, double)>;

// One thing the panel can show. Features build it with a fixed string id and
// hand it to the shell; the stack keeps its own copy, so a registered record
// never changes under it.
struct Activity {
  HoldCueStyle holdCueStyle{HoldCueStyle::standard()};
  bool showsHoldCue{true};
  std::string id;
  ActivityPriority priority{ActivityPriority::dashboard};
  ActivityViewBuilder collapsedBuilder;  // content of the 253 by 41 pill
  ActivityViewBuilder expandedBuilder;   // content of the 360 by 136 card
  // When set, used instead of the cross-fade between the two builders.
  std::optional<ActivityMorphBuilder> morphBuilder;
  // Whether a tap or hover may expand the pill while this activity is on top.
  bool expandable{true};
  // When set, the activity removes itself after spending this long on top.
  std::optional<tk::Duration> lifetime;
};

}  // namespace ui
