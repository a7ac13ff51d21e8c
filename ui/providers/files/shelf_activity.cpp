/*
 * Draws the shelf's item in the pill and in the expanded card, with the transitions between its
 * states. `buildShelfActivity` captures a snapshot in two builders that both make a
 * `ShelfContent`, whose state compares each new snapshot with the one before through
 * `updatedShelfMemory`. From that memory its build stacks the item, a delete card and a dashed
 * outline, with short overlays on top for a finished copy or a replaced item. An empty snapshot
 * with a reason instead plays the exit of the last item shown and then calls `onExitDone`.
 * Timelines live in small states that own their controller, and the painters and look functions
 * receive plain numbers computed from them.
 */
#include "ui/providers/files/shelf_activity.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/motion/animated_builder.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/views/blur.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/path_metrics.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/providers/files/byte_size_format.h"
#include "ui/providers/files/file_card_parts.h"
#include "ui/shell/surface/motion.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

using namespace file_cards;

const QColor kRed{0xFF, 0x45, 0x3A};
const QColor kBlack{0, 0, 0};
// The item's whole arrival clock in milliseconds. `Arrives` multiplies the controller's value by
// it, so a part's delay plus duration must not exceed it, or the part never reaches its end. The
// longest window used, 60 + 340, ends exactly at 400.
constexpr double kArrivalMs = 400;

tk::Duration ms(double v) { return tk::milliseconds(static_cast<std::int64_t>(v)); }

QString kindWord(const ShelfSnapshot& s) {
  switch (s.kind.value_or(ShelfItemKind::file)) {
    case ShelfItemKind::folder:
      return "Folder";
    case ShelfItemKind::text:
      return "Text";
    default:
      return "File";
  }
}

QString nameOf(const ShelfSnapshot& s) { return qs(s.displayName.value_or("")); }

