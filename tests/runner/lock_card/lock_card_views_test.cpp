// The lock-screen card's controls and its root view, driven as a person
// would: hover, press, drag, wheel, and the model's own changes.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>
#include <vector>

#include "macos/Runner/lock_card/CardButton.h"
#include "macos/Runner/lock_card/CardSymbol.h"
#include "macos/Runner/lock_card/LockMotion.h"
#include "macos/Runner/lock_card/LockCardView.h"
#include "macos/Runner/lock_card/OutputControl.h"
#include "macos/Runner/lock_card/ProgressBlock.h"
#include "macos/Runner/lock_card/VolumeControl.h"
#include "runner/lock_card/lock_card_views_fixture.h"
#include "toolkit/views/layout_views.h"

namespace runner {
namespace {

using Output = LockCardModel::Output;
// The full card's size. The scrubber alone is laid out in it as well, so its points match those on
// the real card.
constexpr QSizeF kCard{392, 162};

class LockCardScrubberTest : public testing::Test, protected testing_support::LockCardViewsFixture {
 protected:
  // The callback is in place before the view exists, so no seek can go unrecorded. The model
  // belongs to the fixture base and outlives the recorded list, but it calls back only on a
  // gesture.
  LockCardScrubberTest() {
    model.onSeek = [this](double s) { seeks.push_back(s); };
    tester.pumpView(tk::make<ProgressBlock>(model, Ink{true}), kCard);
  }
  // Whether the track covers the row just above its thin form: only the
  // thick track reaches it.
  bool thick() {
    // For a track centred on y = 92, the thin form's 3.5 points begin at 90.25 and the thick
    // form's 5.5 at 89.25, so 89.6 tells them apart. At x = 300 the sample is far from the played
    // part, which ends near 84.
    const QImage image = tester.paint(2.0);
    return tk::ViewTester::colorAt(image, {300, 89.6}).alpha() > 0;
  }
  std::vector<double> seeks;
};

// The first hover leaves after 0.1 s and the track is still thin half a second later, so leaving
// must cancel the pending dwell and not just delay it. A hover that stays for 0.5 s does thicken
// it.
TEST_F(LockCardScrubberTest, ThickensOnlyAfterTheDwell) {
  tester.hover({200, 92});
  seconds(0.1);
  tester.hover({200, 140});
  seconds(0.5);
  EXPECT_FALSE(thick());
  tester.hover({200, 92});
  seconds(0.5);
  EXPECT_TRUE(thick());
  tester.hover({200, 140});
  seconds(0.5);
  EXPECT_FALSE(thick());
}

// The middle of the 280-point track is 100 s of 200. While the button is down the position and the
// time left both read 1:40, the latter with a minus sign, and the seek itself is sent once for the
// whole gesture.
TEST_F(LockCardScrubberTest, AClickAtTheMiddleSeeksToHalfWithTheBubbleOnlyWhileDown) {
  EXPECT_TRUE(tester.hasText("0:20"));
  EXPECT_TRUE(tester.hasText("3:20"));
  tester.press({56 + 140, 92});
  seconds(0.2);
  EXPECT_TRUE(tester.hasText("-1:40"));
  EXPECT_TRUE(tester.hasText("1:40"));
  tester.release();
  seconds(0.3);
  EXPECT_FALSE(tester.hasText("-1:40"));
  EXPECT_EQ(seeks, std::vector<double>{100});
  // elapsed holds the position of the last seek, not the running clock, so it is exactly 100
  // although 0.3 s have passed since the release.
  EXPECT_EQ(model.elapsed(), 100);
}

// x = 10 lies left of the track's start at 56 and x = 380 right of its end at 336, so the
// fractions clamp to 0 and 1. The list has one entry per drag: the press at x = 200 sends nothing
// of its own.
TEST_F(LockCardScrubberTest, DragsPastTheEndsSeekToZeroAndTheTotal) {
  tester.press({200, 92});
  tester.moveTo({10, 92});
  tester.release();
  tester.press({200, 92});
  tester.moveTo({380, 92});
  tester.release();
  seconds(0.3);
  EXPECT_EQ(seeks, (std::vector<double>{0, 200}));
}

TEST_F(LockCardScrubberTest, TheClockTicksOnlyWhilePlayingAndAwake) {
  seconds(2);
  EXPECT_TRUE(tester.hasText("0:22"));
  // Asleep, the displayed time freezes at 0:22 although playback goes on; the view stops
  // refreshing and the model is not paused.
  model.isAwake.set(false);
  seconds(3);
  EXPECT_TRUE(tester.hasText("0:22"));
  model.isAwake.set(true);
  model.isPlaying.set(false);
  // The tap gives the paused clock a known position: 28 of 280 points is 20 s.
  tester.tap(QPointF(56 + 28, 92));  // a tenth of 200 s
  seconds(5);
  EXPECT_TRUE(tester.hasText("0:20"));
  // A still label is not enough: a clock that kept asking for frames would look the same while it
  // wasted work.
  EXPECT_FALSE(tester.hasScheduledFrame());
  EXPECT_EQ(seeks, std::vector<double>{20});
}

// A share of an infinite total is no usable position, so the tap at the track's middle must not
// reach onSeek, and there are no times to show.
TEST_F(LockCardScrubberTest, AnEndlessTrackShowsNoTimesAndSeeksNowhere) {
  model.duration.set(std::numeric_limits<double>::infinity());
  seconds(0.1);
  EXPECT_FALSE(tester.hasText("0:20"));
  tester.tap(QPointF(196, 92));
  seconds(0.3);
  EXPECT_TRUE(seeks.empty());
}

class LockCardButtonsBehaviourTest : public testing::Test, protected testing_support::LockCardViewsFixture {
 protected:
  // Waits out the entrance, because the tests read button positions and those are still moving
  // until it ends.
  void show() {
    model.presented.set(true);
    tester.pumpView(tk::make<LockCardView>(model), kCard);
    settle();
  }
  // Clicks the control with this label where it is drawn.
  bool tapSpeed(const QString& label) {
    // Looks the control up afresh on each call, as its label changes with the speed. A missing
    // label gives false, which lets the test report it instead of dereferencing nothing.
    const auto node = tester.findSemantics(label);
    if (!node) return false;
    tester.tap(node->rect.center());
    settle();
    return true;
  }
};

// The capsule's label carries the current speed, so each tap must find the label left by the one
// before: 1.0x, then 1.25x, then 1.5x. Hiding details removes the capsule even though spoken word
// stays on.
TEST_F(LockCardButtonsBehaviourTest, SpokenWordSwapsTheSideButtonsAndShowsTheCapsule) {
  show();
  EXPECT_TRUE(tester.hasSemanticsLabel("Previous Track"));
  EXPECT_FALSE(tester.hasSemanticsLabel("Playback speed 1.0x"));
  model.isSpokenWord.set(true);
  settle();
  EXPECT_TRUE(tester.hasSemanticsLabel("Back 15 Seconds"));
  EXPECT_TRUE(tester.hasSemanticsLabel("Forward 15 Seconds"));
  EXPECT_FALSE(tester.hasSemanticsLabel("Previous Track"));
  EXPECT_TRUE(tapSpeed("Playback speed 1.0x"));
  EXPECT_TRUE(tapSpeed("Playback speed 1.25x"));
  EXPECT_TRUE(tester.hasSemanticsLabel("Playback speed 1.5x"));
  model.hideDetails.set(true);
  settle();
  EXPECT_FALSE(tester.hasSemanticsLabel("Playback speed 1.5x"));
}

// Track buttons report through onCommand, while the 15-second buttons report through onSeek, so
// the commands stay at three after the spoken-word taps.
TEST_F(LockCardButtonsBehaviourTest, TransportSendsCommandsAndSkipsCapAtTheEnd) {
  std::vector<LockCardModel::Command> commands;
  std::vector<double> seeks;
  model.onCommand = [&](LockCardModel::Command c) { commands.push_back(c); };
  model.onSeek = [&](double s) { seeks.push_back(s); };
  // Position is elapsed plus the time since stamp, so the two are set together to place playback
  // at 190 s now.
  model.elapsed.set(190);
  model.stamp.set(scheduler.now());
  show();
  // Dereferences the lookup without a check, so the label must be on screen. It is evaluated at
  // each tap because the side buttons are replaced halfway through.
  const auto centre = [&](const QString& label) { return tester.findSemantics(label)->rect.center(); };
  tester.tap(centre("Pause"));
  tester.tap(centre("Next Track"));
  tester.tap(centre("Previous Track"));
  model.isSpokenWord.set(true);
  settle();
  tester.tap(centre("Forward 15 Seconds"));
  tester.tap(centre("Back 15 Seconds"));
  settle();
  using C = LockCardModel::Command;
  EXPECT_EQ(commands, (std::vector<C>{C::toggle, C::next, C::previous}));
  ASSERT_EQ(seeks.size(), 2u);
  // From 190 s or a little later, 15 s more would pass the end, so the seek is capped at 200. The
  // next skip starts from there: 200 - 15 = 185, with half a second allowed for the clock.
  EXPECT_EQ(seeks[0], 200);
  EXPECT_NEAR(seeks[1], 185, 0.5);
}

// Where the symbol of a button is drawn, through every transform above it.
QRectF symbolRect(tk::ViewTester& tester, const QString& name) {
  // Matches the symbol's view type and name, takes the first hit and returns an empty rectangle
  // when there is none.
  const auto found = tester.findAll([&](const tk::Element& e) {
    const auto* symbol = dynamic_cast<const CardSymbol*>(e.view().get());
    return symbol && symbol->name == name;
  });
  return found.empty() ? QRectF() : tester.rectOf(found.front());
}

TEST_F(LockCardButtonsBehaviourTest, APressedPreviousTrackShiftsAndShrinksOrDimsUnderReducedMotion) {
  show();
  const QRectF resting = symbolRect(tester, "backward.fill");
  // Taken at rest and reused for the later press, so the pointer's place does not depend on the
  // symbol's movement.
  const QPointF button = tester.findSemantics("Previous Track")->rect.center();
  tester.press(button);
  seconds(0.2);
  const QRectF pressed = symbolRect(tester, "backward.fill");
  // These are the nudge and pressed scale from the press-style table, measured on the drawn symbol
  // after 0.2 s, well beyond the 0.07 s a press takes.
  EXPECT_NEAR(pressed.center().x() - resting.center().x(), -2.5, 0.05);
  EXPECT_NEAR(pressed.width() / resting.width(), 0.9, 0.01);
  tester.release();
  settle();
  EXPECT_NEAR(symbolRect(tester, "backward.fill").center().x(), resting.center().x(), 0.05);

  // Switched while the card is mounted, so the button must pick the setting up without being
  // rebuilt by the test. The symbol then keeps exactly its resting rectangle while held.
  tk::MotionSettings::setReduceMotion(true);
  settle();
  tester.press(button);
  seconds(0.2);
  EXPECT_EQ(symbolRect(tester, "backward.fill"), resting);
  tester.release();
  settle();
}

class LockCardVolumeBehaviourTest : public testing::Test, protected testing_support::LockCardViewsFixture {
 protected:
  // Pinned to the top left, so the points used below are the control's own: the mute button around
  // x = 10 and the slider's track from x = 24.
  LockCardVolumeBehaviourTest() {
    tester.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), tk::make<VolumeControl>(model, Ink{true})),
                    {84, 28});
  }
};

