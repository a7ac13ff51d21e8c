#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

#include "platform/support/subscription.h"
#include "toolkit/scheduling/scheduler.h"

class QScreen;

namespace platform {

// Screen geometry in the host's coordinates: the origin at the bottom-left of
// the primary screen, y growing upwards. Every rectangle the host reads or
// sets is in these coordinates; the Qt backends convert at their edge.
struct Screen {
  QRectF frame;
  // The frame less the strip the desktop's top bar (and any other bar) takes.
  QRectF visibleFrame;
  // The top safe-area inset: the height of a camera notch, 0 without one.
  double safeAreaTop{0};
  // Device pixels per logical pixel.
  double backingScaleFactor{1};

  // The y of the frame's top edge.
  double top() const { return frame.y() + frame.height(); }
  // The height the top bar takes: the frame's top minus the visible frame's top.
  double menuBarHeight() const { return top() - (visibleFrame.y() + visibleFrame.height()); }

  bool operator==(const Screen&) const = default;
};

// Converts between Qt's top-left coordinates and the host's bottom-left ones.
// `primary` is the primary screen's geometry in Qt's coordinates.
QRectF toBottomLeft(const QRectF& topLeftRect, const QRectF& primary);
QRectF toTopLeft(const QRectF& bottomLeftRect, const QRectF& primary);
QPointF toBottomLeft(const QPointF& topLeftPoint, const QRectF& primary);
QPointF toTopLeft(const QPointF& bottomLeftPoint, const QRectF& primary);

// The screens attached to the machine. Loop-thread only.
class Screens {
 public:
  virtual ~Screens() = default;

  // The screen the desktop treats as main (its top bar's screen); nullopt when
  // there is no screen at all.
  virtual std::optional<Screen> mainScreen() const = 0;
  // Every screen, the primary one first; empty when there is none.
  virtual std::vector<Screen> screens() const = 0;
  // Calls `listener` after every change of the screen configuration: a screen
  // added, removed or rearranged, or its resolution or bars changed.
  virtual Subscription observeParametersChanged(std::function<void()> listener) = 0;
};

// Screens whose state a test or the demo world sets directly.
class SimulatedScreens final : public Screens {
 public:
  SimulatedScreens() = default;
  explicit SimulatedScreens(std::vector<Screen> screens) : screens_(std::move(screens)) {}

  // A screen at `origin` of `width` by `height`, a top bar of `menuBarHeight`
  // and a notch of `notchHeight` (0 for none).
  static Screen makeScreen(double width, double height, double menuBarHeight = 24, double notchHeight = 0,
                           double scale = 2, QPointF origin = {});

  // Replaces the screens (the first is the main one) and notifies the observers.
  void setScreens(std::vector<Screen> screens);

  std::optional<Screen> mainScreen() const override;
  std::vector<Screen> screens() const override { return screens_; }
  Subscription observeParametersChanged(std::function<void()> listener) override;

 private:
  std::vector<Screen> screens_;
  ListenerList<> listeners_;
};

// The real screens through Qt. A Linux screen has no notch, so its safe-area
// inset is 0. Qt reports one change as several signals (geometry, available
// area, scale); they are folded into one notification on the next loop turn.
class QtScreens final : public Screens {
 public:
  explicit QtScreens(tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~QtScreens() override;

  std::optional<Screen> mainScreen() const override;
  std::vector<Screen> screens() const override;
  Subscription observeParametersChanged(std::function<void()> listener) override;

  // The primary screen's geometry in Qt's coordinates (empty without screens).
  static QRectF primaryGeometry();

 private:
  void watchScreen(QScreen* screen);
  void screensChanged();

  tk::Scheduler& scheduler_;
  QObject context_;
  tk::Timer pending_;
  ListenerList<> listeners_;
};

}  // namespace platform
