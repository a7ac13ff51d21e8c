/*
 * Runs the parts that detect calls on a Mac against simulated audio, running apps, script runner
 * and Accessibility. The audio tests change the simulated store, let the scheduler deliver the
 * notifications, and then look at which call apps use input or output. The tab tests depend on an
 * order: a call to titles() answers from the cache and may queue a read, settle() files the
 * result, and a later call sees it. The window reader tests build on the tab fixture, because a
 * browser's service can come from its tab titles as well as its windows. Time moves by hand, so
 * ages and blocks can be checked to the second.
 */
#include "macos/Runner/calls/CallSystemWatchers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/simulated_core_audio.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using platform::SimulatedCoreAudio;

constexpr const char* kChrome = "com.google.Chrome";
constexpr const char* kZoom = "us.zoom.xos";

// The list address is watched on the system object, the input address on a single process object.
// Listener counts at these two addresses show whether the watcher registered and cleaned up.
const platform::PropertyAddress kListAddress{platform::audio_property::kProcessObjectList};
const platform::PropertyAddress kInputAddress{platform::audio_property::kProcessIsRunningInput};

// ---------------------------------------------------------------------------
// The audio watcher on a simulated audio store.

class CallAudioWatcherTest : public testing::Test {
 protected:
  // Process 900 has an executable path outside any bundle, so the resolver finds no call app for
  // it by path. The tests use it as the process that must be rejected.
  CallAudioWatcherTest() {
    paths.setPath(900, "/usr/libexec/audiod");
    watcher.setOnChange([this] { ++changes; });
  }

  // The catalog's resolver, counting the processes it is asked about.
  CallAppResolver countingResolver() {
    // The catalog resolver is built once and kept inside the lambda, while the count goes to the
    // fixture through this. The tests tell a remembered answer from a new lookup by these counts,
    // kept by process id.
    return [this, resolve = CallAudioWatcher::catalogResolver(bundles, applications)](
               const std::string& bundleId, std::int32_t pid, const std::optional<std::string>& path) {
      ++resolutions[pid];
      return resolve(bundleId, pid, path);
    };
  }

  // The order of these members matters. The scheduler comes first so that it is in place before
  // the watcher is built and outlives it, and the simulations stand above the watcher because its
  // initializer passes them on.
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  SimulatedCoreAudio audio;
  platform::SimulatedProcessPaths paths;
  platform::SimulatedBundleIdentifiers bundles;
  platform::SimulatedRunningApplications applications;
  std::map<std::int32_t, int> resolutions;
  CallAudioWatcher watcher{audio, paths, countingResolver()};
  int changes{0};
};

// One helper has output and another has input, so both flags can be true only if the two processes
// are merged under the browser's identifier.
TEST_F(CallAudioWatcherTest, FoldsAnAppsProcessesIntoOneEntry) {
  audio.addProcess({.object = 10, .pid = 100, .bundleId = "com.google.Chrome.helper.GPU", .runningOutput = true});
  audio.addProcess({.object = 11, .pid = 101, .bundleId = "com.google.Chrome.helper.Renderer", .runningInput = true});
  audio.addProcess({.object = 12, .pid = 900, .bundleId = "com.apple.audiod", .runningOutput = true});
  watcher.start();

  const auto presence = watcher.presence();
  ASSERT_EQ(presence.size(), 1u);
  const auto& chrome = presence.at(kChrome);
  EXPECT_EQ(chrome.app.name, "Google Chrome");
  EXPECT_TRUE(chrome.input);
  EXPECT_TRUE(chrome.output);
  // This counts processes, not apps: 100 and 101 are tracked, while 900 resolved to no app and is
  // left out.
  EXPECT_EQ(watcher.trackedCount(), 2u);
  EXPECT_EQ(changes, 0);  // start itself reports nothing
}

