// The whole product on one manual clock, driven by the demo's tour: the host
// on its simulated platform modules and the UI layer's shell mounted on the
// host's engine as the UI entry mounts it, with the world acting through
// the same facts the demo shows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo/demo_player.h"
#include "demo/world_script.h"
#include "simulated_host.h"
#include "toolkit/engine/engine.h"
#include "toolkit/engine/view_root.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/text.h"
#include "ui/engine/activity.h"
#include "ui/providers/dashboard/dashboard_activity.h"
#include "ui/shell/orbel_shell.h"
#include "ui/shell/orbel_window_channel.h"
#include "ui/shell/shell_core.h"
#include "ui/ui_messenger.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using ui::ActivityPriority;
namespace tour = demo::tour;

class ProductTourTest : public ::testing::Test, protected SimulatedHost {
 protected:
  ProductTourTest() {
    tk::FrameScheduler::instance().reset();
    tk::MotionSettings::setReduceMotion(false);
    ui::OrbelWindowChannel::resetForTesting();
    EXPECT_TRUE(feedServer.listen());
    PlatformServices platform = services();
    platform.resourcesFolder = player.resourcesFolder();
    platform.feedAddresses = {feedServer.baseAddress(), feedServer.baseAddress(), feedServer.baseAddress()};
    host = std::make_unique<MainInterface>(platform, QString::fromLatin1(kNoUiLayer));
    host->load();
    mountShell();
    world = std::make_unique<demo::World>(demo::World{.panel = host->panel(),
                                                      .mouseMonitor = mouse,
                                                      .eventMonitors = eventMonitors,
                                                      .player = player,
                                                      .coreAudio = coreAudio,
                                                      .processPaths = processPaths,
                                                      .bundleIdentifiers = bundles,
                                                      .runningApplications = runningApps,
                                                      .accessibility = accessibility,
                                                      .systemLog = systemLog.feed,
                                                      .clockApp = clockApp,
                                                      .powerSources = powerSources,
                                                      .wifiClient = wifiClient,
                                                      .locationServices = locationServices,
                                                      .feedServer = feedServer,
                                                      .bluetoothLE = bluetoothLE,
                                                      .bluetoothClassic = bluetoothClassic,
                                                      .userFolders = userFolders,
                                                      .transferProgress = transferProgress,
                                                      .screenCaptureQuery = screenCaptureQuery,
                                                      .session = session,
                                                      .preferences = preferences,
                                                      .lockScreenCard = host->lockScreenCard(),
                                                      .dropDragOutOnPanel = [this] {
                                                        if (!panel.dragOut()) return false;
                                                        panel.simulateDragOutMoved(true);
                                                        return panel.simulateDragOutDroppedOnPanel();
                                                      }});
    demo::setUpNowPlayingWorld(*world);
    demo::setUpClockWorld(*world);
    demo::setUpFileSourcesWorld(*world);
    demo::addAllFacts(script, *world);
    EXPECT_TRUE(waitFor([this] { return shell && shell->isSubscribed(); })) << "the shell's start-up";
    script.start();
  }

  ~ProductTourTest() override {
    // What the world did, to read beside a failure.
    if (HasFailure()) {
      for (const std::string& line : logger.lines())
        if (line.starts_with("World: ")) std::cerr << line << "\n";
    }
    // The shell leaves the tree first, then the host, while everything they
    // borrow still stands.
    if (root) root->setView(tk::SizedBox::shrink());
    ui::setUiMessenger(nullptr);
    ui::OrbelWindowChannel::resetForTesting();
    host.reset();
    tk::MotionSettings::reset();
    tk::FrameScheduler::instance().reset();
  }

  // As the UI entry does: the shell is the root of the engine's tree, on the
  // engine's UI messenger.
  void mountShell() {
    tk::ViewController& controller = view();
    ui::setUiMessenger(&controller.engine().messenger());
    root = std::make_shared<tk::ViewRoot>();
    root->setView(tk::make<ui::OrbelShell>());
    controller.engine().setRootView(root);
    shell = ui::findShellCore(*root->rootElement());
    // The panel's content follows its window's frame, as a real window's does.
    controller.show();
    followPanelFrame();
  }