// Adds an "s" for every count but 1: "1 word", "0 words", "12 words". It suits only nouns with a
// regular plural.
std::string plural(std::int64_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

tk::ViewPtr gap(double w) { return tk::make<tk::SizedBox>(w, std::nullopt); }
tk::ViewPtr vgap(double h) { return tk::make<tk::SizedBox>(std::nullopt, h); }

tk::ViewPtr oneLine(const QString& text, tk::TextStyle style) { return tk::make<tk::Text>(text, std::move(style), 1, true); }

// Half the shorter side, at most 24: a 200 by 36 pill gets 18 and so fully round ends, a 340 by
// 110 card gets 24.
double cappedRadius(QSizeF size) { return std::min(std::min(size.width(), size.height()) / 2, 24.0); }

// Shifts and scales a child about its centre: the one shape every animated
// layer keeps while it moves, so nothing below it is rebuilt.
tk::ViewPtr moved(double opacity, double scale, double dy, tk::ViewPtr child) {
  // The shift wraps the scale, so `dy` is in unscaled points. Opacity is clamped here, while scale
  // and shift may run past their end values when a curve overshoots.
  return tk::make<tk::Opacity>(clamp01(opacity), tk::Transform::translate(0, dy, tk::Transform::scale(scale, std::move(child))));
}

// Calls `done` when `controller` completes, as long as the owner is alive.
void onCompleted(const tk::AnimationControllerPtr& controller, const tk::LifeGuard& guard, std::function<void()> done) {
  // The guard belongs to the owner's state, so a completion that comes after the owner is gone
  // does not reach `done`. Statuses other than completed are ignored.
  controller->addStatusListener(guard.guard([done = std::move(done)](tk::AnimationStatus status) {
    if (status == tk::AnimationStatus::completed && done) done();
  }));
}

// ---- Arrival ----

// Hands the item's arrival timeline to its parts.
class ArrivalScope final : public tk::InheritedView {
 public:
  ArrivalScope(tk::AnimationControllerPtr controller, bool arrival, tk::ViewPtr child)
      : tk::InheritedView(std::move(child)), controller(std::move(controller)), arrival(arrival) {}
  // Compares which controller it is, not its value: a tick does not rebuild the dependents. They
  // follow the ticks through their own `AnimatedBuilder`.
  bool updateShouldNotify(const tk::InheritedView& old) const override {
    const auto& o = static_cast<const ArrivalScope&>(old);
    return o.controller != controller || o.arrival != arrival;
  }
  tk::AnimationControllerPtr controller;
  bool arrival;
};

// A part of the item entering on the arrival timeline; its child unchanged
// outside an arrival (the overlays and the exit show plain content).
class Arrives final : public tk::StatelessView {
 public:
  // `delay` and `duration` are milliseconds on the arrival clock. `offset` is the starting shift
  // in points, negative for above, and `scale` the starting scale; both settle at 0 and 1.
  Arrives(double delay, double duration, double offset, double scale, tk::CurvePtr curve, tk::ViewPtr child)
      : delay(delay), duration(duration), offset(offset), scale(scale), curve(std::move(curve)), child(std::move(child)) {}

  tk::ViewPtr build(tk::BuildContext& context) const override {
    const ArrivalScope* scope = context.dependOn<ArrivalScope>();
    if (!scope) return child;
    auto controller = scope->controller;
    return tk::make<tk::AnimatedBuilder>(
        controller,
        [controller, delay = delay, duration = duration, offset = offset, scale = scale, curve = curve](
            tk::BuildContext&, const tk::ViewPtr& part) {
          // The part's own progress. With a delay of 90 and a duration of 220, a controller at 0.5
          // stands at 200 ms and gives (200 - 90) / 220 = 0.5. Before the delay it is held at 0,
          // so the part is still invisible.
          const double p = clamp01((controller->value() * kArrivalMs - delay) / duration);
          const double c = curve->transform(p);
          // If the curve goes past 1, the scale does too: from 0.78, c = 1.05 gives about 1.01. At
          // p = 1 scale and shift are set to exactly 1 and 0, whatever the curve returns there.
          const double s = p >= 1 || scale == 1 ? 1.0 : scale + (1 - scale) * c;
          const double dy = p >= 1 ? 0.0 : offset * (1 - c);
          // Opacity has a curve of its own, so an overshooting `curve` shapes only the movement.
          const double o = p >= 1 ? 1.0 : tk::Curves::easeOutCubic->transform(p);
          return moved(o, s, dy, part);
        },
        child);
  }

  double delay, duration, offset, scale;
  tk::CurvePtr curve;
  tk::ViewPtr child;
};

// Reads the scope's flag, which `updatedShelfMemory` raises when one held item replaces another
// and lowers when a copy ends. Outside a scope it is false.
bool replacing(tk::BuildContext& context) {
  const ArrivalScope* scope = context.dependOn<ArrivalScope>();
  return scope && scope->arrival;
}

class ArrivalAnimated final : public tk::StatefulView {
 public:
  // The key is built from the item's identity. A different item therefore gets a new state with a
  // fresh clock, while updates to the same item, such as a drag starting, keep the running one.
  ArrivalAnimated(const ShelfItemIdentity& identity, bool arrival, tk::ViewPtr child)
      : tk::StatefulView(tk::Key(keyOf(identity))), arrival(arrival), child(std::move(child)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  bool arrival;
  tk::ViewPtr child;

 private:
  static std::string keyOf(const ShelfItemIdentity& id) {
    // Unset fields have marks of their own, -1 for the kind and "?" for the size, so they differ
    // from a first enum value or a size of 0. An item with only the name "a.txt" gives
    // "shelf-item--1-?-a.txt". A missing name and an empty one share a key.
    return "shelf-item-" + std::to_string(id.kind ? static_cast<int>(*id.kind) : -1) + "-" +
           (id.sizeBytes ? std::to_string(*id.sizeBytes) : "?") + "-" + id.displayName.value_or("");
  }
};

class ArrivalAnimatedState final : public tk::State<ArrivalAnimated> {
 public:
  void initState() override { controller_ = tk::AnimationController::create(ms(kArrivalMs)); }
  void dispose() override { controller_->dispose(); }

  tk::ViewPtr build(tk::BuildContext& context) override {
    // The start waits for the first build because the shell's expansion is looked up through the
    // context. The flag keeps later builds from starting the arrival again.
    if (!started_) {
      started_ = true;
      // Inside a pill that is expanding the item is shown whole at once: the
      // shell's own staging already brings it in.
      auto expansion = OrbelExpansion::maybeOf(context);
      const bool expanding = expansion && (expansion->status() == tk::AnimationStatus::forward ||
                                           expansion->status() == tk::AnimationStatus::reverse);
      if (expanding) {
        // At 1 the clock reads 400 ms, so each part's window is over and it draws at its final
        // place.
        controller_->setValue(1.0);
      } else {
        controller_->forward(0.0);
      }
    }
    auto controller = controller_;
    const bool arrival = view().arrival;
    tk::ViewPtr item = tk::make<tk::AnimatedBuilder>(
        controller_,
        [controller, arrival](tk::BuildContext&, const tk::ViewPtr& child) {
          // The slide of the whole item applies only when `arrival` is set; otherwise this layer
          // stays still and just the parts below animate. It starts 8 points up and adds to the
          // parts' own offsets, all read from the same controller.
          double o = 1, dy = 0;
          if (arrival) {
            const double w = window(controller->value() * kArrivalMs, 70, 330);
            o = tk::Curves::easeOutCubic->transform(w);
            dy = -8 * (1 - backOutCurve()->transform(w));
          }
          return moved(o, 1, dy, child);
        },
        view().child);
    // The scope wraps the item so that the `Arrives` views below find this controller. Content
    // drawn outside it, as in the overlays and exits, shows without an arrival.
    return tk::make<ArrivalScope>(controller_, arrival, item);
  }

 private:
  tk::AnimationControllerPtr controller_;
  bool started_{false};
};

std::unique_ptr<tk::StateBase> ArrivalAnimated::createState() const { return std::make_unique<ArrivalAnimatedState>(); }

// ---- Marks ----

// The shelf's bin on a 24-unit grid; the lid lifts and tilts open with `lid`.
class ShelfBinPainter final : public tk::CustomPainter {
 public:
  explicit ShelfBinPainter(double lid) : lid_(clamp01(lid)) {}

  void paint(QPainter& p, QSizeF size) const override {
    p.setRenderHint(QPainter::Antialiasing);
    // Both axes are scaled by the width, which keeps the 24-unit grid square. `shelfBin` gives the
    // painter a square box, so the height fits too.
    p.scale(size.width() / 24, size.width() / 24);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    QPainterPath body;
    body.moveTo(6, 9);
    body.lineTo(18, 9);
    body.lineTo(17.1, 19.6);
    body.quadTo(16.95, 21, 15.3, 21);
    body.lineTo(8.7, 21);
    body.quadTo(7.05, 21, 6.9, 19.6);
    body.closeSubpath();
    p.drawPath(body);
    // Half-transparent black over the red body makes the two grooves a darker red.
    p.setBrush(QColor(0, 0, 0, 128));
    p.drawRoundedRect(QRectF(9.6, 11.2, 1.3, 6.6), 0.65, 0.65);
    p.drawRoundedRect(QRectF(13.1, 11.2, 1.3, 6.6), 0.65, 0.65);
    // The body is already painted, so these transforms move only the lid. It rises by up to 1.4
    // units, then turns by up to 14 degrees about (4, 7.6), its lower left corner; the two
    // opposite translations put the pivot there. The minus sign makes the right end go up.
    p.translate(0, -1.4 * lid_);
    p.translate(4, 7.6);
    p.rotate(-14 * lid_);
    p.translate(-4, -7.6);
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(4, 5.2, 16, 2.4), 1.2, 1.2);
    p.drawRoundedRect(QRectF(9.3, 3, 5.4, 2.4), 1, 1);
  }

  bool shouldRepaint(const tk::CustomPainter& old) const override {
    return static_cast<const ShelfBinPainter&>(old).lid_ != lid_;
  }

 private:
  double lid_;
};

tk::ViewPtr shelfBin(double edge, double lid) {
  return tk::make<tk::SizedBox>(edge, edge, tk::make<tk::CustomPaint>(std::make_shared<ShelfBinPainter>(lid)));
}

class RedOutlinePainter final : public tk::CustomPainter {
 public:
  void paint(QPainter& p, QSizeF size) const override {
    const QRectF rect = QRectF(QPointF(), size).adjusted(3, 3, -3, -3);
    // The radius shrinks by the same 3 points as the rectangle, so the outline's corners stay
    // concentric with the card's. For a height of 36 that is 18 - 3 = 15, half of the remaining
    // 30. The floor of 0 covers very small sizes.
    const double r = std::max(0.0, cappedRadius(size) - 3);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = kRed;
    tint.setAlphaF(0.10);
    QColor border = kRed;
    border.setAlphaF(0.40);
    QPainterPath outline;
    outline.addRoundedRect(rect, r, r);
    p.fillPath(outline, tint);
    tk::strokePath(p, outline, QPen(border, 2.4));
  }
  // The painter has no fields, so two instances draw the same. Its fade comes from the `Opacity`
  // around it.
  bool shouldRepaint(const tk::CustomPainter&) const override { return false; }
};

class DashedRRectPainter final : public tk::CustomPainter {
 public:
  explicit DashedRRectPainter(double phase) : phase_(phase) {}
  void paint(QPainter& p, QSizeF size) const override {
    // The inset and the radius shrink together by 4.2, as in the red outline, to keep the corners
    // concentric.
    const double r = std::max(0.0, cappedRadius(size) - 4.2);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(), size).adjusted(4.2, 4.2, -4.2, -4.2), r, r);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = kWhite;
    color.setAlphaF(0.38);
    // The first dash starts at minus the phase. Flat caps: a dash is as long
    // as it is measured, the gaps between them 4 pt.
    tk::strokePath(p, tk::PathMetrics(outline).dashes(5, 9, -phase_), QPen(color, 2.4, Qt::SolidLine, Qt::FlatCap));
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    return static_cast<const DashedRRectPainter&>(old).phase_ != phase_;
  }

 private:
  double phase_;
};

