// The lock-screen card as the started host runs it: the channel registered at
// its place, the card started once, an update from the UI layer's messenger
// shown on the card's own window when the session locks.
#include <gtest/gtest.h>

#include <QWindow>
#include <algorithm>
#include <string>
#include <vector>

#include "channels/lock_card_keys.h"
#include "demo/card_click.h"
#include "demo/demo_player.h"
#include "runner/desktop_host.h"
#include "runner/recording_messenger.h"
#include "runner/simulated_host.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/engine/root_view_widget.h"
#include "toolkit/engine/view_root.h"
#include "toolkit/scheduling/frame_scheduler.h"

namespace runner {
namespace {

using testing_support::RecordingMessenger;

// Joins the simulated host to a fixture that clears the frame scheduler on both sides of a test.
// That scheduler is reached through a static instance(), so frames left over from one test could
// otherwise run in the next.
class LockScreenCardInHostTest : public testing::Test, protected SimulatedHost {
 protected:
  LockScreenCardInHostTest() { tk::FrameScheduler::instance().reset(); }
  ~LockScreenCardInHostTest() override {
    // The host goes before the frame scheduler is reset, so whatever its teardown does with frames
    // is cleared by the reset as well.
    host.reset();
    tk::FrameScheduler::instance().reset();
  }

