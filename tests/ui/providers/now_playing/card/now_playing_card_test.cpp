/*
 * Mounts the real card in a view tester at chosen values of t and checks its layout, painted
 * pixels, semantics labels and the calls that taps send to a fake media host. Repeated calls to
 * show update the mounted card, so state such as an open picker, a decoded image or a running
 * animation carries from one to the next. Time moves only when the tester is pumped, and requests
 * and answers travel in those pumps, hence the short pump after a tap. The last tests check plain
 * functions without a card.
 */
#include <gmock/gmock.h>
#include <QBuffer>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/media_test_host.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"
#include "ui/providers/now_playing/card/now_playing_activity.h"
#include "ui/providers/now_playing/card/now_playing_controls.h"
#include "ui/providers/now_playing/card/now_playing_motion.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::HostCall;
using testing::MediaTestHost;

// The argument of a seek call, for comparing with what the host recorded.
tk::Value seconds(double s) { return tk::mapOf({{"seconds", s}}); }

// Contains the title set by snapshot(), so the two must change together.
constexpr const char* kOpen = "Open Northbound in its app";

tk::Value deviceMap(std::int64_t id, const std::string& name, bool builtIn, bool current) {
  return tk::mapOf({{"id", id}, {"name", name}, {"isBuiltIn", builtIn}, {"isCurrent", current}});
}

// A 64 px square of one colour as a player would send it, PNG encoded.
std::shared_ptr<const tk::Bytes> solidArtwork(QColor color) {
  // The format has an alpha channel and PNG is lossless, so a test can compare painted colours
  // with the one it asked for, translucent ones included.
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray png;
  QBuffer buffer(&png);
  // The buffer must be open for writing before the image can be saved into it.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::make_shared<const tk::Bytes>(png.begin(), png.end());
}

// The card at a chosen t on a 360 by 136 tester, its UI messenger reaching a
// fake media host.
class NowPlayingCardTest : public ::testing::Test {
 protected:
  // The messenger is installed before any card is mounted, and the host already has answers for
  // the volume and the device list. Selecting a device has no answer here; the test that needs one
  // adds it.
  NowPlayingCardTest() : tester_(scheduler_), bus_(scheduler_), host_(bus_.host(), log_) {
    setUiMessenger(&bus_.ui());
    host_.audioAnswers["getVolume"] = MediaTestHost::replyWith(tk::mapOf({{"supported", true}, {"volume", 0.5}}));
    host_.audioAnswers["list"] = MediaTestHost::replyWith(
        tk::ValueList{deviceMap(40, "MacBook Pro Speakers", true, true), deviceMap(41, "AirPods Pro", false, false)});
  }
  ~NowPlayingCardTest() override {
    // An empty view takes the card's place first, so the card is torn down while the messenger
    // still exists. The motion settings are shared by the whole process and would otherwise leak
    // from a test that reduces motion into the next.
    tester_.pumpView(tk::SizedBox::shrink());
    setUiMessenger(nullptr);
    tk::MotionSettings::reset();
  }

