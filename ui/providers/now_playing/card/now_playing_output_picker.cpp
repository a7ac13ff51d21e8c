/*
 * Stacks a header, the scrolling device rows and, after a failed switch, a banner under them. The
 * devices pass through shownDevices() first, and each row then learns whether it is the switch's
 * target and whether a switch is running at all. No state is kept here: taps leave through the
 * callbacks in Props, and a new look needs a new build with new values.
 */
#include "ui/providers/now_playing/card/now_playing_output_picker.h"

#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/scroll_view.h"
#include "toolkit/views/spinner.h"
#include "toolkit/views/text.h"
#include "ui/providers/now_playing/card/now_playing_controls.h"

namespace ui {
namespace {

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)); }

// The banner and its Retry button repeat these RGB digits at lower alpha (0x26 fill, 0x59 border,
// 0x40 button), so a new amber has to be changed there too.
const QColor kAmber = tk::argb(0xFFFF9F0A);
const QColor kAmberText = tk::argb(0xFFFFC66B);
const QColor kCheckBlue = tk::argb(0xFF0A84FF);

// The title is centred over the full width, with the back button laid over it at the left. The
// strip is 32 high and its rule 1, so it ends at 33, just above the rows at kRowsTop, 36.
tk::ViewPtr header(const std::function<void()>& onBack) {
  auto title = tk::make<tk::Center>(
      tk::make<tk::Text>("Audio Output", tk::TextStyle{.size = 13, .weight = 600, .color = Qt::white}, 1));
  auto chevron = tk::make<tk::SizedBox>(24.0, 24.0,
                                        tk::make<tk::Center>(tk::make<tk::Icon>(np_glyph::kBack, 18.0, white(0.85))));
  return tk::make<tk::Stack>(
      std::vector<tk::ViewPtr>{
          tk::make<tk::Positioned>(tk::Positioned::Edges{.left = 0.0, .top = 0.0, .right = 0.0, .height = 32.0}, title),
          tk::make<tk::Positioned>(tk::Positioned::Edges{.left = 0.0, .top = 32.0, .right = 0.0, .height = 1.0},
                                   tk::make<tk::ColoredBox>(white(0.1))),
          tk::make<tk::Positioned>(tk::Positioned::Edges{.left = 12.0, .top = 6.0, .width = 24.0, .height = 24.0},
                                   pressableButton(chevron, "Back", onBack, 0.96, 6.0))},
      tk::Alignment::topLeft(), tk::StackFit::expand);
}

// Without a target the text reads "Couldn't connect to the device". The Expanded slot gives a long
// name only the width left by the icon, the gaps and Retry, so it can't push the button out.
tk::ViewPtr failureBanner(const std::optional<AudioOutputDevice>& target, const std::function<void()>& onRetry) {
  const QString name = target ? QString::fromStdString(target->name) : QStringLiteral("the device");
  auto retry = pressableButton(
      tk::make<tk::Container>(tk::Container::Props{
          .width = 44.0,
          .height = 20.0,
          .alignment = tk::Alignment::center(),
          .decoration = tk::BoxDecoration{.color = tk::argb(0x40FF9F0A), .borderRadius = tk::BorderRadius::all(10)},
          .child = tk::make<tk::Text>("Retry", tk::TextStyle{.size = 11, .weight = 600, .color = kAmberText}, 1)}),
      "Retry", onRetry, 0.94, 10.0);
  auto row = tk::make<tk::Row>(std::vector<tk::ViewPtr>{
      tk::make<tk::Icon>(np_glyph::kError, 14.0, kAmber), tk::make<tk::SizedBox>(6.0, std::nullopt),
      tk::make<tk::Expanded>(tk::make<tk::Text>("Couldn't connect to " + name,
                                                tk::TextStyle{.size = 11.5, .weight = 500, .color = kAmberText}, 1,
                                                true)),
      tk::make<tk::SizedBox>(6.0, std::nullopt), retry});
  return tk::make<tk::Container>(tk::Container::Props{
      .padding = tk::EdgeInsets::only(8, 0, 4, 0),
      .decoration = tk::BoxDecoration{.color = tk::argb(0x26FF9F0A),
                                      .border = tk::Border{tk::argb(0x59FF9F0A), 1.0},
                                      .borderRadius = tk::BorderRadius::all(8)},
      .child = row});
}

}  // namespace

// The result is never empty, so build() can read a single entry as nothing else to choose. The
// route entry is tappable too, so onSelect can receive id −1.
std::vector<AudioOutputDevice> OutputPicker::shownDevices(const std::vector<AudioOutputDevice>& devices,
                                                          const std::optional<std::string>& routeName) {
  if (!devices.empty()) return devices;
  return {AudioOutputDevice{.id = -1,
                            .name = routeName.value_or("This Mac"),
                            .isBuiltIn = !routeName.has_value(),
                            .isCurrent = true}};
}

