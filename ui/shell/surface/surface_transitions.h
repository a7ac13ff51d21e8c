#pragma once

#include <QColor>
#include <QRectF>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/engine/activity.h"
#include "ui/providers/calls/call_provider.h"

namespace ui {

// How the last change of top activity compares by priority.
enum class SwapKind {
  cover,    // the new top is more urgent
  uncover,  // the new top is less urgent
  plain,    // same priority, or no previous or no new top
};

// How the last change of top involves the call pill.
enum class CallSwap {
  none,
  arrive,   // the call pill becomes top, live
  handoff,  // a live call pill gives way
  endedIn,  // the call pill becomes top in its ended form
  leave,    // an ended call pill gives way
};

// The look of the pill under an activity that needs attention.
struct ActivitySurface {
  QColor background;
  QColor border;
  double borderAlpha{0};          // compact
  double expandedBorderAlpha{0};  // expanded

  // Dark red with a red border: shown while a ringing activity is on top.
  static const ActivitySurface& ringing();
  // The ringing surface for a ringing activity, none otherwise.
  static std::optional<ActivitySurface> forPriority(ActivityPriority priority);
};

// What the surface remembers from one build to the next to choose how a new
// top activity replaces the old one. Plain data; update() runs at the start of
// every build.
struct SwapBookkeeping {
  std::optional<std::string> lastTopId;
  std::optional<ActivityPriority> lastTopPriority;
  // Advances whenever the top activity's id changes; part of the content's key.
  std::uint64_t swapGeneration{0};
  SwapKind swapKind{SwapKind::plain};
  CallSwap callSwap{CallSwap::none};
  bool lastCallEnded{false};
  bool screenshotLeft{false};
  bool wasEmpty{true};

  // Records the build's top activity (none when the stack is empty).
  // `displayedCallState` is the call-pill controller's, when there is one.
  // Returns whether the stack went from empty to not empty or back.
  bool update(const Activity* top, std::optional<CallState> displayedCallState);
};

// The transform and opacity of one child of the content switcher at one
// instant: scaled about `scaleOrigin` (a point in the child's box; the centre
// unless growing out of a tile), then moved by (dx, dy).
struct ChildMotion {
  double opacity{1};
  double dx{0};
  double dy{0};
  double scaleX{1};
  double scaleY{1};
  bool scaleAboutTopLeft{false};

  friend bool operator==(const ChildMotion&, const ChildMotion&) = default;
};

// Everything the swap transition reads besides the animation.
struct SwapContext {
  SwapKind swapKind{SwapKind::plain};
  CallSwap callSwap{CallSwap::none};
  bool screenshotLeft{false};
  bool reducedMotion{false};
  bool compact{true};
  // The tapped dashboard tile the new card grows out of, in card coordinates.
  std::optional<QRectF> focusRect;
};

// The motion of a switcher child at animation value `v` (0..1; the incoming
// child runs forward, the outgoing one back from 1 to 0).
ChildMotion swapMotion(const SwapContext& context, double v, bool incoming);

// The four motions swapMotion() chooses among, for tests and callers that know which.
ChildMotion sequentialFade(double v, bool incoming);
ChildMotion screenshotLeaveMotion(double v, bool incoming);
ChildMotion callFade(double v, bool incoming, bool handoff);
ChildMotion coverMotion(const SwapContext& context, double v, bool incoming);

}  // namespace ui
