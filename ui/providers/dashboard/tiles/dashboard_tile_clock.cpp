/*
 * Draws timers and stopwatches as deck tiles, chips and the collapsed line. The entry points cast
 * the task and choose a builder, which stacks still parts at fixed offsets and wraps the moving
 * ones in Ticking. On each tick Ticking reruns its builder, which reads the scheduler's clock and
 * works the time out anew, so no view stores a count. Timer ticks stop while the timer is paused;
 * stopwatch ticks do not stop. Buttons send their command first and then start the auto collapse,
 * and the tile changes only when it is built from another task.
 */
#include "ui/providers/dashboard/tiles/dashboard_tile_clock.h"

#include <QPainter>
#include <algorithm>

#include "toolkit/motion/animated_size.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/scale_down_box.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/providers/clock/clock_awareness_provider.h"
#include "ui/providers/dashboard/dashboard_parts.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/providers/common/duration_format.h"
#include "ui/providers/common/hover_press_state.h"

namespace ui {
namespace {

using dashboard_parts::at;
using dashboard_parts::fromRight;
using dashboard_parts::gap;
using dashboard_parts::over;
using dashboard_parts::qs;
using dashboard_parts::row;
using dashboard_parts::withAlpha;

const QColor kOrange = tk::argb(0xFFFF9F0A);
const QColor kStopwatchColor = tk::argb(0xFFFF6933);
using dashboard_parts::kGrey;
using dashboard_parts::kDarkFill;
using dashboard_parts::kDarkHover;

// Each colour channel moves by share of its distance to full, and alpha is kept. With 0.14, a
// green of 159 becomes 159 + 96 * 0.14, about 172, while a channel already at 255 stays there.
QColor towardWhite(QColor color, double share) {
  return QColor::fromRgbF(color.redF() + (1 - color.redF()) * share, color.greenF() + (1 - color.greenF()) * share,
                          color.blueF() + (1 - color.blueF()) * share, color.alphaF());
}

TaskGlyph timerGlyph() { return glyphForTask(DashboardTaskKind::timer); }
TaskGlyph stopwatchGlyph() { return glyphForTask(DashboardTaskKind::stopwatch); }

tk::ViewPtr glyph(const TaskGlyph& which, double size, QColor color) {
  return tk::make<tk::Icon>(which.font, which.name, size, color);
}

// The pointer is borrowed from the task and null for any other kind. Code that builds closures
// uses dynamic_pointer_cast instead, because a closure has to share ownership.
const TimerTask* timerOf(const DashboardTaskPtr& task) {
  return dynamic_cast<const TimerTask*>(task.get());
}

// Only an empty title is replaced; one made of spaces is shown as it is.
QString timerTitle(const TimerTask& task) {
  return task.timer.title.empty() ? QStringLiteral("Timer") : qs(task.timer.title);
}

// The tiles take their time from the scheduler, so the text, bar, ring and glow are all measured
// against one clock.
tk::WallTime now() { return tk::Scheduler::instance().now(); }

// ---- small parts ----

class ClockButton final : public tk::StatefulView {
 public:
  // Passing no hoverColor means the hover shade is derived from color by towardWhite.
  ClockButton(QString label, std::function<void()> onTap, double width, double height, QColor color,
              std::optional<QColor> hoverColor, tk::ViewPtr child)
      : label(std::move(label)), onTap(std::move(onTap)), width(width), height(height), color(color),
        hoverColor(hoverColor), child(std::move(child)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  QString label;
  std::function<void()> onTap;
  double width;
  double height;
  QColor color;
  std::optional<QColor> hoverColor;
  tk::ViewPtr child;
};

// Turns hover into a fill tween and leaves the press scale, the tap and the spoken label to
// pressableButton.
class ClockButtonState final : public HoverPressState<ClockButton> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    const auto& v = view();
    const QColor fill = hovered() ? v.hoverColor.value_or(towardWhite(v.color, 0.14)) : v.color;
    // Half the height as radius gives a capsule, and a full circle where width equals height, as
    // in the 28 by 28 buttons.
    const auto radius = tk::BorderRadius::all(v.height / 2);
    // The lambda copies the measures instead of keeping the view reference, because the tween
    // calls it on later frames, when the view may have been replaced.
    auto capsule = tk::make<tk::TweenAnimationBuilder<QColor>>(
        fill, tk::milliseconds(120),
        [width = v.width, height = v.height, radius](tk::BuildContext&, const QColor& shown,
                                                     const tk::ViewPtr& child) -> tk::ViewPtr {
          return tk::make<tk::Container>(tk::Container::Props{
              .width = width,
              .height = height,
              .decoration = tk::BoxDecoration{.color = shown, .borderRadius = radius},
              .child = tk::make<tk::Center>(child)});
        },
        tk::Curves::linear, v.child);
    // When a rebuild brings another width, such as 64 in place of 68, the button eases to it over
    // the same 120 ms as the fill.
    auto sized = tk::make<tk::AnimatedSize>(capsule, tk::milliseconds(120));
    return pressableButton(sized, 0.96, v.onTap, v.label);
  }
};

std::unique_ptr<tk::StateBase> ClockButton::createState() const { return std::make_unique<ClockButtonState>(); }

tk::ViewPtr buttonLabel(const QString& text, QColor color, double size) {
  // The capsules have fixed widths, so a label too long for its capsule is scaled down instead of
  // overflowing.
  return tk::make<tk::Padding>(
      tk::EdgeInsets::symmetric(2, 0),
      tk::make<tk::ScaleDownBox>(tk::Text::singleLine(text, tk::TextStyle{.size = size, .weight = 600, .color = color})));
}

tk::ViewPtr cancelButton(double size, std::function<void()> onTap) {
  // The button shows only an icon, so its label is the one place that says what it does. On hover
  // a red at 0.18 is laid over the usual dark hover fill, which sets it apart from the Lap button.
  return tk::make<ClockButton>("Cancel timer", std::move(onTap), size, size, kDarkFill,
                               over(withAlpha(tk::argb(0xFFFF5E57), 0.18), kDarkHover),
                               tk::make<tk::Icon>("close", size >= 30 ? 16 : 14, Qt::white));
}

tk::ViewPtr bar(double fraction, double thickness, QColor color) {
  // The tween runs 250 ms while a running timer's tile feeds it a new fraction every 100 ms. It is
  // retargeted before it settles, so the bar glides instead of stepping. The clamp keeps the
  // painter within 0 to 1.
  return tk::make<tk::TweenAnimationBuilder<double>>(
      std::clamp(fraction, 0.0, 1.0), tk::milliseconds(250),
      [thickness, color](tk::BuildContext&, const double& shown, const tk::ViewPtr&) -> tk::ViewPtr {
        return tk::make<tk::SizedBox>(
            std::nullopt, thickness,
            tk::make<tk::CustomPaint>(std::make_shared<dashboard_parts::TrackBarPainter>(shown, color),
                                      tk::SizedBox::expand()));
      },
      tk::Curves::easeOutCubic);
}

tk::ViewPtr hairline() {
  // A stopwatch has no end to measure against, so this still line stands where the timer tiles
  // have their bar.
  return tk::make<tk::Container>(tk::Container::Props{
      .height = 2.0,
      .decoration = tk::BoxDecoration{.color = tk::argb(0x14FFFFFF), .borderRadius = tk::BorderRadius::all(1)}});
}

tk::ViewPtr middleDot(double size) {
  return tk::make<tk::Padding>(tk::EdgeInsets::symmetric(4, 0),
                               tk::Text::singleLine("·", tk::TextStyle{.size = size, .weight = 600, .color = kGrey}));
}

tk::ViewPtr pausedNote() {
  // Being flexible, the note gives up width when the row is short, so the time beside it keeps its
  // full text.
  return tk::make<tk::Flexible>(tk::make<tk::Padding>(
      tk::EdgeInsets::only(6, 0, 0, 0),
      tk::make<tk::Text>("Paused", tk::TextStyle{.size = 11, .color = tk::argb(0xFF8E8E93)}, 1, true)));
}

tk::ViewPtr lapNote(const ClockRunningStopwatch& stopwatch) {
  return tk::make<tk::Flexible>(tk::make<tk::Padding>(
      tk::EdgeInsets::only(8, 0, 0, 0),
      tk::make<tk::Text>("Lap " + QString::number(stopwatch.laps.size() + 1),
                         tk::TextStyle{.size = 11, .color = kGrey, .tabularFigures = true}, 1, true)));
}

// ---- the timer tile ----

void pauseOrResume(const TimerTask& task, const DashboardActionsPtr& actions) {
  // The direction comes from the task the tile was built with, and the task itself is not changed
  // here. The button turns from Pause to Resume when a tile is built from a task with the other
  // flag.
  if (task.paused) actions->resumeTimer(task);
  else actions->pauseTimer(task);
  actions->startAutoCollapse();
}

tk::ViewPtr timerControls(const std::shared_ptr<const TimerTask>& shared, TileSize size,
                          const DashboardActionsPtr& actions) {
  // This reference serves only the building below. The tap closures capture shared instead, so the
  // task lives as long as the buttons do.
  const TimerTask& task = *shared;
  auto toggle = [shared, actions] { pauseOrResume(*shared, actions); };
  auto cancel = [shared, actions] {
    actions->cancelTimer(*shared);
    actions->startAutoCollapse();
  };
  const QString spoken = task.paused ? "Resume timer" : "Pause timer";
  tk::ViewPtr pause;
  // The smallest tile has no room for a word, so the icon carries the state on screen and spoken
  // carries it for assistive tools.
  if (size == TileSize::secondary) {
    pause = tk::make<ClockButton>(spoken, toggle, 28, 28, kOrange, std::nullopt,
                                  tk::make<tk::Icon>(task.paused ? "play_arrow" : "pause", 16, Qt::black));
  } else {
    // The width depends on the tile size and not on the word, so switching between "Pause" and
    // "Resume" does not move the cancel button.
    pause = tk::make<ClockButton>(spoken, toggle, size == TileSize::full ? 68 : 64, 30, kOrange, std::nullopt,
                                  buttonLabel(task.paused ? "Resume" : "Pause", Qt::black, 12));
  }
  // Matches the height of the pause button, so the two line up: 28 in the secondary tile, 30 in
  // the others.
  const double cancelSize = size == TileSize::secondary ? 28 : 30;
  return tk::make<tk::Row>(std::vector<tk::ViewPtr>{cancelButton(cancelSize, cancel),
                                                    gap(size == TileSize::full ? 8 : 6), pause},
                           tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
}

tk::ViewPtr timerTile(const std::shared_ptr<const TimerTask>& task, TileSize size, const DashboardActionsPtr& actions) {
  const bool paused = task->paused;
  const QString title = timerTitle(*task);
  const QColor barColor = paused ? withAlpha(kOrange, 0.38) : kOrange;
  // Wraps a builder so that it receives the time left and the fraction afresh on every tick. While
  // paused the ticks are off, and the builder runs only when the view is rebuilt.
  const auto ticking = [task, paused](std::function<tk::ViewPtr(tk::Duration, double)> build) {
    return tk::make<Ticking>(tk::milliseconds(100), !paused, [task, build](tk::BuildContext&) {
      // The clock is read once for both values, so the text and the fraction describe the same
      // instant.
      const auto moment = now();
      return build(timerRemaining(*task, moment), timerFraction(*task, moment));
    });
  };
  const auto timeText = [](tk::Duration remaining) { return qs(formatTimerDuration(remaining)); };
  std::vector<tk::ViewPtr> layers;
  // The right inset of the time has to clear the controls. Full: 30 + 8 + 68 = 106, plus the
  // margin of 10, is 116 against 128. Primary: 30 + 6 + 64 + 10 = 110 against 118. Secondary: 28 +
  // 6 + 28 + 10 = 72 against 78. Widening a button means raising the matching inset.
  switch (size) {
    case TileSize::full: {
      std::vector<tk::ViewPtr> titleRow{glyph(timerGlyph(), 13, kOrange), gap(6),
                                        tk::make<tk::Flexible>(tk::make<tk::Text>(
                                            title, tk::TextStyle{.size = 14, .weight = 600, .color = kGrey}, 1, true))};
      if (paused) titleRow.push_back(pausedNote());
      layers.push_back(at(12, 12, 12.0, 17.0, row(std::move(titleRow))));
      // The builder runs again after timerTile has returned, so what it uses is captured by value;
      // a reference to these locals would dangle.
      layers.push_back(at(12, 32, 128.0, 30.0, ticking([paused, timeText](tk::Duration remaining, double) {
        return tk::make<tk::ScaleDownBox>(
            tk::Text::singleLine(timeText(remaining),
                                 tk::TextStyle{.size = 28, .weight = 700, .color = paused ? kGrey : QColor(Qt::white),
                                               .letterSpacing = -0.6, .tabularFigures = true}),
            tk::Alignment::centerLeft());
      })));
      layers.push_back(fromRight(26, 10, timerControls(task, size, actions)));
      // The bar ticks in a view of its own, apart from the text, so each repaints on its own layer
      // and the buttons between them stay still.
      layers.push_back(at(12, 78, 12.0, 4.0, ticking([barColor](tk::Duration, double fraction) {
        return bar(fraction, 4, barColor);
      })));
      break;
    }
    case TileSize::primary: {
      layers.push_back(at(10, 14, std::nullopt, std::nullopt, glyph(timerGlyph(), 14, kOrange)));
      const tk::TextStyle style{.size = 16, .weight = 600, .color = Qt::white, .tabularFigures = true};
      layers.push_back(at(30, 12, 118.0, 18.0, ticking([=](tk::Duration remaining, double) {
        // A copy is greyed because the title on the same line keeps the white style while paused.
        auto timeStyle = style;
        if (paused) timeStyle.color = kGrey;
        std::vector<tk::ViewPtr> line{tk::make<tk::Flexible>(tk::make<tk::Text>(title, style, 1, true)),
                                      middleDot(16), tk::Text::singleLine(timeText(remaining), timeStyle)};
        if (paused) line.push_back(pausedNote());
        return row(std::move(line));
      })));
      layers.push_back(fromRight(8, 10, timerControls(task, size, actions)));
      layers.push_back(at(10, 45, 10.0, 3.0, ticking([barColor](tk::Duration, double fraction) {
        return bar(fraction, 3, barColor);
      })));
      break;
    }
    case TileSize::secondary: {
      layers.push_back(at(10, 9, std::nullopt, std::nullopt, glyph(timerGlyph(), 18, kOrange)));
      // Here the time is orange while running, where the larger tiles show it in white; paused it
      // turns grey in all three.
      layers.push_back(at(34, 3, 78.0, 28.0, ticking([=](tk::Duration remaining, double) {
        std::vector<tk::ViewPtr> line{
            tk::make<tk::Flexible>(tk::make<tk::Text>(title, tk::TextStyle{.size = 12, .weight = 600, .color = Qt::white},
                                                      1, true)),
            middleDot(12),
            tk::Text::singleLine(timeText(remaining), tk::TextStyle{.size = 12, .weight = 600,
                                                                    .color = paused ? kGrey : kOrange,
                                                                    .tabularFigures = true})};
        if (paused) line.push_back(pausedNote());
        return row(std::move(line));
      })));
      layers.push_back(fromRight(3, 10, timerControls(task, size, actions)));
      layers.push_back(at(10, 35, 10.0, 2.0, ticking([barColor](tk::Duration, double fraction) {
        return bar(fraction, 2, barColor);
      })));
      break;
    }
  }
  return tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand);
}

// ---- the stopwatch tile ----

tk::ViewPtr stopwatchControls(TileSize size, const DashboardActionsPtr& actions) {
  // The tile changes with the next snapshot; the answer is not needed.
  auto lap = [actions] {
    // The command names no stopwatch, so the closures hold only actions, which they need for the
    // auto collapse.
    ClockAwarenessControl::lap();
    actions->startAutoCollapse();
  };
  auto stop = [actions] {
    ClockAwarenessControl::stop();
    actions->startAutoCollapse();
  };
  // With Stop at 58, 54 and 28 and a gap of 6, the pair is 116, 108 and 78 wide. Adding the right
  // margin of 10 gives 126, 118 and 88, which the insets of 128, 118 and 90 in stopwatchTile just
  // clear. Change the two together.
  const double lapWidth = size == TileSize::full ? 52 : size == TileSize::primary ? 48 : 44;
  const double height = size == TileSize::secondary ? 28 : 30;
  auto lapButton = tk::make<ClockButton>("Lap", lap, lapWidth, height, kDarkFill, kDarkHover,
                                         buttonLabel("Lap", Qt::white, size == TileSize::secondary ? 11.5 : 12));
  tk::ViewPtr stopButton;
  if (size == TileSize::secondary) {
    stopButton = tk::make<ClockButton>("Stop stopwatch", stop, 28, 28, kStopwatchColor, std::nullopt,
                                       tk::make<tk::Icon>("stop", 16, Qt::black));
  } else {
    stopButton = tk::make<ClockButton>("Stop stopwatch", stop, size == TileSize::full ? 58 : 54, 30, kStopwatchColor,
                                       std::nullopt, buttonLabel("Stop", Qt::black, 12));
  }
  return tk::make<tk::Row>(std::vector<tk::ViewPtr>{lapButton, gap(6), stopButton}, tk::MainAxisAlignment::start,
                           tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
}

tk::ViewPtr stopwatchTile(const std::shared_ptr<const StopwatchTask>& task, TileSize size,
                          const DashboardActionsPtr& actions) {
  // This refers to a member of the task, so it is valid only as long as something holds the task.
  const auto& stopwatch = task->stopwatch;
  // Ticks every 30 ms against the timer's 100, and enabled is fixed at true because this tile
  // draws no paused form.
  const auto ticking = [task](std::function<tk::ViewPtr(const QString&)> build) {
    return tk::make<Ticking>(tk::milliseconds(30), true, [task, build](tk::BuildContext&) {
      return build(qs(formatStopwatchDuration(task->stopwatch.currentElapsed(now()))));
    });
  };
  std::vector<tk::ViewPtr> layers;
  switch (size) {
    case TileSize::full:
      // The lap note stands outside the ticking part here, since the lap list belongs to the task
      // and does not change from tick to tick.
      layers.push_back(at(12, 12, 12.0, 17.0,
                          row({glyph(stopwatchGlyph(), 13, kStopwatchColor), gap(6),
                               tk::make<tk::Flexible>(tk::make<tk::Text>(
                                   "Stopwatch", tk::TextStyle{.size = 14, .weight = 600, .color = kGrey}, 1, true)),
                               lapNote(stopwatch)})));
      layers.push_back(at(12, 32, 128.0, 30.0, ticking([](const QString& time) {
        return tk::make<tk::ScaleDownBox>(
            tk::Text::singleLine(time, tk::TextStyle{.size = 28, .weight = 700, .color = Qt::white,
                                                     .tabularFigures = true}),
            tk::Alignment::centerLeft());
      })));
      layers.push_back(fromRight(26, 10, stopwatchControls(size, actions)));
      layers.push_back(at(12, 78, 12.0, 2.0, hairline()));
      break;
    case TileSize::primary:
      layers.push_back(at(10, 14, std::nullopt, std::nullopt, glyph(stopwatchGlyph(), 14, kStopwatchColor)));
      // The captured reference outlives this function because ticking() stores the builder beside
      // its own copy of task, which owns the stopwatch. A builder kept without that copy would
      // need to capture the task itself.
      layers.push_back(at(30, 12, 118.0, 18.0, ticking([&stopwatch](const QString& time) {
        return row({tk::Text::singleLine(time, tk::TextStyle{.size = 16, .weight = 600, .color = Qt::white,
                                                             .tabularFigures = true}),
                    lapNote(stopwatch)});
      })));
      layers.push_back(fromRight(8, 10, stopwatchControls(size, actions)));
      break;
    case TileSize::secondary:
      layers.push_back(at(10, 9, std::nullopt, std::nullopt, glyph(stopwatchGlyph(), 18, kStopwatchColor)));
      layers.push_back(at(34, 3, 90.0, 28.0, ticking([&stopwatch](const QString& time) {
        // The note shares the time's row in this form, so it is rebuilt with every tick although
        // its text stays the same.
        return row({tk::Text::singleLine(time, tk::TextStyle{.size = 12, .weight = 600, .color = kStopwatchColor,
                                                             .tabularFigures = true}),
                    lapNote(stopwatch)});
      })));
      layers.push_back(fromRight(3, 10, stopwatchControls(size, actions)));
      layers.push_back(at(10, 35, 10.0, 2.0, hairline()));
      break;
  }
  return tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand);
}

// ---- the collapsed line ----

class RingPainter final : public tk::CustomPainter {
 public:
  RingPainter(double fraction, QColor color) : fraction_(fraction), color_(color) {}
  void paint(QPainter& painter, QSizeF size) const override {
    // The inset is half the 1.8 pen width, so the stroke stays inside the box: in a 15 by 15 box
    // the circle is 13.2 wide and its stroke reaches out to 15.
    const QRectF circle = QRectF(QPointF(0, 0), size).adjusted(0.9, 0.9, -0.9, -0.9);
    // Paired with restore() below, so the pen, brush and antialiasing set here do not carry over
    // to what is painted next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(Qt::white, 0.12), 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(circle);
    const double fraction = std::clamp(fraction_, 0.0, 1.0);
    // At zero the arc is skipped and only the faint track remains. Otherwise it starts at twelve
    // o'clock, 90 * 16 = 1440, and the negative span runs clockwise: a fraction of 0.25 gives
    // -1440 and ends at three o'clock.
    if (fraction > 0) {
      painter.setPen(QPen(color_, 1.8, Qt::SolidLine, Qt::RoundCap));
      // Qt counts angles anticlockwise in sixteenths of a degree from three o'clock.
      painter.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(fraction * 360 * 16)));
    }
    painter.restore();
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    // The cast is unchecked, so this relies on being compared with another RingPainter.
    const auto& o = static_cast<const RingPainter&>(old);
    return o.fraction_ != fraction_ || o.color_ != color_;
  }

 private:
  double fraction_;
  QColor color_;
};