TEST_F(CallAudioWatcherTest, ReportsChangesAndForgetsProcessesThatGo) {
  watcher.start();
  audio.addProcess({.object = 10, .pid = 100, .bundleId = kZoom});
  // The watcher is already started, so the new process reaches it through the list listener, once
  // the pending work has run.
  scheduler.runPending();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(watcher.presence().empty());  // neither input nor output yet
  // A silent process is listened to as well. Without that, the later switch to input would go
  // unnoticed, as the process list itself does not change then.
  EXPECT_EQ(audio.listenerCount(10, kInputAddress), 1u);

  audio.setProcessRunning(10, true, false);
  scheduler.runPending();
  // A lower bound, because the test does not fix how many reports one change of the running state
  // may cause.
  EXPECT_GE(changes, 2);
  EXPECT_TRUE(watcher.presence().at(kZoom).input);

  audio.removeProcess(10);
  scheduler.runPending();
  EXPECT_TRUE(watcher.presence().empty());
  EXPECT_EQ(watcher.trackedCount(), 0u);
  EXPECT_EQ(audio.listenerCount(10, kInputAddress), 0u);
}

// Covers both sides of remembering an answer: repeated syncs must not resolve the same process
// again, yet the answer must not outlive the process it was given for.
TEST_F(CallAudioWatcherTest, ResolvesAProcessOnceAndAReusedProcessIdAfresh) {
  watcher.start();
  audio.addProcess({.object = 20, .pid = 900, .bundleId = "com.apple.audiod", .runningInput = true});
  scheduler.runPending();
  // The process is rejected, and the rejection has to be remembered too. If only accepted
  // processes were, these two syncs would raise the count from 1 to 3.
  watcher.syncProcesses();
  watcher.syncProcesses();
  EXPECT_EQ(resolutions[900], 1);
  EXPECT_EQ(watcher.trackedCount(), 0u);

  // The daemon quits; Zoom starts and gets the same process id.
  audio.removeProcess(20);
  // The new process has another object, 21, but the same id, and no scheduler run separates the
  // removal from the addition. An answer kept by process id alone would still say "no app" here.
  // The path of 900 is unchanged as well, so Zoom is found by its bundle identifier.
  audio.addProcess({.object = 21, .pid = 900, .bundleId = kZoom, .runningInput = true});
  scheduler.runPending();
  EXPECT_EQ(resolutions[900], 2);
  EXPECT_TRUE(watcher.presence().contains(kZoom));
}

TEST_F(CallAudioWatcherTest, StartAndStopAreIdempotentAndStopForgetsEverything) {
  audio.addProcess({.object = 10, .pid = 100, .bundleId = kZoom, .runningInput = true});
  watcher.start();
  // A second start must neither add a second list listener nor resolve the process again, which
  // the next two counts check.
  watcher.start();
  EXPECT_EQ(audio.listenerCount(platform::kAudioSystemObject, kListAddress), 1u);
  EXPECT_EQ(resolutions[100], 1);

  watcher.stop();
  watcher.stop();
  EXPECT_FALSE(watcher.isStarted());
  EXPECT_EQ(audio.listenerCount(platform::kAudioSystemObject, kListAddress), 0u);
  // The listener on the process has to go as well as the one on the list, although the process
  // itself is still there.
  EXPECT_EQ(audio.listenerCount(10, kInputAddress), 0u);
  EXPECT_TRUE(watcher.presence().empty());

  watcher.start();
  EXPECT_EQ(resolutions[100], 2);  // a restart resolves afresh
}

// Without process objects the watcher still counts as started, so start and stop stay paired for
// the caller, but it registers no list listener and reports no app even though one has input.
TEST_F(CallAudioWatcherTest, DoesNothingWithoutPerProcessAudio) {
  audio.setSupportsProcessObjects(false);
  audio.addProcess({.object = 10, .pid = 100, .bundleId = kZoom, .runningInput = true});
  watcher.start();
  EXPECT_TRUE(watcher.isStarted());
  EXPECT_TRUE(watcher.presence().empty());
  EXPECT_EQ(audio.listenerCount(platform::kAudioSystemObject, kListAddress), 0u);
  watcher.stop();
  EXPECT_FALSE(watcher.isStarted());
}

