/*
 * Builds the "call" activity: its wording, its animated pill in collapsed and expanded form, and
 * the record handed to the stack. The record's builders make a CallPill, which puts a CallBody
 * inside a CallSwitcher; the switcher slides between calls when the id changes. CallBodyState owns
 * three animation controllers whose ticks trigger rebuilds, and each build reads their values
 * through one CallBodyClock. A call that ends must keep its event id, because the change from live
 * to ended plays inside the existing state.
 */
#include "ui/providers/calls/call_activity.h"

#include <algorithm>

#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/providers/calls/call_layouts.h"
#include "ui/providers/calls/call_motion.h"
#include "ui/providers/calls/call_pill_parts.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/providers/common/duration_format.h"

namespace ui {

// ---- CallCopy ----

QString CallCopy::app() const { return QString::fromStdString(event_.appName).trimmed(); }

QString CallCopy::title() const { return event_.title ? QString::fromStdString(*event_.title).trimmed() : QString(); }

QString CallCopy::kind() const { return event_.video ? QStringLiteral("Video") : QStringLiteral("Voice"); }

bool CallCopy::hasApp() const { return !app().isEmpty(); }

bool CallCopy::hasTitle() const { return !title().isEmpty(); }

std::optional<QString> CallCopy::lengthText() const {
  if (!length_) return std::nullopt;
  return QString::fromStdString(formatDuration(*length_));
}

QString CallCopy::name() const {
  if (hasTitle()) return title();
  if (hasApp()) return app();
  return QStringLiteral("Call in progress");
}

QString CallCopy::endedName() const {
  if (hasTitle()) return title();
  if (hasApp()) return app();
  return QStringLiteral("Call");
}

QString CallCopy::openLabel() const { return hasApp() ? app() : QStringLiteral("call"); }

// The name line already shows the title or else the app, so this line adds what is left: a titled
// video call in App reads "App · Video", an untitled one "Video · Live".
QString CallCopy::subtitle() const {
  const QString dot = QStringLiteral(" \u00B7 ");
  if (ended()) {
    if (hasTitle()) return hasApp() ? app() + dot + QStringLiteral("Call ended") : QStringLiteral("Call ended");
    return hasApp() ? kind() + dot + QStringLiteral("Call ended") : QStringLiteral("Call ended");
  }
  if (hasTitle()) return hasApp() ? app() + dot + kind() : kind();
  return hasApp() ? kind() + dot + QStringLiteral("Live") : QStringLiteral("Active call") + dot + kind();
}

QString CallCopy::semantics() const {
  if (ended()) {
    const auto text = lengthText();
    return text ? QStringLiteral("Call ended, ") + *text + QStringLiteral(".") : QStringLiteral("Call ended.");
  }
  // Caught first because the sentence below needs a title or an app to name; a voice call titled
  // Standup, with no app, becomes "In a voice call, Standup."
  if (!hasTitle() && !hasApp()) return QStringLiteral("Call in progress.");
  QString sentence = QStringLiteral("In a ") + kind().toLower() + QStringLiteral(" call, ");
  sentence += hasTitle() ? title() : app();
  if (hasApp()) sentence += QStringLiteral(" on ") + app();
  return sentence + QStringLiteral(".");
}

// ---- The "call" activity ----

namespace {

using namespace std::chrono_literals;

constexpr double kCollapsedInset = 8;
// The 253-wide pill less the inset on both sides: 253 - 2 * 8 = 237.
constexpr double kCollapsedWidth = 237;
constexpr double kExpandedInset = 6;
constexpr double kSurfaceRadius = 18;
constexpr quint32 kSurfaceFill = 0xFF121214;
constexpr quint32 kEndedName = 0xFFAFAFB3;
constexpr quint32 kEndedLength = 0xFFA6A6AA;
constexpr quint32 kLiveSubtitle = 0xFFA1A1AA;
constexpr quint32 kEndedSubtitle = 0xFF909096;
constexpr quint32 kEndedGlyph = 0xFF6E6E73;
constexpr quint32 kEndedLabel = 0xFF98989D;
constexpr quint32 kDivider = 0x14FFFFFF;
constexpr double kSwitchShift = 18;

// Alpha is mixed like the colour channels. White to 0xFFAFAFB3 at t 0.5 gives a red of (255 + 175)
// / 2 = 215.
QColor mix(QColor from, QColor to, double t) {
  auto channel = [t](double a, double b) { return a + (b - a) * t; };
  return QColor::fromRgbF(
      static_cast<float>(channel(from.redF(), to.redF())), static_cast<float>(channel(from.greenF(), to.greenF())),
      static_cast<float>(channel(from.blueF(), to.blueF())), static_cast<float>(channel(from.alphaF(), to.alphaF())));
}

QRectF mix(const QRectF& from, const QRectF& to, double t) {
  auto lerp = [t](double a, double b) { return a + (b - a) * t; };
  return QRectF(QPointF(lerp(from.left(), to.left()), lerp(from.top(), to.top())),
                QPointF(lerp(from.right(), to.right()), lerp(from.bottom(), to.bottom())));
}

// Without a key the stack's children match by position, which suits a fixed set of layers. Where
// layers come and go, as in expandedBody(), a key lets each keep its element.
tk::ViewPtr placed(const QRectF& rect, tk::ViewPtr child, tk::Key key = {}) {
  return tk::makeKeyed<tk::Positioned>(
      std::move(key),
      tk::Positioned::Edges{.left = rect.left(), .top = rect.top(), .width = rect.width(), .height = rect.height()},
      std::move(child));
}

// An element as it stands in its arrival. The wrappers stay in the tree at
// their identity values once it has arrived, so nothing below is rebuilt.
tk::ViewPtr entering(tk::ViewPtr child, const CallEntrance& in) {
  // Both scales sit inside the shift, so dy is an unscaled distance, and the horizontal one is
  // pinned to the left edge.
  auto scaled = tk::Transform::scale(in.scale, std::move(child));
  auto stretched = tk::Transform::scaleXY(in.scaleX, 1.0, scaled, tk::Alignment::centerLeft());
  return tk::make<tk::Opacity>(in.opacity, tk::Transform::translate(0, in.dy, stretched));
}

tk::ViewPtr faded(double opacity, tk::ViewPtr child) { return tk::make<tk::Opacity>(opacity, std::move(child)); }

tk::ViewPtr glyph(const char* name, double size, quint32 color) {
  return tk::make<tk::Icon>(name, size, tk::argb(color));
}

// Asks the event itself, whereas CallBodyClock knows only animation values; the two disagree when
// a live event follows an ended one.
bool isEnded(const CallEvent& event) { return event.state == CallState::ended; }

// ---- The body ----

class CallBody final : public tk::StatefulView {
 public:
  // The key joins id and form, so "42/true" and "42/false" have separate states and each plays its
  // own arrival. A call that ends keeps its key, and so its state. The base is initialised first,
  // which is why event.id can still be read before event is moved from.
  CallBody(CallEvent event, bool expanded, std::optional<tk::Duration> length, CallPressHandler onPress)
      : tk::StatefulView(tk::Key(event.id + "/" + (expanded ? "true" : "false"))),
        event(std::move(event)),
        expanded(expanded),
        length(length),
        onPress(std::move(onPress)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  CallEvent event;
  bool expanded;
  std::optional<tk::Duration> length;
  CallPressHandler onPress;
};

class CallBodyState final : public tk::State<CallBody> {
 public:
  void initState() override {
    const bool ended = isEnded(view().event);
    arrive_ = tk::AnimationController::create(ended ? 340ms : 300ms);
    // A body first built for an ended call begins with end_ at 1, so it plays just the arrival and
    // not the change from live to ended.
    end_ = tk::AnimationController::create(tk::AnimationController::Options{
        .duration = tk::milliseconds(CallBodyClock::kEndMs), .value = ended ? 1.0 : 0.0});
    reducedFade_ = tk::AnimationController::create(tk::AnimationController::Options{.duration = 160ms, .value = 1.0});
    for (const auto& controller : {arrive_, end_, reducedFade_}) controller->addListener([this] { setState(); });
    makeMark();
  }