// Shared by timer and stopwatch so both lines have the same measures; paused greys the title and
// the value and adds the pause icon.
tk::ViewPtr collapsedRow(double width, tk::ViewPtr leading, QColor accent, const QString& title,
                         const QString& spoken, const QString& value, bool paused) {
  // The leading piece is held to 15 by 15, so ring and glyph give the title the same start. The
  // expanded title takes the remaining width and pushes the value to the right edge.
  std::vector<tk::ViewPtr> line{
      tk::make<tk::SizedBox>(15.0, 15.0, std::move(leading)), gap(8),
      tk::make<tk::Expanded>(tk::make<tk::Text>(
          title, tk::TextStyle{.size = 12, .weight = 600, .color = paused ? kGrey : QColor(Qt::white),
                               .letterSpacing = -0.1},
          1, true))};
  if (paused) {
    line.push_back(tk::make<tk::Icon>("pause", 10, kGrey));
    line.push_back(gap(3));
  }
  line.push_back(tk::Text::singleLine(value, tk::TextStyle{.size = 12, .weight = 600,
                                                           .color = paused ? kGrey : accent,
                                                           .tabularFigures = true}));
  // The row's own texts are left out of semantics, so spoken has to say the title, the state and
  // the time in full.
  return tk::makeKeyed<tk::SizedBox>(
      "clock-collapsed", width, 41.0,
      tk::make<tk::Semantics>(row(std::move(line)), tk::Semantics::Props{.label = spoken, .excludeSemantics = true}));
}