TEST_F(LockCardVolumeBehaviourTest, MuteAndTheSliderWriteTheDevice) {
  // Forgets writes made before the tap, so the count belongs to this gesture alone.
  audio.clearWrites();
  tester.tap(QPointF(10, 14));
  tester.pump();
  EXPECT_TRUE(model.volumeMuted());
  EXPECT_EQ(writesOf(platform::audio_property::kMute), 1u);
  EXPECT_TRUE(tester.hasSemanticsLabel("Unmute"));
  // Four movements of a press: four writes, and the first unmutes.
  audio.clearWrites();
  // The press counts as the first of the four writes and the release adds none. The last point is
  // 70 into a track of 56, so the volume is clamped to 1.
  tester.press({24 + 10, 14});
  tester.moveTo({24 + 20, 14});
  tester.moveTo({24 + 30, 14});
  tester.moveTo({24 + 70, 14});
  tester.release();
  tester.pump();
  EXPECT_FALSE(model.volumeMuted());
  EXPECT_EQ(writesOf(platform::audio_property::kVolumeScalar), 4u);
  EXPECT_EQ(model.volume(), 1.0f);
}

// The device does have a volume here; the model's flag alone must stop both the mute button and
// the slider.
TEST_F(LockCardVolumeBehaviourTest, AnUnsupportedOutputIgnoresInput) {
  model.volumeSupported.set(false);
  tester.pump();
  audio.clearWrites();
  tester.tap(QPointF(10, 14));
  tester.tap(QPointF(50, 14));
  tester.pump();
  EXPECT_TRUE(audio.writes().empty());
  EXPECT_FALSE(model.volumeMuted());
  // The row says why, once the pointer comes back and rests on it.
  tester.exitWindow();
  tester.hover({50, 14});
  // Long enough for the pointer's rest to bring up the hint.
  seconds(1);
  EXPECT_TRUE(tester.hasText("Fixed volume output"));
}

