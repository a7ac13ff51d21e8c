/*
 * Drives the call adapter on a simulated desktop and checks what it emits, which timers it keeps
 * and what it does to apps. A test changes the audio, camera or trust, moves simulated time on,
 * and then reads the recorded emissions and the adapter's world. Window reads happen off the
 * scheduler's thread, so tests wait for them to settle or hold them back with a gate. The last
 * tests cover the event fields and the icon provider without a running adapter.
 */
#include "macos/Runner/calls/CallActivityAdapter.h"

#include <gtest/gtest.h>

#include "platform/windows/square_png.h"

#include <QImage>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "call_detection_fixture.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::kChrome;
using testing_support::kZoom;

// The adapter on the simulated desktop, with a camera probe the test drives.
class CallActivityAdapterTest : public testing::Test {
 protected:
  // The adapter hands the probe a callback for camera states and gets back a function that stops
  // it. Keeping the callback in `camera` lets a test report a state itself, but only once the
  // probe has started.
  CallActivityAdapterTest() {
    adapter.setEmit([this](const CallActivityAdapter::Emission& e) { emissions.push_back(e); });
    adapter.setCameraProbe([this](std::function<void(bool)> onState) -> std::function<void()> {
      ++probeStarts;
      camera = std::move(onState);
      return [this] { ++probeStops; };
    });
  }

  // Each call builds a new watcher on the same simulated audio, so a test can run a second adapter
  // beside the fixture's.
  std::unique_ptr<CallAudioWatcher> makeWatcher() {
    return std::make_unique<CallAudioWatcher>(desktop.audio, desktop.paths,
                                              CallAudioWatcher::catalogResolver(desktop.bundles, desktop.applications));
  }
  // Passes along a condition for settled work: no window read in flight and no browser tab work.
  // It looks at the fixture's own adapter only, so a test with another adapter has to run the
  // scheduler itself.
  void advance(tk::Duration d) {
    desktop.advance(d, [this] { return !adapter.isWindowReadInFlight() && tabs.isIdle(); });
  }
  // Null means the key is absent, which lets a test tell a missing field from an empty one. An
  // emission index out of range throws.
  const tk::Value* field(std::size_t emission, std::string_view key) const {
    const tk::ValueMap& fields = emissions.at(emission).fields;
    const auto it = fields.find(tk::Value(key));
    return it == fields.end() ? nullptr : &it->second;
  }
  std::string state(std::size_t emission) const { return *field(emission, "state")->toString(); }

  // The order of these members matters: the tabs and the adapter are initialized from parts of the
  // desktop, and the adapter also takes the tabs.
  testing_support::CallDesktop desktop;
  BrowserTabs tabs{desktop.applications, desktop.scripts, desktop.scheduler};
  CallActivityAdapter adapter{makeWatcher(), {desktop.applications, desktop.accessibility, tabs, desktop.scheduler}};
  std::vector<CallActivityAdapter::Emission> emissions;
  std::function<void(bool)> camera;
  int probeStarts{0};
  int probeStops{0};
};

