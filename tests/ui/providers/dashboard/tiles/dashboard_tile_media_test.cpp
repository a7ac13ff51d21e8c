/*
 * Tests the now-playing tile and chip: progress line, title and artist text, transport buttons,
 * artwork accent, and the moving bars and sheen. Snapshots made by song() are wrapped in a task
 * and pumped, and the result is read from layout, labels or pixels. Button commands cross a
 * message bus to the media test host, so they need a pump to arrive. The accent cache, the
 * messenger and the motion setting are global, so the fixture resets them around each test.
 */
#include "ui/providers/dashboard/tiles/dashboard_tile_media.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "toolkit/channels/message_bus.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/semantics.h"
#include "ui/media_test_host.h"
#include "ui/providers/now_playing/card/artwork_accent.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using testing::MediaTestHost;

// Encodes a real 24 by 24 picture of one colour, because the accent is worked out from encoded
// image bytes.
tk::Bytes pngOf(QColor color) {
  QImage image(24, 24, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return tk::Bytes(png.begin(), png.end());
}

class MediaTileTest : public ::testing::Test {
 protected:
  MediaTileTest() : bus_(tester_.scheduler()), host_(bus_.host(), log_) {
    setUiMessenger(&bus_.ui());
    // An accent cached by an earlier test would hide whether this one had to resolve it.
    resetArtworkAccentCacheForTesting();
    actions_->startAutoCollapse = [this] { ++autoCollapses_; };
  }
  ~MediaTileTest() override {
    setUiMessenger(nullptr);
    // Two settings outlive a test: the messenger, which would point at a destroyed bus, and
    // reduced motion, which would still the next test's animations.
    tk::MotionSettings::setReduceMotion(false);
  }

  DashboardTaskPtr task(NowPlayingSnapshot snapshot) {
    return std::make_shared<NowPlayingTask>(tester_.scheduler().now(), std::move(snapshot));
  }
  // A playing song with no duration and no artwork; the tests add what they need.
  NowPlayingSnapshot song(std::optional<std::string> artist = "Artist") {
    NowPlayingSnapshot snapshot;
    snapshot.bundleIdentifier = "com.example.player";
    snapshot.title = "Song";
    snapshot.artist = std::move(artist);
    snapshot.playing = true;
    return snapshot;
  }
  // The window is exactly the secondary tile, 348 by 40. Stacked is handed on through TileCorners
  // and changes how title and artist are laid out.
  void showTile(const DashboardTaskPtr& nowPlaying, bool stacked = false, double width = 348) {
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(),
                                         tk::make<TileCorners>(false, false, stacked,
                                                               nowPlayingTile(nowPlaying, TileSize::secondary,
                                                                              actions_, width))),
                     {348, 40});
  }

  tk::ViewTester tester_;
  tk::MessageBus bus_;
  // Declared before host_, which is given it on construction.
  std::vector<std::string> log_;
  MediaTestHost host_;
  std::shared_ptr<DashboardActions> actions_ = std::make_shared<DashboardActions>(*DashboardActions::none());
  int autoCollapses_{0};
};

TEST_F(MediaTileTest, ProgressLineShowsTheShareComputedAtBuild) {
  const struct {
    const char* name;
    std::optional<double> duration;
    double elapsed;
    bool playing;
    std::optional<double> filledUpTo;  // share of the line; none: no line
  } cases[] = {
      {"no duration", std::nullopt, 10, true, std::nullopt},
      {"a duration under 1 ms", 0.0004, 0, true, std::nullopt},
      {"a quarter", 200, 50, false, 0.25},
      {"beyond the end stays full", 200, 400, false, 1.0},
  };
  // Song() starts out playing, so each case sets its own state; the two that measure a fill are
  // paused, which keeps the share fixed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto snapshot = song();
    snapshot.durationSeconds = c.duration;
    snapshot.elapsedSeconds = c.elapsed;
    snapshot.playing = c.playing;
    showTile(task(snapshot));
    const auto* line = tester_.find(tk::Key("now-playing-progress"));
    // A duration that is missing or under 1 ms, such as 0.4 ms, gives no line at all. Fatal on a
    // mismatch, as the rest measures the line.
    ASSERT_EQ(line != nullptr, c.filledUpTo.has_value());
    if (!line) continue;
    const QRectF rect = tester_.rectOf(line);
    EXPECT_EQ(rect.left(), 46);
    EXPECT_EQ(rect.right(), 348 - 12);
    EXPECT_EQ(rect.bottom(), 40 - 3);
    const QImage image = tester_.paint(2.0);
    // The line runs from 46 to 336, 290 wide, so a quarter ends at 46 + 72.5 = 118.5. Samples 2
    // before and 4 after that point avoid the blurred end.
    const double filledX = rect.left() + rect.width() * *c.filledUpTo;
    EXPECT_GT(tk::ViewTester::colorAt(image, {filledX - 2, rect.center().y()}).lightness(), 90);
    // A full line has no empty part to sample; 400 of 200 seconds is held at 1.
    if (*c.filledUpTo < 1) {
      EXPECT_LT(tk::ViewTester::colorAt(image, {filledX + 4, rect.center().y()}).lightness(), 60);
    }
  }
}