class LockCardPickerTest : public testing::Test, protected testing_support::LockCardViewsFixture {
 protected:
  void show() {
    model.presented.set(true);
    tester.pumpView(tk::make<LockCardView>(model), kCard);
  }
  // Works only while the built-in speakers are the output, since the label names them. A failed
  // ASSERT leaves this helper but not the test that called it, and the second spent settling
  // counts towards the picker's automatic closing.
  void open() {
    ASSERT_TRUE(tester.tapSemantics("Audio Output: MacBook Pro Speakers"));
    settle();
    ASSERT_TRUE(model.outputPickerOpen());
  }
};

TEST_F(LockCardPickerTest, OpenPickConnectAndClose) {
  show();
  open();
  EXPECT_TRUE(tester.hasText("Audio Output"));
  EXPECT_TRUE(tester.hasSemanticsLabel("MacBook Pro Speakers, in use"));
  // The card's own parts cannot be clicked under the picker.
  std::vector<LockCardModel::Command> commands;
  model.onCommand = [&](LockCardModel::Command c) { commands.push_back(c); };
  // The middle of the controls row, where the transport buttons sit when the picker is closed.
  tester.tap(QPointF(196, 128));
  tester.pump();
  EXPECT_TRUE(commands.empty());

  // Kept as a point because the row's state changes once it is tapped.
  const QPointF row = tester.findSemantics("Studio Headphones")->rect.center();
  tester.tap(row);
  tester.pump();
  EXPECT_TRUE(tester.hasText("Connecting…"));
  // Busy: every row is disabled.
  tester.tap(tester.findSemantics("MacBook Pro Speakers, in use")->rect.center());
  tester.pump();
  // Picking the current device normally closes the picker, so a still-running switch to the
  // headphones shows that the tap was ignored.
  EXPECT_EQ(model.switchState(), LockCardModel::SwitchState::connecting(kHeadphones));
  // The name changes within 0.2 s, but the picker stays up a little longer to show the result,
  // which is why closing is checked only after more time has passed.
  seconds(0.2);
  EXPECT_EQ(model.outputName(), "Studio Headphones");
  seconds(0.3);
  settle();
  EXPECT_FALSE(model.outputPickerOpen());
  EXPECT_TRUE(tester.hasSemanticsLabel("Audio Output: Studio Headphones"));
}