tk::ViewPtr dashedOutline(double phase, double opacity) {
  // The boundary keeps the outline's frame by frame repainting apart from the item below it.
  return tk::make<tk::RepaintBoundary>(
      tk::make<tk::Opacity>(clamp01(opacity), tk::make<tk::CustomPaint>(std::make_shared<DashedRRectPainter>(phase))));
}

tk::ViewPtr deleteCard(bool expanded, ShelfDeleteLook look) {
  tk::ViewPtr content;
  const tk::TextStyle headline{.size = expanded ? 16.0 : 14.0, .weight = expanded ? 700 : 600, .color = kRed};
  if (expanded) {
    // Only the card has a warning sign. It fades in while growing from 0.85 to full size; at 0.5
    // it is drawn at 0.925.
    const double w = clamp01(look.warning);
    content = tk::make<tk::Padding>(
        tk::EdgeInsets::symmetric(20, 0),
        tk::make<tk::Row>(std::vector<tk::ViewPtr>{
            shelfBin(48, look.lid), gap(14),
            tk::make<tk::Expanded>(tk::make<tk::Column>(
                std::vector<tk::ViewPtr>{oneLine("Release to delete", headline), vgap(3),
                                         oneLine("Drop item here to remove from Shelf", tk::TextStyle{.size = 12, .color = kDimWhite})},
                tk::MainAxisAlignment::center, tk::CrossAxisAlignment::start, tk::MainAxisSize::min)),
            tk::make<tk::Opacity>(w, tk::Transform::scale(0.85 + 0.15 * w, glyph("warning", 22, kRed)))}));
  } else {
    content = tk::make<tk::Center>(tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{shelfBin(18, look.lid), gap(8), tk::make<tk::Flexible>(oneLine("Release to delete", headline))},
        tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min));
  }
  // The outline and the content are separate layers, so the content can scale while the outline
  // keeps to the edge. The live region has the label announced when the card appears, and it is
  // the same for both sizes.
  return tk::make<tk::Semantics>(
      tk::make<tk::Stack>(std::vector<tk::ViewPtr>{
                              tk::Positioned::fill(tk::make<tk::Opacity>(clamp01(look.outline),
                                                                         tk::make<tk::CustomPaint>(std::make_shared<RedOutlinePainter>()))),
                              tk::Positioned::fill(moved(look.content, clamp01(look.scale), 0, content))},
                          tk::Alignment::topLeft(), tk::StackFit::expand),
      tk::Semantics::Props{.label = "Release to delete this item from the Shelf.", .liveRegion = true});
}

// ---- Copying ----

class CopyMarkPainter final : public tk::CustomPainter {
 public:
  // `from`..`to` of the ring or bar filled; `ring` draws a circle of `stroke`.
  CopyMarkPainter(bool ring, double stroke, double from, double to, QColor color, bool track)
      : ring_(ring), stroke_(stroke), from_(from), to_(to), color_(color), track_(track) {}

  void paint(QPainter& p, QSizeF size) const override {
    p.setRenderHint(QPainter::Antialiasing);
    if (ring_) {
      // A stroke is centred on its path, so pulling the circle in by half the stroke keeps the
      // whole ring inside the box.
      const QRectF r = QRectF(QPointF(), size).adjusted(stroke_ / 2, stroke_ / 2, -stroke_ / 2, -stroke_ / 2);
      if (track_) {
        QPainterPath track;
        track.addEllipse(r);
        tk::strokePath(p, track, QPen(kTrackWhite, stroke_));
      }
      p.setPen(QPen(color_, stroke_, Qt::SolidLine, Qt::RoundCap));
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
      // Hence 90 puts the start at the top and the minus signs make it run clockwise: 0 to 0.25
      // gives a start of 1440 and a span of -1440, the upper right quarter.
      const int start = static_cast<int>(std::lround((90 - 360 * from_) * 16));
      const int span = static_cast<int>(std::lround(-360 * (to_ - from_) * 16));
      // An empty arc is skipped, so a copy at 0 shows just its track and no round cap.
      if (span != 0) p.drawArc(r, start, span);
      return;
    }
    const double h = size.height();
    p.setPen(Qt::NoPen);
    if (track_) {
      p.setBrush(kTrackWhite);
      p.drawRoundedRect(QRectF(QPointF(), size), h / 2, h / 2);
    }
    // Clamping cuts off what lies outside the bar: a sweep from -0.14 to 0.2 fills the first
    // fifth. When nothing is left inside, the next check ends the painting.
    const double left = size.width() * clamp01(from_), right = size.width() * clamp01(to_);
    if (right <= left) return;
    p.setBrush(color_);
    p.drawRoundedRect(QRectF(left, 0, right - left, h), h / 2, h / 2);
  }

  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const CopyMarkPainter&>(old);
    return o.from_ != from_ || o.to_ != to_ || o.color_ != color_ || o.ring_ != ring_ || o.stroke_ != stroke_;
  }

 private:
  bool ring_;
  double stroke_, from_, to_;
  QColor color_;
  bool track_;
};

QColor blendedWhite(double f) {
  QColor c = kWhite;
  // The mark brightens as the copy advances: alpha 0.6 at the start, 0.8 halfway and 1 at the end.
  c.setAlphaF(0.6 + 0.4 * clamp01(f));
  return c;
}

// A copy's ring or bar: spinning or sweeping without a fraction, else
// easing to each new fraction over 250 ms.
class CopyMark final : public tk::StatefulView {
 public:
  // The bar uses only the height of `size` and no stroke; its width comes from the layout around
  // it. An empty `fraction` means that the progress is unknown.
  CopyMark(bool ring, QSizeF size, double stroke, std::optional<double> fraction)
      : ring(ring), size(size), stroke(stroke), fraction(fraction) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  bool ring;
  QSizeF size;
  double stroke;
  std::optional<double> fraction;
};