  void didChangeDependencies() override {
    // 1. Every new body plays its arrival once.
    reduceMotion_ = tk::MotionSettings::reduceMotion();
    if (reduceMotion_) arrive_->setDuration(tk::milliseconds(CallBodyClock::kReducedArriveMs));
    // This method can run again later; a value of 0 at rest marks an arrival not yet started, so a
    // finished one is not replayed.
    if (!arrive_->isRunning() && arrive_->value() == 0.0) arrive_->forward();
  }

  void didUpdateView(const CallBody& old) override {
    if (!(old.event == view().event)) makeMark();
    // 2. Only a live call turning ended starts a motion; an ended body given
    //    a live event again keeps its ended look.
    if (isEnded(old.event) || !isEnded(view().event) || end_->value() > 0.0) return;
    // Reduced motion skips the morph: the ended look is set in one step and the whole body fades
    // up from 0.35 instead.
    if (reduceMotion_) {
      end_->setValue(1.0);
      reducedFade_->forward(0.35);
    } else {
      end_->forward(0.0);
    }
  }

  void dispose() override {
    for (const auto& controller : {arrive_, end_, reducedFade_}) controller->dispose();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    const CallBodyClock clock{.arrive = arrive_->value(),
                              .arriveMs = static_cast<int>(
                                  std::chrono::duration_cast<std::chrono::milliseconds>(arrive_->duration()).count()),
                              .end = end_->value(),
                              .reduceMotion = reduceMotion_};
    // One label speaks for the whole body and the texts below are excluded. The live sentence
    // carries no running length, so the live region's label does not change with every second of
    // the call.
    auto body = view().expanded ? expandedBody(clock) : collapsedBody(clock);
    // 3.
    return tk::make<tk::Semantics>(
        faded(reducedFade_->value(), body),
        tk::Semantics::Props{
            .label = CallCopy(view().event, view().length).semantics(), .liveRegion = true, .excludeSemantics = true});
  }