  // Taken at the scheduler's current time: 30 s into a track of 200 s, which the labels show as
  // 00:30 and 03:20.
  NowPlayingSnapshot snapshot(bool playing = true) const {
    NowPlayingSnapshot s;
    s.bundleIdentifier = "com.example.Tunes";
    s.title = "Northbound";
    s.artist = "The Lanterns";
    s.playing = playing;
    s.elapsedSeconds = 30.0;
    s.durationSeconds = 200.0;
    s.timestamp = scheduler_.now();
    return s;
  }
  void show(NowPlayingSnapshot s, double t, std::optional<AudioRouteSnapshot> route = std::nullopt) {
    // A second show updates the card already in the tree. The 10 ms pump lets what the new inputs
    // scheduled run, and it also moves the clock, so animations are 10 ms old when show returns.
    tester_.pumpView(tk::make<NowPlayingCard>(std::move(s), std::move(route), [this] { ++touches_; }, t), {360, 136});
    tester_.pump(10ms);
  }
  // A rectangle in the card's own coordinates (the card sits at the top centre).
  QRectF inCard(QRectF rect, double t) const {
    // The tester is 360 wide, so a card 253 wide starts at 53.5, and that much is taken off x. At
    // a width of 360 the shift is zero.
    return rect.translated(-(360.0 - NowPlayingCard::sizeAt(t).width()) / 2.0, 0.0);
  }
  // Matches the exact type of the view, not types derived from it. An index out of range gives an
  // empty rectangle, so a missing view shows up as a failed comparison and not as a crash.
  QRectF rectOfType(const std::type_info& type, std::size_t index, double t) const {
    auto all = tester_.findAll([&type](const tk::Element& e) { return typeid(*e.view()) == type; });
    return index < all.size() ? inCard(tester_.rectOf(all[index]), t) : QRectF();
  }
  // The first view with exactly this text, or null. Tests use the null to show that a text is
  // absent from the tree, not merely invisible.
  const tk::Element* textElement(const QString& text) const {
    for (tk::Element* e : tester_.findAllOfType<tk::Text>())
      if (static_cast<const tk::Text&>(*e->view()).text == text) return e;
    return nullptr;
  }
  // The opacity a view is drawn at, through every Opacity above it.
  static double opacityOf(const tk::Element* element) {
    // Nested opacities multiply, so two of 0.5 give 0.25.
    double opacity = 1.0;
    for (const tk::Element* up = element; up; up = up->parent())
      if (const auto* o = dynamic_cast<const tk::Opacity*>(up->view().get())) opacity *= o->opacity;
    return opacity;
  }
  std::vector<HostCall> activations() const {
    std::vector<HostCall> out;
    for (const HostCall& call : host_.controlCalls)
      if (call.method == "activateSourceApp") out.push_back(call);
    return out;
  }

  // The scheduler comes first because the tester and the bus are built on it, and log_ precedes
  // host_, which is constructed with it.
  tk::ManualScheduler scheduler_;
  tk::ViewTester tester_;
  tk::MessageBus bus_;
  std::vector<std::string> log_;
  MediaTestHost host_;
  int touches_{0};
};

TEST_F(NowPlayingCardTest, ArtworkTitleAndIndicatorFollowTheLayoutTable) {
  // The rows are in the card's own coordinates. The middle row is the exact midpoint of the other
  // two, as for the artwork's side, (26 + 56) / 2 = 41, or the card's width, (253 + 360) / 2 =
  // 306.5. The title's width is what remains after its left edge and a right inset of 36, 47 or
  // 58.
  const struct {
    double t;
    QRectF artwork;
    double titleLeft, titleTop, titleHeight, titleWidth;
    QRectF indicator;
  } rows[] = {
      {0.0, {8, 7.5, 26, 26}, 43, 13, 15, 253 - 43 - 36, {223, 13, 22, 15}},
      {0.5, {12, 10.75, 41, 41}, 63.5, 16, 17, 306.5 - 63.5 - 47, {268.5, 19.5, 19, 13.5}},
      {1.0, {16, 14, 56, 56}, 84, 19, 19, 360 - 84 - 58, {314, 26, 16, 12}},
  };
  NowPlayingSnapshot s = snapshot();
  s.artwork = solidArtwork(Qt::red);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.t);
    show(s, row.t);
    // The first SlideSwap in the tree holds the artwork and the second the title, so the order of
    // the two in the card matters to these tests.
    EXPECT_EQ(rectOfType(typeid(SlideSwap), 0, row.t), row.artwork);
    const QRectF title = rectOfType(typeid(SlideSwap), 1, row.t);
    EXPECT_DOUBLE_EQ(title.left(), row.titleLeft);
    EXPECT_DOUBLE_EQ(title.top(), row.titleTop);
    EXPECT_DOUBLE_EQ(title.height(), row.titleHeight);
    EXPECT_DOUBLE_EQ(title.width(), row.titleWidth);
    EXPECT_EQ(rectOfType(typeid(MorphIndicator), 0, row.t), row.indicator);
    // Painted at ratio 2, the artwork fills its square and stops at its edge.
    const QImage image = tester_.paint(2.0);
    // The painted image is in the tester's coordinates, so the shift that inCard removed is added
    // back.
    const double cardLeft = (360.0 - NowPlayingCard::sizeAt(row.t).width()) / 2.0;
    const QRectF art = row.artwork.translated(cardLeft, 0);
    EXPECT_EQ(tk::ViewTester::colorAt(image, art.center()), QColor(Qt::red));
    EXPECT_EQ(tk::ViewTester::colorAt(image, art.center() + QPointF(art.width() / 2 - 1.5, 0)), QColor(Qt::red));
    EXPECT_EQ(tk::ViewTester::colorAt(image, art.center() - QPointF(art.width() / 2 + 1, 0)).alpha(), 0);
  }
  NowPlayingSnapshot noArtist = snapshot();
  noArtist.artist.reset();
  show(noArtist, 1.0);
  // Without an artist row the title sits 3.5 px lower than the 19 in the table.
  EXPECT_DOUBLE_EQ(rectOfType(typeid(SlideSwap), 1, 1.0).top(), 22.5);
}