class CopyMarkState final : public tk::State<CopyMark> {
 public:
  void initState() override {
    spin_ = tk::AnimationController::create(tk::milliseconds(1000));
    follow();
  }
  void didUpdateView(const CopyMark&) override { follow(); }
  void dispose() override { spin_->dispose(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    const CopyMark& v = view();
    tk::ViewPtr mark;
    if (v.fraction) {
      // Each new fraction becomes the builder's target, so progress reported in jumps is drawn as
      // continuous movement. The colour is computed from the eased value and so moves with the
      // length.
      mark = tk::make<tk::TweenAnimationBuilder<double>>(
          *v.fraction, tk::milliseconds(250),
          [ring = v.ring, stroke = v.stroke](tk::BuildContext&, const double& f, const tk::ViewPtr&) -> tk::ViewPtr {
            return tk::make<tk::CustomPaint>(std::make_shared<CopyMarkPainter>(ring, stroke, 0.0, f, blendedWhite(f), true));
          },
          tk::Curves::easeOutCubic);
    } else {
      auto spin = spin_;
      mark = tk::make<tk::AnimatedBuilder>(spin_, [spin, ring = v.ring, stroke = v.stroke](tk::BuildContext&, const tk::ViewPtr&) {
        // The bar's head runs to 1.34 so that its 0.34 long segment leaves completely. At 0 the
        // segment spans -0.34 to 0 and at 1 it spans 1 to 1.34, both out of sight, so the repeat
        // shows no jump. The ring is a quarter arc making one full turn, which ends where it
        // began.
        const double head = spin->value() * (ring ? 1.0 : 1.34);
        const double from = ring ? head : head - 0.34;
        const double to = ring ? head + 0.25 : head;
        return tk::make<tk::CustomPaint>(std::make_shared<CopyMarkPainter>(ring, stroke, from, to, kDimWhite, false));
      });
    }
    return tk::make<tk::SizedBox>(v.ring ? std::optional(v.size.width()) : std::nullopt, v.size.height(),
                                  tk::make<tk::RepaintBoundary>(mark));
  }

 private:
  // Called on creation and after each update, so the spinner runs exactly while there is no
  // fraction. The running check lets repeated updates pass without restarting the turn.
  void follow() {
    if (view().fraction) {
      spin_->stop();
    } else if (!spin_->isRunning()) {
      spin_->repeat();
    }
  }
  tk::AnimationControllerPtr spin_;
};

std::unique_ptr<tk::StateBase> CopyMark::createState() const { return std::make_unique<CopyMarkState>(); }

tk::ViewPtr copyingContent(const ShelfSnapshot& s, bool expanded) {
  const QString title = "Copying " + nameOf(s) + "\u2026";
  const std::optional<double> f = s.copyFraction();
  // Rounded down, so 99.9 percent is read as 99 and 100 is spoken only at a full fraction.
  const QString label = f ? "Copying " + nameOf(s) + " to the Shelf, " +
                                QString::number(static_cast<int>(std::floor(*f * 100))) + " percent."
                          : "Copying " + nameOf(s) + " to the Shelf.";
  tk::ViewPtr body;
  if (!expanded) {
    body = tk::make<tk::Padding>(
        tk::EdgeInsets::symmetric(14, 0),
        tk::make<tk::Row>(std::vector<tk::ViewPtr>{tk::make<CopyMark>(true, QSizeF(16, 16), 2, f), gap(9),
                                                   tk::make<tk::Expanded>(oneLine(title, tk::TextStyle{.size = 14, .color = kWhite}))}));
  } else {
    QString detail = "Copying to Shelf";
    // The amounts appear only when both are known and the total is at least 1; otherwise the line
    // stays "Copying to Shelf".
    if (s.copiedBytes && s.totalBytes && *s.totalBytes >= 1)
      detail += " · " + qs(formatByteSize(*s.copiedBytes)) + " of " + qs(formatByteSize(*s.totalBytes));
    body = tk::make<tk::Padding>(
        tk::EdgeInsets::symmetric(20, 16),
        tk::make<tk::Column>(
            std::vector<tk::ViewPtr>{
                tk::make<tk::Row>(std::vector<tk::ViewPtr>{
                    tk::make<CopyMark>(true, QSizeF(44, 44), 3.5, f), gap(14),
                    tk::make<tk::Expanded>(tk::make<tk::Column>(
                        std::vector<tk::ViewPtr>{oneLine(title, tk::TextStyle{.size = 15, .weight = 600, .color = kWhite}), vgap(3),
                                                 tk::make<tk::Text>(detail, tk::TextStyle{.size = 12, .color = kDimWhite}, 1)},
                        tk::MainAxisAlignment::center, tk::CrossAxisAlignment::start, tk::MainAxisSize::min))}),
                tk::make<tk::Spacer>(), tk::make<CopyMark>(false, QSizeF(0, 4), 0, f)},
            tk::MainAxisAlignment::start, tk::CrossAxisAlignment::stretch, tk::MainAxisSize::max));
  }
  return tk::make<tk::Semantics>(body, tk::Semantics::Props{.label = label, .liveRegion = true});
}

// ---- Holding ----

tk::ViewPtr itemPreview(const ShelfSnapshot& s, double edge) {
  // Bytes that cannot be decoded fall through to the glyph for the kind, just like a missing
  // thumbnail.
  if (s.thumbnailPng) {
    if (auto image = decodedImage(*s.thumbnailPng)) return tk::make<tk::Image>(image, edge, edge);
  }
  const char* name = s.kind == ShelfItemKind::folder ? "folder"
                     : s.kind == ShelfItemKind::text ? "text_snippet"
                                                     : "insert_drive_file";
  // The glyph takes three quarters of the edge, 42 of 56, but sits in a box of the full edge, so
  // the text beside it has the same place with or without a thumbnail.
  return tk::make<tk::SizedBox>(edge, edge, tk::make<tk::Center>(glyph(name, 0.75 * edge, kDimWhite)));
}

// Starts the native drag on a pan; off while the item is already dragged.
tk::ViewPtr dragOutHandle(bool enabled, tk::ViewPtr child) {
  tk::GestureDetector::Gestures gestures;
  // With no handler set, a further pan during a drag cannot ask the host for a second one. The
  // opaque hit test lets the empty space between icon and text start a drag too.
  if (enabled) gestures.onPanStart = [](const tk::PointerDetails&) { ShelfControl::startDragOut(); };
  return tk::make<tk::GestureDetector>(std::move(child), std::move(gestures), tk::HitTestBehavior::opaque);
}

class ShelfCollapsed final : public tk::StatelessView {
 public:
  explicit ShelfCollapsed(ShelfSnapshot s) : s(std::move(s)) {}
  tk::ViewPtr build(tk::BuildContext&) const override {
    // The icon moves from 60 to 400 ms and the name from 90 to 310 ms, so the icon leads and
    // settles last.
    tk::ViewPtr row = tk::make<tk::Row>(std::vector<tk::ViewPtr>{
        tk::make<Arrives>(60, 340, -6, 0.78, backOutCurve(), itemPreview(s, 22)), gap(9),
        tk::make<tk::Expanded>(tk::make<Arrives>(90, 220, -3, 1, tk::Curves::easeOutCubic,
                                                 oneLine(nameOf(s), tk::TextStyle{.size = 14, .color = kWhite})))});
    return tk::make<tk::Semantics>(
        dragOutHandle(!s.isDragging, tk::make<tk::Padding>(tk::EdgeInsets::symmetric(14, 0), row)),
        tk::Semantics::Props{.label = kindWord(s) + " on the Shelf: " + nameOf(s) + "."});
  }
  ShelfSnapshot s;
};

class CornerChip final : public tk::StatefulView {
 public:
  CornerChip(QString label, bool grip) : label(std::move(label)), grip(grip) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  QString label;
  bool grip;
};

class CornerChipState final : public tk::State<CornerChip> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    std::vector<tk::ViewPtr> parts;
    // The grip comes from the caller, which sets it only when the kind is exactly `file`; an item
    // with no kind has none.
    if (view().grip) parts.insert(parts.end(), {glyph("drag_indicator", 11, kDimWhite), gap(3)});
    parts.push_back(tk::make<tk::Text>(view().label, tk::TextStyle{.size = 11, .color = kDimWhite}, 1));
    tk::ViewPtr content = tk::make<tk::Row>(std::move(parts), tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center,
                                            tk::MainAxisSize::min);
    tk::ViewPtr chip = tk::make<tk::TweenAnimationBuilder<double>>(
        hovered_ ? 1.0 : 0.0, tk::milliseconds(120),
        [](tk::BuildContext&, const double& h, const tk::ViewPtr& child) -> tk::ViewPtr {
          // Hovering takes the fill's alpha from 0 to 26 and the border's from 38 to 76, out of
          // 255. The row is handed in as the builder's child, so only the box around it is remade
          // on each frame.
          return tk::make<tk::DecoratedBox>(
              tk::BoxDecoration{.color = QColor(255, 255, 255, static_cast<int>(std::lround(25.5 * h))),
                                .border = tk::Border{QColor(255, 255, 255, static_cast<int>(std::lround(38 + 38 * h))), 0.5},
                                .borderRadius = tk::BorderRadius::all(7)},
              tk::make<tk::Padding>(tk::EdgeInsets::symmetric(7, 3), child));
        },
        tk::Curves::easeOut, content);
    return tk::make<tk::MouseRegion>(
        chip, [this](const tk::PointerDetails&) { setState([this] { hovered_ = true; }); },
        [this](const tk::PointerDetails&) { setState([this] { hovered_ = false; }); });
  }

 private:
  bool hovered_{false};
};