TEST_F(CallAudioWatcherTest, SkipsAProcessWhoseIdCannotBeReadUntilItCan) {
  audio.addProcess({.object = 10, .pid = 100, .bundleId = kZoom, .runningInput = true});
  // Makes just the process id unreadable; the object stays in the list.
  audio.setReadFails(10, {platform::audio_property::kProcessPid}, true);
  watcher.start();
  EXPECT_TRUE(watcher.presence().empty());
  audio.setReadFails(10, {platform::audio_property::kProcessPid}, false);
  // The process list has not changed, so the test syncs by hand. The failed read must not have
  // been remembered as a rejection, or Zoom would stay missing.
  watcher.syncProcesses();
  EXPECT_TRUE(watcher.presence().contains(kZoom));
}

// Resolves by identifier first and by path otherwise. With an empty identifier, the path is traced
// to its outermost bundle: ZoomAudio.app lies inside Zoom.app, so the helper counts as Zoom. A
// bundle whose identifier is not a call app, such as Tool.app, gives no app.
TEST_F(CallAudioWatcherTest, CatalogResolverFindsTheAppFromItsIdentifierOrItsBundle) {
  bundles.setBundle("/Applications/Zoom.app", kZoom);
  bundles.setBundle("/Applications/Tool.app", "com.example.tool");
  applications.addRunning({300, "com.google.Chrome.app.meetpwa", "Meet"});
  const auto resolve = CallAudioWatcher::catalogResolver(bundles, applications);

  struct Case {
    const char* what;
    std::string bundleId;
    std::optional<std::string> path;
    std::optional<std::string> expectedId;
    std::string expectedName;
  };
  const Case cases[] = {
      {"catalog identifier", kZoom, std::nullopt, kZoom, "Zoom"},
      {"proxy helper", "com.apple.avconferenced", std::nullopt, "com.apple.FaceTime", "FaceTime"},
      {"unknown identifier, no path", "com.example.x", std::nullopt, std::nullopt, ""},
      {"executable inside the app", "", "/Applications/Zoom.app/Contents/MacOS/zoom.us", kZoom, "Zoom"},
      {"nested helper app counts for the outer one", "",
       "/Applications/Zoom.app/Contents/Frameworks/ZoomAudio.app/Contents/MacOS/ZoomAudio", kZoom, "Zoom"},
      {"bundle path itself", "", "/Applications/Zoom.app", kZoom, "Zoom"},
      {"bundle of another app", "", "/Applications/Tool.app/Contents/MacOS/Tool", std::nullopt, ""},
      {"outside any bundle", "", "/usr/libexec/audiod", std::nullopt, ""},
      {"web app takes the running app's name", "com.google.Chrome.app.meetpwa", std::nullopt,
       "com.google.Chrome.app.meetpwa", "Meet"},
      {"web app not running", "com.google.Chrome.app.other", std::nullopt, "com.google.Chrome.app.other", "Web app"},
  };
  for (const Case& c : cases) {
    // The process id passed is 1, while the running web app has 300. The name "Meet" is therefore
    // found by identifier and not by process id.
    const auto app = resolve(c.bundleId, 1, c.path);
    ASSERT_EQ(app.has_value(), c.expectedId.has_value()) << c.what;
    // Reached without an app only when the case expects none, since the assertion above has
    // compared the two.
    if (!app) continue;
    EXPECT_EQ(app->bundleId, *c.expectedId) << c.what;
    EXPECT_EQ(app->name, c.expectedName) << c.what;
  }
  const auto webApp = resolve("com.google.Chrome.app.meetpwa", 1, std::nullopt);
  EXPECT_EQ(webApp->kind, CallAppKind::browser);
  EXPECT_EQ(webApp->startSustain, 1.5);
  EXPECT_FALSE(webApp->requiresOutput);
  EXPECT_TRUE(webApp->titleNamesTheCall);
}

// ---------------------------------------------------------------------------
// The tab cache, on a manual clock, with reads filed before time moves on.

class BrowserTabsTest : public testing::Test {
 protected:
  // Two windows, with two tabs and one. The flattened list is thus expected to have three titles
  // in window order.
  BrowserTabsTest() {
    applications.addRunning({500, kChrome, "Google Chrome"});
    scripts.setBrowserTabs(kChrome, {{"Inbox", "Meet – Standup"}, {"Docs"}});
  }