tk::ViewPtr collapsedTimer(const std::shared_ptr<const TimerTask>& task, double width) {
  // The whole line is built inside the tick, so the spoken sentence is renewed with the value. A
  // paused timer needs no ticks because its time left stands still.
  return tk::make<Ticking>(tk::milliseconds(200), !task->paused, [task, width](tk::BuildContext&) {
    // One reading of the clock serves both the text and the ring.
    const auto moment = now();
    const bool paused = task->paused;
    const QString value = qs(formatTimerDuration(timerRemaining(*task, moment)));
    const QString title = timerTitle(*task);
    // A paused timer without a title reads "Timer, paused, " followed by the value and "
    // remaining."
    const QString spoken = title + (paused ? ", paused, " : ", ") + value + " remaining.";
    // The ring shows the share of time left, so it starts full and shrinks to nothing; a pause
    // dims it to 0.38.
    auto ring = tk::make<tk::CustomPaint>(
        std::make_shared<RingPainter>(timerFraction(*task, moment), paused ? withAlpha(kOrange, 0.38) : kOrange),
        tk::SizedBox::expand());
    return collapsedRow(width, ring, kOrange, title, spoken, value, paused);
  });
}

tk::ViewPtr collapsedStopwatch(const std::shared_ptr<const StopwatchTask>& task, double width) {
  // The final false tells collapsedRow there is no paused form, which matches the ticks being left
  // on.
  return tk::make<Ticking>(tk::milliseconds(30), true, [task, width](tk::BuildContext&) {
    const QString value = qs(formatStopwatchDuration(task->stopwatch.currentElapsed(now())));
    return collapsedRow(width, glyph(stopwatchGlyph(), 15, kStopwatchColor), kStopwatchColor, "Stopwatch",
                        "Stopwatch, " + value + " elapsed.", value, false);
  });
}

