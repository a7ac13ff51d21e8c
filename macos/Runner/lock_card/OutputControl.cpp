/*
 * Turns the lock card model's output state into views: the control on the card, the picker panel
 * and the picker's rows. Static functions first reduce the model to plain values (a form, a look,
 * a failed device), and the state classes draw from those. The control and the picker each watch
 * the model fields they depend on and rebuild on a change, while a row has no watch and relies on
 * the picker to rebuild it. Taps go the other way, straight to the model, and their effect comes
 * back through the watches. The callbacks hold the model by raw pointer, so it must outlive these
 * views.
 */
#include "macos/Runner/lock_card/OutputControl.h"

#include <array>
#include <vector>

#include "macos/Runner/lock_card/CardButton.h"
#include "toolkit/motion/tween.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/scroll_view.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/spinner.h"
#include "toolkit/views/text.h"
#include "toolkit/views/tooltip.h"

namespace runner {

namespace {

using Output = LockCardModel::Output;
constexpr tk::Duration kTooltipWait = std::chrono::milliseconds(500);
// Serves three cases: outputs of kind `other`, a kind with no drawable candidate, and a route
// whose details are hidden, where a specific glyph would give the kind of device away.
const QString kPlainSpeaker = QStringLiteral("speaker.wave.2.fill");

// Ordered from the most specific glyph to the most general, because outputSymbol takes the first
// that can be drawn. Put a new fallback after the closer matches.
std::vector<QString> candidatesFor(Output output) {
  switch (output) {
    case Output::speakers: return {"laptopcomputer"};
    case Output::airpods: return {"airpods", "headphones"};
    case Output::airpodsPro: return {"airpods.pro", "airpods", "headphones"};
    case Output::airpodsMax: return {"airpodsmax", "headphones"};
    case Output::headphones: return {"headphones"};
    case Output::other: return {kPlainSpeaker};
  }
  // Reached only for a value outside the enumerators; the empty list then makes outputSymbol fall
  // back to the plain speaker.
  return {};
}

// A missing and an empty message are treated alike: the child comes back unwrapped, so no blank
// tooltip can appear.
tk::ViewPtr withTooltip(const std::optional<QString>& message, tk::ViewPtr child) {
  if (!message || message->isEmpty()) return child;
  return tk::make<tk::Tooltip>(*message, kTooltipWait, std::move(child));
}

}  // namespace

// With `airpodsPro`, if "airpods.pro" can't be drawn but "airpods" can, the result is "airpods".
// An empty `available` is tested before it is called, so it simply gives the plain speaker. That
// last fallback is returned without asking whether it can be drawn.
QString outputSymbol(Output output, const SymbolSet& available) {
  for (const QString& candidate : candidatesFor(output)) {
    if (available && available(candidate)) return candidate;
  }
  return kPlainSpeaker;
}

// --- Output control ---

OutputControl::Form OutputControl::formOf(const LockCardModel& model, const SymbolSet& symbols) {
  // Headphones named "Desk" give the wide form with the tooltip "Desk" while details show. With
  // details hidden they give the round form, the plain speaker and no tooltip. An unnamed output
  // is never wide, since the pill would have no text.
  const bool wide = model.output() != Output::speakers && !model.hideDetails() && !model.outputName().isEmpty();
  // The built-in speakers are left out here, so they keep their own glyph even when details are
  // hidden.
  const bool hiddenRoute = model.hideDetails() && model.output() != Output::speakers;
  Form form;
  form.wide = wide;
  form.glyph = hiddenRoute ? kPlainSpeaker : outputSymbol(model.output(), symbols);
  // `wide` already implies that details show, so the tooltip is absent exactly when they are
  // hidden. An empty name still gets through as an empty string, which withTooltip drops.
  if (wide || !model.hideDetails()) form.tooltip = model.outputName();
  return form;
}

namespace {

class OutputControlState final : public tk::State<OutputControl> {
 public:
  void initState() override {
    LockCardModel& model = *view().model;
    // These are the fields formOf reads. If it comes to depend on another one, add that here too,
    // or the control will go stale when it changes.
    watch_.start({&model.output, &model.outputName, &model.hideDetails}, [this] { setState(); });
  }
  // The watch's callback captures this state, so it has to stop before the state goes away.
  void dispose() override { watch_.stop(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    LockCardModel* model = view().model;
    const Ink ink = view().ink;
    const OutputControl::Form form = OutputControl::formOf(*model, view().symbols);
    const QString label = QStringLiteral("Audio Output: ") + model->outputName();
    // Captures the model rather than the state, and serves both the pointer tap and the
    // accessibility tap so the two can't drift apart.
    auto toggle = [model] { model->toggleOutputPicker(); };
    if (!form.wide) {
      return withTooltip(form.tooltip, tk::make<CardButton>(CardButton::Props{
                                           .size = 28,
                                           .glyph = form.glyph,
                                           .glyphSize = 14,
                                           .weight = 500,
                                           .tint = ink.pick(whiteAt(0.70), blackAt(0.64)),
                                           .ink = ink,
                                           .label = label,
                                           .action = toggle,
                                       }, tk::Key("output-control")));
    }
    // The name is the flexible part, so a long one gives way while the symbol and the 4-point gap
    // keep their size. Of the pill's 108 points at most, the side padding takes 16, which leaves
    // 92 for this row.
    auto content = tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{
            poppingSymbol(form.glyph, 11, ink.pick(whiteAt(0.95), blackAt(0.88))),
            tk::make<tk::SizedBox>(4.0, 0.0),
            tk::make<tk::Flexible>(tk::Text::singleLine(
                model->outputName(),
                tk::TextStyle{.size = 10.5, .weight = 500, .color = ink.pick(whiteAt(0.70), blackAt(0.64))})),
        },
        tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
    const CardTiming hover = easeOutTiming(0.12);
    // Fades the fill between its resting and hover colours. The content is passed through as the
    // child, so animation steps rebuild only the box around it. The height is fixed at 28, and the
    // radius of 14 is half of that, which gives fully rounded ends.
    auto pill = tk::make<tk::TweenAnimationBuilder<QColor>>(
        hovering_ ? ink.pick(whiteAt(0.17), blackAt(0.12)) : ink.pick(whiteAt(0.10), blackAt(0.07)), hover.duration,
        [](tk::BuildContext&, const QColor& fill, const tk::ViewPtr& child) -> tk::ViewPtr {
          return tk::make<tk::ConstrainedBox>(
              tk::BoxConstraints{0, 108, 28, 28},
              tk::make<tk::Container>(tk::Container::Props{
                  .padding = tk::EdgeInsets::symmetric(8, 0),
                  .alignment = tk::Alignment::center(),
                  .decoration = tk::BoxDecoration{.color = fill, .borderRadius = tk::BorderRadius::continuousAll(14)},
                  .child = child}));
        },
        hover.curve, content);
    // Opaque hit testing makes the padding and the gaps clickable too, not just the symbol and the
    // text.
    auto clickable = tk::make<tk::MouseRegion>(
        tk::make<tk::GestureDetector>(pill, toggle, tk::HitTestBehavior::opaque),
        [this](const tk::PointerDetails&) { setState([this] { hovering_ = true; }); },
        [this](const tk::PointerDetails&) { setState([this] { hovering_ = false; }); });
    // The inner semantics are excluded so that the pill reads as one button. That also drops the
    // gesture detector's own tap action, so `onTap` has to supply it again.
    return withTooltip(form.tooltip,
                       tk::make<tk::Semantics>(clickable, tk::Semantics::Props{.label = label,
                                                                               .excludeSemantics = true,
                                                                               .button = true,
                                                                               .onTap = toggle}));
  }

 private:
  bool hovering_{false};
  ModelWatch watch_;
};

}  // namespace

std::unique_ptr<tk::StateBase> OutputControl::createState() const { return std::make_unique<OutputControlState>(); }

// --- Output row ---

OutputRow::Look OutputRow::lookOf(const LockCardModel::SwitchState& state, const LockCardModel::OutputDevice& device) {
  using Kind = LockCardModel::SwitchState::Kind;
  // While device 7 is being connected and device 3 is current, row 7 is connecting with no
  // checkmark, and row 3 keeps its checkmark at 0.45. Once the state is no longer connecting, no
  // row is busy and the current one has its checkmark at full opacity.
  Look look;
  look.busy = state.kind == Kind::connecting;
  // `busy` must be part of the test: a failed state also carries a device id, and that row must
  // not look as if it were still connecting.
  look.connecting = look.busy && state.device == device.id;
  look.checkmark = !look.connecting && device.isCurrent;
  look.checkmarkOpacity = look.busy ? 0.45 : 1.0;
  return look;
}

// The checkmark has no spoken form because the row excludes its children's semantics, so the label
// has to say that the device is in use.
QString OutputRow::labelOf(const LockCardModel::OutputDevice& device) {
  return device.isCurrent ? device.name + QStringLiteral(", in use") : device.name;
}

namespace {

// The row's sign of a switch in progress: the small spinner at 0.6.
tk::ViewPtr busySpinner(QColor color) {
  return tk::make<tk::SizedBox>(13.0, 13.0, tk::make<tk::Center>(tk::Transform::scale(0.6, tk::make<tk::Spinner>(16, color, 2))));
}

// Reads the switch state at build time without watching it. The picker watches it and makes new
// rows on each change; a row placed elsewhere would need a parent that does the same.
class OutputRowState final : public tk::State<OutputRow> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    const OutputRow& row = view();
    const Ink ink = row.ink;
    const OutputRow::Look look = OutputRow::lookOf(row.model->switchState(), row.device);
    const bool current = row.device.isCurrent;
    std::vector<tk::ViewPtr> lines{tk::Text::singleLine(
        row.device.name,
        tk::TextStyle{.size = 12.5, .weight = current ? 600 : 400, .color = ink.pick(whiteAt(0.96), blackAt(0.88))})};
    if (look.connecting) {
      lines.push_back(tk::Text::singleLine(
          QStringLiteral("Connecting…"), tk::TextStyle{.size = 10.5, .color = ink.pick(whiteAt(0.66), blackAt(0.60))}));
    }
    // The spinner takes precedence over the checkmark. With neither, the zero-size box leaves the
    // space to the name.
    tk::ViewPtr trailing = tk::SizedBox::shrink();
    if (look.connecting) {
      trailing = busySpinner(ink.pick(whiteAt(0.70), blackAt(0.64)));
    } else if (look.checkmark) {
      const QColor blue = ink.pick(QColor::fromRgbF(0.039, 0.518, 1), QColor::fromRgbF(0, 0.478, 1));
      trailing = tk::make<tk::Opacity>(look.checkmarkOpacity, tk::make<CardSymbol>(QStringLiteral("checkmark"), 12, blue));
    }
    // The fixed 20-point symbol column keeps the names aligned whatever the glyph's width: each
    // starts 10 + 20 + 10 = 40 points from the row's left edge.
    auto content = tk::make<tk::Row>(std::vector<tk::ViewPtr>{
        tk::make<tk::SizedBox>(20.0, std::nullopt,
                               tk::make<tk::Center>(tk::make<CardSymbol>(
                                   outputSymbol(row.device.output, row.symbols), 14,
                                   current ? ink.pick(whiteAt(0.95), blackAt(0.88))
                                           : ink.pick(whiteAt(0.70), blackAt(0.64))))),
        tk::make<tk::SizedBox>(10.0, 0.0),
        tk::make<tk::Expanded>(tk::make<tk::Column>(std::move(lines), tk::MainAxisAlignment::center,
                                                    tk::CrossAxisAlignment::start, tk::MainAxisSize::min)),
        tk::make<tk::SizedBox>(10.0, 0.0),
        trailing,
    });
    // Hovering is still tracked during a switch but not drawn, so the wash returns by itself if
    // the pointer is still over the row when the switch ends.
    const QColor wash = hovering_ && !look.busy ? ink.pick(whiteAt(0.14), blackAt(0.09)) : QColor(Qt::transparent);
    auto body = tk::make<tk::Container>(tk::Container::Props{
        .height = 28,
        .padding = tk::EdgeInsets::symmetric(10, 0),
        .decoration = tk::BoxDecoration{.color = wash, .borderRadius = tk::BorderRadius::continuousAll(8)},
        .child = content});
    // Left empty while any switch is in progress. The same function goes to the gesture detector
    // and to the semantics, so the row is disabled for both kinds of input.
    std::function<void()> tap;
    if (!look.busy) tap = row.action;
    auto clickable = tk::make<tk::MouseRegion>(
        tk::make<tk::GestureDetector>(body, tap, tk::HitTestBehavior::opaque),
        [this](const tk::PointerDetails&) { setState([this] { hovering_ = true; }); },
        [this](const tk::PointerDetails&) { setState([this] { hovering_ = false; }); });
    return tk::make<tk::Semantics>(
        clickable, tk::Semantics::Props{
                       .label = OutputRow::labelOf(row.device), .excludeSemantics = true, .button = true, .onTap = tap});
  }