  tk::ViewController& view() { return *host->panel().hostViewController(); }
  void followPanelFrame() {
    const QSize size = panel.frame().size().toSize();
    if (view().size() != size) view().resize(size);
  }

  // Moves the tour's time on to `at` in short steps, letting Qt deliver its
  // events between them.
  void runTo(tk::Duration at) {
    while (elapsed < at) {
      const tk::Duration step = std::min<tk::Duration>(50ms, at - elapsed);
      scheduler.advance(step);
      elapsed += step;
      QCoreApplication::processEvents();
      followPanelFrame();
    }
  }
  // Moves time on in the same steps until `condition` holds, at most `limit`,
  // giving other threads and child processes a moment between steps.
  bool runUntil(const std::function<bool()>& condition, tk::Duration limit) {
    const tk::Duration end = elapsed + limit;
    while (!condition()) {
      if (elapsed >= end) return false;
      runTo(elapsed + 50ms);
      (void)waitFor(condition, 5ms);
    }
    return true;
  }
  // With time standing still, lets in Qt's events and the work of other
  // threads and child processes until `condition` holds or `realLimit` passes.
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds realLimit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + realLimit;
    for (;;) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      scheduler.runPending();
      followPanelFrame();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      (void)scheduler.runUntil(condition, 5ms);
    }
  }

  std::string topId() const {
    const auto top = shell->stack().top();
    return top ? top->id : std::string("(empty)");
  }
  bool topIs(const std::string& prefix) const { return topId().starts_with(prefix); }
  std::size_t countOf(const std::string& prefix) const {
    const auto entries = shell->stack().entries();
    return std::count_if(entries.begin(), entries.end(), [&](const ui::Activity& a) { return a.id.starts_with(prefix); });
  }
  std::optional<tk::Duration> topLifetime() const {
    const auto top = shell->stack().top();
    return top ? top->lifetime : std::nullopt;
  }
  // The time the top activity has left, measured from now; none without a countdown.
  std::optional<tk::Duration> topTimeLeft() const {
    const auto top = shell->stack().top();
    const auto deadline = top ? shell->stack().deadlineOf(top->id) : std::nullopt;
    if (!deadline) return std::nullopt;
    return std::chrono::duration_cast<tk::Duration>(*deadline - scheduler.now());
  }

  // The tour at `at`: once the host's and the UI layer's work has caught up
  // (a source may wait a moment on the clock, a child process or another
  // thread in real time), the top activity's id begins with `prefix`.
  void expectTopAt(tk::Duration at, const std::string& prefix) {
    runTo(at);
    const auto onTop = [&] { return topIs(prefix); };
    EXPECT_TRUE(runUntil(onTop, 1s) || waitFor(onTop)) << "at " << at.count() << " µs the top is " << topId();
  }
  // Within `limit` of now the top activity's id begins with `prefix`.
  void expectTopWithin(tk::Duration limit, const std::string& prefix) {
    EXPECT_TRUE(runUntil([&] { return topIs(prefix); }, limit))
        << "by " << elapsed.count() << " µs the top is " << topId();
  }
  // The top activity has about `expected` left: the steps of the tour's clock
  // may have moved it on by one step since it came on top.
  void expectTopTimeLeft(tk::Duration expected) const {
    const auto left = topTimeLeft();
    ASSERT_TRUE(left) << topId() << " has no countdown running";
    EXPECT_LE(*left, expected);
    EXPECT_GT(*left, expected - 100ms);
  }
  // What the panel tells a screen reader now, its labels joined by " | ".
  std::string panelSays() const {
    QStringList labels;
    for (const tk::SemanticsNode& node : root->semantics())
      if (!node.isText) labels.push_back(node.label);
    return labels.join(" | ").toStdString();
  }
  // The texts the panel draws now, whether or not a screen reader hears them
  // apart from the label around them.
  QStringList panelTexts() const {
    QStringList texts;
    std::function<void(tk::Element&)> visit = [&](tk::Element& element) {
      if (const auto* text = dynamic_cast<const tk::Text*>(element.view().get())) texts.push_back(text->text);
      element.visitChildren(visit);
    };
    if (tk::Element* top = root->rootElement()) visit(*top);
    return texts;
  }
  // Within `limit` of now the panel tells a screen reader `text`, among its
  // labels: what the user is shown at that stage of the tour.
  // What the panel says may wait on a child process or another thread in
  // real time as well as on the clock: each step of the clock gives them a
  // moment.
  void expectSays(const std::string& text, tk::Duration limit = 1s) {
    const auto says = [&] { return panelSays().find(text) != std::string::npos; };
    const tk::Duration end = elapsed + limit;
    while (!says() && elapsed < end) {
      runTo(elapsed + 50ms);
      (void)waitFor(says, 30ms);
    }
    EXPECT_TRUE(says()) << "by " << elapsed.count() << " µs the panel says \"" << panelSays() << "\", not \""
                        << text << "\"";
  }
  // The Clock timers the shell knows to be running.
  std::size_t timerCount() const { return shell->clock() ? shell->clock()->timers.size() : 0u; }
  bool dotShown(std::size_t source) const { return shell->privacy().dotSources().at(source).dot->value() > 0.99; }

  demo::DemoPlayer player{scheduler, logger};
  platform::CannedHttpServer feedServer;
  platform::SimulatedClockApp clockApp{preferences, accessibility, &systemLog.feed, scheduler};
  demo::WorldScript script{scheduler, logger};
  std::unique_ptr<demo::World> world;
  std::shared_ptr<tk::ViewRoot> root;
  ui::ShellCore* shell{nullptr};
  tk::Duration elapsed{0};
};