// The imminent glow: orange once a timer is in its last minute.
tk::ViewPtr timerSurface(const std::shared_ptr<const TimerTask>& task, TileSize size, tk::BorderRadius radius,
                         tk::ViewPtr content) {
  // The secondary tile does not glow, so it has nothing to watch for and its ticks stay off.
  const bool canGlow = size != TileSize::secondary;
  // These ticks exist only to notice the moment the limit is crossed, so the glow can start up to
  // half a second late. The content is built beforehand and passed through, so a tick here does
  // not rebuild the tile's pieces.
  return tk::make<Ticking>(tk::milliseconds(500), canGlow && !task->paused,
                           [task, canGlow, radius, content](tk::BuildContext&) -> tk::ViewPtr {
                             // The limit itself counts, and so does a timer that has run out. A
                             // paused timer is judged by its stored time left, so it glows too if
                             // that is short enough.
                             const bool glow = canGlow && timerRemaining(*task, now()) <= TimerTask::kImminent;
                             return tk::make<DashSurface>(
                                 radius, tk::argb(0xFF121214), glow ? std::optional<QColor>(kOrange) : std::nullopt,
                                 glow ? std::optional<QColor>(withAlpha(kOrange, 0.3)) : std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt, content);
                           });
}

// ---- Ticking ----