  LockScreenCard& card() { return host->lockScreenCard(); }
  // Searches the card's semantics labels rather than its pixels. The match is by substring, so a
  // text that is part of a longer label counts as shown.
  bool cardShows(const QString& text) {
    const auto nodes = card().root().semantics();
    return std::any_of(nodes.begin(), nodes.end(), [&](const tk::SemanticsNode& n) { return n.label.contains(text); });
  }
};

// Registers the channels on a recorder instead of a running engine, so their order can be read
// back. The count of 1 rules out an earlier second registration, which the check of the last entry
// would miss.
TEST_F(LockScreenCardInHostTest, RegistersTheLockCardLastOfTheSourceChannels) {
  RecordingMessenger recorder;
  MainInterface interface(services(), QString::fromLatin1(kNoUiLayer));
  interface.panel().registerChannels(recorder);
  ASSERT_FALSE(recorder.channels.empty());
  EXPECT_EQ(recorder.channels.back(), ui::lock_card::kChannel);
  EXPECT_EQ(std::count(recorder.channels.begin(), recorder.channels.end(), std::string(ui::lock_card::kChannel)), 1);
}

TEST_F(LockScreenCardInHostTest, StartsTheCardOnceAfterItsChannelIsRegistered) {
  start();
  // Registered: the model's commands have a way out, and updates an answer.
  EXPECT_TRUE(card().model().onCommand);
  auto reply = tk::MethodChannel(uiMessenger(), std::string(ui::lock_card::kChannel))
                   .invokeMethod("update", tk::mapOf({{"visible", false}}));
  // The reply is read with peek(), which gives null until an answer has come, so the pending work
  // has to run first.
  scheduler.runPending();
  ASSERT_NE(reply.peek(), nullptr);
  EXPECT_TRUE(reply.peek()->ok());
  // Started: the card's window is made, transparent and off the screen, and
  // joins the lock space once.
  EXPECT_FALSE(lockCardPanel.isVisible());
  EXPECT_EQ(lockCardPanel.alpha(), 0);
  // Waking the panel and starting the card a second time must change nothing. The ten seconds give
  // a repeated start time to make or join another space, which the exact lists and the count of 2
  // below would show.
  host->panel().awakeFromNib();
  card().start();
  scheduler.advance(tk::seconds(10));
  // Window 2 is the card's and window 1 the pill's. The two spaces created are the lock space and
  // the pill's own.
  EXPECT_EQ(windowServer.spacesOf(2), std::vector<platform::SpaceId>{host->orbelSpace().lockSpace()});
  EXPECT_EQ(windowServer.spaceCreateCount(), 2);
  // The pill's window stays in its own space.
  EXPECT_EQ(windowServer.spacesOf(1), std::vector<platform::SpaceId>{host->orbelSpace().space()});
}

TEST_F(LockScreenCardInHostTest, AnUpdateFromTheUiLayerShowsOnTheLockedScreen) {
  start();
  scheduler.advance(tk::seconds(1));
  tk::MethodChannel(uiMessenger(), std::string(ui::lock_card::kChannel))
      .invokeMethod("update", tk::mapOf({{"visible", true},
                                         {"title", "Harbour Lights"},
                                         {"artist", "The Quiet Tides"},
                                         {"duration", 214.0},
                                         {"isPlaying", true}}));
  // The update arrives while the session is unlocked, so the model has the track but the card must
  // stay hidden. Locking afterwards is what presents it.
  scheduler.advance(tk::milliseconds(100));
  EXPECT_FALSE(card().isShown());
  session.lock();
  scheduler.advance(tk::seconds(2));
  EXPECT_TRUE(card().model().presented());
  EXPECT_EQ(lockCardPanel.alpha(), 1);
  EXPECT_TRUE(cardShows("Harbour Lights"));
  EXPECT_TRUE(cardShows("The Quiet Tides"));

  // The hide-details setting is written while the card is up, and its effect is checked after
  // another unlock and lock: a general text then stands in for the title.
  preferences.setValue(platform::SettingsPreferencesStore::kProgramDomain, LockScreenCard::kHideDetailsKey, true);
  session.unlock();
  scheduler.advance(tk::seconds(1));
  session.lock();
  scheduler.advance(tk::seconds(2));
  EXPECT_TRUE(cardShows("Now Playing"));
  EXPECT_FALSE(cardShows("Harbour Lights"));
}

TEST(LockScreenCardOnTheDesktopTest, TheCardsWindowIsAFramelessTransparentWindowOnTop) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  tk::FrameScheduler::instance().reset();
  {
    // The host lives in an inner block so that its windows are gone before the last reset of the
    // frame scheduler, while the scheduler it was given still exists.
    testing_support::DesktopHost host(scheduler);
    platform::QtPanelWindow& window = host.desktop.lockCardPanel();
    QWidget& widget = window.widget();
    // Off the screen until the card shows, but with its number for the lock space.
    EXPECT_FALSE(widget.isVisible());
    // A positive number shows that the native window was made without being shown, which joining a
    // space by window number needs.
    EXPECT_GT(window.windowNumber(), 0);
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(widget.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    ASSERT_NE(widget.windowHandle(), nullptr);
    EXPECT_TRUE(widget.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(widget.windowOpacity(), 0);
    EXPECT_NE(&widget, host.panel().window().contentView());

    const auto screen = platform::QtScreens().mainScreen();
    ASSERT_TRUE(screen);
    const double cardTop = screen->top() - LockScreenCard::kTopShare * screen->frame.height();
    // Screen coordinates grow upwards here, so the card's top is a share of the height below the
    // screen's top. The 440 wide window is centred by taking off 220. Its bottom lies 186 below
    // the card's top, which leaves 210 - 186 = 24 of window above the card.
    const QRectF frame(screen->frame.center().x() - 220, cardTop - 186, 440, 210);
    EXPECT_EQ(window.frame(), frame);
    EXPECT_EQ(widget.size(), QSize(440, 210));
    EXPECT_EQ(window.contentView(), &host.interface.lockScreenCard().hostingView());
  }
  tk::FrameScheduler::instance().reset();
}

TEST(LockScreenCardWithTheDemoPlayerTest, ThePlayersTrackReachesTheCardThroughTheUiLayer) {
  using namespace std::chrono_literals;
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  tk::FrameScheduler::instance().reset();
  {
    platform::MemoryLogger logger;
    demo::DemoPlayer player(scheduler, logger);
    ASSERT_TRUE(player.resourcesFolder());
    testing_support::TemporarySystemLog systemLog;
    DesktopPlatform desktop(::testing_support::qtApp(), scheduler, systemLog.tool);
    desktop.simulateProgramSettings();
    desktop.runningApplications().setInstalled(demo::DemoPlayer::kBundleIdentifier, demo::DemoPlayer::kAppPath);
    PlatformServices services = desktop.services();
    // The player's resources folder has to be in the services before the interface is built from
    // them.
    services.resourcesFolder = player.resourcesFolder();
    MainInterface interface(services);
    interface.load();
    ASSERT_TRUE(interface.panel().hostViewController()->engine().errorString().isEmpty());

    player.play(0);
    LockCardModel& model = interface.lockScreenCard().model();
    // Waits for the title as well as the player, since the checks that follow read the track's
    // details.
    const auto arrived = [&] { return model.hasPlayer() && model.title() == "Harbour Lights"; };
    // Each pass moves the clock by 50 ms and then lets the scheduler run until the track is there
    // or its limit is reached. The 300 passes bound the wait, so a track that never arrives fails
    // the assertion below instead of hanging the test.
    for (int i = 0; i < 300 && !arrived(); ++i) {
      scheduler.advance(50ms);
      scheduler.runUntil(arrived, 50ms);
    }
    ASSERT_TRUE(arrived());
    EXPECT_EQ(model.artist(), "The Quiet Tides");
    EXPECT_EQ(model.sourceName(), "Tunes");
    EXPECT_TRUE(model.isPlaying());
    EXPECT_EQ(model.duration(), 214.0);

    desktop.sessionMonitor().lock();
    scheduler.advance(2s);
    EXPECT_TRUE(model.presented());
    EXPECT_EQ(desktop.lockCardPanel().widget().windowOpacity(), 1);

    // A click on the card's pause button goes to the player through the UI
    // layer, and the paused player comes back to the card.
    ASSERT_TRUE(demo::clickCardControl(interface.lockScreenCard(), "Pause"));
    // Watches the model, not the button, so the wait ends only when the card's own state says
    // paused. It is bounded in the same way as the wait for the track.
    const auto paused = [&] { return !model.isPlaying(); };
    for (int i = 0; i < 300 && !paused(); ++i) {
      scheduler.advance(50ms);
      scheduler.runUntil(paused, 50ms);
    }
    EXPECT_TRUE(paused());
  }
  tk::FrameScheduler::instance().reset();
}

}  // namespace
}  // namespace runner