TEST_F(NowPlayingCardTest, ASecondOfPlayRebuildsAndRepaintsOnlyTheTimesAndTheTrack) {
  tk::MotionSettings::setReduceMotion(true);  // the bars stand still
  show(snapshot(), 1.0);
  ASSERT_TRUE(textElement("00:30"));
  const tk::Element* title = tester_.findOfType<TitleLink>();
  ASSERT_TRUE(title);
  // Kept to compare the view object itself: building the card again would give the element a new
  // one, even with the same text.
  const tk::ViewPtr titleView = title->view();
  // With the 10 ms in show, the pumps bring the position to about 31.03 s, which reads 00:31.
  tester_.pump(1s);
  tester_.pump(20ms);
  EXPECT_TRUE(textElement("00:31"));
  EXPECT_EQ(title->view(), titleView) << "the rest of the card was not built again";
  // The elapsed time at 76 and the track at 73 to 91: nothing above or below.
  const QRectF damaged = tester_.root().damagedRect();
  EXPECT_FALSE(damaged.isEmpty()) << "a part of the card, not all of it";
  // The allowed band runs from y 70 to 94, a 3 px margin around the track's 73 to 91.
  EXPECT_TRUE(QRectF(0, 70, 360, 24).contains(damaged)) << damaged.top() << " " << damaged.bottom();
}

TEST_F(NowPlayingCardTest, ThePillShowsOnlyArtworkTitleAndIndicatorAndTakesNoTaps) {
  show(snapshot(), 0.0);
  // Every inked pixel at ratio 2 lies on one of the three.
  const QImage image = tester_.paint(2.0);
  // Left in the tester's coordinates, without inCard, because they are compared with pixels of the
  // painted image.
  const QRectF shown[] = {tester_.rectOf(tester_.findAllOfType<SlideSwap>()[0]),
                          tester_.rectOf(tester_.findAllOfType<SlideSwap>()[1]),
                          tester_.rectOf(tester_.findOfType<MorphIndicator>())};
  int stray = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) == 0) continue;
      // The centre of the pixel in view units: at ratio 2, pixel 0 lies at 0.25.
      const QPointF at((x + 0.5) / 2.0, (y + 0.5) / 2.0);
      // One unit of slack on each side allows for soft edges. A pixel is stray when none of the
      // three grown rectangles contains it.
      stray += std::none_of(std::begin(shown), std::end(shown),
                            [&at](const QRectF& r) { return r.adjusted(-1, -1, 1, 1).contains(at); });
    }
  }
  EXPECT_EQ(stray, 0);
  for (const char* label : {"Previous track", "Pause", "Next track", "Audio Output: This Mac", "Mute"})
    EXPECT_FALSE(tester_.hasSemanticsLabel(label)) << label;
  EXPECT_EQ(textElement("The Lanterns"), nullptr);
  const QRectF art = tester_.rectOf(tester_.findAllOfType<SlideSwap>()[0]);
  const QRectF title = tester_.rectOf(tester_.findAllOfType<SlideSwap>()[1]);
  tester_.tap(art.center());
  tester_.tap(QPointF(title.left() + 10, title.center().y()));
  tester_.pump(10ms);
  EXPECT_TRUE(activations().empty());

  // Slightly short of fully open, the same two taps already work.
  show(snapshot(), 0.96);
  const QRectF openArt = tester_.rectOf(tester_.findAllOfType<SlideSwap>()[0]);
  const QRectF openTitle = tester_.rectOf(tester_.findAllOfType<SlideSwap>()[1]);
  tester_.tap(openArt.center());
  tester_.pump(10ms);
  tester_.tap(QPointF(openTitle.left() + 10, openTitle.center().y()));
  tester_.pump(10ms);
  // One call for the artwork and one for the title. The touch count of 2 also shows that the taps
  // on the pill touched nothing.
  EXPECT_EQ(activations(), (std::vector<HostCall>(2, HostCall{"activateSourceApp", "com.example.Tunes"})));
  EXPECT_EQ(touches_, 2);
}