class TickingState final : public tk::State<Ticking> {
 public:
  // Ticking begins with the view's life and ends in dispose(); between the two, only restart()
  // replaces the timer.
  void initState() override { restart(); }
  void didUpdateView(const Ticking& old) override {
    // Only a change of enabled or interval restarts the timer. A rebuild by the parent usually
    // brings just a new builder, which build() picks up through view(). Restarting for that would
    // begin the interval again, and frequent rebuilds could hold off the next tick.
    if (old.enabled != view().enabled || old.interval != view().interval) restart();
  }
  // The periodic callback holds a bare this, so the timer has to be stopped before the state goes
  // away.
  void dispose() override { timer_.cancel(); }
  // What ticks repaints on its own layer, apart from the still parts around it.
  tk::ViewPtr build(tk::BuildContext& context) override {
    return tk::make<tk::RepaintBoundary>(view().builder(context));
  }

 private:
  void restart() {
    // Cancelling first means two timers do not run side by side after a change of interval, and it
    // is also what stops the ticks when enabled turns false.
    timer_.cancel();
    if (!view().enabled) return;
    // The callback only asks for a rebuild and carries no count. As the builders read the clock
    // themselves, a late or missed tick leaves no lasting error in the time shown.
    timer_ = tk::Timer::periodic(view().interval, [this] {
      if (mounted()) setState();
    });
  }
  tk::Timer timer_;
};

}  // namespace