TEST_F(CallActivityAdapterTest, TimersAndCameraProbeFollowTheCall) {
  const auto zoom = desktop.addApp(kZoom, "zoom.us", 700, {"Zoom Meeting - Weekly sync"});
  adapter.start();
  // Starting twice must not add a second poll, hence the single pending timer below.
  adapter.start();
  // Idle: only the one-second audio poll.
  EXPECT_EQ(desktop.scheduler.pendingTimerCount(), 1u);
  EXPECT_EQ(adapter.clockInterval(), std::nullopt);
  EXPECT_FALSE(adapter.isWindowTimerRunning());

  desktop.setAudio(zoom, true);
  advance(50ms);
  EXPECT_EQ(adapter.windowReadCount(), 1u);  // the audio change reads windows at once
  EXPECT_EQ(adapter.clockInterval(), 500ms);  // a candidate waits
  EXPECT_TRUE(adapter.isWindowTimerRunning());
  EXPECT_FALSE(adapter.isCameraProbeRunning());
  EXPECT_TRUE(emissions.empty());

  // With the 50 ms above this makes 1500 ms, the point at which the candidate becomes a call.
  advance(1450ms);  // 1.5 s of input
  ASSERT_EQ(emissions.size(), 1u);
  EXPECT_EQ(state(0), "inCall");
  EXPECT_EQ(*field(0, "title")->toString(), "Weekly sync");
  EXPECT_EQ(*field(0, "video")->toBool(), false);
  EXPECT_EQ(adapter.clockInterval(), 1s);
  EXPECT_TRUE(adapter.isCameraProbeRunning());
  EXPECT_EQ(probeStarts, 1);

  // Steady call: windows are read every 1.5 s and nothing new is sent.
  const auto reads = adapter.windowReadCount();
  // 6 s at one read per 1.5 s gives the four reads expected here.
  advance(6s);
  EXPECT_EQ(adapter.windowReadCount() - reads, 4u);
  EXPECT_EQ(emissions.size(), 1u);

  camera(true);
  advance(50ms);
  ASSERT_EQ(emissions.size(), 2u);
  EXPECT_EQ(*field(1, "video")->toBool(), true);
  EXPECT_TRUE(adapter.world().cameraInUse);

  // The microphone stops: no targets are left, the windows empty at once, and
  // the call ends after its grace.
  desktop.setAudio(zoom, false);
  advance(50ms);
  EXPECT_TRUE(adapter.world().windows.empty());
  // That is 5 s since the microphone stopped, and the call still holds. Its end has to arrive
  // within the 2 s that follow.
  advance(4950ms);
  EXPECT_EQ(emissions.size(), 2u);
  advance(2s);
  ASSERT_EQ(emissions.size(), 3u);
  EXPECT_EQ(state(2), "ended");
  // The final event still says the call had video, although the camera state in the world is
  // cleared.
  EXPECT_EQ(*field(2, "video")->toBool(), true);
  EXPECT_EQ(probeStops, 1);
  EXPECT_FALSE(adapter.world().cameraInUse);
  EXPECT_EQ(adapter.clockInterval(), std::nullopt);
  EXPECT_FALSE(adapter.isWindowTimerRunning());
  EXPECT_EQ(desktop.scheduler.pendingTimerCount(), 1u);

  adapter.stop();
  // A second stop changes nothing, and after stopping even the audio poll is gone.
  adapter.stop();
  EXPECT_EQ(desktop.scheduler.pendingTimerCount(), 0u);
}

TEST_F(CallActivityAdapterTest, WithoutTrustANativeCallHasNoTitle) {
  desktop.accessibility.setTrusted(false);
  const auto zoom = desktop.addApp(kZoom, "zoom.us", 700, {"Zoom Meeting - Weekly sync"});
  adapter.start();
  desktop.setAudio(zoom, true);
  // Audio alone is enough to detect the call. Without trust no window is read, so the title key is
  // left out of the event.
  advance(1500ms);
  ASSERT_EQ(emissions.size(), 1u);
  EXPECT_EQ(field(0, "title"), nullptr);
  EXPECT_TRUE(adapter.world().windows.empty());
  EXPECT_EQ(adapter.windowReadCount(), 0u);
}

TEST_F(CallActivityAdapterTest, ACallLeftRunningAcrossAStopEndsAfterItsGrace) {
  const auto zoom = desktop.addApp(kZoom, "zoom.us", 700);
  adapter.start();
  desktop.setAudio(zoom, true);
  advance(1500ms);
  ASSERT_EQ(emissions.size(), 1u);
  // Stopping ends the camera probe but emits no "ended", so the call stays open until detection
  // runs again.
  adapter.stop();
  EXPECT_EQ(probeStops, 1);
  desktop.setAudio(zoom, false);
  advance(10s);
  EXPECT_EQ(emissions.size(), 1u);  // nothing while stopped

  adapter.start();
  advance(6s);
  ASSERT_EQ(emissions.size(), 2u);
  EXPECT_EQ(state(1), "ended");
  // The number is still 1: the restart closed the old call and did not open a new one.
  EXPECT_EQ(*field(1, "id")->toString(), std::string(kZoom) + "#1");
}