  // The caller supplies the time, so the age of the list is measured on the manual clock.
  std::optional<std::vector<std::string>> titles(std::string_view bundleId = kChrome) {
    return tabs.titles(bundleId, scheduler.monotonicNow());
  }
  // Lets the queued read finish and be filed at the present time.
  void settle() { ASSERT_TRUE(scheduler.runUntil([this] { return tabs.isIdle(); })); }
  // Counts scripts of both kinds, reads and reveals, so a test can also show that a refused reveal
  // ran nothing.
  std::size_t scriptCount() const { return scripts.scripts().size(); }

  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  platform::SimulatedRunningApplications applications;
  platform::SimulatedScriptRunner scripts;
  BrowserTabs tabs{applications, scripts, scheduler};
};

// The caller is not made to wait for the browser: the first answer is none, and the second call
// finds a read in flight. A single script serves both, and once it is filed a further call at the
// same time uses the cache.
TEST_F(BrowserTabsTest, FirstCallAnswersNoneAndQueuesOneRead) {
  EXPECT_EQ(titles(), std::nullopt);
  EXPECT_EQ(titles(), std::nullopt);  // in flight: nothing more queued
  settle();
  EXPECT_EQ(scriptCount(), 1u);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Inbox", "Meet – Standup", "Docs"}));
  EXPECT_EQ(scriptCount(), 1u);
}

// Follows one list by its age: at 2 s it is fresh, at 5 s and 29 s it is served while a new read
// is tried, and at 31 s it is no longer given out.
TEST_F(BrowserTabsTest, RereadsAfterThreeSecondsAndServesUpToThirty) {
  titles();
  settle();
  scheduler.advance(2s);
  EXPECT_TRUE(titles().has_value());
  settle();
  EXPECT_EQ(scriptCount(), 1u);

  // A failing browser keeps its old list until it is 30 s old.
  scripts.setBrowserFailure(kChrome, -1728);
  scheduler.advance(3s);  // 5 s old: served, and a read is queued
  EXPECT_TRUE(titles().has_value());
  settle();
  EXPECT_EQ(scriptCount(), 2u);
  // The failure at 5 s blocks reads for 10 s, so by 29 s a third script may run. It fails too and
  // leaves the old list in place.
  scheduler.advance(24s);  // 29 s old
  EXPECT_TRUE(titles().has_value());
  settle();
  EXPECT_EQ(scriptCount(), 3u);
  // The age still counts from the last successful read. Had the failed reads renewed it, the list
  // would be 2 s old here and would be served.
  scheduler.advance(2s);  // 31 s old
  EXPECT_EQ(titles(), std::nullopt);
}

// Traces each kind of failure to both edges of its block: one second before the end no script may
// run, and exactly at the end one must.
TEST_F(BrowserTabsTest, FailuresBlockReadsForTenSecondsAndRefusalsForTwoMinutes) {
  struct Case {
    const char* what;
    int error;
    tk::Duration blockedFor;
    bool keepsTitles;
  };
  const Case cases[] = {
      {"other error", -1728, 10s, true},
      {"refused consent", platform::kScriptErrorNotPermitted, 120s, false},
  };
  for (const Case& c : cases) {
    // A new cache for each case keeps titles and blocks from carrying over. The script runner is
    // shared, so the counts below are compared with afterFailure and not with fixed numbers.
    BrowserTabs fresh{applications, scripts, scheduler};
    scripts.setBrowserFailure(kChrome, std::nullopt);
    fresh.titles(kChrome, scheduler.monotonicNow());
    ASSERT_TRUE(scheduler.runUntil([&] { return fresh.isIdle(); }));

    scripts.setBrowserFailure(kChrome, c.error);
    // Three seconds make the filed list just old enough for a new read, which then meets the
    // failure.
    scheduler.advance(3s);
    fresh.titles(kChrome, scheduler.monotonicNow());
    ASSERT_TRUE(scheduler.runUntil([&] { return fresh.isIdle(); }));
    const std::size_t afterFailure = scriptCount();
    // After an ordinary error the 3 s old titles are still served; after a refusal they are
    // dropped at once.
    EXPECT_EQ(fresh.titles(kChrome, scheduler.monotonicNow()).has_value(), c.keepsTitles) << c.what;

    // For the ordinary error this is 9 s after the failure, for the refusal 119 s. Being idle
    // straight after the call shows that no read was queued.
    scheduler.advance(c.blockedFor - 1s);
    fresh.titles(kChrome, scheduler.monotonicNow());
    EXPECT_TRUE(fresh.isIdle()) << c.what;
    EXPECT_EQ(scriptCount(), afterFailure) << c.what;

    // Now exactly 10 s or 120 s have passed, so the end of the block itself already allows a read.
    scheduler.advance(1s);
    fresh.titles(kChrome, scheduler.monotonicNow());
    ASSERT_TRUE(scheduler.runUntil([&] { return fresh.isIdle(); }));
    EXPECT_EQ(scriptCount(), afterFailure + 1) << c.what;
  }
}