 private:
  // The mark is rebuilt with the event only, not on every tick: its icon
  // bytes are looked up once per event.
  void makeMark() {
    const CallEvent& event = view().event;
    // `expanded` is part of the view's key, so it cannot change during this state's life and the
    // size picked here stays right between events.
    mark_ = view().expanded
                ? tk::make<CallMarkSquircle>(event, CallLayouts::joinedExpanded().mark.width(), false)
                : tk::make<CallMarkSquircle>(event, CallLayouts::collapsed(kCollapsedWidth).mark.width(), true);
  }

  tk::ViewPtr markAt(const CallBodyClock& clock, const QRectF& rect, double dim, double span = 230,
                     double start = 20) const {
    // `dim` runs from 0, the full mark, to 1, which leaves it at 0.72 opacity for an ended call.
    const CallEntrance in = clock.entrance(span, start, -4, CallCurves::overshoot(), 0.84);
    return placed(rect, entering(faded(1 - 0.28 * dim, mark_), in), "mark");
  }

  // The length runs from the start while live; an ended call shows its
  // final length, and a live call without a start shows a still zero.
  std::optional<tk::Duration> fixedLength(const CallBodyClock& clock, bool zeroWhenNone) const {
    // An empty result tells the duration box to count from connectedAt. An ended call never sends
    // it one: collapsedBody() drops the tail when the length is unknown, and expandedBody() asks
    // for zero instead.
    if (clock.ended()) return zeroWhenNone ? view().length.value_or(tk::Duration(0)) : view().length;
    if (!view().event.connectedAt) return tk::Duration(0);
    return std::nullopt;
  }

