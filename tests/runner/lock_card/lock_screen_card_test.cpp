/*
 * Drives one lock-screen card through simulated screens, session, window server and panel, on a
 * scheduler whose clock moves only when a test advances it. A test fills the model, starts the
 * card, then locks, unlocks, sleeps or wakes the session, and reads the result from the panel
 * (alpha, visibility, frame, outline) and from the glass (opacity, offset, height). Because time
 * is exact, many checks come in pairs, one just before a moment and one at or after it. Most
 * animation tests call startWithPlayer() first and lockAndShow() next, as a card without a player
 * is not presented. After changing a setting, tests call screensChanged() to have the card
 * refresh.
 */
#include "macos/Runner/lock_card/LockScreenCard.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>

#include "runner/lock_card/lock_card_fixture.h"
#include "toolkit/motion/spring.h"

namespace runner {
namespace {

using Kind = LockCardModel::AppearKind;
using platform::SimulatedScreens;

constexpr auto ms = [](int n) { return tk::Duration(std::chrono::milliseconds(n)); };

class LockScreenCardTest : public testing::Test, protected testing_support::LockCardFixture {
 protected:
  // A track of known length, the card started and in its space.
  void startWithPlayer() {
    // A known duration gives the tall card, 162 high instead of 132, so tests that begin here
    // start from that height.
    model().duration.set(180.0);
    model().hasPlayer.set(true);
    card->start();
    // The card joins its space 200 ms after the start, so 300 ms leaves that step behind.
    scheduler.advance(ms(300));
  }
  // Locks and waits out the fresh-lock entrance.
  void lockAndShow() {
    session.lock();
    // Two seconds cover the 220 ms wait, the fade and the rise. A failed ASSERT below returns from
    // this helper only, and the calling test goes on.
    scheduler.advance(tk::seconds(2));
    ASSERT_TRUE(model().presented());
    ASSERT_EQ(card->glassOpacity(), 1);
  }
  // Looks up window 2, the card's panel, and gives no value until that window has joined a space.
  std::optional<platform::SpaceId> cardSpace() const {
    const auto spaces = windowServer.spacesOf(2);
    if (spaces.empty()) return std::nullopt;
    return spaces.front();
  }
};

// On the 1512 by 982 screen the panel's left edge is 1512 / 2 - 220 = 536 and its bottom edge is
// 982 - 584 - 186 = 212, with y growing upwards.
TEST_F(LockScreenCardTest, PlacesThePanelBelowTheMiddleOfTheScreenAtEveryRefresh) {
  card->start();
  scheduler.runPending();
  // The card's top edge lies 584 below the top of the 982-high screen.
  EXPECT_EQ(panel.frame(), QRectF(536, 212, 440, 210));
  EXPECT_NEAR(982 - (panel.frame().y() + LockScreenCard::kGlassTop), 584, 0.01);

  // A screen whose origin is not zero shows that the position is relative to the screen: x is 100
  // + 400 - 220 = 280, and the screen's top is 50 + 600 = 650.
  screens.setScreens({SimulatedScreens::makeScreen(800, 600, 24, 0, 1, QPointF(100, 50))});
  EXPECT_NEAR(panel.frame().x(), 280, 1e-9);
  EXPECT_NEAR(panel.frame().y(), 650 - LockScreenCard::kTopShare * 600 - 186, 1e-9);
  EXPECT_EQ(panel.frame().size(), QSizeF(440, 210));
  // No screen at a later refresh leaves the panel where it is.
  const QRectF before = panel.frame();
  screens.setScreens({});
  EXPECT_EQ(panel.frame(), before);
}

TEST_F(LockScreenCardTest, StartsTransparentIgnoringTheMouseOffTheScreenThenJoinsTheLockSpace) {
  card->start();
  EXPECT_EQ(panel.alpha(), 0);
  EXPECT_TRUE(panel.ignoresMouseEvents());
  EXPECT_FALSE(panel.isVisible());
  EXPECT_FALSE(panel.configuration().deferred);
  EXPECT_TRUE(panel.configuration().hasShadow);
  EXPECT_EQ(panel.configuration().level, 25);
  EXPECT_EQ(panel.configuration().collectionBehavior, 337u);
  EXPECT_EQ(card->glassOpacity(), 0);
  // The two advances pin the join to exactly 200 ms after the start: no space at 199, the lock
  // space at 200.
  scheduler.advance(ms(199));
  EXPECT_FALSE(cardSpace());
  scheduler.advance(ms(1));
  ASSERT_TRUE(cardSpace());
  EXPECT_EQ(windowServer.spaces().at(*cardSpace()).level, 400);
  EXPECT_EQ(*cardSpace(), orbelSpace.lockSpace());
}

TEST_F(LockScreenCardTest, AFreshLockWaitsThenFadesInAndRisesAndSweeps) {
  startWithPlayer();
  EXPECT_EQ(panel.alpha(), 0);
  session.lock();
  // A fresh lock holds the card back for 220 ms. Until then the window itself stays off the
  // screen, not just its glass.
  scheduler.advance(ms(219));
  EXPECT_FALSE(model().presented());
  EXPECT_EQ(card->glassOpacity(), 0);
  EXPECT_FALSE(panel.isVisible()) << "the window waits for the entrance";
  scheduler.advance(ms(1));
  EXPECT_TRUE(model().presented());
  EXPECT_TRUE(panel.isVisible());
  EXPECT_EQ(model().appearKind(), Kind::freshLock);
  EXPECT_EQ(model().sweepToken(), 1);
  EXPECT_EQ(panel.alpha(), 1);
  EXPECT_FALSE(panel.ignoresMouseEvents());
  // The offset is the distance below the resting place, so the entrance starts 12 low and rises to
  // 0.
  EXPECT_EQ(card->glassOffset(), 12);
  // At 390 ms into the entrance the fade is past half but unfinished, and by 440 ms it is
  // complete. The rise is a spring with its own course, so it gets two more seconds to settle.
  scheduler.advance(ms(390));
  EXPECT_GT(card->glassOpacity(), 0.5);
  EXPECT_LT(card->glassOpacity(), 1);
  scheduler.advance(ms(50));
  EXPECT_EQ(card->glassOpacity(), 1);
  scheduler.advance(tk::seconds(2));
  EXPECT_NEAR(card->glassOffset(), 0, 1e-6);
}

TEST_F(LockScreenCardTest, UnderReducedMotionTheCardOnlyFadesQuickly) {
  // Reduced motion is switched on before the card starts. The 220 ms wait stays, but the sweep and
  // the rise are dropped and the fade ends between 170 and 200 ms.
  tk::MotionSettings::setReduceMotion(true);
  startWithPlayer();
  session.lock();
  scheduler.advance(ms(220));
  EXPECT_TRUE(model().presented());
  EXPECT_EQ(model().sweepToken(), 0);
  EXPECT_EQ(card->glassOffset(), 0);
  scheduler.advance(ms(170));
  EXPECT_LT(card->glassOpacity(), 1);
  scheduler.advance(ms(30));
  EXPECT_EQ(card->glassOpacity(), 1);
  EXPECT_EQ(card->glassOffset(), 0);
}

TEST_F(LockScreenCardTest, APlayerLongAfterTheLockComesInAtOnceAsAlreadyLocked) {
  card->start();
  scheduler.advance(ms(300));
  session.lock();
  // Ten seconds after the lock the entrance is no longer a fresh one. When the player then
  // appears, running the pending work is enough to present the card, with a shorter rise of 8 and
  // no sweep.
  scheduler.advance(tk::seconds(10));
  EXPECT_FALSE(card->isShown());
  model().duration.set(180.0);
  model().hasPlayer.set(true);
  scheduler.runPending();
  EXPECT_TRUE(model().presented());
  EXPECT_EQ(model().appearKind(), Kind::alreadyLocked);
  EXPECT_EQ(model().sweepToken(), 0);
  EXPECT_EQ(card->glassOffset(), 8);
  scheduler.advance(ms(290));
  EXPECT_LT(card->glassOpacity(), 1);
  scheduler.advance(ms(50));
  EXPECT_EQ(card->glassOpacity(), 1);
}

TEST_F(LockScreenCardTest, StartedOnALockedScreenTheCardIsAlreadyLocked) {
  // The session is locked before the card starts, so there is no fresh lock to wait out and the
  // card comes in as already locked.
  session.setLocked(true);
  startWithPlayer();
  scheduler.runPending();
  EXPECT_TRUE(model().presented());
  EXPECT_EQ(model().appearKind(), Kind::alreadyLocked);
}

TEST_F(LockScreenCardTest, SleepHidesAtOnceAndWakeBringsItBackGently) {
  startWithPlayer();
  lockAndShow();
  // Sleep skips the exit animation: opacity, alpha and visibility drop together with no time
  // passing, which is why gentleExit() stays false.
  session.sleepScreens();
  scheduler.runPending();
  EXPECT_EQ(card->glassOpacity(), 0);
  EXPECT_EQ(panel.alpha(), 0);
  EXPECT_FALSE(panel.isVisible());
  EXPECT_TRUE(panel.ignoresMouseEvents());
  EXPECT_FALSE(model().presented());
  EXPECT_FALSE(model().isAwake());
  EXPECT_FALSE(model().gentleExit());
  // Nothing brings it back while asleep.
  scheduler.advance(tk::seconds(5));
  EXPECT_FALSE(card->isShown());

  session.wakeScreens();
  // Waking has its own wait of 60 ms, then a rise of only 4 and a fade that ends between 200 and
  // 260 ms.
  scheduler.advance(ms(59));
  EXPECT_FALSE(model().presented());
  EXPECT_FALSE(panel.isVisible());
  scheduler.advance(ms(1));
  EXPECT_TRUE(model().presented());
  EXPECT_EQ(model().appearKind(), Kind::wake);
  EXPECT_TRUE(panel.isVisible());
  EXPECT_EQ(card->glassOffset(), 4);
  scheduler.advance(ms(200));
  EXPECT_LT(card->glassOpacity(), 1);
  scheduler.advance(ms(60));
  EXPECT_EQ(card->glassOpacity(), 1);
}

// The rise follows the spring released at rest all the way in: a few points
// must not end early in a jump.
TEST_F(LockScreenCardTest, TheRiseFollowsItsSpringUntilItSettles) {
  startWithPlayer();
  lockAndShow();
  // A sleep and a wake lead to the entrance with the smallest rise, 4 against 12 and 8, where an
  // animation cut short would be easiest to overlook.
  session.sleepScreens();
  scheduler.runPending();
  session.wakeScreens();
  scheduler.advance(ms(60));
  ASSERT_EQ(model().appearKind(), Kind::wake);
  const tk::Spring spring(0.24, 0.92);
  // Frames may trail the clock by up to two sixtieths; the spring falls
  // steadily until it first crosses its place, well after 0.2 s.
  const double trail = 2.0 / 60;
  // Each offset must lie between the spring at this moment and the spring two sixtieths earlier.
  // At 0.05 s that means between its positions at 0.05 s and about 0.017 s. The bounds hold this
  // way round because the spring is still falling.
  for (const double seconds : {0.05, 0.1, 0.15, 0.2}) {
    scheduler.advance(ms(50));
    EXPECT_GE(card->glassOffset(), spring.position(4, 0, 0, seconds) - 1e-3) << seconds << " s";
    EXPECT_LE(card->glassOffset(), spring.position(4, 0, 0, seconds - trail) + 1e-3) << seconds << " s";
  }
  scheduler.advance(tk::seconds(1));
  EXPECT_EQ(card->glassOffset(), 0);
}

TEST_F(LockScreenCardTest, UnlockingTakesTheCardOutQuicklyThenMakesThePanelTransparent) {
  startWithPlayer();
  lockAndShow();
  session.unlock();
  scheduler.runPending();
  EXPECT_FALSE(model().presented());
  EXPECT_FALSE(model().gentleExit());
  EXPECT_TRUE(panel.ignoresMouseEvents());
  // The panel keeps its alpha of 1 while the glass fades, or the exit would not be seen. It stops
  // taking the mouse at once, though, so a leaving card cannot be clicked.
  EXPECT_EQ(panel.alpha(), 1);
  scheduler.advance(ms(120));
  EXPECT_GT(card->glassOpacity(), 0);
  EXPECT_TRUE(panel.isVisible()) << "the exit plays on the screen";
  // The fade ends between 120 and 180 ms, and only then does the panel turn transparent and leave
  // the screen.
  scheduler.advance(ms(60));
  EXPECT_EQ(card->glassOpacity(), 0);
  EXPECT_EQ(card->glassOffset(), 6);
  EXPECT_EQ(panel.alpha(), 0);
  EXPECT_FALSE(panel.isVisible());
}

TEST_F(LockScreenCardTest, APlayerThatGoesAwayWhileLockedLeavesGently) {
  startWithPlayer();
  lockAndShow();
  model().hasPlayer.set(false);
  scheduler.runPending();
  EXPECT_TRUE(model().gentleExit());
  EXPECT_FALSE(model().presented());
  // The card holds through the delay, then fades for 0.52 s and sinks 10.
  scheduler.advance(ms(99));
  EXPECT_EQ(card->glassOpacity(), 1);
  // At 599 ms the fade is still running, as it ends at 100 + 520 = 620 ms. The next 60 ms take the
  // clock to 659, past the end.
  scheduler.advance(ms(500));
  EXPECT_GT(card->glassOpacity(), 0);
  EXPECT_EQ(panel.alpha(), 1);
  EXPECT_TRUE(panel.isVisible());
  scheduler.advance(ms(60));
  EXPECT_EQ(card->glassOpacity(), 0);
  EXPECT_EQ(card->glassOffset(), 10);
  EXPECT_EQ(panel.alpha(), 0);
  EXPECT_FALSE(panel.isVisible());
}

TEST_F(LockScreenCardTest, AnEntranceDuringAnExitKeepsThePanelShown) {
  startWithPlayer();
  lockAndShow();
  session.unlock();
  scheduler.advance(ms(50));
  // A value strictly between 0 and 1 proves that the exit was under way when the new lock came.
  const double midway = card->glassOpacity();
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 1);
  session.lock();
  scheduler.advance(ms(220));
  // The entrance starts from the opacity shown at that moment.
  EXPECT_TRUE(model().presented());
  // An exit ends by making the panel transparent and hiding it. That must not happen to a card
  // that has come back, and two seconds leave room for both the old exit and the new entrance to
  // finish.
  scheduler.advance(tk::seconds(2));
  EXPECT_EQ(panel.alpha(), 1);
  EXPECT_EQ(card->glassOpacity(), 1);
  EXPECT_TRUE(panel.isVisible());
}

TEST_F(LockScreenCardTest, TheEnabledSettingHidesTheCardUntilItIsRemoved) {
  startWithPlayer();
  lockAndShow();
  // Turning the setting off on a shown card takes it out by the gentle exit, so the alpha reaches
  // 0 only after some time.
  setSetting(LockScreenCard::kEnabledKey, false);
  card->screensChanged();
  EXPECT_FALSE(card->isShown());
  EXPECT_TRUE(model().gentleExit());
  scheduler.advance(tk::seconds(2));
  EXPECT_EQ(panel.alpha(), 0);
  // Nothing brings it back while the setting says no.
  session.wakeScreens();
  scheduler.advance(tk::seconds(2));
  EXPECT_FALSE(card->isShown());
  // No value removes the key, and a missing key counts as enabled, so the refresh brings the card
  // back on the still locked screen.
  setSetting(LockScreenCard::kEnabledKey, std::nullopt);
  card->screensChanged();
  EXPECT_TRUE(card->isShown());
}

TEST_F(LockScreenCardTest, HidingDetailsShrinksTheShownCardOverAThirdOfASecond) {
  startWithPlayer();
  lockAndShow();
  EXPECT_EQ(card->glassHeight(), 162);
  // Only the difference from this count matters, since starting and showing the card may already
  // have recomputed the shadow.
  const int shadows = panel.shadowInvalidations();
  setSetting(LockScreenCard::kHideDetailsKey, true);
  card->screensChanged();
  EXPECT_TRUE(model().hideDetails());
  // The height is between 162 and 132 at 150 ms and has arrived at 320 ms. The duration is still
  // known here, so hidden details win over it in choosing the lower height.
  scheduler.advance(ms(150));
  EXPECT_LT(card->glassHeight(), 162);
  EXPECT_GT(card->glassHeight(), 132);
  scheduler.advance(ms(170));
  EXPECT_EQ(card->glassHeight(), 132);
  // Once per height change; the refresh that the model's change causes
  // finds the height already on its way and then in place.
  scheduler.advance(tk::seconds(1));
  EXPECT_EQ(panel.shadowInvalidations(), shadows + 1);
}

// Where nothing blends windows, the window is cut to this outline: it must
// be the glass wherever the glass is drawn, frame by frame.
TEST_F(LockScreenCardTest, TheWindowsOutlineIsTheGlassAsItRisesShrinksAndDrops) {
  startWithPlayer();
  // The outline is in the panel's own coordinates, with y growing downwards. The glass has a
  // margin of 24 all round: 24 + 392 + 24 = 440 wide and, when tall, 24 + 162 + 24 = 210 high.
  const auto glassAt = [](double top, double height) { return QRectF(24, top, 392, height); };
  EXPECT_EQ(panel.outline().boundingRect(), glassAt(24, 162));
  session.lock();
  scheduler.advance(ms(220));
  EXPECT_EQ(panel.outline().boundingRect(), glassAt(24 + 12, 162)) << "the rise starts 12 below";
  scheduler.advance(ms(100));
  const QRectF rising = panel.outline().boundingRect();
  EXPECT_GT(rising.top(), 24);
  EXPECT_LT(rising.top(), 36);
  scheduler.advance(tk::seconds(2));
  // The corner points below lie 1 inside the bounding box on both sides. From (25, 25) to the
  // arc's centre at (48, 48) is 23 times the root of 2, about 32.5, which is more than the radius
  // of 24 and so outside the glass.
  const QPainterPath shown = panel.outline();
  EXPECT_EQ(shown.boundingRect(), glassAt(24, 162));
  // Rounded by 24: the glass's very corners are cut, its edges are not.
  for (const QPointF corner : {QPointF(25, 25), QPointF(415, 25), QPointF(25, 185), QPointF(415, 185)})
    EXPECT_FALSE(shown.contains(corner)) << corner.x() << ", " << corner.y();
  for (const QPointF edge : {QPointF(220, 25), QPointF(25, 105), QPointF(220, 185), QPointF(48, 48)})
    EXPECT_TRUE(shown.contains(edge)) << edge.x() << ", " << edge.y();

  setSetting(LockScreenCard::kHideDetailsKey, true);
  card->screensChanged();
  scheduler.advance(ms(150));
  const double shrinking = panel.outline().boundingRect().height();
  EXPECT_LT(shrinking, 162);
  EXPECT_GT(shrinking, 132);
  scheduler.advance(ms(200));
  EXPECT_EQ(panel.outline().boundingRect(), glassAt(24, 132));

  session.unlock();
  scheduler.advance(tk::seconds(1));
  EXPECT_EQ(panel.outline().boundingRect(), glassAt(24 + 6, 132)) << "the quick exit drops 6";
}

TEST_F(LockScreenCardTest, ADurationBecomingKnownGrowsTheCardAlongTheEaseOut) {
  // The player is set without a duration, so startWithPlayer() is not used here, and the card
  // starts at the lower height of 132.
  model().hasPlayer.set(true);
  card->start();
  scheduler.advance(ms(300));
  lockAndShow();
  EXPECT_EQ(card->glassHeight(), 132);
  model().duration.set(200.0);
  // Lets the card take in the new duration first, so that the 100 ms that follow are counted from
  // the start of the growth.
  scheduler.runPending();
  // The share of the height is 1 - 8/27, about 0.70, so roughly 21 of the 30 are covered and the
  // card is near 153. A linear growth would give 142, outside the tolerance of 3.
  scheduler.advance(ms(100));
  // One third of the way in time is 1 - (2/3)³ of the way in height, give or take a tick.
  EXPECT_NEAR(card->glassHeight(), 132 + 30 * (1 - std::pow(2.0 / 3.0, 3)), 3);
  scheduler.advance(ms(250));
  EXPECT_EQ(card->glassHeight(), 162);
}

TEST_F(LockScreenCardTest, RecomputesTheShadowOncePerHeightChangeAndAfterAnEntrance) {
  startWithPlayer();
  // Counts from after the start, so that only the refreshes and the entrance are measured.
  const int afterStart = panel.shadowInvalidations();
  // A refresh at the height it has changes nothing.
  card->screensChanged();
  card->screensChanged();
  EXPECT_EQ(panel.shadowInvalidations(), afterStart);
  session.lock();
  // The shadow is recomputed once, 600 ms after the entrance begins, which is 220 + 600 = 820 ms
  // after the lock. The check at 819 ms shows that it does not come early.
  scheduler.advance(ms(220 + 599));
  EXPECT_EQ(panel.shadowInvalidations(), afterStart);
  scheduler.advance(ms(1));
  EXPECT_EQ(panel.shadowInvalidations(), afterStart + 1);
}

TEST_F(LockScreenCardTest, WithoutAScreenItRetriesEveryHalfSecondThenGivesUp) {
  screens.setScreens({});
  card->start();
  scheduler.advance(ms(700));
  // The screen returns at 700 ms, but the panel is made only by the next try at 1000 ms. The
  // change of screens alone does not make it, as the check at 999 ms shows.
  screens.setScreens({SimulatedScreens::makeScreen(1512, 982, 37, 32)});
  scheduler.advance(ms(299));
  EXPECT_FALSE(card->hasPanel());
  scheduler.advance(ms(1));
  EXPECT_TRUE(card->hasPanel());

  // A second card that never sees a screen stops after attempt 30.
  auto other = std::make_unique<LockScreenCard>(
      LockScreenCardServices{scheduler, screens, panel, session, preferences, audio, orbelSpace});
  screens.setScreens({});
  other->start();
  // Tries come every 500 ms, so attempt 30 falls at 15,000 ms. A screen that appears 1 ms before
  // it is still used.
  scheduler.advance(ms(14'999));
  screens.setScreens({SimulatedScreens::makeScreen(1512, 982, 37, 32)});
  scheduler.advance(ms(1));
  EXPECT_TRUE(other->hasPanel());
  other.reset();
  auto late = std::make_unique<LockScreenCard>(
      LockScreenCardServices{scheduler, screens, panel, session, preferences, audio, orbelSpace});
  screens.setScreens({});
  late->start();
  // One millisecond after the last attempt the card has given up, and a screen that is there for a
  // whole minute afterwards gives it no panel.
  scheduler.advance(ms(15'001));
  screens.setScreens({SimulatedScreens::makeScreen(1512, 982, 37, 32)});
  scheduler.advance(tk::seconds(60));
  EXPECT_FALSE(late->hasPanel());
}

TEST_F(LockScreenCardTest, AMissingSpaceIsTriedThirtyOneTimes) {
  windowServer.setSpaceCreationFails(true);
  card->start();
  // Thirty seconds leave ample time for more tries, so the exact count shows a limit: one first
  // try and thirty repeats.
  scheduler.advance(tk::seconds(30));
  EXPECT_EQ(windowServer.spaceCreateCount(), 31);
}

TEST_F(LockScreenCardTest, AScreenThatComesLateGivesAWorkingCard) {
  screens.setScreens({});
  model().duration.set(180.0);
  model().hasPlayer.set(true);
  card->start();
  scheduler.advance(tk::seconds(3));
  screens.setScreens({SimulatedScreens::makeScreen(1512, 982, 37, 32)});
  // One second is enough for the next try, at most 500 ms away, and the 200 ms before the card
  // joins its space.
  scheduler.advance(tk::seconds(1));
  ASSERT_TRUE(card->hasPanel());
  EXPECT_EQ(panel.frame(), QRectF(536, 212, 440, 210));
  EXPECT_TRUE(cardSpace());
  lockAndShow();
  EXPECT_EQ(panel.alpha(), 1);
  EXPECT_TRUE(panel.isVisible());
}

TEST_F(LockScreenCardTest, ReadsItsSettingsFromTheProgramsSettingsFile) {
  // One settings file and what the card must make of it. Only the text "false" turns the card off
  // and only "true" hides the details. Other text, such as "no" or "1", leaves the default, just
  // as a missing key does.
  struct Case {
    const char* name;
    const char* line;  // under [General]; empty: no key
    bool shown;
    bool compact;
  };
  const Case cases[] = {
      {"absent", "", true, false},
      {"enabled true", "marovell.lockCard.enabled=true", true, false},
      {"enabled false", "marovell.lockCard.enabled=false", false, false},
      {"enabled other text", "marovell.lockCard.enabled=no", true, false},
      {"hide details true", "marovell.lockCard.hideDetails=true", true, true},
      {"hide details other text", "marovell.lockCard.hideDetails=1", true, false},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder.filePath(QString::fromLatin1(c.name) + ".conf");
    {
      // The inner block closes the file, and the temporary stream writes out its text as it ends,
      // so the settings are complete on disk before the store below opens them.
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      QTextStream(&file) << "[General]\n" << c.line << "\n";
    }
    const platform::SettingsPreferencesStore settings(path, preferences);
    // Every case gets a new card, so no model or height carries over from the case before.
    card = std::make_unique<LockScreenCard>(
        LockScreenCardServices{scheduler, screens, panel, session, settings, audio, orbelSpace});
    startWithPlayer();
    session.lock();
    scheduler.advance(tk::seconds(2));
    EXPECT_EQ(card->isShown(), c.shown);
    EXPECT_EQ(model().hideDetails(), c.compact);
    // The session is shared by all cases, so it is unlocked again to make the next lock a fresh
    // one.
    session.unlock();
    scheduler.advance(tk::seconds(2));
    // The card is given up before the settings store of this pass, which it was handed, goes out
    // of scope.
    card.reset();
  }
}

TEST_F(LockScreenCardTest, NothingRunsOnceTheCardIsGone) {
  startWithPlayer();
  session.lock();
  // At 100 ms the 220 ms wait for the entrance is still pending, so the card is destroyed with
  // work outstanding. The five seconds that follow would run a callback left behind, and the panel
  // must no longer hold the card's view.
  scheduler.advance(ms(100));
  card.reset();
  scheduler.advance(tk::seconds(5));
  EXPECT_EQ(panel.contentView(), nullptr);
}

}  // namespace
}  // namespace runner