TEST_F(NowPlayingCardTest, TheArtistRowIsRevealedBetween03And065) {
  show(snapshot(), 0.3);
  // At the very start of the range the row is missing from the tree, not just drawn at opacity 0.
  EXPECT_EQ(textElement("The Lanterns"), nullptr);
  show(snapshot(), 1.0);
  // Read into a number now, since the next show changes the layout the element belongs to.
  const double settledTop = tester_.rectOf(textElement("The Lanterns")).top();
  // The middle of the range: (0.475 - 0.3) / (0.65 - 0.3) = 0.5, hence half the opacity, with the
  // row 2 px above its settled place.
  show(snapshot(), 0.475);
  const tk::Element* artist = textElement("The Lanterns");
  ASSERT_NE(artist, nullptr);
  EXPECT_DOUBLE_EQ(opacityOf(artist), 0.5);
  EXPECT_DOUBLE_EQ(tester_.rectOf(artist).top(), settledTop - 2.0);
}

TEST_F(NowPlayingCardTest, WithoutADurationThereAreNoTimesNorTrackAndTheTransportSitsAt88) {
  // A missing duration and one of zero must lead to the same layout.
  for (std::optional<double> duration : {std::optional<double>(), std::optional<double>(0.0)}) {
    NowPlayingSnapshot s = snapshot();
    s.durationSeconds = duration;
    show(s, 1.0);
    EXPECT_EQ(tester_.findOfType<ScrubTrack>(), nullptr);
    EXPECT_EQ(textElement("00:30"), nullptr);
    EXPECT_EQ(tester_.findSemantics("Pause")->rect.top(), 88.0);
    // The skip buttons start 2 px below the top of the play button, so both tops are checked.
    EXPECT_EQ(tester_.findSemantics("Next track")->rect.top(), 90.0);
  }
  show(snapshot(), 1.0);
  // With the times shown the transport moves down by 7 px, from 88 to 95.
  EXPECT_EQ(tester_.findSemantics("Pause")->rect.top(), 95.0);
  EXPECT_NE(textElement("00:30"), nullptr);
  EXPECT_NE(textElement("03:20"), nullptr);
}

