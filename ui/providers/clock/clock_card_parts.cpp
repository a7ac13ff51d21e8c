/*
 * Holds the small views that the clock cards share and the timing of their failure note. A card
 * hands a command's future to watch; the answer reaches reportResult, which sets the flag and runs
 * the card's callback, and the card then asks failing() whether to lay clockFailureStrip over its
 * face. PeriodicRebuild stands apart: it rebuilds its child on a timer until it is disposed.
 */
#include "ui/providers/clock/clock_card_parts.h"

#include <chrono>
#include <vector>

#include "toolkit/motion/curves.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/views/ink_splash.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"
#include "ui/shell/surface/motion.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

constexpr auto kFailureShown = std::chrono::seconds(2);
constexpr double kCapsuleRadius = 14;

class PeriodicRebuildState final : public tk::State<PeriodicRebuild> {
 public:
  void initState() override {
    // The interval is read once, at creation, while build takes the builder from the current view.
    tick_ = tk::Timer::periodic(view().interval, [this] { setState(); });
  }
  // The timer's callback holds `this`, so it must not outlive the state.
  void dispose() override { tick_.cancel(); }
  tk::ViewPtr build(tk::BuildContext& context) override { return view().builder(context); }

 private:
  tk::Timer tick_;
};

}  // namespace

tk::ViewPtr timerGlyph(double size) { return tk::make<tk::Icon>(tk::IconFont::material, "timer", size, kClockWhite); }

tk::ViewPtr timerOutlineGlyph(double size) {
  return tk::make<tk::Icon>(tk::IconFont::outline, "timer", size, kClockWhite);
}

tk::ViewPtr stopwatchGlyph(double size) { return timerGlyph(size); }

tk::TextStyle clockTextStyle(double size, int weight, bool tabular, QColor color) {
  return tk::TextStyle{.size = size, .weight = weight, .color = color, .tabularFigures = tabular};
}

std::unique_ptr<tk::StateBase> PeriodicRebuild::createState() const {
  return std::make_unique<PeriodicRebuildState>();
}

void ClockCommandFeedback::watch(const tk::Future<bool>& command) {
  // Without the guard, an answer that arrives after the card has closed would use a dangling
  // `this`.
  command.then(guard_.guard([this](const tk::Result<bool>& result) {
    if (result.ok()) reportResult(result.value());
  }));
}

// Two false answers, at 0 s and at 1.5 s, keep the note up until 3.5 s, because the second cancels
// the first one's timer.
void ClockCommandFeedback::reportResult(bool result) {
  // 1. A new answer ends the pending two seconds.
  clear_.cancel();
  // 2. Not done: the note shows for two seconds from now.
  if (!result) {
    failing_ = true;
    clear_ = tk::Timer::singleShot(kFailureShown, [this] {
      clear_.cancel();
      failing_ = false;
      changed_();
    });
    changed_();
    return;
  }
  // 3. Done: the note goes at once.
  if (failing_) {
    // Reached only while the note shows, so an ordinary true answer causes no rebuild.
    failing_ = false;
    changed_();
  }
}

tk::ViewPtr clockFailureStrip() {
  // Presses pass through the strip to whatever it covers at the card's bottom edge.
  return tk::make<tk::IgnorePointer>(tk::make<tk::Container>(tk::Container::Props{
      .padding = tk::EdgeInsets::symmetric(8, 5),
      .decoration = tk::BoxDecoration{.color = tk::argb(0xDE000000)},
      .child = tk::make<tk::Text>("Can't Reach Clock Right Now... Switch to Desktop",
                                  clockTextStyle(12, 500, false, QColor::fromRgba(0xB3FFFFFF)), 1, true,
                                  tk::TextAlign::center)}));
}

tk::ViewPtr StopwatchActionButton::build(tk::BuildContext&) const {
  const tk::BorderRadius corners = tk::BorderRadius::all(kCapsuleRadius);
  // This local hides the member of the same name, hence `this->label` here and below.
  tk::ViewPtr label = tk::make<tk::Padding>(
      tk::EdgeInsets::symmetric(0, 7),
      tk::make<tk::Center>(tk::make<tk::Text>(this->label, clockTextStyle(13, 600), 1, true, tk::TextAlign::center)));
  tk::ViewPtr ink = tk::make<tk::InkSplash>(tk::InkSplash::Props{.child = label, .shape = tk::InkSplash::roundedRect(corners)});
  tk::ViewPtr fill =
      tk::make<tk::AnimatedColorBox>(color, tk::milliseconds(250), ink, tk::Curves::easeInOut, corners);
  // onTap is given twice: to the detector for the pointer and to the semantics for assistive
  // tools, which cannot reach the excluded children.
  return tk::make<tk::Semantics>(
      tk::make<tk::GestureDetector>(tk::make<PressFeedback>(fill, corners, 0.96), onTap),
      tk::Semantics::Props{.label = this->label, .excludeSemantics = true, .button = true, .onTap = onTap});
}

tk::ViewPtr clockButtonRow(tk::ViewPtr first, tk::ViewPtr second) {
  // The gap is taken off first and the rest is halved: a row 210 wide gives two buttons of 100.
  return tk::make<StagedControls>(tk::make<tk::Row>(std::vector<tk::ViewPtr>{
      tk::make<tk::Expanded>(std::move(first)),
      tk::make<tk::SizedBox>(10.0, std::nullopt),
      tk::make<tk::Expanded>(std::move(second)),
  }));
}

}  // namespace ui