std::unique_ptr<tk::StateBase> CornerChip::createState() const { return std::make_unique<CornerChipState>(); }

QString hintOf(const ShelfSnapshot& s) {
  // Dragging is tested first, so its hint replaces the one for the kind until the drag ends.
  if (s.isDragging) return "Dragging out\u2026";
  if (s.kind == ShelfItemKind::text) return "Drag to paste in any editor";
  return "Drag to copy or open";
}

class ShelfExpanded final : public tk::StatelessView {
 public:
  explicit ShelfExpanded(ShelfSnapshot s) : s(std::move(s)) {}
  tk::ViewPtr build(tk::BuildContext& context) const override {
    const bool afterReplace = replacing(context);
    // After a replacement the whole item already slides in, so the icon adds no shift of its own
    // and only grows from 0.84. Its window, 70 to 330 ms, matches that slide.
    tk::ViewPtr preview = afterReplace ? tk::make<Arrives>(70, 260, 0, 0.84, backOutCurve(), itemPreview(s, 56))
                                       : tk::make<Arrives>(60, 340, -6, 0.78, backOutCurve(), itemPreview(s, 56));
    // Two stages are nested: the outer one belongs to the shell's expansion, the inner one to the
    // item's arrival. When the card is built during an expansion, `ArrivalAnimatedState` jumps to
    // its end, so the two do not play on top of each other.
    auto textArrives = [](tk::ViewPtr v) {
      return tk::make<StagedText>(tk::make<Arrives>(90, 220, -3, 1, tk::Curves::easeOutCubic, std::move(v)));
    };
    auto controlsArrive = [](tk::ViewPtr v) {
      return tk::make<StagedControls>(tk::make<Arrives>(140, 220, 0, 1, tk::Curves::easeOutCubic, std::move(v)));
    };
    const QString hint = hintOf(s);
    // The text is the child's key, so the switcher cross-fades only when the wording changes. The
    // layout function stacks old and new text at the left with the new one on top; lines of
    // different length thus share their starting point.
    auto hintSwitch = std::make_shared<tk::AnimatedSwitcher>(
        tk::makeKeyed<tk::Align>(tk::Key(hint), tk::Alignment::centerLeft(),
                                 tk::make<tk::Text>(hint, tk::TextStyle{.size = 12, .color = kFaintWhite}, 1, true)),
        tk::milliseconds(150), tk::AnimatedSwitcher::fadeTransition,
        [](const tk::ViewPtr& current, const std::vector<tk::ViewPtr>& previous) -> tk::ViewPtr {
          std::vector<tk::ViewPtr> all = previous;
          all.push_back(current);
          return tk::make<tk::Stack>(std::move(all), tk::Alignment::centerLeft());
        });
    hintSwitch->switchInCurve = tk::Curves::easeOut;
    hintSwitch->switchOutCurve = tk::Curves::easeOut;
    tk::ViewPtr hintLine = hintSwitch;
    tk::ViewPtr texts = tk::make<tk::Column>(
        std::vector<tk::ViewPtr>{textArrives(oneLine(nameOf(s), tk::TextStyle{.size = 15, .weight = 600, .color = kWhite})),
                                 vgap(2), textArrives(oneLine(qs(shelfDetailLine(s)), tk::TextStyle{.size = 13, .color = kDimWhite})),
                                 vgap(6), controlsArrive(hintLine)},
        tk::MainAxisAlignment::center, tk::CrossAxisAlignment::stretch, tk::MainAxisSize::min);
    tk::ViewPtr row = tk::make<tk::Row>(std::vector<tk::ViewPtr>{tk::make<StagedIcon>(preview), gap(14), tk::make<tk::Expanded>(texts)});
    // While dragging, the chip fades out but keeps its place in the tree, so it must also ignore
    // the pointer or it would still react to hovering.
    tk::ViewPtr chip = tk::make<tk::IgnorePointer>(
        tk::make<tk::AnimatedOpacity>(s.isDragging ? 0.0 : 1.0, tk::milliseconds(150),
                                      controlsArrive(tk::make<CornerChip>(qs(shelfChipLabel(s)), s.kind == ShelfItemKind::file)),
                                      tk::Curves::easeOut),
        s.isDragging);
    QString label = kindWord(s) + " on the Shelf: " + nameOf(s) + ".";
    if (s.sizeBytes) label += " " + qs(formatByteSize(*s.sizeBytes)) + ".";
    label += " Drag to move it off the Shelf.";
    tk::ViewPtr body = tk::make<tk::Stack>(
        std::vector<tk::ViewPtr>{tk::make<tk::Padding>(tk::EdgeInsets::symmetric(20, 16), row),
                                 tk::make<tk::Positioned>(tk::Positioned::Edges{{}, {}, 14.0, 12.0, {}, {}}, chip)},
        tk::Alignment::centerLeft(), tk::StackFit::expand);
    return tk::make<tk::Semantics>(dragOutHandle(!s.isDragging, body), tk::Semantics::Props{.label = label});
  }
  ShelfSnapshot s;
};

tk::ViewPtr plainContent(const ShelfSnapshot& s, bool expanded) {
  // Copying comes first, so an unfinished item gets neither a drag handle nor a chip. Both the
  // live item and the overlays draw through this function, which keeps a leaving item looking as
  // it did.
  if (s.isCopying) return copyingContent(s, expanded);
  return expanded ? tk::ViewPtr(tk::make<ShelfExpanded>(s)) : tk::ViewPtr(tk::make<ShelfCollapsed>(s));
}