std::unique_ptr<tk::StateBase> Ticking::createState() const { return std::make_unique<TickingState>(); }

tk::Duration timerRemaining(const TimerTask& task, tk::WallTime at) {
  // While paused, at is ignored and the stored value is used, so a paused timer gives the same
  // answer at any moment.
  return task.paused ? task.timer.remaining : task.timer.currentRemaining(at);
}

// Gives the share of time left, not of time gone: 75 s left of 300 s is 75000 / 300000 = 0.25.
double timerFraction(const TimerTask& task, tk::WallTime at) {
  using std::chrono::milliseconds;
  const auto duration = std::chrono::duration_cast<milliseconds>(task.timer.duration).count();
  // Guards the division below. Because the cast to milliseconds drops the remainder, a duration
  // under one millisecond also ends up here.
  if (duration <= 0) return 0;
  const auto remaining = std::chrono::duration_cast<milliseconds>(timerRemaining(task, at)).count();
  // The clamp covers a time left that is below zero or longer than the duration, so callers can
  // rely on 0 to 1.
  return std::clamp(static_cast<double>(remaining) / static_cast<double>(duration), 0.0, 1.0);
}

tk::ViewPtr clockTile(const DashboardTaskPtr& task, TileSize size, const DashboardActionsPtr& actions, double width) {
  const double height = tileHeight(size);
  // Casting the shared pointer, not the raw one, gives typed pointers that keep the task alive
  // inside the closures built from them.
  const auto timer = std::dynamic_pointer_cast<const TimerTask>(task);
  const auto stopwatch = std::dynamic_pointer_cast<const StopwatchTask>(task);
  if (!timer && !stopwatch) return tk::make<tk::SizedBox>(width, height);
  // Everything is copied into the builder, which runs after this function has returned. The check
  // above means that if timer is null there, stopwatch is not.
  auto body = tk::make<tk::Builder>([=](tk::BuildContext& context) -> tk::ViewPtr {
    const auto radius = TileCorners::of(context, size == TileSize::full ? 12 : 10);
    if (timer) {
      // A timer needs the surface that watches for its last minute. A stopwatch has no such
      // moment, so it gets a plain DashSurface without ticks.
      return timerSurface(timer, size, radius, tk::make<tk::ClipRRect>(radius, timerTile(timer, size, actions)));
    }
    return tk::make<DashSurface>(radius, tk::argb(0xFF121214), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, tk::make<tk::ClipRRect>(radius, stopwatchTile(stopwatch, size, actions)));
  });
  return tk::makeKeyed<tk::SizedBox>("clock-tile", width, height, body);
}

