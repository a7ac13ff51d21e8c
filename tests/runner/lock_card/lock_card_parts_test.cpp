// The pure parts of the lock-screen card's views: timings, fades, wave
// heights, scrubber geometry, press looks, symbols, forms and list heights.
#include <gtest/gtest.h>

#include <QSet>
#include <chrono>
#include <cmath>
#include <limits>

#include "macos/Runner/lock_card/CardButton.h"
#include "macos/Runner/lock_card/LockCardView.h"
#include "macos/Runner/lock_card/LockMotion.h"
#include "macos/Runner/lock_card/OutputControl.h"
#include "macos/Runner/lock_card/ProgressBlock.h"
#include "macos/Runner/lock_card/VolumeControl.h"
#include "runner/lock_card/lock_card_views_fixture.h"

namespace runner {
namespace {

using Kind = LockCardModel::AppearKind;
using Slot = LockMotion::Slot;
using Output = LockCardModel::Output;
using SwitchState = LockCardModel::SwitchState;

// Goes through a floating-point duration so fractions of a second survive; a cast to whole seconds
// would turn 0.28 into 0.
double secondsOf(tk::Duration d) { return std::chrono::duration<double>(d).count(); }

// Each row checks duration and delay together, because enterTiming returns both. The two
// reduced-motion rows use different kinds and slots yet expect the same 0.18 s with no delay.
TEST(LockCardMotionTest, EntranceTimingByKindSlotAndReducedMotion) {
  struct Case {
    Kind kind;
    Slot slot;
    bool reduceMotion;
    double duration, delay;
  };
  // On a fresh lock the slots start one after another: artwork at 0.05 s, text at 0.08, progress
  // at 0.11, controls at 0.155 and the wave last at 0.195. The wave's three delays, 0.195, 0.09
  // and 0.06, return in the growth test as the moments the bars start to grow, so change both
  // tables together.
  const Case cases[] = {
      {Kind::freshLock, Slot::artwork, false, 0.28, 0.05},   {Kind::freshLock, Slot::text, false, 0.24, 0.08},
      {Kind::freshLock, Slot::progress, false, 0.24, 0.11},  {Kind::freshLock, Slot::controls, false, 0.24, 0.155},
      {Kind::freshLock, Slot::wave, false, 0.24, 0.195},     {Kind::alreadyLocked, Slot::wave, false, 0.20, 0.09},
      {Kind::alreadyLocked, Slot::artwork, false, 0.22, 0.035}, {Kind::alreadyLocked, Slot::controls, false, 0.22, 0.035},
      {Kind::wake, Slot::wave, false, 0.18, 0.06},           {Kind::wake, Slot::text, false, 0.24, 0},
      {Kind::freshLock, Slot::wave, true, 0.18, 0},          {Kind::wake, Slot::artwork, true, 0.18, 0},
  };
  for (const Case& c : cases) {
    const CardTiming t = enterTiming(c.kind, c.slot, c.reduceMotion);
    EXPECT_NEAR(secondsOf(t.duration), c.duration, 1e-6) << static_cast<int>(c.kind) << "/" << static_cast<int>(c.slot);
    EXPECT_NEAR(secondsOf(t.delay), c.delay, 1e-6) << static_cast<int>(c.kind) << "/" << static_cast<int>(c.slot);
  }
  // The flag picks between a short exit of 0.10 s and a long one of 0.36 s. Both fit well inside
  // the one second that the views fixture's settle() waits.
  EXPECT_NEAR(secondsOf(exitTiming(false).duration), 0.10, 1e-6);
  EXPECT_NEAR(secondsOf(exitTiming(true).duration), 0.36, 1e-6);
  EXPECT_EQ(exitTiming(true).delay, tk::Duration(0));
}

// Springs compare by value, so a changed constant fails here at once. Release timing is derived
// from buttonRelease, so altering that spring also alters how long a button takes to come back.
TEST(LockCardMotionTest, TheSpringsAreTheCardsFour) {
  EXPECT_EQ(LockMotion::trackSlide(), tk::Spring(0.28, 0.94));
  EXPECT_EQ(LockMotion::glyphPop(), tk::Spring(0.26, 0.82));
  EXPECT_EQ(LockMotion::buttonRelease(), tk::Spring(0.24, 0.78));
  EXPECT_EQ(LockMotion::reflow(), tk::Spring(0.30, 0.92));
}

// The arguments are the text's width, the line's width and the point where the fade starts. No
// stops means the line is drawn unfaded, which covers text that just fits, an empty width and a
// width that is not a number.
TEST(LockCardMotionTest, FadeStops) {
  EXPECT_EQ(fadeStops(258, 258, 238), std::nullopt);
  // One point too wide is enough to fade: the text stays full up to 238 / 258, about 0.92 of the
  // line, and fades over the last 20 points.
  EXPECT_EQ(fadeStops(259, 258, 238), (std::vector<double>{0, 238.0 / 258.0, 1}));
  EXPECT_EQ(fadeStops(0, 258, 238), std::nullopt);
  EXPECT_EQ(fadeStops(std::numeric_limits<double>::quiet_NaN(), 258, 238), std::nullopt);
}

// Builds wall times from midnight UTC on 1 January 2001, the T = 0 of the wave tests. The offset
// is cut to whole microseconds, so a very large one may land a fraction of a microsecond early.
tk::WallTime referencePlus(double seconds) {
  const auto reference = std::chrono::sys_days{std::chrono::year{2001} / 1 / 1};
  return std::chrono::time_point_cast<std::chrono::microseconds>(reference) +
         std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(seconds));
}

TEST(LockCardWaveTest, LiveHeightsSwingBetweenBaseAndAmplitude) {
  // Bar 2 peaks half a period after its phase offset: 0.22 + 0.48.
  EXPECT_NEAR(LockCardView::liveHeights(referencePlus(0.70), 1)[1], 13, 1e-9);
  // At T = 0 bar 1 rests at its base; half growth halves every swing.
  EXPECT_NEAR(LockCardView::liveHeights(referencePlus(0), 1)[0], 3, 1e-9);
  // Growth scales the swing and leaves the base alone: 3 + 0.5 * (13 - 3) = 8. With growth 0 the
  // bar stays at 3 even at the moment of its peak.
  EXPECT_NEAR(LockCardView::liveHeights(referencePlus(0.70), 0.5)[1], 8, 1e-9);
  EXPECT_NEAR(LockCardView::liveHeights(referencePlus(0.70), 0)[1], 3, 1e-9);
  // A large T stays precise: many whole periods later bar 2 peaks again.
  const double later = 0.70 + 0.96 * 1e9;
  // Adds a thousand million periods of 0.96 s, about thirty years. The tolerance is wider than
  // above because a double of this size no longer holds the fraction of a second exactly.
  EXPECT_NEAR(LockCardView::liveHeights(referencePlus(later), 1)[1], 13, 1e-6);
}

TEST(LockCardWaveTest, GrowthAfterTheWaveformsEntrance) {
  struct Case {
    double since;
    Kind kind;
    double growth;
  };
  // The 0.315 row is halfway through the fresh-lock growth, and 0.875 = 1 - 0.5³ is the value of a
  // cubic ease-out there. The 1e12 row shows that growth holds at 1 long afterwards.
  const Case cases[] = {
      {0, Kind::freshLock, 0},       {0.195, Kind::freshLock, 0},    {0.315, Kind::freshLock, 0.875},
      {0.435, Kind::freshLock, 1},   {0.09, Kind::alreadyLocked, 0}, {0.33, Kind::alreadyLocked, 1},
      {0.06, Kind::wake, 0},         {0.30, Kind::wake, 1},          {1e12, Kind::freshLock, 1},
  };
  for (const Case& c : cases) EXPECT_NEAR(LockCardView::growth(c.since, c.kind), c.growth, 1e-9) << c.since;
}

// The track is 280 points wide and starts at x = 56 on the card. fractionAt takes a position
// measured from the track's own left end, whereas bubbleLeft answers in card coordinates.
TEST(LockCardProgressTest, Geometry) {
  // A total below one second, or none, counts as 1, so a fraction of it stays defined. Infinity
  // passes through unchanged, and an endless track can still be told apart.
  EXPECT_EQ(ProgressBlock::total(0.4), 1);
  EXPECT_EQ(ProgressBlock::total(std::nullopt), 1);
  EXPECT_EQ(ProgressBlock::total(240), 240);
  EXPECT_TRUE(std::isinf(ProgressBlock::total(std::numeric_limits<double>::infinity())));
  // 140 of 280 points is one half. Positions beyond either end are clamped to 0 and 1, which lets
  // a drag overshoot the track.
  EXPECT_EQ(ProgressBlock::fractionAt(140), 0.5);
  EXPECT_EQ(ProgressBlock::fractionAt(-30), 0);
  EXPECT_EQ(ProgressBlock::fractionAt(400), 1);
  // The bubble is 46 points wide and is held within the track. Centred on fraction 0 it would
  // start at 56 - 23 = 33, so it is held at 56; at 1 it would start at 313 and is held at 336 - 46
  // = 290.
  for (double f : {0.0, 0.01, 0.5, 0.99, 1.0}) {
    EXPECT_GE(ProgressBlock::bubbleLeft(f), 56) << f;
    EXPECT_LE(ProgressBlock::bubbleLeft(f), 290) << f;
  }
  EXPECT_EQ(ProgressBlock::bubbleLeft(0.5), 56 + 140 - 23);
  EXPECT_EQ(ProgressBlock::trackHeight(false), 3.5);
  EXPECT_EQ(ProgressBlock::trackHeight(true), 5.5);
  // Minutes are not carried into hours: 3725 = 62 * 60 + 5.
  EXPECT_EQ(LockCardModel::formatted(3725), "62:05");
}

// A look is made of background, opacity, scale and sideways shift. With motion on, a press shrinks
// the button to 0.9 and moves it by its nudge; under reduced motion it dims to 0.7 and keeps its
// size and place.
TEST(LockCardButtonsTest, PressStyle) {
  const Ink dark{true};
  const Ink light{false};
  struct Case {
    CardPressStyle style;
    bool pressed;
    CardPressStyle::Look look;
  };
  // The second and third rows differ in the first flag alone, which gives the unpressed button its
  // background and a scale of 1.04. The last row keeps the background under reduced motion but
  // drops that growth.
  const Case cases[] = {
      {{false, dark, -2.5, false}, true, {whiteAt(0.22), 1, 0.9, -2.5}},
      {{true, light, 2.5, false}, false, {blackAt(0.09), 1, 1.04, 0}},
      {{false, light, 2.5, false}, false, {QColor(Qt::transparent), 1, 1, 0}},
      {{true, dark, -2.5, true}, true, {whiteAt(0.22), 0.7, 1, 0}},
      {{true, dark, 0, true}, false, {whiteAt(0.14), 1, 1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.style.look(c.pressed), c.look);
  EXPECT_NEAR(secondsOf(CardPressStyle{}.pressTiming(true).duration), 0.07, 1e-6);
  // The release lasts as long as its spring needs to settle, so the length is taken from the
  // spring and not written as a number. Under reduced motion a fixed 0.12 s replaces it.
  EXPECT_EQ(CardPressStyle{}.pressTiming(false).duration, LockMotion::buttonRelease().settlingDuration());
  EXPECT_NEAR(secondsOf(CardPressStyle{.reduceMotion = true}.pressTiming(false).duration), 0.12, 1e-6);
}

// The first argument selects spoken word and the second says whether playback runs. The result is
// ordered left, middle, right. Track buttons are nudged in the direction they point, while the
// 15-second buttons have no nudge.
TEST(LockCardButtonsTest, TransportTable) {
  const auto music = transportButtons(false, true);
  EXPECT_EQ(music[0].label, "Previous Track");
  EXPECT_EQ(music[0].nudge, -2.5);
  EXPECT_EQ(music[1].glyph, "pause.fill");
  EXPECT_EQ(music[2].nudge, 2.5);
  const auto spoken = transportButtons(true, false);
  EXPECT_EQ(spoken[0].glyph, "gobackward.15");
  EXPECT_EQ(spoken[0].glyphSize, 16);
  EXPECT_EQ(spoken[1].label, "Play");
  EXPECT_EQ(spoken[2].label, "Forward 15 Seconds");
  EXPECT_EQ(spoken[2].nudge, 0);
}

// Muting wins over the level, as 0.9 muted still shows the slashed speaker. Unmuted, 0.01 still
// counts as silent, 0.34 already has two waves and 0.67 has three.
TEST(LockCardVolumeTest, SymbolAndKnob) {
  struct Case {
    bool muted;
    float volume;
    const char* symbol;
  };
  const Case cases[] = {
      {false, 0.005f, "speaker.slash.fill"}, {false, 0.01f, "speaker.slash.fill"},
      {false, 0.2f, "speaker.wave.1.fill"},  {false, 0.34f, "speaker.wave.2.fill"},
      {false, 0.67f, "speaker.wave.3.fill"}, {true, 0.9f, "speaker.slash.fill"},
  };
  for (const Case& c : cases) EXPECT_EQ(VolumeControl::symbolFor(c.muted, c.volume), c.symbol) << c.volume;
  // The knob travels the 56-point track less its own diameter, so its right edge stops at the
  // track's end: 56 - 8 = 48, and 56 - 10 = 46 for the larger knob. Half volume is 0.5 * 48 = 24.
  EXPECT_EQ(VolumeControl::knobLeft(1, 8), 48);
  EXPECT_EQ(VolumeControl::knobLeft(1, 10), 46);
  EXPECT_EQ(VolumeControl::knobLeft(0, 8), 0);
  EXPECT_EQ(VolumeControl::knobLeft(0.5, 8), 24);
}

// outputSymbol asks the given set about names in order of preference. AirPods Pro fall back to the
// plain AirPods glyph and then to headphones, and AirPods Max fall back to headphones.
TEST(LockCardOutputTest, SymbolsFallBackToWhatTheSetHas) {
  const QSet<QString> withoutPro{"airpods", "headphones", "laptopcomputer", "speaker.wave.2.fill"};
  const SymbolSet lacksPro = [&](const QString& name) { return withoutPro.contains(name); };
  EXPECT_EQ(outputSymbol(Output::airpodsPro, lacksPro), "airpods");
  EXPECT_EQ(outputSymbol(Output::airpodsMax, lacksPro), "headphones");
  EXPECT_EQ(outputSymbol(Output::speakers, lacksPro), "laptopcomputer");
  EXPECT_EQ(outputSymbol(Output::other, lacksPro), "speaker.wave.2.fill");
  const SymbolSet lacksAirPods = [&](const QString& name) { return name != "airpods" && withoutPro.contains(name); };
  EXPECT_EQ(outputSymbol(Output::airpodsPro, lacksAirPods), "headphones");
  EXPECT_EQ(outputSymbol(Output::airpods, lacksAirPods), "headphones");
  const SymbolSet none = [](const QString&) { return false; };
  // The wave speaker is the last resort and is returned even when the set denies having it, so the
  // caller gets a name in every case.
  EXPECT_EQ(outputSymbol(Output::headphones, none), "speaker.wave.2.fill");
  // The installed font draws every name of the card's table.
  for (const char* name : {"music.note", "lock.fill", "backward.fill", "forward.fill", "play.fill", "pause.fill",
                           "speaker.slash.fill", "speaker.wave.1.fill", "speaker.wave.2.fill", "speaker.wave.3.fill",
                           "laptopcomputer", "airpods", "headphones", "chevron.left", "exclamationmark.circle",
                           "checkmark", "gobackward.15", "goforward.15"}) {
    EXPECT_TRUE(CardSymbol::isAvailable(name)) << name;
  }
  // The font really lacks this glyph, so the fallback tested above is not merely theoretical.
  EXPECT_FALSE(CardSymbol::isAvailable("airpods.pro"));
}

// formOf reads a live model, so this test needs the fixture, unlike the pure functions tested
// around it.
class LockCardOutputFormTest : public testing::Test, protected testing_support::LockCardViewsFixture {};

TEST_F(LockCardOutputFormTest, ControlForm) {
  struct Case {
    bool hideDetails;
    Output output;
    const char* name;
    OutputControl::Form form;
  };
  // With details hidden, headphones turn into the generic speaker and lose their name, so the form
  // does not give the device away; the built-in speakers keep their glyph. An empty name stays an
  // empty string, distinct from no name, and does not raise the first flag.
  const Case cases[] = {
      {true, Output::headphones, "Studio Headphones", {false, "speaker.wave.2.fill", std::nullopt}},
      {false, Output::speakers, "MacBook Pro Speakers", {false, "laptopcomputer", "MacBook Pro Speakers"}},
      {false, Output::airpods, "", {false, "airpods", ""}},
      {false, Output::headphones, "Studio Headphones", {true, "headphones", "Studio Headphones"}},
      {true, Output::speakers, "MacBook Pro Speakers", {false, "laptopcomputer", std::nullopt}},
  };
  for (const Case& c : cases) {
    // Each row sets all three inputs, so nothing carries over from the row before.
    model.hideDetails.set(c.hideDetails);
    model.output.set(c.output);
    model.outputName.set(c.name);
    EXPECT_EQ(OutputControl::formOf(model), c.form) << c.name;
  }
}

// Each flag takes a fixed height off the list: the first 30 points, the second 36, and both
// together 116 - 30 - 36 = 50. The banner moves up by the same 30, from 122 to 92.
TEST(LockCardOutputTest, ListHeightsAndBannerPlaces) {
  EXPECT_EQ(OutputPicker::listHeight(false, false), 116);
  EXPECT_EQ(OutputPicker::listHeight(true, false), 86);
  EXPECT_EQ(OutputPicker::listHeight(false, true), 80);
  EXPECT_EQ(OutputPicker::listHeight(true, true), 50);
  EXPECT_EQ(OutputPicker::bannerTop(false), 122);
  EXPECT_EQ(OutputPicker::bannerTop(true), 92);
}

TEST(LockCardOutputTest, RowStates) {
  const LockCardModel::OutputDevice current{50, "Speakers", Output::speakers, true};
  const LockCardModel::OutputDevice other{51, "Headphones", Output::headphones, false};
  struct Case {
    SwitchState state;
    // A reference, so the device must outlive the table; both devices are locals declared above
    // it.
    const LockCardModel::OutputDevice& device;
    OutputRow::Look look;
  };
  // While a switch runs, both rows are disabled and dimmed to 0.45, but just the row whose id is
  // being connected gets the first flag. The current mark follows the device and not the switch,
  // and a failure returns the row to its idle look.
  const Case cases[] = {
      {SwitchState::idle(), current, {false, false, true, 1}},
      {SwitchState::idle(), other, {false, false, false, 1}},
      {SwitchState::connecting(51), other, {true, true, false, 0.45}},
      {SwitchState::connecting(51), current, {false, true, true, 0.45}},
      {SwitchState::failed(51), other, {false, false, false, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputRow::lookOf(c.state, c.device), c.look) << c.device.name.toStdString();
  // The views tests find rows by these exact labels, so a new wording must be changed there too.
  EXPECT_EQ(OutputRow::labelOf(current), "Speakers, in use");
  EXPECT_EQ(OutputRow::labelOf(other), "Headphones");
}

}  // namespace
}  // namespace runner

namespace runner {
namespace {

// The arguments are saturation and a brightness offset, so 1 and 0 must leave colours untouched.
TEST(LockCardArtworkTest, PausedMatrixGreysAndDarkens) {
  EXPECT_TRUE(LockCardView::pausedMatrix(1, 0).isIdentity());
  const tk::ColorMatrix paused = LockCardView::pausedMatrix(0.15, -0.14);
  // A pure red keeps 15 % of its colour and loses 14 % of full brightness.
  const QRgb red = paused.apply(qRgba(255, 0, 0, 255));
  // Red's luminance weight is 0.2126, of which 85 % is mixed in: 255 * (0.1807 + 0.15) is about
  // 84.3, less 35.7 gives 48.6. Green receives the luminance share alone, 46.1 - 35.7 = 10.4. The
  // tolerance of 1.5 allows for rounding to whole levels.
  EXPECT_NEAR(qRed(red), 255 * (0.2126 * 0.85 + 0.15) - 0.14 * 255, 1.5);
  EXPECT_NEAR(qGreen(red), std::max(0.0, 255 * 0.2126 * 0.85 - 0.14 * 255), 1.5);
  // A grey stays grey, darker.
  const QRgb grey = paused.apply(qRgba(128, 128, 128, 255));
  EXPECT_EQ(qRed(grey), qGreen(grey));
  // Desaturation leaves a grey as it is, so the offset alone acts: 128 - 35.7 = 92.3.
  EXPECT_NEAR(qRed(grey), 128 - 0.14 * 255, 1.5);
}

}  // namespace
}  // namespace runner