TEST_F(NowPlayingCardTest, SpokenWordGetsFifteenSecondSkipsAndTheSpeedOnlyWithAnArtist) {
  // Paused, so the position stays at exactly 30 s and the skip below asks for 30 + 15 = 45.
  NowPlayingSnapshot s = snapshot(false);
  s.bundleIdentifier = "com.apple.podcasts";
  s.artist.reset();
  show(s, 1.0);
  EXPECT_TRUE(tester_.hasSemanticsLabel("Back 15 seconds"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Forward 15 seconds"));
  EXPECT_FALSE(tester_.hasSemanticsLabel("Previous track"));
  // The speed capsule is missing although the source is spoken word, because the snapshot has no
  // artist.
  EXPECT_FALSE(tester_.hasSemanticsLabel("Playback speed 1.0x"));

  ASSERT_TRUE(tester_.tapSemantics("Forward 15 seconds"));
  tester_.pump(10ms);
  EXPECT_EQ(host_.controlCalls.back(), (HostCall{"seek", seconds(45)}));
}

TEST_F(NowPlayingCardTest, TheSpeedCapsuleCyclesFromOnePointZero) {
  NowPlayingSnapshot s = snapshot();
  s.bundleIdentifier = "com.apple.podcasts";
  show(s, 1.0);
  EXPECT_TRUE(tester_.hasText("1.0x"));
  ASSERT_TRUE(tester_.tapSemantics("Playback speed 1.0x"));
  tester_.pump(200ms);
  // The label follows the tap at once; the fake host never reports a new speed back through a
  // snapshot.
  EXPECT_TRUE(tester_.hasSemanticsLabel("Playback speed 1.25x"));
  EXPECT_TRUE(tester_.hasText("1.25x"));
  EXPECT_EQ(host_.controlCalls.back(), (HostCall{"setSpeed", 1.25}));
}

TEST_F(NowPlayingCardTest, TheCardsLabelsNameWhatItShows) {
  show(snapshot(), 1.0);
  for (const char* label : {"Playing.", kOpen, "Previous track", "Pause", "Next track", "Audio Output: This Mac"})
    EXPECT_TRUE(tester_.hasSemanticsLabel(label)) << label;
  show(snapshot(false), 1.0);
  EXPECT_TRUE(tester_.hasSemanticsLabel("Paused."));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Play"));
  ASSERT_TRUE(tester_.tapSemantics("Play"));
  tester_.pump(10ms);
  // Play sends the same toggle command, 2, that Pause sends in the next test.
  EXPECT_EQ(host_.controlCalls.back(), (HostCall{"send", 2}));
}

TEST_F(NowPlayingCardTest, TheTransportSendsItsCommands) {
  show(snapshot(), 1.0);
  // The taps are made without a pump between them, so the check also covers the order in which the
  // calls arrive.
  for (const char* label : {"Previous track", "Pause", "Next track"}) ASSERT_TRUE(tester_.tapSemantics(label));
  tester_.pump(10ms);
  EXPECT_EQ(host_.controlCalls, (std::vector<HostCall>{{"send", 5}, {"send", 2}, {"send", 4}}));
}

// ---- Scrubbing ----

class ScrubbingTest : public NowPlayingCardTest {
 protected:
  // Paused at 30 of 200 s, so no time label moves on its own while a drag is under way.
  void SetUp() override { show(snapshot(false), 1.0); }
  // The scrub track lies at x 56..304 and y 73..91 of the card.
  static QPointF onTrack(double fraction) { return {56.0 + 248.0 * fraction, 82.0}; }
  std::vector<HostCall> seeks() const {
    std::vector<HostCall> out;
    for (const HostCall& call : host_.controlCalls)
      if (call.method == "seek") out.push_back(call);
    return out;
  }
};

TEST_F(ScrubbingTest, AClickSeeksAtOnce) {
  // A fraction of 0.25 is x = 56 + 62 = 118 and stands for 50 of the 200 s.
  tester_.tap(onTrack(0.25));
  tester_.pump(10ms);
  EXPECT_EQ(seeks(), std::vector<HostCall>{(HostCall{"seek", seconds(50)})});
  EXPECT_TRUE(tester_.hasText("00:50")) << "the target shows until the player catches up";
}

TEST_F(ScrubbingTest, ADragPreviewsWithTheRemainingTimeAndCommitsOnce) {
  tester_.press(onTrack(0.25));
  // The pointer moves in two steps, and the preview must follow the last one: 0.5 is 100 s played
  // and 100 s left, so 01:40 appears both with and without the minus sign.
  tester_.moveTo(onTrack(0.3));
  tester_.pump(16ms);
  tester_.moveTo(onTrack(0.5));
  tester_.pump(16ms);
  EXPECT_TRUE(tester_.hasText("-01:40"));
  EXPECT_TRUE(tester_.hasText("01:40"));
  // Nothing is sent while the pointer is down; the single seek comes with the release.
  EXPECT_TRUE(seeks().empty());
  tester_.release();
  tester_.pump(10ms);
  EXPECT_EQ(seeks(), std::vector<HostCall>{(HostCall{"seek", seconds(100)})});
  EXPECT_FALSE(tester_.hasText("-01:40"));
}

TEST_F(ScrubbingTest, ACancelledDragDropsThePreviewAndSeeksNowhere) {
  tester_.press(onTrack(0.25));
  tester_.moveTo(onTrack(0.6));
  tester_.pump(16ms);
  // At 0.6 the preview stands at 120 s, which leaves 80 s, or 01:20. After the cancel the label is
  // back at the reported 00:30.
  EXPECT_TRUE(tester_.hasText("-01:20"));
  tester_.cancel();
  tester_.pump(10ms);
  EXPECT_FALSE(tester_.hasText("-01:20"));
  EXPECT_TRUE(tester_.hasText("00:30"));
  EXPECT_TRUE(seeks().empty());
}

// ---- Layers that come and go ----

// The artist row, the times and the scrub tooltip come and go ahead of the
// volume and the transport: those keep their state (no second volume read,
// no disk sliding over from a neighbour).
TEST_F(NowPlayingCardTest, ALayerComingOrGoingLeavesTheControlsAfterItTheirState) {
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"the scrub tooltip shows",
       [this] {
         // The same points that onTrack gives for 0.25 and 0.5. The pointer stays down, so the
         // tooltip is still showing when the checks run.
         tester_.press({56.0 + 248.0 * 0.25, 82.0});
         tester_.moveTo({56.0 + 248.0 * 0.5, 82.0});
         tester_.pump(16ms);
         EXPECT_TRUE(tester_.hasText("-01:40"));
       }},
      {"the artist goes",
       [this] {
         NowPlayingSnapshot s = snapshot();
         s.artist.reset();
         show(s, 1.0);
       }},
      {"the duration goes",
       [this] {
         NowPlayingSnapshot s = snapshot();
         s.durationSeconds.reset();
         show(s, 1.0);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    show(snapshot(), 1.0);
    // Lets the volume read and any animation left from the case before finish, so that the values
    // taken below are settled.
    tester_.pump(300ms);
    // Returns a state only when exactly one element matches. None or several give null, which the
    // assertions below turn into a failure instead of comparing the wrong element.
    const auto stateOf = [this](const std::function<bool(const tk::Element&)>& match) -> const tk::StateBase* {
      const auto all = tester_.findAll(match);
      return all.size() == 1 ? all.front()->state() : nullptr;
    };
    const auto volume = [&] {
      return stateOf([](const tk::Element& e) { return typeid(*e.view()) == typeid(VolumeControl); });
    };
    // The primary disk is the one white colour box.
    const auto disk = [&] {
      return stateOf([](const tk::Element& e) {
        const auto* box = dynamic_cast<const tk::AnimatedColorBox*>(e.view().get());
        return box && box->color == QColor(Qt::white);
      });
    };
    // The addresses serve as identity: the same state object after the change means the element
    // was kept and not mounted anew.
    const tk::StateBase* volumeBefore = volume();
    const tk::StateBase* diskBefore = disk();
    ASSERT_NE(volumeBefore, nullptr);
    ASSERT_NE(diskBefore, nullptr);
    // A volume control that was mounted again would ask the host again, so the number of reads is
    // a second check on its identity.
    const auto volumeReads = [this] {
      return std::count_if(host_.audioCalls.begin(), host_.audioCalls.end(),
                           [](const HostCall& c) { return c.method == "getVolume"; });
    };
    const auto readsBefore = volumeReads();

    change.apply();
    tester_.pump(16ms);
    EXPECT_EQ(volume(), volumeBefore);
    EXPECT_EQ(disk(), diskBefore);
    EXPECT_EQ(volumeReads(), readsBefore);
    // The white disk stands on the middle slot, beside its left edge, and
    // not on "Previous track".
    const bool hasTimes = tester_.hasText("03:20");
    const double b = hasTimes ? 95.0 : 88.0;
    const QImage image = tester_.paint();
    EXPECT_GT(tk::ViewTester::colorAt(image, {168, b + 16}).lightness(), 230);
    // Nearly transparent here means that no white disk is drawn over the neighbouring slot.
    EXPECT_LT(tk::ViewTester::colorAt(image, {125, b + 16}).alpha(), 40);
    // Ends the press begun by the tooltip case, so the next case does not start in the middle of a
    // drag.
    tester_.release();
    tester_.pump(16ms);
  }
}

// ---- The picker ----

TEST_F(NowPlayingCardTest, ThePickerReplacesThePlayerUntilTFallsTo09) {
  show(snapshot(), 1.0);
  ASSERT_TRUE(tester_.tapSemantics("Audio Output: This Mac"));
  tester_.pump(300ms);
  EXPECT_TRUE(tester_.hasText("Audio Output"));
  // The suffix comes from the device that the host's list marks as current.
  EXPECT_TRUE(tester_.hasSemanticsLabel("MacBook Pro Speakers, in use"));
  EXPECT_FALSE(tester_.hasSemanticsLabel("Pause"));

  // At 0.9 the player is drawn again but the picker's open state survives, so going back to 1.0
  // shows the picker without another tap.
  show(snapshot(), 0.9);
  tester_.pump(300ms);
  EXPECT_TRUE(tester_.hasSemanticsLabel("Pause"));
  EXPECT_FALSE(tester_.hasText("Audio Output"));
  show(snapshot(), 1.0);
  tester_.pump(300ms);
  EXPECT_TRUE(tester_.hasText("Audio Output")) << "still open above t 0.6";

  // A single update below 0.6 is enough to close it for good; the return to 1.0 then finds the
  // player.
  show(snapshot(), 0.5);
  show(snapshot(), 1.0);
  tester_.pump(300ms);
  EXPECT_FALSE(tester_.hasText("Audio Output")) << "dropped below t 0.6";
}

TEST_F(NowPlayingCardTest, RetryAfterAFailedSwitchSelectsTheDeviceAgain) {
  // The host refuses each selection at once, so the failure appears without waiting for a time
  // limit.
  host_.audioAnswers["select"] = MediaTestHost::replyWith(false);
  show(snapshot(), 1.0);
  ASSERT_TRUE(tester_.tapSemantics("Audio Output: This Mac"));
  tester_.pump(300ms);
  ASSERT_TRUE(tester_.tapSemantics("AirPods Pro"));
  tester_.pump(20ms);
  EXPECT_TRUE(tester_.hasText("Couldn't connect to AirPods Pro"));
  ASSERT_TRUE(tester_.tapSemantics("Retry"));
  // The refused retry is on record after this pump. The pumps stay far below the 2.5 s after which
  // a failure clears and Retry with it.
  tester_.pump(20ms);
  std::vector<HostCall> selects;
  for (const HostCall& call : host_.audioCalls)
    if (call.method == "select") selects.push_back(call);
  EXPECT_EQ(selects, (std::vector<HostCall>(2, HostCall{"select", 41})));
}

// ---- The artwork ----

TEST_F(NowPlayingCardTest, PausingGreysAndDarkensTheArtworkOver260MsAndPlayingBringsItBack) {
  NowPlayingSnapshot s = snapshot();
  // A saturated colour makes the greying measurable, and an alpha below 255 would reveal a tint
  // that changed the transparency.
  s.artwork = solidArtwork(QColor(240, 120, 20, 200));
  const QPointF centre(44, 42);  // the middle of the 56 px artwork at (16, 14)
  show(s, 1.0);
  const QColor playing = tk::ViewTester::colorAt(tester_.paint(2.0), centre);
  s.playing = false;
  show(s, 1.0);
  // With the 10 ms in show this is 110 ms into the 260, so the colour lies between the two ends.
  // The next 200 ms go past the end.
  tester_.pump(100ms);
  const QColor halfway = tk::ViewTester::colorAt(tester_.paint(2.0), centre);
  tester_.pump(200ms);
  const QColor paused = tk::ViewTester::colorAt(tester_.paint(2.0), centre);
  EXPECT_LT(halfway.hsvSaturationF(), playing.hsvSaturationF());
  EXPECT_GT(halfway.hsvSaturationF(), paused.hsvSaturationF());
  // The full tint matrix tested at the end of the file turns 240, 120, 20 into about 120, 106, 94.
  // Saturation falls from 0.92 to about 0.22, under the bound of 0.275, and the value is halved.
  EXPECT_LT(paused.hsvSaturationF(), 0.3 * playing.hsvSaturationF());
  EXPECT_LT(paused.valueF(), 0.85 * playing.valueF());
  EXPECT_NEAR(paused.alpha(), playing.alpha(), 1);

  s.playing = true;
  show(s, 1.0);
  tester_.pump(300ms);
  const QColor resumed = tk::ViewTester::colorAt(tester_.paint(2.0), centre);
  // One step of tolerance per channel absorbs rounding.
  EXPECT_NEAR(resumed.red(), playing.red(), 1);
  EXPECT_NEAR(resumed.green(), playing.green(), 1);
  EXPECT_NEAR(resumed.blue(), playing.blue(), 1);
}

TEST_F(NowPlayingCardTest, TheArtworkIsDecodedOncePerByteArrayThroughTheMorph) {
  // One snapshot is used for the whole morph, so each show passes the same byte array.
  NowPlayingSnapshot s = snapshot(false);
  s.artwork = solidArtwork(Qt::red);
  auto shownImage = [this]() -> const QImage* {
    const tk::Element* image = tester_.findOfType<tk::Image>();
    return image ? static_cast<const tk::Image&>(*image->view()).image.get() : nullptr;
  };
  show(s, 0.0);
  // The image's address stands for the decoding: a second decode would put another image object
  // into the view.
  const QImage* first = shownImage();
  ASSERT_NE(first, nullptr);
  for (double t : {0.2, 0.5, 0.8, 1.0}) {
    show(s, t);
    EXPECT_EQ(shownImage(), first) << t;
  }
  s.artwork.reset();
  show(s, 1.0);
  EXPECT_EQ(shownImage(), nullptr) << "a music note without artwork";
  // An icon takes the image's place, so the artwork's square is not left empty.
  EXPECT_FALSE(tester_.findAllOfType<tk::Icon>().empty());
}

// ---- Pieces ----

TEST(NowPlayingCardPiecesTest, SpeedLabels) {
  // A rate keeps at least one decimal and gets a second only when it needs one, so 1 reads 1.0x
  // and 1.25 keeps both digits.
  const struct {
    double rate;
    const char* label;
  } cases[] = {{1.0, "1.0x"}, {2.0, "2.0x"}, {1.25, "1.25x"}, {1.5, "1.5x"}, {0.75, "0.75x"}};
  for (const auto& c : cases) EXPECT_EQ(speedLabel(c.rate), c.label);
}

TEST(NowPlayingCardPiecesTest, TheActivityRecord) {
  // Built from an empty snapshot, so none of these values may depend on a track being known.
  const Activity a = buildNowPlayingActivity(NowPlayingSnapshot{}, std::nullopt, [] {});
  EXPECT_EQ(a.id, "now-playing");
  EXPECT_EQ(a.priority, ActivityPriority::clock);
  EXPECT_TRUE(a.expandable);
  EXPECT_TRUE(a.showsHoldCue);
  // No lifetime is set on the record.
  EXPECT_FALSE(a.lifetime);
  EXPECT_EQ(a.holdCueStyle, HoldCueStyle::standard());
  ASSERT_TRUE(a.morphBuilder);
  ASSERT_TRUE(a.collapsedBuilder && a.expandedBuilder);
}

TEST(NowPlayingCardPiecesTest, TheTintMatrixKeepsAlphaAndGreysAndDarkens) {
  // Four rows of five: the weights of red, green, blue and alpha, then an offset. At 0 the matrix
  // is the identity, so artwork that is playing keeps its colours.
  const auto none = pausedTintMatrix(0.0);
  EXPECT_EQ(none, (std::array<double, 20>{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}));
  const auto full = pausedTintMatrix(1.0);
  // s = 0.15, k = 0.78.
  EXPECT_NEAR(full[0], (0.2126 * 0.85 + 0.15) * 0.78, 1e-12);
  // Off the diagonal a channel gets only its grey share, weight times 0.85. On the diagonal s is
  // added as the part of the original colour that remains, so entry 0 is (0.18071 + 0.15) * 0.78,
  // about 0.258.
  EXPECT_NEAR(full[1], 0.7152 * 0.85 * 0.78, 1e-12);
  EXPECT_NEAR(full[12], (0.0722 * 0.85 + 0.15) * 0.78, 1e-12);
  // The alpha row is left as it is in the identity, so the tint cannot change how transparent the
  // artwork is.
  EXPECT_EQ((std::array<double, 5>{full[15], full[16], full[17], full[18], full[19]}),
            (std::array<double, 5>{0, 0, 0, 1, 0}));
}

}  // namespace
}  // namespace ui