tk::ViewPtr clockChip(const DashboardTaskPtr& task) {
  // Unlike clockTile, this has no empty fallback: a task that is not a timer gets the stopwatch
  // glyph, so callers should pass only clock tasks.
  const bool isTimer = timerOf(task) != nullptr;
  return tk::makeKeyed<tk::Container>(
      "clock-chip",
      tk::Container::Props{
          .width = 26.0,
          .height = 25.0,
          .decoration = tk::BoxDecoration{.color = tk::argb(0xFF1B1B1F),
                                          .border = tk::Border{.color = withAlpha(Qt::white, 0.1), .width = 1},
                                          .borderRadius = tk::BorderRadius::all(12.5)},
          .child = tk::make<tk::Center>(isTimer ? glyph(timerGlyph(), 15, kOrange)
                                                : glyph(stopwatchGlyph(), 15, kStopwatchColor))});
}

tk::ViewPtr clockCollapsedPrimary(const DashboardTaskPtr& task, double width) {
  // The typed shared pointer is passed on because the ticking line built from it outlives this
  // call.
  if (const auto timer = std::dynamic_pointer_cast<const TimerTask>(task)) return collapsedTimer(timer, width);
  if (const auto stopwatch = std::dynamic_pointer_cast<const StopwatchTask>(task)) {
    return collapsedStopwatch(stopwatch, width);
  }
  // Another kind of task still takes up the row's height of 41, so the layout around it holds.
  return tk::make<tk::SizedBox>(width, 41.0);
}

}  // namespace ui