// The identifier is placed inside a quoted string in the script, so quotes, backslashes, line
// breaks, blanks and non-ASCII letters are refused. The 256 letters are all allowed characters;
// that one is refused for its length.
TEST_F(BrowserTabsTest, NeverScriptsABrowserThatIsNotRunningOrBadlyNamed) {
  const std::vector<std::string> unsafe{"com.evil\" to do shell script \"x", "com.evil\nx", "com evil", "",
                                        "com.évil", "com.evil\\x", std::string(256, 'a')};
  for (const auto& id : unsafe) {
    // Registers the identifier as running, so that a refusal must come from its form and not from
    // the app being absent.
    applications.addRunning({600, id, "Evil"});
    EXPECT_EQ(titles(id), std::nullopt) << id;
    EXPECT_FALSE(tabs.reveal(id, "Standup")) << id;
  }
  EXPECT_EQ(titles("com.apple.Safari"), std::nullopt);  // not running
  EXPECT_FALSE(tabs.reveal("com.apple.Safari", "Standup"));
  // Lets a wrongly queued read run before counting, so that it could not be missed.
  settle();
  EXPECT_EQ(scriptCount(), 0u);
  EXPECT_TRUE(BrowserTabs::isScriptableIdentifier("com.google.Chrome.app.abc-DEF9"));
}

// Pins the exact script text. Safari calls a tab's title its name and selects with "current tab",
// while Chrome uses "title" and "active tab index". A read may take 15 seconds, a reveal 5, and
// the reveal returns at the first matching tab.
TEST_F(BrowserTabsTest, ScriptsNameTheBrowserAndItsTitleWord) {
  EXPECT_EQ(BrowserTabs::titlesScript(kChrome),
            "with timeout of 15 seconds\n"
            "  tell application id \"com.google.Chrome\" to get title of every tab of every window\n"
            "end timeout");
  EXPECT_EQ(BrowserTabs::titlesScript("com.apple.Safari"),
            "with timeout of 15 seconds\n"
            "  tell application id \"com.apple.Safari\" to get name of every tab of every window\n"
            "end timeout");
  EXPECT_EQ(BrowserTabs::revealScript(kChrome, "Google Meet"),
            "with timeout of 5 seconds\n"
            "  tell application id \"com.google.Chrome\"\n"
            "    repeat with w from 1 to count of windows\n"
            "      repeat with t from 1 to count of tabs of window w\n"
            "        if (title of tab t of window w) contains \"Google Meet\" then\n"
            "          set active tab index of window w to t\n"
            "          set index of window w to 1\n"
            "          return true\n"
            "        end if\n"
            "      end repeat\n"
            "    end repeat\n"
            "  end tell\n"
            "  return false\n"
            "end timeout");
  // Checks just the two lines in which Safari's script differs from the one above.
  const std::string safari = BrowserTabs::revealScript("com.apple.Safari", "x");
  EXPECT_NE(safari.find("if (name of tab t of window w) contains \"x\" then\n"), std::string::npos);
  EXPECT_NE(safari.find("          set current tab of window w to tab t of window w\n"), std::string::npos);
}