TEST_F(LockCardPickerTest, AFailureShowsTheBannerAndRetryConnectsAgain) {
  // Set before the pick so that the first attempt fails. It stays in force, so a retry would fail
  // as well if given time.
  audio.setWriteFails(platform::kAudioSystemObject, {platform::audio_property::kDefaultOutputDevice}, true);
  show();
  open();
  tester.tap(tester.findSemantics("Studio Headphones")->rect.center());
  seconds(0.3);
  EXPECT_TRUE(tester.hasText("Couldn't connect to Studio Headphones"));
  ASSERT_TRUE(tester.tapSemantics("Retry"));
  // Pumps without advancing the clock by a set time, so the retry is seen while connecting and
  // before it can fail again.
  tester.pump();
  EXPECT_EQ(model.switchState(), LockCardModel::SwitchState::connecting(kHeadphones));
  EXPECT_TRUE(tester.hasText("Connecting…"));
}

// A long device name is cut at least 16 points before Retry: 6 points of
// row spacing either side of a spacer of at least 4.
TEST_F(LockCardPickerTest, ALongNameInTheBannerEndsSixteenPointsBeforeRetry) {
  const QString name = "Conference Room Loudspeaker Array With A Very Long Name";
  // Added before the picker opens, with an id apart from the fixture's 50 and 51.
  audio.addDevice({.id = 52, .name = name.toStdString(), .transport = platform::kTransportUsb, .volumes = {{0, 0.5f}}});
  audio.setWriteFails(platform::kAudioSystemObject, {platform::audio_property::kDefaultOutputDevice}, true);
  show();
  open();
  tester.tap(tester.findSemantics(name)->rect.center());
  seconds(0.3);
  settle();
  // The text view keeps the full string even when its drawing is cut short, so the whole message
  // finds it.
  const QString message = "Couldn't connect to " + name;
  const auto texts = tester.findAll([&](const tk::Element& e) {
    const auto* text = dynamic_cast<const tk::Text*>(e.view().get());
    return text && text->text == message;
  });
  // An ASSERT because front() on an empty list below would be undefined.
  ASSERT_EQ(texts.size(), 1u);
  const auto retry = tester.findSemantics("Retry");
  ASSERT_TRUE(retry);
  // The two bounds hold the gap between 16 and 17 points: 6 + 4 + 6 = 16 at least, and no space
  // given away by cutting the name too early.
  EXPECT_LE(tester.rectOf(texts.front()).right(), retry->rect.left() - 16 + 0.01);
  EXPECT_GT(tester.rectOf(texts.front()).right(), retry->rect.left() - 17) << "and no further";
}