  tk::ViewPtr collapsedBody(const CallBodyClock& clock) const {
    const CallEvent& event = view().event;
    const CallCopy copy(event, view().length);
    const CallLayout live = CallLayouts::collapsed(kCollapsedWidth);
    const CallLayout ended = CallLayouts::collapsed(kCollapsedWidth, true);
    const double a = clock.morph(0, 240, CallCurves::evenEase());
    const double c = clock.morph(0, 260, CallCurves::evenEase());
    const double e = clock.morph(110, 170, CallCurves::longEase());
    const double f = clock.arrival(130, 190);
    std::vector<tk::ViewPtr> layers;
    // 1.
    layers.push_back(markAt(clock, live.mark, a, 220, 35));
    // 2.
    const QString name = clock.fullyEnded() ? copy.endedName() : copy.name();
    // The text itself changes only for a call with neither title nor app, from "Call in progress"
    // to "Call", and waits for the end of the morph; box and colour move gradually with a.
    layers.push_back(placed(
        mix(live.name.rect, ended.name.rect, a),
        entering(callTextBox(live.name, name, mix(Qt::white, tk::argb(kEndedName), a)), clock.entrance(220, 25, -6))));
    // 3. The tail: the length, after the live dot or the ended glyph.
    tk::ViewPtr trailing;
    if (clock.ended() && !view().length) {
      trailing = tk::SizedBox::shrink();
    } else {
      trailing =
          entering(tk::make<tk::SizedBox>(live.duration.rect.width(), live.duration.rect.height(),
                                          callDurationBox(live.duration, fixedLength(clock, false), event.connectedAt,
                                                          mix(Qt::white, tk::argb(kEndedLength), c))),
                   clock.entrance(220, 25, -6));
    }
    tk::ViewPtr leading;
    if (clock.ended()) {
      // The product needs both arrival and ending to have progressed. If the call ends after the
      // body arrived, f is already 1 and e sets the pace; in a body created ended, e is 1 and f
      // does. At 0.5 the glyph is half opaque and 2 above its place.
      const double shown = f * e;
      leading = tk::Transform::translate(0, -4 * (1 - shown), faded(shown, glyph("phone", 11, kEndedGlyph)));
    } else {
      leading = tk::make<LiveDot>(live.dot->width());
    }
    layers.push_back(tk::Positioned::fill(callCollapsedTail(trailing, leading, clock.ended() ? 16.4 : 10.6)));
    return tk::make<tk::Padding>(
        tk::EdgeInsets::symmetric(kCollapsedInset, 0),
        tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand));
  }

  tk::ViewPtr expandedBody(const CallBodyClock& clock) const {
    const CallEvent& event = view().event;
    const CallCopy copy(event, view().length);
    const CallLayout& joined = CallLayouts::joinedExpanded();
    const CallLayout& ended = CallLayouts::endedExpanded();
    // What leaves and what arrives have separate progress: e takes away the dot and the capsule, h
    // brings in the ended glyph and label, and d cross-fades the subtitle. The others restyle
    // layers that stay: a the mark and name, c the length's colour, g its box.
    const double a = clock.morph(0, 240, CallCurves::evenEase());
    const double c = clock.morph(0, 260, CallCurves::evenEase());
    const double d = clock.morph(0, 160, tk::Curves::easeInOut);
    const double e = clock.morph(0, 100, CallCurves::quickEase());
    const double g = clock.morph(0, 325, CallCurves::settle());
    const double h = clock.morph(90, 150, CallCurves::longEase());
    const double l = clock.arrival(130, 190);
    const double m = clock.arrival(150, 180);
    std::vector<tk::ViewPtr> layers;
    // 1.
    layers.push_back(markAt(clock, joined.mark, a));
    // 2.
    const QString name = clock.fullyEnded() ? copy.endedName() : copy.name();
    layers.push_back(
        placed(joined.name.rect,
               entering(callTextBox(joined.name, name, mix(Qt::white, tk::argb(kEndedName), a)),
                        clock.entrance(180, 45, -4)),
               "name"));
    // 3.
    layers.push_back(
        placed(joined.subtitle->rect, entering(subtitle(clock, d), clock.entrance(180, 45, -4)), "subtitle"));
    // 4. The divider grows from the left.
    layers.push_back(placed(*joined.divider,
                            entering(tk::make<tk::ColoredBox>(tk::argb(kDivider)),
                                     clock.entrance(190, 75, 0, nullptr, 1.0, 0.0)),
                            "divider"));
    // 5. The layers are keyed: the ended glyph and label come in ahead of
    //    the dot and the capsule, which fade out with their state.
    if (clock.ended()) {
      // As in the collapsed tail, arrival and ending are multiplied, but here the glyph rises into
      // place from 3 below.
      const double shown = l * h;
      layers.push_back(
          placed(*ended.endedIcon,
                 tk::Transform::translate(0, 3 * (1 - shown), faded(shown, glyph("phone", 12.5, kEndedGlyph))),
                 "ended-glyph"));
    }
    // 6.
    if (!clock.fullyEnded()) {
      // The leaving transform is nested in the entering one, so the two multiply and a call that
      // ends during its arrival does not jump. At e 0.5 the dot has scale 0.75 and half opacity.
      auto dot = tk::Transform::scale(1 - 0.5 * e, faded(1 - e, tk::make<LiveDot>(joined.dot->width())));
      layers.push_back(placed(*joined.dot, entering(dot, clock.entrance(190, 95, 4)), "dot"));
    }
    // 7.
    layers.push_back(placed(mix(joined.duration.rect, ended.duration.rect, g),
                            entering(callDurationBox(joined.duration, fixedLength(clock, true), event.connectedAt,
                                                     mix(Qt::white, tk::argb(kEndedLength), c)),
                                     clock.entrance(190, 95, 4)),
                            "length"));
    // 8.
    if (clock.ended()) {
      // Shares h with the glyph, so both follow the same ending progress; only their arrivals
      // differ.
      const double shown = m * h;
      auto label = tk::make<tk::Row>(
          std::vector<tk::ViewPtr>{
              glyph("check", 13, kEndedLabel), tk::make<tk::SizedBox>(4.0, std::nullopt),
              tk::make<tk::Flexible>(tk::Text::singleLine(
                  "Ended", tk::TextStyle{.size = 12.5, .weight = 400, .color = tk::argb(kEndedLabel), .height = 1.2}))},
          tk::MainAxisAlignment::end, tk::CrossAxisAlignment::center);
      layers.push_back(
          placed(*ended.endedLabel, tk::Transform::translate(0, 3 * (1 - shown), faded(shown, label)), "ended-label"));
    }
    // 9.
    if (!clock.fullyEnded()) {
      // Handler and event are captured by copy, so a tap needs neither this state nor its current
      // view. An empty handler makes the tap do nothing.
      auto capsule = tk::make<OpenCapsule>(QStringLiteral("Open ") + copy.openLabel(), [press = view().onPress, event] {
        if (press) (void)press(event, CallAction::open);
      });
      auto leaving = tk::Transform::scale(1 - 0.08 * e, faded(1 - e, capsule));
      // The capsule stays visible while it fades, so taps are blocked as soon as the ending
      // starts. The wrapper is present in the live state too, with its flag off, so turning it on
      // does not remount the capsule.
      layers.push_back(placed(
          *joined.open,
          tk::make<tk::IgnorePointer>(entering(leaving, clock.entrance(170, 125, 0, nullptr, 0.94)), clock.ended()),
          "open"));
    }
    auto content = tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand);
    return tk::make<tk::Padding>(
        tk::EdgeInsets::all(kExpandedInset),
        tk::make<DashSurface>(tk::BorderRadius::all(kSurfaceRadius), tk::argb(kSurfaceFill), std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt, content));
  }