// The item's look while pressed, dragged out or about to be deleted.
class PayloadFx final : public tk::StatefulView {
 public:
  PayloadFx(bool dragging, bool pendingDelete, tk::ViewPtr child)
      : dragging(dragging), pendingDelete(pendingDelete), child(std::move(child)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  bool dragging, pendingDelete;
  tk::ViewPtr child;
};

class PayloadFxState final : public tk::State<PayloadFx> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    double opacity = 1, scale = 1;
    // The values for an item at rest. The duration belongs to the state being entered: a press
    // shrinks in 80 ms, but letting go returns over these 240.
    tk::Duration duration = tk::milliseconds(240);
    tk::CurvePtr curve = smoothCurve();
    if (view().pendingDelete) {
      // Pending delete outranks dragging and pressing. The item vanishes completely because the
      // delete card is drawn in its place.
      opacity = 0, scale = 0.94, duration = tk::milliseconds(100), curve = tk::Curves::easeIn;
    } else if (view().dragging) {
      // The dragged-out exit begins at this same opacity and scale, so changing them here alone
      // would make the item jump when that exit starts.
      opacity = 0.45, scale = 0.94, duration = tk::milliseconds(200), curve = tk::Curves::easeOutCubic;
    } else if (pressed_) {
      scale = 0.98, duration = tk::milliseconds(80), curve = tk::Curves::easeOut;
    }
    // Makes the handlers for both directions. A cancelled pointer resets the flag just like a
    // release, or the item would stay shrunk after an interrupted press.
    auto set = [this](bool pressed) {
      return [this, pressed](const tk::PointerDetails&) { setState([this, pressed] { pressed_ = pressed; }); };
    };
    return tk::make<tk::Listener>(
        tk::make<tk::AnimatedOpacity>(opacity, duration, tk::make<tk::AnimatedScale>(scale, duration, view().child, curve), curve),
        tk::Listener::Handlers{.onPointerDown = set(true), .onPointerUp = set(false), .onPointerCancel = set(false)});
  }

 private:
  bool pressed_{false};
};

std::unique_ptr<tk::StateBase> PayloadFx::createState() const { return std::make_unique<PayloadFxState>(); }

// ---- Layers with their own timelines ----

// Plays forward (`inMs`) while active and back (`outMs`) while not; shows
// nothing at 0.
class TwoWayLayer : public tk::StatefulView {
 public:
  using Paint = std::function<tk::ViewPtr(double v)>;
  // `paint` receives the controller's value, 0 to 1, and is used in both directions, so the way
  // out retraces the way in.
  TwoWayLayer(bool active, double inMs, double outMs, Paint paint)
      : active(active), inMs(inMs), outMs(outMs), paint(std::move(paint)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  bool active;
  double inMs, outMs;
  Paint paint;
};

class TwoWayLayerState final : public tk::State<TwoWayLayer> {
 public:
  void initState() override {
    // The controller gets separate durations for forward and back. A layer created active starts
    // playing at once; one created inactive waits for the first change of `active`.
    controller_ = tk::AnimationController::create(ms(view().inMs), ms(view().outMs));
    if (view().active) controller_->forward();
  }
  void didUpdateView(const TwoWayLayer& old) override {
    // Snapshots arrive for many reasons, so only a real change of `active` may start the
    // controller in either direction.
    if (view().active == old.active) return;
    if (view().active) {
      controller_->forward();
    } else {
      controller_->reverse();
    }
  }
  void dispose() override { controller_->dispose(); }
  tk::ViewPtr build(tk::BuildContext&) override {
    // The closure holds the controller and the paint function by value and does not reach back
    // into the state.
    auto controller = controller_;
    auto paint = view().paint;
    return tk::make<tk::IgnorePointer>(tk::make<tk::AnimatedBuilder>(
        controller_, [controller, paint](tk::BuildContext&, const tk::ViewPtr&) -> tk::ViewPtr {
          if (controller->value() <= 0) return tk::SizedBox::shrink();
          return paint(controller->value());
        }));
  }

 private:
  tk::AnimationControllerPtr controller_;
};

std::unique_ptr<tk::StateBase> TwoWayLayer::createState() const { return std::make_unique<TwoWayLayerState>(); }

tk::ViewPtr dashLayer(bool active) {
  return tk::make<TwoWayLayer>(active, 200, 140, [](double v) {
    // The first tenth, 20 of the 200 ms, stays blank. From there the outline fades in while the
    // phase runs from 9 to 0, one whole dash and gap, so the dashes glide into their resting
    // place.
    const double t = tk::Curves::easeOutCubic->transform(clamp01((v - 0.1) / 0.9));
    return dashedOutline((1 - t) * 9, t);
  });
}

tk::ViewPtr deleteLayer(bool active, bool expanded) {
  // The 310 turns progress into the milliseconds `ShelfDeleteLook::entering` expects and must
  // equal the layer's forward duration. The last window there ends at 290, so everything has
  // arrived in time. Going back takes 160 ms and replays the same looks about twice as fast.
  return tk::make<TwoWayLayer>(active, 310, 160,
                               [expanded](double v) { return deleteCard(expanded, ShelfDeleteLook::entering(v * 310)); });
}

// Runs once from 0 to 1 over `durationMs` when it appears and calls `done`
// when it completes, if still shown.
class OneShotLayer final : public tk::StatefulView {
 public:
  using Paint = std::function<tk::ViewPtr(double ms, tk::BuildContext&)>;
  OneShotLayer(double durationMs, Paint paint, std::function<void()> done, tk::Key key = {})
      : tk::StatefulView(std::move(key)), durationMs(durationMs), paint(std::move(paint)), done(std::move(done)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  double durationMs;
  Paint paint;
  std::function<void()> done;
};

class OneShotLayerState final : public tk::State<OneShotLayer> {
 public:
  void initState() override {
    controller_ = tk::AnimationController::create(ms(view().durationMs));
    // The listener is attached before the controller starts, so the completion cannot be missed.
    // It reads `done` from the view at that moment, so a callback handed over by a later update is
    // the one called.
    onCompleted(controller_, guard_, [this] {
      if (mounted() && view().done) view().done();
    });
    controller_->forward();
  }
  void dispose() override { controller_->dispose(); }
  tk::ViewPtr build(tk::BuildContext&) override {
    auto controller = controller_;
    auto paint = view().paint;
    const double duration = view().durationMs;
    return tk::make<tk::IgnorePointer>(tk::make<tk::AnimatedBuilder>(
        controller_, [controller, paint, duration](tk::BuildContext& context, const tk::ViewPtr&) {
          // Progress is converted to milliseconds here, so the paint functions can state their
          // windows in real time.
          return paint(controller->value() * duration, context);
        }));
  }