TEST_F(MediaTileTest, TextJoinsTheArtistOnlyWhenThereIsOne) {
  const struct {
    const char* name;
    std::optional<std::string> artist;
    bool stacked;
    QString spoken;
    QString shown;
  } cases[] = {
      {"inline with artist", "Artist", false, "Song, Artist", " · Artist"},
      {"inline without artist", std::nullopt, false, "Song", "Song"},
      {"inline with an empty artist", "", false, "Song", "Song"},
      {"stacked with artist", "Artist", true, "Song, Artist", "Artist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showTile(task(song(c.artist)), c.stacked);
    EXPECT_TRUE(tester_.hasSemanticsLabel(c.spoken));
    EXPECT_TRUE(tester_.hasText(c.shown));
    // The separator belongs to the artist's text, so it can never be left standing alone when
    // there is no artist.
    EXPECT_EQ(tester_.hasText(" · "), false);
  }
}

TEST_F(MediaTileTest, ButtonsSendTheirCommandsAndRestartAutoCollapse) {
  showTile(task(song()));
  ASSERT_TRUE(tester_.tapSemantics("Previous track"));
  ASSERT_TRUE(tester_.tapSemantics("Pause"));
  ASSERT_TRUE(tester_.tapSemantics("Next track"));
  tester_.pump(tk::milliseconds(10));
  // The commands arrive in the order of the taps: 5 for previous, 2 for pause, 4 for next.
  EXPECT_EQ(host_.controlCalls, (std::vector<testing::HostCall>{{"send", 5}, {"send", 2}, {"send", 4}}));
  EXPECT_EQ(autoCollapses_, 3);

  auto paused = song();
  paused.playing = false;
  showTile(task(paused));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Play"));
}

TEST_F(MediaTileTest, AccentStaysWhileTheSameBytesResolveAgain) {
  const tk::Bytes red = pngOf(QColor(230, 30, 30));
  // The picture's accent is worked out off the loop; have it cached first.
  const auto primed = artworkAccent(red);
  // Runs the loop until the accent is in the cache, so the first tile below can find it there.
  ASSERT_TRUE(tester_.scheduler().runUntil([&] { return primed.isComplete(); }));
  auto snapshot = song();
  snapshot.playing = false;
  snapshot.durationSeconds = 100;
  snapshot.elapsedSeconds = 100;  // the progress line is all accent
  snapshot.artwork = std::make_shared<const tk::Bytes>(red);
  showTile(task(snapshot));
  tester_.pumpAndSettle();
  // At 100 of 100 seconds the line is filled throughout, so this pixel shows the accent and
  // nothing else.
  const QColor lit = tk::ViewTester::colorAt(tester_.paint(2.0), {100, 36});
  EXPECT_GT(lit.red(), lit.blue() + 80);

  // The same picture in a new buffer: resolved again, with no fade to neutral between.
  snapshot.artwork = std::make_shared<const tk::Bytes>(red);
  showTile(task(snapshot));
  // Looks every 40 ms over 400 ms, so even a short dip to the neutral colour between the two
  // pictures would be caught.
  for (int i = 0; i < 10; ++i) {
    tester_.pump(tk::milliseconds(40));
    EXPECT_EQ(tk::ViewTester::colorAt(tester_.paint(2.0), {100, 36}), lit);
  }
}

TEST_F(MediaTileTest, ChipShowsArtworkAndInItsWideFormBarsOrPause) {
  auto paused = song();
  paused.playing = false;
  const struct {
    const char* name;
    NowPlayingSnapshot snapshot;
    bool wide;
    double width;
    bool bars;
  } cases[] = {
      {"narrow", song(), false, 26, false},
      {"wide while paused", paused, true, 40, false},
      {"wide while playing", song(), true, 40, true},
  };
  // The bars need both the wide form and a playing song; the paused wide chip keeps its width of
  // 40 without them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tester_.pumpView(tk::make<tk::Center>(nowPlayingChip(task(c.snapshot), c.wide)), {100, 41});
    EXPECT_EQ(tester_.findOfType<BarsGlyph>() != nullptr, c.bars);
    EXPECT_TRUE(tester_.hasSemanticsLabel("Now playing: Song"));
    const auto* chip = tester_.findOfType<tk::Semantics>();
    EXPECT_EQ(tester_.rectOf(chip).size(), QSizeF(c.width, 24));
  }
}

