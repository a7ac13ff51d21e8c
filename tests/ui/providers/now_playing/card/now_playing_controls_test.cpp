/*
 * Mounts the volume slider, the output button and the output picker on a view tester with
 * simulated time and checks what they show and report. For the first two, the global UI messenger
 * points at a message bus with a fake audio host behind it, so a gesture on the slider travels
 * over the bus to a scripted answer that records it. The picker gets its whole state as props and
 * reports through callbacks that write to a log. Tests script the host's answer first, then mount
 * the view, move the pointer and advance the clock before they look.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/ui/media_test_host.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "ui/providers/now_playing/card/now_playing_controls.h"
#include "ui/providers/now_playing/card/now_playing_output_picker.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::HostCall;
using testing::MediaTestHost;
using tk::milliseconds;

// Glyph names are plain strings looked up in the font at run time, so the compiler can't catch a
// misspelt one. A glyph added to the card has to be added here too.
TEST(NowPlayingGlyphsTest, EveryGlyphTheCardUsesIsInTheFont) {
  const char* names[] = {np_glyph::kOpenArrow,  np_glyph::kPlay,        np_glyph::kPause,
                         np_glyph::kPrevious,   np_glyph::kNext,        np_glyph::kSkipArrow,
                         np_glyph::kSpeakerOff, np_glyph::kSpeakerQuiet, np_glyph::kSpeakerLow,
                         np_glyph::kSpeakerFull, np_glyph::kBack,       np_glyph::kCheck,
                         np_glyph::kError,      np_glyph::kMusicNote};
  for (const char* name : names) EXPECT_TRUE(tk::iconGlyphExists(tk::IconFont::material, name)) << name;
  // These glyphs are chosen by a function of the output kind, so each kind is passed through it
  // instead of naming constants.
  for (AudioOutputKind kind :
       {AudioOutputKind::laptop, AudioOutputKind::earbuds, AudioOutputKind::headphones, AudioOutputKind::speaker}) {
    EXPECT_TRUE(tk::iconGlyphExists(tk::IconFont::material, outputKindGlyph(kind))) << outputKindGlyph(kind).toStdString();
  }
}

// Controls on a view tester whose UI messenger reaches a fake audio host.
class ControlsTest : public ::testing::Test {
 protected:
  ControlsTest() : tester_(scheduler_), bus_(scheduler_), host_(bus_.host(), log_) {
    setUiMessenger(&bus_.ui());
    // Records each volume the host receives with its simulated time. An argument that isn't a
    // number is stored as -1, which lies outside the 0 to 1 range and so fails the value checks.
    host_.audioAnswers["setVolume"] = [this](const tk::MethodCall& call, const tk::MethodResult& result) {
      sends_.push_back({scheduler_.now(), call.arguments.toDouble().value_or(-1)});
      result.success();
    };
    host_.audioAnswers["setMuted"] = MediaTestHost::replyWith({});
  }
  // The global messenger points into bus_. This body runs before the members are destroyed, so the
  // pointer is cleared while the bus still exists.
  ~ControlsTest() override { setUiMessenger(nullptr); }

  // Call this before show, since the control asks for its volume when it appears and a later
  // change of the answer isn't pushed to it.
  void answerVolume(tk::Value reply) { host_.audioAnswers["getVolume"] = MediaTestHost::replyWith(std::move(reply)); }
  static tk::Value volume(double level, bool muted = false) {
    return tk::mapOf({{"supported", true}, {"volume", level}, {"muted", muted}});
  }
  // Pins the view to the top left corner, so the pointer positions in the tests count from the
  // control's own corner. The 10 ms pump gives the host's answer time to come back and be drawn.
  void show(tk::ViewPtr view, QSizeF size = {200, 40}) {
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), std::move(view)), size);
    tester_.pump(10ms);
  }
  // An empty result means the control draws no icon at all, which is how the tests recognise a
  // hidden volume.
  std::vector<QString> icons() const {
    std::vector<QString> names;
    for (tk::Element* e : tester_.findAllOfType<tk::Icon>()) names.push_back(static_cast<const tk::Icon&>(*e->view()).name);
    return names;
  }

  struct Send {
    tk::WallTime at;
    double value;
  };
  // The order of these members matters, because they are built from top to bottom: the tester and
  // the bus take the scheduler, and the host takes the bus and the log.
  tk::ManualScheduler scheduler_;
  tk::ViewTester tester_;
  tk::MessageBus bus_;
  std::vector<std::string> log_;
  MediaTestHost host_;
  std::vector<Send> sends_;
};

// ---- VolumeControl ----

// The slider's track runs from x 27 to 87 (a 22 px button, a 5 px gap).
constexpr double kSliderLeft = 27.0;

TEST_F(ControlsTest, AVolumeDragSendsAtMostOneValuePer40MsAndAlwaysTheLast) {
  answerVolume(volume(0.5));
  show(tk::make<VolumeControl>("Desk Speaker"));
  // Starts 6 px into the 60 px track and moves 48 px in 12 steps of 4 px, one per 10 ms. It ends
  // 54 px in, which is a level of 0.9.
  tester_.drag({kSliderLeft + 6, 14}, {48, 0}, 12, 10ms);
  tester_.pump();
  ASSERT_GE(sends_.size(), 3u);
  // The gap before the last send is left out, because the final value goes out when the drag ends,
  // however short the time since the previous one.
  for (std::size_t i = 1; i + 1 < sends_.size(); ++i) EXPECT_GT(sends_[i].at - sends_[i - 1].at, 40ms) << i;
  EXPECT_NEAR(sends_.back().value, 54.0 / 60.0, 1e-9) << "where the drag ended";
  EXPECT_LE(sends_.size(), 5u) << "120 ms of moves: three spaced sends and the final value";
}

TEST_F(ControlsTest, AClickOnTheSliderSendsThatLevel) {
  answerVolume(volume(0.5));
  show(tk::make<VolumeControl>("Desk Speaker"));
  // 15 px into the 60 px track is a quarter of it. Exactly one send is expected, so press and
  // release together must not report the level twice.
  tester_.tap(QPointF(kSliderLeft + 15, 14));
  tester_.pump();
  ASSERT_EQ(sends_.size(), 1u);
  EXPECT_DOUBLE_EQ(sends_[0].value, 0.25);
}

TEST_F(ControlsTest, DraggingWhileMutedUnmutesTheShownStateAtOnce) {
  answerVolume(volume(0.6, true));
  show(tk::make<VolumeControl>("Desk Speaker"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Unmute"));
  EXPECT_EQ(icons(), std::vector<QString>{"volume_off"});
  // The press lands at 30 of 60 px and the move takes it to 40, about 0.67. That level has the
  // volume_down glyph, so both the label and the icon must have left the muted state while the
  // button is still held.
  tester_.press({kSliderLeft + 30, 14});
  tester_.moveTo({kSliderLeft + 40, 14});
  tester_.pump();
  EXPECT_TRUE(tester_.hasSemanticsLabel("Mute"));
  EXPECT_EQ(icons(), std::vector<QString>{"volume_down"});
  tester_.release();
}

TEST_F(ControlsTest, TheMuteButtonTogglesAndTellsTheHost) {
  answerVolume(volume(0.6));
  show(tk::make<VolumeControl>("Desk Speaker"));
  ASSERT_TRUE(tester_.tapSemantics("Mute"));
  tester_.pump();
  EXPECT_TRUE(tester_.hasSemanticsLabel("Unmute"));
  // The host must get the new state, true for muted, and not a bare request to toggle.
  EXPECT_EQ(host_.audioCalls.back(), (HostCall{"setMuted", true}));
}

TEST_F(ControlsTest, TheVolumeStaysHiddenUnlessTheHostReportsOneItCanSet) {
  // Three ways to have no volume: a null answer, an answer that says it isn't supported even
  // though it carries a level, and no audio control on the host. The last one stays at the end
  // because the loop doesn't put the control back.
  const std::optional<tk::Value> answers[] = {tk::Value(), tk::mapOf({{"supported", false}, {"volume", 0.5}}),
                                              std::nullopt};
  for (const auto& answer : answers) {
    if (answer) {
      answerVolume(*answer);
    } else {
      host_.removeAudioControl();
    }
    show(tk::make<VolumeControl>("Desk Speaker"));
    EXPECT_FALSE(tester_.hasSemanticsLabel("Mute"));
    EXPECT_TRUE(icons().empty());
  }
}

TEST_F(ControlsTest, TheSpeakerGlyphFollowsTheLevel) {
  const struct {
    double level;
    const char* glyph;
  } cases[] = {{0.0, "volume_off"}, {0.01, "volume_off"}, {0.2, "volume_mute"}, {0.5, "volume_down"},
               {0.9, "volume_up"}};
  for (const auto& c : cases) {
    answerVolume(volume(c.level));
    // A new route name reads the volume again.
    show(tk::make<VolumeControl>("Speaker at " + std::to_string(c.level)));
    EXPECT_EQ(icons(), std::vector<QString>{c.glyph}) << c.level;
  }
}

// ---- OutputButton ----

TEST_F(ControlsTest, TheOutputButtonNamesThisMacOrTheRouteInACappedCapsule) {
  // Without a route the button falls back to the name This Mac and the laptop glyph.
  show(tk::make<OutputButton>(std::nullopt, false, [] {}));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Audio Output: This Mac"));
  EXPECT_EQ(icons(), std::vector<QString>{"laptop_mac"});

  const std::string longName = "Kitchen Bookshelf Speaker With A Long Name";
  // The surface is 300 px wide here, which gives the long name more room to push the capsule past
  // its cap. The label is looked up with the whole name, so capping the width must not shorten
  // what assistive tools read.
  show(tk::make<OutputButton>(AudioRouteSnapshot{longName, false}, false, [] {}), {300, 40});
  const auto node = tester_.findSemantics(QString::fromStdString("Audio Output: " + longName));
  ASSERT_TRUE(node);
  EXPECT_LE(node->rect.width(), OutputButton::kMaxCapsuleWidth);
  EXPECT_EQ(node->rect.height(), 28.0);
  EXPECT_EQ(icons(), std::vector<QString>{"speaker"});
}

TEST_F(ControlsTest, TheOutputButtonsToolTipComesAfter450MsOfHovering) {
  bool tapped = false;
  // The surface is taller than in the other button test, 80 px instead of 40, which leaves room
  // below the button for the tooltip.
  show(tk::make<OutputButton>(std::nullopt, true, [&] { tapped = true; }), {200, 80});
  tester_.hover({14, 14});
  tester_.pump(440ms);
  EXPECT_FALSE(tester_.hasText("This Mac"));
  // 440 ms and 20 ms make 460, just past the 450 ms delay, so the two checks enclose it within 20
  // ms.
  tester_.pump(20ms);
  EXPECT_TRUE(tester_.hasText("This Mac"));
  tester_.tap(QPointF(14, 14));
  tester_.pump();
  EXPECT_TRUE(tapped);
  EXPECT_FALSE(tester_.hasText("This Mac")) << "a press hides it";
}

// ---- OutputPicker ----

const AudioOutputDevice kBuiltIn{40, "MacBook Pro Speakers", true, true};
const AudioOutputDevice kBuds{41, "AirPods Pro", false, false};
const AudioOutputDevice kLivingRoom{42, "Living Room Speaker", false, false};

class PickerTest : public ::testing::Test {
 protected:
  // Replaces the three callbacks with ones that write to the log, so a test only fills in the
  // state. Calling it again on the same tester gives the picker new props.
  void show(OutputPicker::Props props) {
    props.onBack = [this] { log_.push_back("back"); };
    props.onSelect = [this](const AudioOutputDevice& d) { log_.push_back("select " + d.name); };
    props.onRetry = [this] { log_.push_back("retry"); };
    tester_.pumpView(tk::make<OutputPicker>(std::move(props)), {360, 136});
  }
  // The opacity the check mark is drawn at, or none without one.
  std::optional<double> checkOpacity() const {
    // Looks for an Opacity view with a check icon somewhere beneath it by walking up from each
    // such icon through its parents. The first match decides, so with several checks only one
    // opacity is reported.
    for (tk::Element* e : tester_.findAllOfType<tk::Opacity>()) {
      bool holdsCheck = false;
      for (tk::Element* icon : tester_.findAllOfType<tk::Icon>()) {
        if (static_cast<const tk::Icon&>(*icon->view()).name != "check") continue;
        for (const tk::Element* up = icon; up; up = up->parent()) holdsCheck |= up == e;
      }
      if (holdsCheck) return static_cast<const tk::Opacity&>(*e->view()).opacity;
    }
    return std::nullopt;
  }
  tk::ViewTester tester_;
  std::vector<std::string> log_;
};

TEST_F(PickerTest, WithoutOtherDevicesTheRouteIsListedInUseWithTheHint) {
  const struct {
    std::vector<AudioOutputDevice> devices;
    std::optional<std::string> route;
    const char* row;
  } cases[] = {{{}, "Desk Speaker", "Desk Speaker, in use"},
               {{}, std::nullopt, "This Mac, in use"},
               {{kBuiltIn}, "MacBook Pro Speakers", "MacBook Pro Speakers, in use"}};
  for (const auto& c : cases) {
    show({.devices = c.devices, .routeName = c.route});
    EXPECT_TRUE(tester_.hasSemanticsLabel(c.row)) << c.row;
    EXPECT_TRUE(tester_.hasText("No other audio devices found"));
  }
  // With no devices to list, the picker makes up one entry with the id -1, already in use. Its
  // third field is true only when there is no route name either.
  EXPECT_EQ(OutputPicker::shownDevices({}, std::nullopt),
            (std::vector<AudioOutputDevice>{{-1, "This Mac", true, true}}));
  EXPECT_EQ(OutputPicker::shownDevices({}, "Desk Speaker"),
            (std::vector<AudioOutputDevice>{{-1, "Desk Speaker", false, true}}));

  show({.devices = {kBuiltIn, kBuds}, .routeName = "MacBook Pro Speakers"});
  EXPECT_FALSE(tester_.hasText("No other audio devices found"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("AirPods Pro"));
}

TEST_F(PickerTest, WhileARowConnectsEveryCheckIsDimmedAndAnyRowCanStillBeChosen) {
  show({.devices = {kBuiltIn, kBuds, kLivingRoom}, .routeName = "MacBook Pro Speakers"});
  EXPECT_EQ(checkOpacity(), 1.0);
  EXPECT_FALSE(tester_.hasText("Connecting…"));

  // The target is the row being connected, while the route still names the old device. The check
  // therefore stays on the old row, dimmed from 1.0 to 0.45.
  show({.devices = {kBuiltIn, kBuds, kLivingRoom},
        .routeName = "MacBook Pro Speakers",
        .state = OutputSwitchState::connecting,
        .target = kBuds});
  EXPECT_EQ(checkOpacity(), 0.45);
  EXPECT_TRUE(tester_.hasText("Connecting…"));
  EXPECT_TRUE(tester_.tapSemantics("Living Room Speaker"));
  EXPECT_TRUE(tester_.tapSemantics("MacBook Pro Speakers, in use"));
  EXPECT_TRUE(tester_.tapSemantics("Back"));
  // The full log is compared in order, so a row that ignored its tap or reported twice while
  // connecting would fail here.
  EXPECT_EQ(log_, (std::vector<std::string>{"select Living Room Speaker", "select MacBook Pro Speakers", "back"}));
}

TEST_F(PickerTest, AFailedSwitchShowsTheBannerWithRetry) {
  show({.devices = {kBuiltIn, kBuds},
        .routeName = "MacBook Pro Speakers",
        .state = OutputSwitchState::failed,
        .target = kBuds});
  EXPECT_TRUE(tester_.hasText("Couldn't connect to AirPods Pro"));
  const auto retry = tester_.findSemantics("Retry");
  ASSERT_TRUE(retry);
  EXPECT_EQ(retry->rect.size(), QSizeF(44, 20));
  // The picker is 136 px high, so the button has to lie in its lowest 38 px, in the banner below
  // the list.
  EXPECT_GE(retry->rect.top(), 98.0);
  tester_.tap(retry->rect.center());
  tester_.pump();
  EXPECT_EQ(log_, std::vector<std::string>{"retry"});

  // A failure without a target has no name to show, so the banner uses general wording.
  show({.devices = {kBuiltIn}, .state = OutputSwitchState::failed});
  EXPECT_TRUE(tester_.hasText("Couldn't connect to the device"));
}

TEST_F(PickerTest, ThreeDevicesScrollUnderTheWheelWithinTheirList) {
  show({.devices = {kBuiltIn, kBuds, kLivingRoom}, .routeName = "MacBook Pro Speakers"});
  const double top = tester_.findSemantics("MacBook Pro Speakers, in use")->rect.top();
  EXPECT_EQ(top, OutputPicker::kRowsTop);
  // The wheel asks for 40 px, far more than the list can move, so the scroll has to stop at its
  // end.
  tester_.scroll({180, 80}, 40);
  tester_.pump();
  // Three rows of 28 px, each followed by 4 px, in 94 px: 2 px to scroll.
  EXPECT_EQ(tester_.findSemantics("MacBook Pro Speakers, in use")->rect.top(), top - 2.0);

  // The failure banner takes 36 px from the list, which shrinks from 94 to 58 px. The content is
  // still 96 px high, so 96 - 58 = 38 px can now be scrolled, and the third row starts 2 × 32 = 64
  // px down.
  show({.devices = {kBuiltIn, kBuds, kLivingRoom}, .state = OutputSwitchState::failed, .target = kBuds});
  tester_.scroll({180, 60}, 400);
  tester_.pump();
  // In 58 px the list moves by 38 px at most.
  EXPECT_EQ(tester_.findSemantics("Living Room Speaker")->rect.top(), OutputPicker::kRowsTop + 64.0 - 38.0);
}

}  // namespace
}  // namespace ui
