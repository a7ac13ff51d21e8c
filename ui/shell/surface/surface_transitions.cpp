/*
 * Chooses and computes the motion shown when another activity takes the top of the pill.
 * SwapBookkeeping::update() compares the new top with the remembered one and keeps its verdict
 * until the id changes again; swapMotion() reads such a verdict from a SwapContext and picks one
 * of four motion functions. Those hold no state and map an animation value to a ChildMotion. The
 * outgoing child runs from 1 to 0, so its progress is 1 - v.
 */
#include "ui/shell/surface/surface_transitions.h"

#include <algorithm>

#include "toolkit/motion/curves.h"
#include "ui/shell/surface/motion.h"
#include "ui/shell/surface/spring_curve.h"

namespace ui {
namespace {

// The switcher's full run. Multiplying v by it gives elapsed milliseconds, the unit in which most
// delays below are written.
constexpr double kSwitcherMs = 360.0;

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
double ease(const tk::CurvePtr& curve, double t) { return curve->transform(clamp01(t)); }

// A lower number is more urgent, so the swap kinds depend on the order in which ActivityPriority
// declares its values.
int rank(ActivityPriority p) { return static_cast<int>(p); }

}  // namespace

const ActivitySurface& ActivitySurface::ringing() {
  static const ActivitySurface surface{QColor::fromRgba(0xFF150A0A), QColor::fromRgba(0xFFFF453A), 0.6, 0.28};
  return surface;
}

std::optional<ActivitySurface> ActivitySurface::forPriority(ActivityPriority priority) {
  if (priority == ActivityPriority::ringingEvent) return ringing();
  return std::nullopt;
}

bool SwapBookkeeping::update(const Activity* top, std::optional<CallState> displayedCallState) {
  const std::optional<std::string> topId = top ? std::optional<std::string>(top->id) : std::nullopt;
  const bool displayedEnded = displayedCallState == CallState::ended;
  // 1.
  if (topId != lastTopId) {
    // 1.1
    if (!lastTopPriority || !top) {
      swapKind = SwapKind::plain;
    } else if (rank(top->priority) < rank(*lastTopPriority)) {
      // The remembered priority is refreshed on every build, so a new priority under the same id
      // starts no swap but does count in the next comparison.
      swapKind = SwapKind::cover;
    } else if (rank(top->priority) > rank(*lastTopPriority)) {
      swapKind = SwapKind::uncover;
    } else {
      swapKind = SwapKind::plain;
    }
    // 1.2
    screenshotLeft = lastTopId == kScreenshotActivityId && top;
    // 1.3
    callSwap = CallSwap::none;
    if (lastTopId == kCallActivityId && top) {
      // Uses the state remembered from the last build with the call on top, since the displayed
      // state passed in belongs to the current build.
      callSwap = lastCallEnded ? CallSwap::leave : CallSwap::handoff;
    } else if (topId == kCallActivityId && lastTopId != kCallActivityId && lastTopPriority) {
      // Needs a previous priority, so a call arriving on an empty stack stays CallSwap::none.
      callSwap = displayedEnded ? CallSwap::endedIn : CallSwap::arrive;
    }
    // 1.4
    lastTopId = topId;
    // Going from A to B and back to A gives a new number each time, so the returning content does
    // not share a key with its earlier self.
    ++swapGeneration;
  }
  // 2.
  if (topId == kCallActivityId) lastCallEnded = displayedEnded;
  // 3.
  lastTopPriority = top ? std::optional<ActivityPriority>(top->priority) : std::nullopt;
  // 4.
  const bool empty = top == nullptr;
  // An empty first build returns false, because wasEmpty starts out true.
  if (empty == wasEmpty) return false;
  wasEmpty = empty;
  return true;
}

ChildMotion sequentialFade(double v, bool incoming) {
  // The two shares add up to the whole run, so the old child is gone at 140 ms, just when the new
  // one starts to appear. Until then the incoming progress is negative and ease() clamps it to 0.
  constexpr double kOutShare = 140.0 / kSwitcherMs;
  constexpr double kInShare = 220.0 / kSwitcherMs;
  ChildMotion m;
  if (!incoming) {
    const double p = ease(tk::Curves::easeIn, (1 - v) / kOutShare);
    m.opacity = 1 - p;
    m.dy = -6 * p;
  } else {
    const double p = ease(tk::Curves::easeOutCubic, (v - kOutShare) / kInShare);
    m.opacity = p;
    m.dy = -6 * (1 - p);
  }
  return m;
}

ChildMotion screenshotLeaveMotion(double v, bool incoming) {
  ChildMotion m;
  if (!incoming) {
    const double p = ease(OrbelMotion::collapseCurve(), (1 - v) * kSwitcherMs / 150);
    m.dy = -8 * p;
    m.scaleX = m.scaleY = 1 - 0.04 * p;
    m.opacity = 1 - p;
  } else {
    // Starts at 55 ms and ends at 295 ms, overlapping the old child, which takes 150 ms to leave.
    const double u = clamp01((v * kSwitcherMs - 55) / 240);
    const double e = OrbelMotion::expandCurve()->transform(u);
    m.dy = 4 * (1 - e);
    m.scaleX = m.scaleY = 0.94 + 0.06 * e;
    m.opacity = u;
  }
  return m;
}

ChildMotion callFade(double v, bool incoming, bool handoff) {
  ChildMotion m;
  if (!incoming) {
    const double p = ease(OrbelMotion::collapseCurve(), (1 - v) * kSwitcherMs / 120);
    m.opacity = 1 - p;
    if (handoff) m.dy = 4 * p;
  } else {
    const double d = handoff ? 50 : 40;
    m.opacity = ease(OrbelMotion::expandCurve(), (v * kSwitcherMs - d) / 200);
  }
  return m;
}

ChildMotion coverMotion(const SwapContext& c, double v, bool incoming) {
  const bool callRelated = c.callSwap == CallSwap::arrive || c.callSwap == CallSwap::leave;
  const bool cover = c.swapKind == SwapKind::cover;
  ChildMotion m;
  if (!incoming) {
    // The old child is gone after 40% of the run, 144 ms. It moves down for a cover and up
    // otherwise, the same way as the child replacing it.
    const double p = ease(tk::Curves::easeIn, (1 - v) / 0.4);
    m.opacity = 1 - p;
    if (cover) {
      m.dy = (callRelated ? 4 : 3) * p;
      m.scaleX = m.scaleY = 1 - (callRelated ? 0.06 : 0.07) * p;
    } else {
      m.dy = -(callRelated ? 8 : 7) * p;
      m.scaleX = m.scaleY = 1 - 0.04 * p;
    }
    return m;
  }
  double delay = 0.28;
  if (c.callSwap == CallSwap::arrive) delay = 20.0 / kSwitcherMs;
  if (c.callSwap == CallSwap::leave) delay = 65.0 / kSwitcherMs;
  // Stretches what is left after the delay over 0 to 1, so the motion still finishes at v = 1. The
  // default delay of 0.28 is about 101 ms.
  const double u = clamp01((v - delay) / (1 - delay));
  const double e = tk::Curves::easeOutCubic->transform(u);
  if (cover && c.focusRect) {
    // Grows out of the tapped tile.
    const double g = SpringCurve::glide()->transform(u);
    // The divisors are the expanded card's size. A 90 by 68 tile gives scales of 0.25 and 0.5, so
    // the card first covers the tile exactly.
    const double sx = c.focusRect->width() / 360.0, sy = c.focusRect->height() / 136.0;
    m.opacity = ease(tk::Curves::easeOut, u / 0.4);
    m.dx = c.focusRect->left() * (1 - g);
    m.dy = c.focusRect->top() * (1 - g);
    m.scaleX = sx + (1 - sx) * g;
    m.scaleY = sy + (1 - sy) * g;
    // The offsets above place the top-left corner; scaling about the centre would start the card
    // away from the tile.
    m.scaleAboutTopLeft = true;
    return m;
  }
  m.opacity = ease(tk::Curves::easeOut, u / 0.6);
  if (cover) {
    const double fall = callRelated ? (c.compact ? 6 : 10) : 9;
    m.dy = -fall * (1 - e);
    m.scaleX = m.scaleY = 0.96 + 0.04 * e;
  } else {
    m.dy = 4 * (1 - e);
    m.scaleX = m.scaleY = callRelated ? 0.94 + 0.06 * e : 0.93 + 0.07 * e;
  }
  return m;
}

// The order of the tests matters. Reduced motion overrides everything, a departing screenshot
// keeps its own motion even between equal priorities, and a plain swap fades in sequence even when
// a call is involved. coverMotion() therefore receives no handoff or endedIn from here.
ChildMotion swapMotion(const SwapContext& c, double v, bool incoming) {
  // 1.
  if (c.reducedMotion) return sequentialFade(v, incoming);
  // 2.
  if (c.screenshotLeft) return screenshotLeaveMotion(v, incoming);
  // 3.
  if (c.swapKind == SwapKind::plain) return sequentialFade(v, incoming);
  // 4.
  if (c.callSwap == CallSwap::handoff || c.callSwap == CallSwap::endedIn) {
    return callFade(v, incoming, c.callSwap == CallSwap::handoff);
  }
  // 5.
  return coverMotion(c, v, incoming);
}

}  // namespace ui