 private:
  bool hovering_{false};
};

}  // namespace

std::unique_ptr<tk::StateBase> OutputRow::createState() const { return std::make_unique<OutputRowState>(); }

// --- Output picker ---

double OutputPicker::listHeight(bool compact, bool banner) {
  // The 42 is kListTop (38) plus a 4-point gap above the banner. A full card gives 122 - 42 = 80
  // instead of 116, and a compact one 92 - 42 = 50 instead of 86. Without the banner the list ends
  // 8 points above the card's bottom edge: 38 + 116 = 154 of 162, or 38 + 86 = 124 of 132.
  return banner ? bannerTop(compact) - 42 : (compact ? 86 : 116);
}

// Looks the id up in the current list, so a failed device that has since disappeared gives no
// result and its banner goes away. The result is a copy and stays usable when the list changes.
std::optional<LockCardModel::OutputDevice> OutputPicker::failedDevice(const LockCardModel& model) {
  const LockCardModel::SwitchState& state = model.switchState();
  if (state.kind != LockCardModel::SwitchState::Kind::failed) return std::nullopt;
  for (const auto& device : model.outputDevices()) {
    if (device.id == state.device) return device;
  }
  return std::nullopt;
}

namespace {

// `color` is used for the symbol, the border and the Retry button, `text` for the message and
// `fill` for the background.
struct Warning {
  QColor color, text, fill;
};

Warning warningOf(Ink ink) {
  QColor darkFill = QColor::fromRgbF(0.137, 0.11, 0.071);
  darkFill.setAlphaF(0.92f);
  QColor lightFill = QColor::fromRgbF(1, 0.965, 0.902);
  lightFill.setAlphaF(0.94f);
  // Filled by position: color, text, fill. All three have the same type, so a swapped order would
  // still compile.
  return {ink.pick(QColor::fromRgbF(1, 0.624, 0.039), QColor::fromRgbF(0.698, 0.314, 0)),
          ink.pick(QColor::fromRgbF(0.961, 0.847, 0.659), QColor::fromRgbF(0.478, 0.22, 0)),
          ink.pick(darkFill, lightFill)};
}

// Works on its own copy and replaces the alpha instead of multiplying it.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

class OutputPickerState final : public tk::State<OutputPicker> {
 public:
  void initState() override {
    LockCardModel& model = *view().model;
    // A change of the switch state updates the banner and, through the rebuilt list, each row's
    // spinner, checkmark and enabled state.
    watch_.start({&model.outputDevices, &model.switchState, &model.hideDetails, &model.duration},
                 [this] { setState(); });
  }
  void dispose() override { watch_.stop(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    LockCardModel* model = view().model;
    const Ink ink = view().ink;
    const bool compact = model->isCompact();
    const auto failed = OutputPicker::failedDevice(*model);
    // The banner keeps its last device while it slides out.
    if (failed) lastFailed_ = failed;
    const CardTiming timing = easeOutTiming(0.18);
    const tk::ViewPtr list = deviceList();
    // One value from 0 to 1 drives the list's height and the banner's position and opacity, so
    // they stay in step. Halfway on a compact card the list is 68 points high (between 86 and 50),
    // and the banner is at 92 + 4 = 96 with opacity 0.5. The list is built once outside the lambda
    // and reused for every step.
    auto content = tk::make<tk::TweenAnimationBuilder<double>>(
        failed ? 1.0 : 0.0, timing.duration,
        [this, compact, ink, list](tk::BuildContext&, const double& shown, const tk::ViewPtr&) -> tk::ViewPtr {
          std::vector<tk::ViewPtr> parts{
              placeAt(0, OutputPicker::kListTop, list, 392.0,
                      tk::lerp(OutputPicker::listHeight(compact, false), OutputPicker::listHeight(compact, true),
                               shown)),
          };
          // At 0 the banner is left out of the tree altogether, so an invisible Retry can't be
          // tapped. The second test also protects the dereference below.
          if (shown > 0 && lastFailed_) {
            parts.push_back(placeAt(12, OutputPicker::bannerTop(compact) + 8 * (1 - shown),
                                    tk::make<tk::Opacity>(shown, banner(*lastFailed_, ink)), 368.0, 28.0));
          }
          return tk::make<tk::Stack>(std::move(parts));
        },
        timing.curve);
    // The title is centred on the full 392 points, not on the space beside the Back button. The
    // last layer covers the whole card, but its list starts at 38, below the header and the
    // hairline at 34.
    std::vector<tk::ViewPtr> parts{
        placeAt(0, 0,
                tk::make<tk::Center>(tk::Text::singleLine(
                    QStringLiteral("Audio Output"), tk::TextStyle{.size = 12.5,
                                                                  .weight = 600,
                                                                  .color = ink.pick(whiteAt(0.96), blackAt(0.88)),
                                                                  .letterSpacing = -0.1})),
                392.0, 34.0),
        placeAt(12, 5,
                tk::make<CardButton>(CardButton::Props{.size = 24,
                                                       .glyph = QStringLiteral("chevron.left"),
                                                       .glyphSize = 12,
                                                       .weight = 600,
                                                       .tint = ink.pick(whiteAt(0.70), blackAt(0.64)),
                                                       .ink = ink,
                                                       .label = QStringLiteral("Back"),
                                                       .action = [model] { model->closeOutputPicker(); }})),
        placeAt(0, 34, tk::make<tk::ColoredBox>(ink.pick(whiteAt(0.10), blackAt(0.08))), 392.0, 0.5),
        tk::Positioned::fill(content),
    };
    // These sizes match kGlassWidth, kCompactHeight and kFullHeight of LockScreenCard. Change them
    // together, or the picker no longer fits the glass.
    return tk::make<tk::SizedBox>(392.0, compact ? 132.0 : 162.0, tk::make<tk::Stack>(std::move(parts)));
  }

 private:
  tk::ViewPtr deviceList() const {
    LockCardModel* model = view().model;
    const auto& devices = model->outputDevices();
    std::vector<tk::ViewPtr> rows;
    for (const auto& device : devices) {
      if (!rows.empty()) rows.push_back(tk::make<tk::SizedBox>(std::nullopt, 4.0));
      // The callback holds its own copy of the device, so it remains valid if the model replaces
      // its list. The key is the device id, which ties a row's hover state to its device rather
      // than to its place in the list.
      rows.push_back(tk::make<OutputRow>(*model, device, view().ink, [model, device] { model->pickOutput(device); },
                                         view().symbols, tk::Key(static_cast<std::int64_t>(device.id))));
    }
    // Covers two cases: an empty list shows only the message, and a single device shows its row, a
    // gap and then the message.
    if (devices.size() <= 1) {
      if (!rows.empty()) rows.push_back(tk::make<tk::SizedBox>(std::nullopt, 4.0));
      rows.push_back(tk::make<tk::Padding>(
          tk::EdgeInsets::only(10, 2, 0, 0),
          tk::make<tk::Align>(tk::Alignment::centerLeft(),
                              tk::Text::singleLine(QStringLiteral("No other audio devices found"),
                                                   tk::TextStyle{.size = 11,
                                                                 .color = view().ink.pick(whiteAt(0.66), blackAt(0.60)),
                                                                 .italic = true}))));
    }
    // Rows of 28 points with gaps of 4 take 32n - 4 points. Three rows (92) fit the full list's
    // 116, but four (124) scroll; with the banner showing, only two (60) fit in 80. The side
    // padding makes the rows 392 - 24 = 368 points wide, the same as the banner.
    return tk::make<tk::ScrollView>(tk::make<tk::Padding>(
        tk::EdgeInsets::symmetric(12, 0),
        tk::make<tk::Column>(std::move(rows), tk::MainAxisAlignment::start, tk::CrossAxisAlignment::stretch,
                             tk::MainAxisSize::min)));
  }

  tk::ViewPtr banner(const LockCardModel::OutputDevice& device, Ink ink) const {
    LockCardModel* model = view().model;
    const Warning warning = warningOf(ink);
    // Retry picks the same device again through the model, as a tap on its row would. Both
    // callbacks keep a copy of the device, so they don't depend on `lastFailed_`, which a later
    // failure overwrites.
    auto retry = tk::make<tk::Semantics>(
        tk::make<tk::GestureDetector>(
            tk::make<tk::Container>(tk::Container::Props{
                .width = 44,
                .height = 20,
                .alignment = tk::Alignment::center(),
                .decoration = tk::BoxDecoration{.color = withAlpha(warning.color, 0.22),
                                                .borderRadius = tk::BorderRadius::continuousAll(6)},
                .child = tk::Text::singleLine(QStringLiteral("Retry"),
                                              tk::TextStyle{.size = 10.5, .weight = 600, .color = warning.color})}),
            [model, device] { model->pickOutput(device); }, tk::HitTestBehavior::opaque),
        tk::Semantics::Props{.label = QStringLiteral("Retry"),
                             .excludeSemantics = true,
                             .button = true,
                             .onTap = [model, device] { model->pickOutput(device); }});
    // Parts 6 points apart, with a spacer of at least 4 points before Retry:
    // the text takes what is left and ends 16 points short of the button.
    auto row = tk::make<tk::Row>(std::vector<tk::ViewPtr>{
        tk::make<CardSymbol>(QStringLiteral("exclamationmark.circle"), 12, warning.color),
        tk::make<tk::SizedBox>(6.0, 0.0),
        tk::make<tk::Expanded>(tk::Text::singleLine(QStringLiteral("Couldn't connect to ") + device.name,
                                                    tk::TextStyle{.size = 11, .color = warning.text})),
        tk::make<tk::SizedBox>(6.0 + 4.0 + 6.0, 0.0),
        retry,
    });
    // The right inset of 4 matches the space above and below the 20-point Retry button in the
    // 28-point banner: (28 - 20) / 2 = 4.
    return tk::make<tk::Container>(tk::Container::Props{
        .padding = tk::EdgeInsets::only(9, 0, 4, 0),
        .decoration = tk::BoxDecoration{.color = warning.fill,
                                        .border = tk::Border{withAlpha(warning.color, ink.dark ? 0.32 : 0.24), 0.5},
                                        .borderRadius = tk::BorderRadius::continuousAll(9)},
        .child = row});
  }

  // Set on each failure and never cleared, so it doesn't tell whether a failure is current;
  // failedDevice does. As a copy it still has the name after the device has left the list.
  std::optional<LockCardModel::OutputDevice> lastFailed_;
  ModelWatch watch_;
};

}  // namespace

std::unique_ptr<tk::StateBase> OutputPicker::createState() const { return std::make_unique<OutputPickerState>(); }

}  // namespace runner