  // The live subtitle gives way to the ended one.
  tk::ViewPtr subtitle(const CallBodyClock& clock, double d) const {
    const CallLayout& joined = CallLayouts::joinedExpanded();
    const CallEvent& event = view().event;
    std::vector<tk::ViewPtr> lines;
    if (!clock.fullyEnded()) {
      // By now the event may already say ended, which would put "Call ended" in both lines.
      // Forcing the copy to inCall keeps the old words on the outgoing line, so "App · Video"
      // fades into "App · Call ended".
      CallEvent asLive = event;
      asLive.state = CallState::inCall;
      std::vector<tk::ViewPtr> row{tk::make<tk::Flexible>(
          callTextBox(*joined.subtitle, CallCopy(asLive).subtitle(), tk::argb(kLiveSubtitle), false))};
      if (event.video) {
        row.push_back(tk::make<tk::SizedBox>(6.0, std::nullopt));
        row.push_back(glyph("videocam", 14, kLiveSubtitle));
      }
      // The video icon shares this row and so leaves with the live text. Both lines overlap during
      // the change: at d 0.3 this one has opacity 0.7 and the ended one 0.3.
      lines.push_back(faded(1 - d, tk::make<tk::Row>(std::move(row), tk::MainAxisAlignment::start,
                                                     tk::CrossAxisAlignment::center, tk::MainAxisSize::min)));
    }
    if (clock.ended()) {
      lines.push_back(faded(d, callTextBox(*joined.subtitle, CallCopy(event, view().length).subtitle(),
                                           tk::argb(kEndedSubtitle), false)));
    }
    return tk::make<tk::Stack>(std::move(lines), tk::Alignment::centerLeft(), tk::StackFit::expand);
  }