// Choosing the device already in use needs no switch, so the picker just closes. On the second
// opening, open() has already spent one second, which makes 9.1 s in total before the check.
TEST_F(LockCardPickerTest, PickingTheCurrentDeviceClosesItAndItClosesByItself) {
  show();
  open();
  tester.tap(tester.findSemantics("MacBook Pro Speakers, in use")->rect.center());
  settle();
  EXPECT_FALSE(model.outputPickerOpen());
  open();
  seconds(8.1);
  EXPECT_FALSE(model.outputPickerOpen());
}

TEST_F(LockCardPickerTest, OneDeviceShowsTheNoteAndSixScrollWithTheWheel) {
  // Removed before opening, so the speakers are the sole device in the list.
  audio.removeDevice(kHeadphones);
  show();
  open();
  EXPECT_TRUE(tester.hasText("No other audio devices found"));
  tester.tapSemantics("Back");
  settle();
  // Five monitors and the built-in speakers make the six rows.
  for (platform::AudioObjectId id = 60; id < 65; ++id) {
    audio.addDevice({.id = id, .name = "Monitor " + std::to_string(id), .transport = platform::kTransportUsb});
  }
  open();
  // The last row has a semantics node before it is scrolled into view, so its position can be
  // compared. A positive wheel delta moves the rows up, hence the smaller top afterwards.
  const double before = tester.findSemantics("Monitor 64")->rect.top();
  tester.scroll(QPointF(196, 100), 40);
  tester.pump();
  EXPECT_LT(tester.findSemantics("Monitor 64")->rect.top(), before);
}