// Accessibility whose window lists wait until the test opens the gate.
class GatedAccessibility final : public platform::Accessibility {
 public:
  explicit GatedAccessibility(platform::Accessibility& inner) : inner_(inner) {}

  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    // Notifying after the lock is released lets the woken readers take the mutex at once.
    changed_.notify_all();
  }

  bool isProcessTrusted() const override { return inner_.isProcessTrusted(); }
  bool isProcessTrustedWithPrompt() override { return inner_.isProcessTrustedWithPrompt(); }
  platform::AXElement applicationElement(std::int32_t pid) override { return inner_.applicationElement(pid); }
  std::optional<platform::AXValue> copyAttribute(platform::AXElement element, std::string_view attribute) const override {
    if (attribute == "AXWindows") {
      // An open gate lets the read straight through. The lock covers the wait alone and is
      // released before the inner call, so a slow read does not block open() or close().
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return open_; });
    }
    return inner_.copyAttribute(element, attribute);
  }
  bool setAttribute(platform::AXElement element, std::string_view attribute, const platform::AXValue& value) override {
    return inner_.setAttribute(element, attribute, value);
  }
  bool performAction(platform::AXElement element, std::string_view action) override {
    return inner_.performAction(element, action);
  }

 private:
  // Not owned: the wrapped object has to outlive this one.
  platform::Accessibility& inner_;
  // Mutable because copyAttribute is const and still has to lock and wait.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool open_{true};
};

TEST_F(CallActivityAdapterTest, AReadFromAnEarlierRunIsDiscarded) {
  GatedAccessibility gated(desktop.accessibility);
  // Declared after the gate, so it is destroyed before the accessibility object it refers to.
  CallActivityAdapter gatedAdapter(makeWatcher(), {desktop.applications, gated, tabs, desktop.scheduler});
  const auto zoom = desktop.addApp(kZoom, "zoom.us", 700, {"Weekly sync"});

  gated.close();
  gatedAdapter.start();
  desktop.setAudio(zoom, true);
  // Runs the scheduler directly, since the read is meant to stay blocked at the closed gate.
  desktop.scheduler.runPending();
  ASSERT_TRUE(gatedAdapter.isWindowReadInFlight());

  // Detection stops and starts again while the read waits; the app is silent now.
  gatedAdapter.stop();
  desktop.setAudio(zoom, false);
  desktop.scheduler.runPending();
  gatedAdapter.start();
  // The new run does not count the old read as its own, even though that read is still waiting at
  // the gate.
  EXPECT_FALSE(gatedAdapter.isWindowReadInFlight());
  gated.open();

  // The raise queued behind the old read shows that the read has finished.
  EXPECT_TRUE(gatedAdapter.openApp(*CallAppCatalog::app(kZoom), std::string("Weekly sync")));
  ASSERT_TRUE(desktop.waitFor([&] { return !desktop.accessibility.performedActions().empty(); }));
  // Runs whatever the old read has posted back. Were its result accepted, the "Weekly sync" window
  // would now appear in the world.
  desktop.scheduler.runPending();
  EXPECT_TRUE(gatedAdapter.world().windows.empty());
}

TEST_F(CallActivityAdapterTest, OpenActivatesOrLaunchesTheApp) {
  desktop.addApp(kZoom, "zoom.us", 700, {"Chat", "Zoom Meeting - Weekly sync"});
  desktop.addApp(kChrome, "Google Chrome", 500, {"Inbox"});
  desktop.scripts.setBrowserTabs(kChrome, {{"Inbox"}, {"Docs", "Meet – Standup"}});
  desktop.applications.setInstalled("com.hnc.Discord", "/Applications/Discord.app");

  // A running native app: activated, and its call window raised off the loop.
  EXPECT_TRUE(adapter.openApp(*CallAppCatalog::app(kZoom), std::string("Weekly sync")));
  ASSERT_TRUE(desktop.waitFor([&] { return desktop.accessibility.performedActions().size() == 1; }));
  // The second window is the one whose title contains "Weekly sync"; "Chat" must be left alone.
  EXPECT_EQ(desktop.accessibility.performedActions()[0].first, desktop.windows[1]);

  // A running browser: the tab is selected and its window brought to the front.
  EXPECT_TRUE(adapter.openApp(*CallAppCatalog::app(kChrome), std::string("Standup")));
  ASSERT_TRUE(desktop.waitFor([&] { return desktop.scripts.selectedTab(kChrome).has_value(); }));
  // Window and tab are counted from zero, so (1, 1) is "Meet – Standup", the second tab of the
  // second window.
  EXPECT_EQ(desktop.scripts.selectedTab(kChrome), (std::pair<int, int>(1, 1)));

  // Not running: launched from where it is installed; not installed: false.
  EXPECT_TRUE(adapter.openApp(*CallAppCatalog::app("com.hnc.Discord"), std::nullopt));
  EXPECT_EQ(desktop.applications.openedPaths(), std::vector<std::string>{"/Applications/Discord.app"});
  EXPECT_FALSE(adapter.openApp(*CallAppCatalog::app("com.skype.skype"), std::nullopt));

  // A refused activation is not reported as success.
  desktop.applications.setActivationFails(true);
  EXPECT_FALSE(adapter.openApp(*CallAppCatalog::app(kZoom), std::nullopt));
  // The refused attempt is recorded too, which is why 700 appears twice. Launching Discord adds no
  // activation.
  EXPECT_EQ(desktop.applications.activations(), (std::vector<std::int32_t>{700, 500, 700}));
}