TEST_F(MediaTileTest, ReducedMotionKeepsBarsAndSheenStill) {
  // With motion reduced the levels are fixed at 0.3, 1.0 and 0.6, whatever the time.
  EXPECT_EQ(BarsGlyph::barLevel(0, 0.42, true), 0.3);
  EXPECT_EQ(BarsGlyph::barLevel(1, 0.42, true), 1.0);
  EXPECT_EQ(BarsGlyph::barLevel(2, 0.42, true), 0.6);
  // Moving, each bar follows its phase, wrapping below 0.
  EXPECT_NEAR(BarsGlyph::barLevel(1, 0.8, false), 1.0, 1e-9);
  // Half a cycle gives 0.5 - 0.5 * cos(pi) = 1, so the third bar stands at its peak of 0.7.
  EXPECT_NEAR(BarsGlyph::barLevel(2, 0.1, false), 0.7 * (0.5 - 0.5 * std::cos(2 * M_PI * 0.5)), 1e-9);

  tk::MotionSettings::setReduceMotion(true);
  tester_.pumpView(tk::make<tk::Center>(nowPlayingChip(task(song()), true)), {100, 41});
  // A frame asked for by the first layout is used up here; one still scheduled afterwards would
  // mean the bars move.
  tester_.pump(tk::milliseconds(16));
  EXPECT_FALSE(tester_.hasScheduledFrame());

  showTile(task(song()));
  tester_.pumpAndSettle();
  const QImage before = tester_.paint(1.0);
  tester_.hover({200, 20});
  tester_.pump(tk::milliseconds(300));
  EXPECT_FALSE(tester_.hasScheduledFrame());
  // Equal pictures before and during the hover show that no sheen is drawn at all, not merely that
  // it stands still.
  EXPECT_EQ(tester_.paint(1.0), before);
}

TEST_F(MediaTileTest, SheenPlaysOncePerHover) {
  showTile(task(song()));
  tester_.pumpAndSettle();
  tester_.hover({200, 20});
  // The frame after the pointer enters starts the sheen, and a further scheduled frame shows it
  // running.
  tester_.pump(tk::milliseconds(16));
  EXPECT_TRUE(tester_.hasScheduledFrame());
  tester_.pumpAndSettle();
  // Moving within the tile does not play it again.
  tester_.hover({210, 20});
  tester_.pump(tk::milliseconds(16));
  EXPECT_FALSE(tester_.hasScheduledFrame());
}

TEST_F(MediaTileTest, OtherKindsGetAnEmptyBoxOfTheSlot) {
  auto call = std::make_shared<CallTask>(tk::WallTime{}, CallEvent{.id = "1"});
  tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), nowPlayingTile(call, TileSize::primary, actions_, 278)),
                   {348, 124});
  // The box takes the primary slot's 278 by 52, although the window is larger.
  EXPECT_EQ(tester_.rectOf(tester_.findOfType<tk::SizedBox>()).size(), QSizeF(278, 52));
}

}  // namespace
}  // namespace ui