// The model reacts inside set() itself, so both effects are checked without pumping a frame.
TEST_F(LockCardPickerTest, PresentedClosesThePickerOrRefreshesTheVolume) {
  show();
  open();
  model.presented.set(false);
  EXPECT_FALSE(model.outputPickerOpen());
  audio.clearWrites();
  // A stale value, different from the device's 0.4, so that the fresh reading shows when the card
  // is presented again.
  model.volume.set(0.1f);
  model.presented.set(true);
  EXPECT_FLOAT_EQ(model.volume(), 0.4f);
}

class LockCardMotionBehaviourTest : public testing::Test, protected testing_support::LockCardViewsFixture {
 protected:
  // Whether the sweep's light shows over the empty top of the card.
  bool sweeping() {
    // Pumps first so that a change just made is in the picture. At ratio 1 pixels equal points,
    // and row 4 lies above the artwork, which begins at 16, so visible ink there comes from the
    // sweep.
    tester.pump();
    const QImage image = tester.paint(1.0);
    for (int x = 0; x < image.width(); x += 4) {
      if (image.pixelColor(x, 4).alpha() > 0) return true;
    }
    return false;
  }
};

// The token's value at mounting is the baseline: 3 is not 0, yet nothing sweeps. Raising it to 4
// starts one sweep, which is visible after 0.2 s and gone by 0.8 s.
TEST_F(LockCardMotionBehaviourTest, OneSweepPerRaisedTokenAndNoneForTheFirst) {
  model.sweepToken.set(3);
  model.presented.set(true);
  tester.pumpView(tk::make<LockCardView>(model), kCard);
  settle();
  EXPECT_FALSE(sweeping());
  model.sweepToken.set(4);
  seconds(0.2);
  EXPECT_TRUE(sweeping());
  seconds(0.6);
  EXPECT_FALSE(sweeping());
  tk::MotionSettings::setReduceMotion(true);
  // Another raise, this time under reduced motion, which must not start a sweep.
  model.sweepToken.set(5);
  seconds(0.4);
  EXPECT_FALSE(sweeping());
}

// Frames cost power on a lock screen, so each way of standing still is checked by the absence of a
// scheduled frame: paused, asleep while playing, and reduced motion.
TEST_F(LockCardMotionBehaviourTest, TheWaveformAsksForNoFrameWhileStill) {
  model.presented.set(true);
  model.isPlaying.set(false);
  tester.pumpView(tk::make<LockCardView>(model), kCard);
  settle();
  EXPECT_FALSE(tester.hasScheduledFrame());
  seconds(1);
  EXPECT_FALSE(tester.hasScheduledFrame());
  // The counter-check: without it, a waveform that never moved would pass the test.
  model.isPlaying.set(true);
  seconds(0.5);
  EXPECT_TRUE(tester.hasScheduledFrame());
  model.isAwake.set(false);
  settle();
  seconds(1);
  EXPECT_FALSE(tester.hasScheduledFrame());
  // Under reduced motion the bars stand still; without a duration no
  // scrubber's clock ticks either.
  model.isAwake.set(true);
  model.duration.set(std::nullopt);
  tk::MotionSettings::setReduceMotion(true);
  settle();
  EXPECT_FALSE(tester.hasScheduledFrame());
}

}  // namespace
}  // namespace runner