TEST(CallEventFieldsTest, CarryTheKeysThatApply) {
  const tk::MonoTime start{std::chrono::seconds(100)};
  CallUpdate update{"com.google.Chrome#4", CallSessionState::ended, *CallAppCatalog::app(kChrome), "Google Meet",
                    std::nullopt, true, start, {CallActionName::open}};
  // The call began 0.9876 s after the epoch: the fraction of a millisecond is cut off.
  const tk::WallTime wallNow{std::chrono::microseconds(10'987'600)};
  // The call is 10 s old by the monotonic clock, so its start is 10.9876 s - 10 s = 0.9876 s in
  // wall time. Cutting gives 987 where rounding would give 988. The missing title leaves no key
  // behind.
  const tk::ValueMap fields = CallActivityAdapter::eventFields(update, start + 10s, wallNow);
  EXPECT_EQ(fields, tk::mapOf({{"id", "com.google.Chrome#4"},
                               {"state", "ended"},
                               {"appId", kChrome},
                               {"appName", "Google Meet"},
                               {"video", true},
                               {"actions", tk::ValueList{"open"}},
                               {"connectedAtMs", std::int64_t{987}}}));

  // Without a service name the app's catalog name is used, and without a connection time the key
  // is omitted.
  update.serviceName.reset();
  update.title = "Standup";
  update.connectedAt.reset();
  const tk::ValueMap plain = CallActivityAdapter::eventFields(update, start, wallNow);
  EXPECT_EQ(plain.at(tk::Value("appName")), tk::Value("Google Chrome"));
  EXPECT_EQ(plain.at(tk::Value("title")), tk::Value("Standup"));
  EXPECT_FALSE(plain.contains(tk::Value("connectedAtMs")));
}

TEST(CallIconProviderTest, RendersA96PixelPngOncePerApp) {
  platform::SimulatedRunningApplications applications;
  CallIconProvider icons(applications);
  EXPECT_EQ(icons.png(kZoom), std::nullopt);  // not installed

  applications.setInstalled(kZoom, "/Applications/zoom.us.app");
  EXPECT_EQ(icons.png(kZoom), std::nullopt);  // no icon yet; not remembered
  // The source is twice as wide as high. Fitted with its proportions kept and centred, it would
  // cover only rows 24 to 71 of the 96, so red at (90, 90) shows that the icon fills the square.
  QImage source(16, 8, QImage::Format_ARGB32);
  source.fill(QColor(255, 0, 0));
  applications.setFileIcon("/Applications/zoom.us.app", source);
  const auto png = icons.png(kZoom);
  ASSERT_TRUE(png);
  const QImage decoded = QImage::fromData(png->data(), static_cast<int>(png->size()), "PNG");
  EXPECT_EQ(decoded.size(), QSize(96, 96));
  EXPECT_EQ(decoded.pixelColor(90, 90), QColor(255, 0, 0));

  // Taking the icon away proves the next answer is the remembered one, as a fresh rendering would
  // have nothing to draw.
  applications.setFileIcon("/Applications/zoom.us.app", QImage());
  EXPECT_EQ(icons.png(kZoom), png);  // served from the cache
  EXPECT_EQ(platform::squarePng(QImage(), 96), std::nullopt);
}

}  // namespace
}  // namespace runner