TEST_F(ProductTourTest, WalksThePanelThroughEveryActivityFromTheLeastUrgentToTheMost) {
  ASSERT_TRUE(shell);
  ASSERT_TRUE(player.resourcesFolder());

  {
    SCOPED_TRACE("the dashboard at rest, opened by the user");
    expectTopAt(tour::kDashboardAtRest + 5s, ui::kDashboardActivityId);
    expectSays("Wi-Fi Office. Bluetooth Magic Trackpad 80 percent. Battery 64 percent, On battery.");
    runTo(tour::kDashboardAtRest + 8s);
    EXPECT_TRUE(shell->lifecycle().isExpanded());
    expectSays("18 degrees, Clear. Wi-Fi Office.");
    runTo(tour::kNowPlaying - 500ms);
    EXPECT_FALSE(shell->lifecycle().isExpanded()) << "the card folds 5 s after the pointer left";
  }
  {
    SCOPED_TRACE("now playing: Space and the play/pause key over its card");
    expectTopAt(tour::kNowPlaying + 1s, ui::kNowPlayingActivityId);
    expectSays("Open Harbour Lights in its app");
    runTo(tour::kNowPlaying + 4s);
    EXPECT_TRUE(shell->lifecycle().isExpanded());
    expectSays("Previous track | Pause | Next track");
    runTo(tour::kNowPlaying + 4500ms);
    EXPECT_TRUE(waitFor([&] { return player.commandsRun().contains(QStringLiteral("send 2")); }))
        << "Space reaches the player as a toggle: " << player.commandsRun().join(", ").toStdString();
    expectSays("Paused.");
    runTo(tour::kNowPlaying + 7s);
    EXPECT_TRUE(shell->lifecycle().isExpanded()) << "the play/pause key keeps the card open";
    expectSays("Playing.");
    expectSays("Audio Output: Wireless Headphones", 6s);
    expectSays("Open Salt and Cedar in its app", 6s);
  }
  {
    SCOPED_TRACE("the clock slot: the timer, then the stopwatch, then the timer's tile");
    expectTopAt(tour::kClockSlot - 500ms, ui::kDashboardActivityId);
    expectTopAt(tour::kClockSlot + 500ms, "clock-awareness-");
    expectSays("Tea, 00:01:5");
    const std::string timerCard = topId();
    expectTopAt(tour::kClockSlot + 6500ms, "clock-awareness-");
    EXPECT_NE(topId(), timerCard) << "the stopwatch's card is a new activity";
    expectSays("Stopwatch, 01:");
    EXPECT_EQ(countOf("clock-awareness-"), 1u);
    expectTopAt(tour::kClockSlot + 12s, ui::kDashboardActivityId);
    runTo(tour::kClockSlot + 15s);
    EXPECT_TRUE(shell->lifecycle().isExpanded());
    expectSays("Cancel timer | Pause timer");
    expectTopAt(tour::kClockSlot + 17s, "clock-awareness-");
    EXPECT_TRUE(shell->lifecycle().isExpanded()) << "the timer's card grows out of its tile";
    expectSays("remaining. | Cancel | Pause");
    expectTopAt(tour::kAlerts - 500ms, ui::kDashboardActivityId);
    EXPECT_FALSE(shell->lifecycle().isExpanded());
  }
  {
    SCOPED_TRACE("the alerts");
    expectTopAt(tour::kAlerts + 200ms, "wifi-connection-");
    expectSays("Home connected.");
    const std::string joined = topId();
    // The network left is covered at once by the one joined, and comes back
    // with all of its time.
    EXPECT_EQ(countOf("wifi-connection-"), 2u);
    EXPECT_TRUE(runUntil([&] { return topIs("wifi-connection-") && topId() != joined; }, 3500ms))
        << "the top is " << topId();
    expectTopTimeLeft(3s);
    expectSays("Office disconnected.");
    // The headset's battery reaches the host through the system log's child
    // process, in real time: the clock stands still until it has, so the
    // connection finds the level, however loaded the machine.
    runTo(tour::kAlerts + 4s);
    EXPECT_TRUE(waitFor(
        [&] {
          const auto& levels = host->panel().bluetoothClassicChannel().lastKnownBattery();
          const auto level = levels.find("Travel Headset");
          return level != levels.end() && level->second == 85;
        },
        20s))
        << "the headset's logged battery";
    expectTopAt(tour::kAlerts + 7200ms, "bluetooth-connection-");
    expectSays("Travel Headset connected, 85 percent.");
    expectTopAt(tour::kAlerts + 11200ms, "severe-weather-");
    expectSays("Thunderstorm warning.");
    // The quake and the flood arrive together: the one on top has its 3 s,
    // then the one it covered has what it had left.
    expectTopAt(tour::kAlerts + 15200ms, "calamity-");
    // The two feeds answer apart in real time, however loaded the machine:
    // the clock stands still until both are in.
    EXPECT_TRUE(waitFor([&] { return countOf("calamity-") == 2; }, 20s)) << "both alerts arrive";
    const std::string firstCalamity = topId();
    // Each says what it is while it is on top.
    std::string calamities;
    const auto heard = [&](const char* text) { return calamities.find(text) != std::string::npos; };
    EXPECT_TRUE(runUntil(
        [&] {
          calamities += panelSays() + " | ";
          return topIs("calamity-") && topId() != firstCalamity;
        },
        3500ms))
        << "the top is " << topId();
    EXPECT_EQ(countOf("calamity-"), 1u);
    EXPECT_TRUE(runUntil(
        [&] {
          calamities += panelSays() + " | ";
          return heard("M5.1 earthquake, 20 km E of Chiba, Japan.") && heard("Warning: flood, Japan.");
        },
        3s))
        << calamities;
    expectTopAt(tour::kAlerts + 19200ms, "alarm-alert-");
    expectSays("Alarm Gym set for");
  }
  {
    SCOPED_TRACE("the microphone, the camera and screen recording: each notice gives way to its dot");
    struct Use {
      std::string id;
      tk::Duration at;
      std::string says;
    };
    const std::vector<Use> uses{{"microphone-activity", tour::kPrivacy, "Microphone in use."},
                                {"camera-activity", tour::kPrivacy + 10s, "Camera in use."},
                                {"screen-capture-activity", tour::kPrivacy + 20s, "Screen Recording."}};
    for (std::size_t i = 0; i < uses.size(); ++i) {
      const auto& [id, at, says] = uses[i];
      SCOPED_TRACE(id);
      expectTopAt(at + 100ms, id);
      expectSays(says, 200ms);
      runTo(at + 7s);
      EXPECT_FALSE(shell->stack().contains(id));
      EXPECT_TRUE(dotShown(i));
    }
  }
  {
    SCOPED_TRACE("a download runs and finishes");
    expectTopAt(tour::kDownload + 500ms, "downloads");
    expectSays("Harbour Lights (live).mp4, ");
    expectSays("2 transfers, ", 3s);
    runTo(tour::kDownload + 7s);
    EXPECT_TRUE(waitFor([&] { return timerCount() == 2; })) << "\"Pasta\" runs beside \"Tea\"";
    expectTopAt(tour::kDownload + 9500ms, "download-complete-");
    expectSays("Download Complete. Harbour Lights (live).mp4.");
  }
  {
    SCOPED_TRACE("the shelf: hovered within 10 s of the drop it stays closed; hovered again it opens");
    expectTopAt(tour::kShelf + 1s, ui::kShelfActivityId);
    expectSays("File on the Shelf: Trip notes.txt.");
    runTo(tour::kShelf + 3s);
    EXPECT_FALSE(shell->lifecycle().isExpanded());
    EXPECT_EQ(panelSays().find("Drag to move it off the Shelf"), std::string::npos) << panelSays();
    runTo(tour::kShelf + 6s);
    EXPECT_TRUE(shell->lifecycle().isExpanded());
    expectSays("Drag to move it off the Shelf.", 400ms);
    EXPECT_NE(panelSays().find("File on the Shelf: Trip notes.txt."), std::string::npos) << panelSays();
    runTo(tour::kShelf + 6500ms);
    EXPECT_TRUE(runUntil([&] { return panelSays().find("Meet at the harbour") != std::string::npos; }, 400ms))
        << "the text dropped on the open shelf joins the file: the panel says " << panelSays();
  }

  std::optional<tk::Duration> screenshotLeft;
  {
    SCOPED_TRACE("a screenshot, then the timer rings over it");
    expectTopAt(tour::kScreenshot + 500ms, ui::kScreenshotActivityId);
    EXPECT_EQ(topLifetime(), std::optional<tk::Duration>(5s)) << "5 s while the shelf holds an item";
    expectSays("Screenshot Screenshot at the harbour, 1440 × 900.", 200ms);
    EXPECT_TRUE(waitFor([&] { return timerCount() == 1; })) << "only \"Tea\" runs once \"Pasta\" is stopped";
    // The tone reaches the host through the system log's child process, in
    // real time: the clock stands still until it has, so that "Tea" is still
    // among the running timers when its ringing is matched, however loaded
    // the machine.
    runTo(tour::kTimerRings);
    EXPECT_TRUE(waitFor([&] { return topIs("timer-ringing"); }, 20s)) << "the top is " << topId();
    expectTopAt(tour::kTimerRings + 100ms, "timer-ringing");
    EXPECT_TRUE(runUntil([&] { return panelSays().find("Tea done.") != std::string::npos; }, 500ms))
        << "the panel says " << panelSays();
    screenshotLeft = shell->stack().remainingOf(ui::kScreenshotActivityId);
    ASSERT_TRUE(screenshotLeft);
  }
  {
    SCOPED_TRACE("a call over all of it");
    runTo(tour::kCall);
    expectTopWithin(3s, ui::kCallActivityId);
    expectSays("In a voice call, Design review on Zoom.", 200ms);
    // The busiest moment: every priority live, in order.
    const auto entries = shell->stack().entries();
    std::vector<ActivityPriority> priorities;
    for (const ui::Activity& a : entries) priorities.push_back(a.priority);
    EXPECT_TRUE(std::is_sorted(priorities.begin(), priorities.end()));
    const std::set<ActivityPriority> live(priorities.begin(), priorities.end());
    EXPECT_GE(live.size(), 5u);
    for (ActivityPriority p : {ActivityPriority::call, ActivityPriority::ringingEvent, ActivityPriority::screenshot,
                               ActivityPriority::alert, ActivityPriority::shelf, ActivityPriority::dashboard}) {
      EXPECT_TRUE(live.contains(p)) << "priority " << static_cast<int>(p);
    }
    EXPECT_EQ(shell->stack().remainingOf(ui::kScreenshotActivityId), screenshotLeft) << "a covered countdown stands";

    runTo(tour::kCall + 5s);
    EXPECT_TRUE(shell->lifecycle().isExpanded());
    runTo(tour::kCall + 6s);
    EXPECT_TRUE(waitFor([&] {
      const auto activated = runningApps.activations();
      return std::find(activated.begin(), activated.end(), demo::kConferencingAppPid) != activated.end();
    })) << "Open brings the conferencing app forward";
    expectTopWithin(2s, "timer-ringing");
    expectSays("Tea done. Time's up. | Dismiss | Repeat", 200ms);

    // The call ends 6 s after its sound did, in its ended form.
    runTo(tour::kCall + 9s);
    expectTopWithin(8s, ui::kCallActivityId);
    EXPECT_EQ(topLifetime(), std::optional<tk::Duration>(2500ms)) << "the ended call's form";
    expectSays("Call ended, 00:", 200ms);
    expectTopWithin(3s, "timer-ringing");
  }
  {
    SCOPED_TRACE("the ringing timer dismissed, the screenshot back with the time it had, then dragged back");
    runTo(tour::kCall + 20s);
    EXPECT_TRUE(shell->lifecycle().isExpanded());
    runTo(tour::kCall + 21s);
    EXPECT_TRUE(waitFor([&] { return !clockApp.isBannerShown(); })) << "\"stop\" reaches the Clock app";
    expectTopWithin(2s, ui::kScreenshotActivityId);
    expectTopTimeLeft(*screenshotLeft);
    expectSays("Screenshot Screenshot at the harbour", 200ms);
    runTo(tour::kCall + 23s);
    expectTopWithin(2s, ui::kShelfActivityId);
    EXPECT_FALSE(shell->stack().contains(ui::kScreenshotActivityId));
  }
  {
    SCOPED_TRACE("the alarm set for that minute rings, under its own time, and stops");
    const auto stretch = std::ranges::find(world->clockAlarms, "stretch", &platform::SimulatedClockApp::Alarm::id);
    ASSERT_NE(stretch, world->clockAlarms.end());
    const std::string setFor = QTime(stretch->hour, stretch->minute).toString("h:mm AP").toStdString();
    expectTopAt(tour::kAlarmRings + 200ms, "alarm-ringing");
    expectSays("Alarm ringing, " + setFor + ".", 200ms);
    runTo(tour::kAlarmRings + 3s);
    EXPECT_TRUE(shell->lifecycle().isExpanded());
    EXPECT_TRUE(panelTexts().contains(QStringLiteral("Alarm \u2022 Stretch")))
        << "the opened card names the alarm: " << panelTexts().join(" | ").toStdString();
    expectTopAt(tour::kAlarmRings + 6500ms, ui::kShelfActivityId);
  }
  {
    SCOPED_TRACE("the podcast plays while the screen is locked and unlocked");
    runTo(tour::kLockScreen + 10s);
    EXPECT_TRUE(topIs(ui::kShelfActivityId)) << "the top is " << topId();
    LockCardModel& card = host->lockScreenCard().model();
    EXPECT_TRUE(waitFor([&] { return card.presented() && card.title().startsWith("Episode 112"); }))
        << "the lock card shows \"" << card.title().toStdString() << "\"";
    EXPECT_TRUE(card.isSpokenWord());
    runTo(tour::kLockScreen + 25s);
    EXPECT_TRUE(waitFor([&] { return !card.presented(); }));
  }
  {
    SCOPED_TRACE("the last alerts");
    expectTopAt(tour::kEnd - 8s + 200ms, "bluetooth-connection-");
    expectSays("Travel Headset disconnected.", 200ms);
    expectTopAt(tour::kEnd - 4s + 200ms, "alarm-alert-");
    expectSays("Alarm Gym disabled.", 200ms);
    runTo(tour::kEnd);
  }
}

}  // namespace
}  // namespace runner