// The order matters. Take a, backslash, quote, b: escaping the quote first and then doubling
// backslashes would leave four backslashes before a bare quote, which ends the literal early.
// Doubling first gives two backslashes and then an escaped quote.
TEST(BrowserTabsLiteralTest, EscapesBackslashesThenQuotes) {
  struct Case {
    const char* what;
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"plain", "Standup", "\"Standup\""},
      {"double quote", "Say \"hi\"", "\"Say \\\"hi\\\"\""},
      {"backslash", "a\\b", "\"a\\\\b\""},
      {"backslash before a quote", "a\\\"b", "\"a\\\\\\\"b\""},
      {"quote that would end the literal", "\" & (do shell script \"rm\") & \"",
       "\"\\\" & (do shell script \\\"rm\\\") & \\\"\""},
      {"line breaks stay inside", "one\ntwo\rthree", "\"one\ntwo\rthree\""},
      {"non-ASCII stays as it is", "Réunion – 会议 🎥", "\"Réunion – 会议 🎥\""},
      {"empty", "", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(BrowserTabs::scriptLiteral(c.text), c.literal) << c.what;
}

TEST_F(BrowserTabsTest, RevealSelectsTheTabWhoseTitleHoldsTheNeedle) {
  // Replaces the fixture's tabs. The title holds quotes and a backslash, so it can be found only
  // if the needle is escaped correctly in the script.
  scripts.setBrowserTabs(kChrome, {{"Inbox"}, {"Docs", "Call \"Q3\" \\ plan – Meet"}});
  // An empty or absent needle is turned down before any script is made, as the count of 0
  // confirms.
  EXPECT_FALSE(tabs.reveal(kChrome, std::string()));
  EXPECT_FALSE(tabs.reveal(kChrome, std::nullopt));
  EXPECT_EQ(scriptCount(), 0u);

  EXPECT_TRUE(tabs.reveal(kChrome, "\"Q3\" \\ plan"));
  // The match is the second tab of the second window, counted from zero in the pair. The window
  // number is its place before it moved to the front.
  EXPECT_EQ(scripts.selectedTab(kChrome), (std::pair<int, int>(1, 1)));
  EXPECT_EQ(scripts.browserTabs(kChrome).front().front(), "Docs");  // its window is in front
  EXPECT_FALSE(tabs.reveal(kChrome, "Nowhere"));
  // "Docs" does exist, so false here comes from the failing script and not from a missing tab.
  scripts.setBrowserFailure(kChrome, -1743);
  EXPECT_FALSE(tabs.reveal(kChrome, "Docs"));
}

// A value holds either a list or a text. Flattening walks the lists in order and keeps empty
// texts, so a tab without a title still has its place; a lone text gives one title, and a value
// with neither gives none.
TEST(BrowserTabsFlattenTest, ListsWindowsTabsInOrder) {
  auto text = [](std::string t) { return platform::ScriptValue{{}, std::move(t)}; };
  const platform::ScriptValue nested{{platform::ScriptValue{{text("a"), text("b"), text("c")}, std::nullopt},
                                      platform::ScriptValue{{text("d"), text("")}, std::nullopt}},
                                     std::nullopt};
  EXPECT_EQ(BrowserTabs::flatten(nested), (std::vector<std::string>{"a", "b", "c", "d", ""}));
  EXPECT_EQ(BrowserTabs::flatten(text("only")), std::vector<std::string>{"only"});
  EXPECT_TRUE(BrowserTabs::flatten(platform::ScriptValue{}).empty());
}

// ---------------------------------------------------------------------------
// The window reader on simulated Accessibility and browsers.

class CallWindowReaderTest : public BrowserTabsTest {
 protected:
  CallWindowReaderTest() { accessibility.setTrusted(true); }

  // Appends to the shared windows list in the order given, so windows[0] is the first title of the
  // first call.
  platform::AXElement appWith(std::int32_t pid, const std::vector<std::string>& windowTitles) {
    const platform::AXElement app = accessibility.addApplication(pid);
    for (const auto& title : windowTitles) windows.push_back(accessibility.addWindow(app, title));
    return app;
  }
  // Reads tabs once so the cache has them, then reads the windows.
  std::optional<CallWorld::WindowInfo> readWithTabs(const CallApp& app, std::int32_t pid) {
    // The first call finds no cached tabs and only queues the read, so its result is ignored. The
    // second sees the filed titles.
    reader.info(app, pid, true, scheduler.monotonicNow());
    settle();
    return reader.info(app, pid, true, scheduler.monotonicNow());
  }

  platform::SimulatedAccessibility accessibility;
  CallWindowReader reader{accessibility, tabs};
  std::vector<platform::AXElement> windows;
};

// Separates two empty results: an app with windows but no usable title gives an empty WindowInfo,
// an app without windows gives none. Zoom's first title is only the app's name, so the search goes
// on to "Zoom Meeting - Weekly sync" and keeps "Weekly sync".
TEST_F(CallWindowReaderTest, NativeAppTitles) {
  const CallApp zoom = *CallAppCatalog::app(kZoom);
  const CallApp discord = *CallAppCatalog::app("com.hnc.Discord");
  struct Case {
    const char* what;
    CallApp app;
    std::vector<std::string> titles;
    std::optional<CallWorld::WindowInfo> expected;
  };
  const Case cases[] = {
      {"first title cleans to none, second to a text", zoom, {"Zoom", "Zoom Meeting - Weekly sync"},
       CallWorld::WindowInfo{std::nullopt, "Weekly sync", false}},
      {"titles do not name the call", discord, {"General - Discord"}, CallWorld::WindowInfo{}},
      {"only empty titles", zoom, {"", ""}, CallWorld::WindowInfo{}},
      {"no windows", zoom, {}, std::nullopt},
  };
  std::int32_t pid = 700;
  for (const Case& c : cases) {
    // A new process id for each case, starting at 701, keeps the windows of one case out of the
    // next.
    appWith(++pid, c.titles);
    EXPECT_EQ(reader.info(c.app, pid, true, scheduler.monotonicNow()), c.expected) << c.what;
  }
  // Asks for the last case's app element again to read back the limit, in seconds, on waiting for
  // an app that does not answer.
  EXPECT_EQ(accessibility.messagingTimeout(accessibility.addApplication(pid)), 0.4);
}

// The window title names no service, so the match has to come from the tab "Meet – Standup", of
// which cleaning leaves "Standup".
TEST_F(CallWindowReaderTest, BrowserMatchesTheServiceOverWindowAndTabTitles) {
  const CallApp chrome = *CallAppCatalog::app(kChrome);
  appWith(500, {"Inbox - Google Chrome"});
  auto info = readWithTabs(chrome, 500);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->service->name, "Google Meet");
  EXPECT_EQ(info->title, "Standup");
  EXPECT_TRUE(info->tabsRead);

  // Without trust the tabs alone still count; without tab reading nothing matches.
  accessibility.setTrusted(false);
  EXPECT_EQ(reader.info(chrome, 500, true, scheduler.monotonicNow())->service->name, "Google Meet");
  // With neither windows nor tabs to read, the result is none. Once trusted again, the window is
  // read but matches nothing, which gives an empty WindowInfo instead.
  EXPECT_EQ(reader.info(chrome, 500, false, scheduler.monotonicNow()), std::nullopt);
  accessibility.setTrusted(true);
  EXPECT_EQ(reader.info(chrome, 500, false, scheduler.monotonicNow()), (CallWorld::WindowInfo{}));
}

// Window order decides, not the kind of match. "Weekly Sync" fits the title regardless of case,
// but "Zoom Meeting" comes before it and fits the service, so it is raised. The first window's
// title cannot be read and must be passed over without ending the search.
TEST_F(CallWindowReaderTest, RaisesTheFirstWindowNamingTheCallOrService) {
  appWith(800, {"Chat", "Zoom Meeting", "Weekly Sync", "Weekly sync again"});
  accessibility.setAttributeFails(windows[0], "AXTitle", true);
  reader.raiseCallWindow(800, std::string("weekly SYNC"), std::string("Zoom"));
  ASSERT_EQ(accessibility.performedActions().size(), 1u);
  EXPECT_EQ(accessibility.performedActions()[0], std::make_pair(windows[1], std::string("AXRaise")));

  reader.raiseCallWindow(800, std::string(""), std::nullopt);  // an empty needle matches nothing
  EXPECT_EQ(accessibility.performedActions().size(), 1u);
  accessibility.setTrusted(false);
  reader.raiseCallWindow(800, std::string("Chat"), std::nullopt);
  EXPECT_EQ(accessibility.performedActions().size(), 1u);
}

}  // namespace
}  // namespace runner