namespace runner {
namespace {

class LockCardTitlesTest : public testing::Test, protected testing_support::LockCardViewsFixture {
 protected:
  LockCardTitlesTest() {
    model.presented.set(true);
    model.isPlaying.set(false);  // the bars and the clock stand still
    tester.pumpView(tk::make<LockCardView>(model), kCard);
    settle();
  }
  // Where the title line with this text is drawn; empty when it is not.
  QRectF lineRect(const QString& text) {
    // Matches by text because the old and new lines may both exist during a change.
    const auto found = tester.findAll([&](const tk::Element& e) {
      const auto* line = dynamic_cast<const FadingText*>(e.view().get());
      return line && line->props.text == text;
    });
    return found.empty() ? QRectF() : tester.rectOf(found.front());
  }
  // The id is raised last, so the title and direction are already in place when the change of
  // track is noticed.
  void changeTrack(const QString& title, int direction) {
    model.title.set(title);
    model.trackDirection.set(direction);
    model.trackID.set(model.trackID() + 1);
  }
};

// Direction 1 enters from 10 points to the right, -1 from 10 to the left, and 0 from 4 points
// below. The line's home is (84, 22).
TEST_F(LockCardTitlesTest, ANewTitleSlidesInByTheDirectionOrRisesWithoutOne) {
  struct Case {
    const char* title;
    int direction;
    QPointF start;  // offset from its place just after its delay
  };
  const Case cases[] = {{"Next One", 1, {10, 0}}, {"Previous One", -1, {-10, 0}}, {"Any Other", 0, {0, 4}}};
  for (const Case& c : cases) {
    changeTrack(c.title, c.direction);
    // About 5 ms of movement have passed at this point, so the offsets are compared with some
    // slack; after settling the place must be exact.
    seconds(0.06);  // the title's 0.055 s delay has just run out
    const QRectF early = lineRect(c.title);
    EXPECT_NEAR(early.left() - 84, c.start.x(), 1.0) << c.title;
    EXPECT_NEAR(early.top() - 22, c.start.y(), 0.5) << c.title;
    settle();
    EXPECT_EQ(lineRect(c.title).topLeft(), QPointF(84, 22)) << c.title;
  }
}

// Hiding or showing details swaps the artwork's content on the glyph pop,
// at once; a new artwork still waits its 0.04 s and eases out.
TEST_F(LockCardTitlesTest, TheArtworkSwapsOnTheGlyphPopForDetailsAndEasesOutForANewArtwork) {
  // Multiplies the opacities of the element and its ancestors, since a fade may sit on a wrapper.
  // It returns -1 for a missing element, which keeps that apart from one that is present but fully
  // transparent.
  const auto opacityOf = [this](int identity) {
    const tk::Element* e = tester.find(tk::Key(identity));
    if (!e) return -1.0;
    double opacity = 1.0;
    for (const tk::Element* up = e; up; up = up->parent())
      if (const auto* o = dynamic_cast<const tk::Opacity*>(up->view().get())) opacity *= o->opacity;
    return opacity;
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    // A function and not a number, because it is read after the change: a new artwork raises the
    // version it returns.
    std::function<int()> identity;
    bool immediate;
  };
  // The order matters: the second row undoes the first, and the third needs the details shown
  // again. Hidden content is keyed by -1 and shown content by the artwork's version.
  const Case cases[] = {
      {"details hidden", [this] { model.hideDetails.set(true); }, [] { return -1; }, true},
      {"details shown", [this] { model.hideDetails.set(false); }, [this] { return model.artworkVersion(); }, true},
      {"a new artwork", [this] { model.artworkVersion.set(model.artworkVersion() + 1); },
       [this] { return model.artworkVersion(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    // Chosen below the 0.04 s delay: the pop has already become visible by now, while a new
    // artwork must still be at exactly 0.
    seconds(0.025);
    const double early = opacityOf(c.identity());
    if (c.immediate) {
      EXPECT_GT(early, 0.02) << "no delay";
    } else {
      EXPECT_EQ(early, 0.0) << "waits its delay";
    }
    settle();
    EXPECT_DOUBLE_EQ(opacityOf(c.identity()), 1.0);
  }
}

// With details hidden the line's text does not depend on the track, so a change must not make it
// slide. At 0.1 s a title that did move would be past its 0.055 s delay and away from its place.
TEST_F(LockCardTitlesTest, HiddenDetailsKeepOneLineThroughTrackChanges) {
  model.hideDetails.set(true);
  settle();
  changeTrack("Behind the Lock", 1);
  seconds(0.1);
  EXPECT_EQ(lineRect("Now Playing").topLeft(), QPointF(84, 22));
  EXPECT_TRUE(lineRect("Behind the Lock").isEmpty());
}

}  // namespace
}  // namespace runner