 private:
  tk::AnimationControllerPtr controller_;
  tk::LifeGuard guard_;
};

std::unique_ptr<tk::StateBase> OneShotLayer::createState() const { return std::make_unique<OneShotLayerState>(); }

// Overlays lie above the live item; the black behind the old content hides the new item until the
// overlay fades.
tk::ViewPtr blackBacked(tk::ViewPtr child) { return tk::make<tk::ColoredBox>(kBlack, std::move(child)); }

tk::ViewPtr copyMorphOverlay(const ShelfSnapshot& frozen, bool expanded, std::function<void()> done) {
  return tk::make<OneShotLayer>(
      160,
      [frozen, expanded](double t, tk::BuildContext&) {
        // Both the fade and the shrink follow `u`: the finished copy goes from full to nothing and
        // from scale 1 to 0.8 in 160 ms, uncovering the item beneath.
        const double u = tk::Curves::easeInCubic->transform(clamp01(t / 160));
        return moved(1 - u, 1 - 0.2 * u, 0, blackBacked(copyingContent(frozen, expanded)));
      },
      std::move(done), tk::Key("shelf-copy-morph"));
}

class GlowPainter final : public tk::CustomPainter {
 public:
  explicit GlowPainter(double g) : g_(g) {}
  void paint(QPainter& p, QSizeF size) const override {
    // Without glow nothing is stroked. At full glow the line is white at an alpha of 0.18.
    if (g_ <= 0) return;
    const double r = cappedRadius(size);
    QColor c = kWhite;
    c.setAlphaF(clamp01(0.18 * g_));
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // Pulled in by half of the 1.5 stroke, so the line lies wholly inside the surface.
    outline.addRoundedRect(QRectF(QPointF(), size).adjusted(0.75, 0.75, -0.75, -0.75), r, r);
    tk::strokePath(p, outline, QPen(c, 1.5));
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override { return static_cast<const GlowPainter&>(old).g_ != g_; }

 private:
  double g_;
};

tk::ViewPtr replaceOverlay(const ShelfSnapshot& replaced, bool expanded, std::function<void()> done) {
  return tk::make<OneShotLayer>(
      290,
      [replaced, expanded](double t, tk::BuildContext&) {
        // The old item leaves within the first 140 ms, while the glow runs on until 290. The old
        // one sinks by 8 points in the card or 5 in the pill as the new one comes down from above,
        // so both move the same way.
        const double o = tk::Curves::easeInCubic->transform(clamp01(t / 140));
        std::vector<tk::ViewPtr> layers;
        // Once the old item has faded, an empty view takes its slot: its content is no longer
        // built, and the glow stays the second layer.
        layers.push_back(o < 1 ? tk::Positioned::fill(moved(1 - o, 1 - 0.06 * o, (expanded ? 8 : 5) * o,
                                                            blackBacked(plainContent(replaced, expanded))))
                               : tk::Positioned::fill(tk::SizedBox::shrink()));
        layers.push_back(tk::Positioned::fill(tk::make<tk::CustomPaint>(std::make_shared<GlowPainter>(shelfReplaceGlow(t)))));
        return tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand);
      },
      std::move(done), tk::Key("shelf-replace-overlay"));
}

tk::ViewPtr exitAnimated(const ShelfSnapshot& last, bool expanded, ShelfEmptyReason reason, std::function<void()> done) {
  // The done flag: the callback runs once even if the layer completes twice.
  auto called = std::make_shared<bool>(false);
  // The flag is shared through a pointer because the callback is copied into the layer; a plain
  // bool would be a separate one in each copy.
  auto once = [called, done = std::move(done)] {
    if (*called) return;
    *called = true;
    if (done) done();
  };
  if (reason == ShelfEmptyReason::draggedOut) {
    const double badge = expanded ? 32 : 22;
    // The check is made once, outside the paint function, so each frame gets the same view and its
    // own animation is not restarted.
    tk::ViewPtr check = tk::makeKeyed<CheckPop>(tk::Key("shelf-exit-check"), badge, kSystemGreen, kBlack, std::nullopt,
                                                tk::milliseconds(30));
    return tk::make<OneShotLayer>(
        470,
        [last, expanded, check](double t, tk::BuildContext&) {
          // `f` removes the item and the dashes in the first 100 ms. `c` holds the check until 350
          // ms and fades it by 470, the end of the layer.
          const double f = tk::Curves::easeIn->transform(clamp01(t / 100));
          const double c = tk::Curves::easeIn->transform(clamp01((t - 350) / 120));
          // The item starts at 0.45 opacity and 0.94 scale, where `PayloadFx` leaves it during a
          // drag, so the change from drag to exit does not jump.
          return tk::make<tk::Stack>(
              std::vector<tk::ViewPtr>{tk::Positioned::fill(moved(0.45 * (1 - f), 0.94, 0, plainContent(last, expanded))),
                                       tk::Positioned::fill(dashedOutline(0, 1 - f)),
                                       tk::Positioned::fill(tk::make<tk::Center>(tk::make<tk::Opacity>(1 - c, check)))},
              tk::Alignment::topLeft(), tk::StackFit::expand);
        },
        once);
  }
  // Asked of the last shown snapshot, since the empty one that follows only carries the reason.
  // The delete card is already up at this point and plays its closing look.
  if (last.pendingDelete) {
    return tk::make<OneShotLayer>(
        260,
        [expanded](double t, tk::BuildContext&) { return deleteCard(expanded, ShelfDeleteLook::deleted(t)); },
        once);
  }
  return tk::make<OneShotLayer>(
      260,
      [last, expanded](double t, tk::BuildContext&) {
        // Any other exit, such as an item removed without a drag or a pending delete: the content
        // fades and shrinks to 0.88 over 260 ms.
        const double u = tk::Curves::easeInCubic->transform(clamp01(t / 260));
        return moved(1 - u, 1 - 0.12 * u, 0, plainContent(last, expanded));
      },
      once);
}

// ---- The content ----

class ShelfContent final : public tk::StatefulView {
 public:
  ShelfContent(ShelfSnapshot snapshot, bool expanded, std::function<void()> onExitDone)
      : snapshot(std::move(snapshot)), expanded(expanded), onExitDone(std::move(onExitDone)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  ShelfSnapshot snapshot;
  bool expanded;
  std::function<void()> onExitDone;
};

class ShelfContentState final : public tk::State<ShelfContent> {
 public:
  void initState() override {
    const ShelfSnapshot& s = view().snapshot;
    if (!s.isEmpty) {
      memory_.lastShown = s;
    } else if (s.emptyReason) {
      // Nothing was ever shown here, so there is no exit to play: end the
      // activity after this frame rather than leave it up showing nothing.
      auto done = view().onExitDone;
      // The callback is put off because it may change the shell's activities while this view is
      // still being created. The guard drops it if the content is gone by then.
      tk::FrameScheduler::instance().addPostFrameCallback(guard_.guard([done] {
        if (done) done();
      }));
    }
  }

  void didUpdateView(const ShelfContent& old) override {
    // Runs before the rebuild, so `build` already sees the memory that belongs to the new
    // snapshot. The earlier memory goes in as well, because unfinished overlays and the last item
    // must survive an unrelated update.
    memory_ = updatedShelfMemory(old.snapshot, view().snapshot, memory_);
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    const ShelfSnapshot& s = view().snapshot;
    const bool expanded = view().expanded;
    // 1.-2.
    if (s.isEmpty) {
      // An exit needs both a reason and something to show. An empty snapshot without a reason
      // draws nothing and does not call `onExitDone`.
      if (s.emptyReason && memory_.lastShown) return exitAnimated(*memory_.lastShown, expanded, *s.emptyReason, view().onExitDone);
      return tk::SizedBox::shrink();
    }
    // 3.
    std::vector<tk::ViewPtr> layers = {
        keyedFill("item", tk::make<ArrivalAnimated>(
            ShelfItemIdentity::of(s), memory_.arrival,
            tk::make<PayloadFx>(s.isDragging, s.pendingDelete, plainContent(s, expanded)))),
        keyedFill("delete", deleteLayer(s.pendingDelete && !s.isCopying, expanded)),
        keyedFill("dash", dashLayer(s.isDragging && !s.pendingDelete)),
    };
    // The overlays come after the three lasting layers and so lie on top of them. When the morph
    // is over, its callback clears the memory and the rebuild leaves the layer out; without that
    // it would stay in the stack, fully faded.
    if (memory_.copyMorph) {
      layers.push_back(keyedFill("copy-morph", copyMorphOverlay(*memory_.copyMorph, expanded, [this] {
        if (mounted()) setState([this] { memory_.copyMorph.reset(); });
      })));
    }
    // Independent of the copy morph: an item replaced right after its copy ends can have both
    // overlays, with this one on top.
    if (memory_.replaced) {
      layers.push_back(keyedFill("replace", replaceOverlay(*memory_.replaced, expanded, [this] {
        if (mounted()) setState([this] { memory_.replaced.reset(); });
      })));
    }
    return tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand);
  }