  tk::AnimationControllerPtr arrive_;
  // 0 for the live look, 1 for the ended one. Nothing in this state takes it back once it has
  // started.
  tk::AnimationControllerPtr end_;
  // Rests at 1, where it has no effect; it runs only when a call ends under reduced motion.
  tk::AnimationControllerPtr reducedFade_;
  // The setting as last read in didChangeDependencies(); didUpdateView() and build() use this
  // copy.
  bool reduceMotion_{false};
  tk::ViewPtr mark_;
};

std::unique_ptr<tk::StateBase> CallBody::createState() const { return std::make_unique<CallBodyState>(); }

// ---- The switcher ----

class CallSwitcher final : public tk::StatelessView {
 public:
  CallSwitcher(std::string callId, tk::ViewPtr child) : callId(std::move(callId)), child(std::move(child)) {}

  tk::ViewPtr build(tk::BuildContext&) const override {
    const bool reduce = tk::MotionSettings::reduceMotion();
    auto transition = [reduce](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation, bool incoming) {
      const double v = animation->value();
      double shift = 0, opacity = v;
      if (!reduce && incoming) {
        // The incoming call waits until v passes 0.14, so the outgoing one gets a head start, then
        // slides from 18 to the right into place.
        const double p = tk::Curves::easeOutCubic->transform(std::clamp((v - 0.14) / 0.86, 0.0, 1.0));
        shift = kSwitchShift * (1 - p);
        opacity = p;
      } else if (!reduce) {
        // For the outgoing call v falls from 1 to 0. It is gone by 0.57, where (1 - v) / 0.43
        // reaches 1, having moved 18 to the left.
        const double q = tk::Curves::easeIn->transform(std::clamp((1 - v) / 0.43, 0.0, 1.0));
        shift = -kSwitchShift * q;
        opacity = 1 - q;
      }
      return tk::Transform::translate(shift, 0, faded(opacity, child));
    };
    // The current child goes last and is therefore painted over the ones still leaving.
    auto layout = [](const tk::ViewPtr& current, const std::vector<tk::ViewPtr>& previous) {
      std::vector<tk::ViewPtr> children = previous;
      if (current) children.push_back(current);
      return tk::make<tk::Stack>(std::move(children), tk::Alignment::topCenter(), tk::StackFit::expand);
    };
    // The key decides what counts as a new child. Another event of the same call has an equal key,
    // so the body below is updated in place and can animate its ending; a different id starts the
    // slide.
    auto keyed = tk::makeKeyed<tk::SizedBox>(tk::Key(callId), tk::kInfinity, tk::kInfinity, child);
    return tk::make<tk::AnimatedSwitcher>(keyed, reduce ? 140ms : 280ms, transition, layout);
  }

  std::string callId;
  tk::ViewPtr child;
};

}  // namespace

tk::ViewPtr CallPill::build(tk::BuildContext&) const {
  return tk::make<CallSwitcher>(event.id, tk::make<CallBody>(event, expanded, length, onPress));
}

// The record is a snapshot: a changed call needs a new one registered. As the activity id is
// fixed, the stack then replaces the old record in place and restarts the countdown.
Activity buildCallActivity(const CallEvent& event, std::optional<tk::Duration> length, CallPressHandler onPress,
                           tk::Duration lifetime) {
  const bool ended = isEnded(event);
  Activity activity;
  activity.holdCueStyle = HoldCueStyle::call().withSpan(ended ? tk::milliseconds(1500) : tk::seconds(2));
  // A live call keeps the cue whatever its lifetime. An ended one needs more than a second: 1 s
  // exactly shows none, 1.2 s does.
  activity.showsHoldCue = !ended || lifetime > tk::seconds(1);
  activity.id = kCallActivityId;
  activity.priority = ActivityPriority::call;
  // Everything is captured by value because the stack keeps the builders and runs them after this
  // function has returned.
  activity.collapsedBuilder = [event, length, onPress](tk::BuildContext&, LifecycleState) -> tk::ViewPtr {
    return tk::make<CallPill>(event, false, length, onPress);
  };
  activity.expandedBuilder = [event, length, onPress](tk::BuildContext&, LifecycleState) -> tk::ViewPtr {
    return tk::make<CallPill>(event, true, length, onPress);
  };
  activity.expandable = true;
  // Applies to live calls as well: one that is not registered again within this time on top is
  // removed by the stack.
  activity.lifetime = lifetime;
  return activity;
}

}  // namespace ui