tk::ViewPtr OutputPicker::build(tk::BuildContext&) const {
  const Props& p = props;
  const bool failed = p.state == OutputSwitchState::failed;
  const bool connecting = p.state == OutputSwitchState::connecting;
  const std::vector<AudioOutputDevice> devices = shownDevices(p.devices, p.routeName);
  std::vector<tk::ViewPtr> rows;
  for (const AudioOutputDevice& device : devices) {
    // Tied to `connecting` because a failed switch may still carry its target for the banner, and
    // no row should spin then.
    const bool isTarget = connecting && p.target && p.target->id == device.id;
    // The picker's `connecting` becomes the row's `busy`; the row's own `connecting` is isTarget.
    // The closure copies the device and onSelect because `devices` is gone by the time of a tap,
    // and it tests onSelect because calling an empty function throws.
    rows.push_back(tk::make<PickerRow>(device, isTarget, connecting, [onSelect = p.onSelect, device] {
      if (onSelect) onSelect(device);
    }));
    rows.push_back(tk::make<tk::SizedBox>(std::nullopt, 4.0));
  }
  if (devices.size() <= 1) {
    rows.push_back(tk::make<tk::Padding>(
        tk::EdgeInsets::only(6, 2, 0, 0),
        tk::make<tk::Text>("No other audio devices found",
                           tk::TextStyle{.size = 11, .color = white(0.45), .italic = true}, 1, true)));
  }
  auto list = tk::make<tk::ScrollView>(tk::make<tk::Column>(std::move(rows), tk::MainAxisAlignment::start,
                                                            tk::CrossAxisAlignment::stretch, tk::MainAxisSize::min));
  // On failure the rows end at 36 + 58 = 94, which leaves 4 above the banner at 98; otherwise they
  // run to 36 + 94 = 130. Change these constants together.
  std::vector<tk::ViewPtr> layers{
      tk::Positioned::fill(header(p.onBack)),
      tk::make<tk::Positioned>(
          tk::Positioned::Edges{.left = 12.0, .top = kRowsTop, .right = 12.0,
                                .height = failed ? kRowsHeightFailed : kRowsHeight},
          list)};
  if (failed) {
    layers.push_back(tk::make<tk::Positioned>(
        tk::Positioned::Edges{.left = 12.0, .top = kBannerTop, .right = 12.0, .height = 28.0},
        failureBanner(p.target, p.onRetry)));
  }
  return tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand);
}

tk::ViewPtr PickerRow::build(tk::BuildContext&) const {
  const bool current = device.isCurrent;
  const QString name = QString::fromStdString(device.name);
  std::vector<tk::ViewPtr> lines{tk::make<tk::Text>(
      name, tk::TextStyle{.size = 12.5, .weight = current ? 600 : 400, .color = Qt::white}, 1, true)};
  if (connecting) {
    lines.push_back(tk::make<tk::Text>("Connecting…", tk::TextStyle{.size = 10, .color = white(0.55)}, 1));
  }
  tk::ViewPtr trailing = tk::SizedBox::shrink();
  // Connecting wins over current: a row that is both shows the spinner and no check mark.
  if (connecting) {
    trailing = tk::make<tk::Spinner>(12.0, white(0.75), 1.5);
  } else if (current) {
    trailing = tk::make<tk::Opacity>(busy ? 0.45 : 1.0, tk::make<tk::Icon>(np_glyph::kCheck, 15.0, kCheckBlue));
  }
  auto row = tk::make<tk::Row>(std::vector<tk::ViewPtr>{
      tk::make<tk::Icon>(outputKindGlyph(device.kind()), 14.0, white(current ? 1.0 : 0.8)),
      tk::make<tk::SizedBox>(10.0, std::nullopt),
      tk::make<tk::Expanded>(tk::make<tk::Column>(std::move(lines), tk::MainAxisAlignment::center,
                                                  tk::CrossAxisAlignment::start)),
      tk::make<tk::SizedBox>(6.0, std::nullopt), trailing});
  auto face = tk::make<tk::SizedBox>(std::nullopt, kHeight,
                                     tk::make<tk::Padding>(tk::EdgeInsets::symmetric(6, 0), row));
  // Neither `connecting` nor `busy` holds back a tap, so onSelect can be called for the device in
  // use or in the middle of a switch.
  return pressableButton(face, current ? name + ", in use" : name, onTap, 0.985, 8.0);
}

}  // namespace ui