 private:
  ShelfContentMemory memory_;
  tk::LifeGuard guard_;
};

std::unique_ptr<tk::StateBase> ShelfContent::createState() const { return std::make_unique<ShelfContentState>(); }

}  // namespace

Activity buildShelfActivity(ShelfSnapshot snapshot, std::function<void()> onExitDone) {
  Activity activity;
  activity.id = kShelfActivityId;
  // An empty snapshot counts as active too, so the exit plays at the higher priority; a resting
  // item has the lower one.
  const bool active = snapshot.isEmpty || snapshot.isCopying || snapshot.pendingDelete || snapshot.isDragging;
  activity.priority = active ? ActivityPriority::shelfActive : ActivityPriority::shelf;
  // Both builders copy the snapshot and the callback, so the activity does not depend on the
  // caller's objects. They differ only in the flag that selects pill or card.
  activity.collapsedBuilder = [snapshot, onExitDone](tk::BuildContext&, LifecycleState) {
    return tk::make<ShelfContent>(snapshot, false, onExitDone);
  };
  activity.expandedBuilder = [snapshot, onExitDone](tk::BuildContext&, LifecycleState) {
    return tk::make<ShelfContent>(snapshot, true, onExitDone);
  };
  activity.expandable = true;
  activity.showsHoldCue = true;
  activity.holdCueStyle = HoldCueStyle::standard();
  return activity;
}

// Joins a description with one extra when it is known: "Text Snippet · 12 words", or the kind and
// size for files and folders. Text ignores the host's description and its size, and an item
// without a kind reads as "File".
std::string shelfDetailLine(const ShelfSnapshot& s) {
  std::string description;
  std::optional<std::string> extra;
  if (s.kind == ShelfItemKind::text) {
    description = "Text Snippet";
    if (s.wordCount) extra = plural(*s.wordCount, "word");
  } else {
    description = s.kindDescription.value_or(s.kind == ShelfItemKind::folder ? "Folder" : "File");
    if (s.sizeBytes) extra = formatByteSize(*s.sizeBytes);
  }
  return extra ? description + " · " + *extra : description;
}

// A folder shows its count, such as "3 items"; with no count it falls back to "Drag out", as a
// file does.
std::string shelfChipLabel(const ShelfSnapshot& s) {
  if (s.kind == ShelfItemKind::text) return "Text";
  if (s.kind == ShelfItemKind::folder && s.itemCount) return plural(*s.itemCount, "item");
  return "Drag out";
}

// Name, kind and size stand for the item, so a change in its drag, delete or thumbnail state does
// not make it a new one.
ShelfItemIdentity ShelfItemIdentity::of(const ShelfSnapshot& s) { return {s.kind, s.displayName, s.sizeBytes}; }

// Decides from two successive snapshots what the content must animate. It works on its own copy of
// the memory and returns it, so the caller has to store the result. `lastShown` outlives an empty
// snapshot, which is what gives the exit something to draw.
ShelfContentMemory updatedShelfMemory(const ShelfSnapshot& old, const ShelfSnapshot& next, ShelfContentMemory memory) {
  // 1.
  if (!next.isEmpty) memory.lastShown = next;
  // 2.
  if (old.isEmpty || next.isEmpty) return memory;
  const bool oldHolding = !old.isCopying;
  const bool nextHolding = !next.isCopying;
  // 4. A finished copy morphs into the item instead of sliding it in.
  if (!oldHolding && nextHolding) {
    // Without a known fraction there is no progress to complete, so the morph is skipped; the
    // slide is turned off either way.
    if (old.copyFraction()) {
      ShelfSnapshot frozen;
      frozen.isCopying = true;
      frozen.displayName = old.displayName;
      // The last report may have stopped short, say at 40 of 100 bytes. Using the total for both
      // makes the morph start from 100 of 100, a finished copy.
      frozen.copiedBytes = old.totalBytes;
      frozen.totalBytes = old.totalBytes;
      memory.copyMorph = frozen;
    }
    memory.arrival = false;
  }
  // 6. A new drop over a held item.
  if (oldHolding && nextHolding && (old.displayName != next.displayName || old.kind != next.kind)) {
    // Only a new name or kind counts as a replacement; a changed size alone does not. The old
    // snapshot is kept for the overlay, and the raised flag makes the new item slide in.
    memory.replaced = old;
    memory.arrival = true;
  }
  // 3. and 5. change nothing.
  return memory;
}

ShelfDeleteLook ShelfDeleteLook::entering(double t) {
  static const tk::CurvePtr lidCurve = tk::cubic(0.22, 1.0, 0.36, 1.0);
  auto easeOutCubicWindow = [t](double a, double b) { return tk::Curves::easeOutCubic->transform(window(t, a, b)); };
  // The values are staggered: the outline leads, the content and its scale follow from 50 ms, the
  // lid opens from 70 and the warning comes last, from 90. At 50 ms the outline is partly visible
  // while the content is still at opacity 0 and scale 0.94. By 290 ms all have arrived.
  return {easeOutCubicWindow(0, 180), easeOutCubicWindow(50, 230), 0.94 + 0.06 * easeOutCubicWindow(50, 230),
          lidCurve->transform(window(t, 70, 290)), easeOutCubicWindow(90, 250)};
}

// Picks up where `entering` ends, with everything visible and the lid open. The lid closes within
// 90 ms, and from 40 to 200 ms the card fades and its content shrinks to 0.88. The exit layer
// lasts 260 ms, so its last 60 are blank.
ShelfDeleteLook ShelfDeleteLook::deleted(double t) {
  const double l = tk::Curves::easeInCubic->transform(clamp01(t / 90));
  const double o = tk::Curves::easeInCubic->transform(clamp01((t - 40) / 160));
  return {1 - o, 1 - o, 1 - 0.12 * o, 1 - l, 1 - o};
}

// Half a sine wave: 0 up to 50 ms, 1 at 170, where (170 - 50) / 240 is 0.5, and back to 0 at 290,
// the length of the replace overlay.
double shelfReplaceGlow(double ms) { return std::sin(std::numbers::pi * clamp01((ms - 50) / 240)); }

tk::ViewPtr shelfDashedOutline(double phase, double opacity) { return dashedOutline(phase, opacity); }

}  // namespace ui
