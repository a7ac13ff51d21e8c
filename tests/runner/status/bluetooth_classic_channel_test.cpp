/*
 * Covers classic Bluetooth devices, whose connects come from the simulated system while their
 * battery levels come from a log tool that runs as a separate process. The channel keeps the last
 * level by device name and adds it to a connect event after a short delay. Two clocks are at work:
 * runUntil waits in real time for the tool's output, and advance moves the simulated timers. The
 * tests therefore wait until a level is learned before they connect a device. The last group
 * replaces the tool with shell scripts to check split lines, cancelling and a tool that ends.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "channels/bluetooth_classic_keys.h"
#include "macos/Runner/status/BluetoothClassicChannel.h"
#include "runner/status_stream_fixture.h"
#include "runner/temporary_system_log.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using platform::ClassicDevice;

// Without a level the key is left out of the map, not set to null.
tk::Value connected(const std::string& name, std::optional<int> percent = std::nullopt) {
  tk::ValueMap event = tk::mapOf({{"name", name}, {"connected", true}});
  if (percent) event[tk::Value("batteryPercent")] = tk::Value(*percent);
  return event;
}
tk::Value disconnected(const std::string& name) { return tk::mapOf({{"name", name}, {"connected", false}}); }

TEST(BluetoothClassicLineTest, RecordsANameAndANonNegativeWholeLevel) {
  struct Case {
    const char* name;
    QByteArray line;
    std::optional<std::pair<std::string, std::int64_t>> entry;
  };
  // The name is what stands between the quotes after Nm, and the level is the whole text between
  // Battery and the percent sign. So "8 5" is refused and not cut to 8 or 5, and a number beyond
  // 64 bits gives no entry instead of a wrapped one. An empty name is kept as a valid key.
  const std::vector<Case> cases{
      {"a level", "bluetoothd: [com.apple.bluetooth:CBPowerSource] Nm 'Studio Buds' Battery 85% charging",
       std::make_pair(std::string("Studio Buds"), std::int64_t{85})},
      {"the level before the name", "Battery 40% for Nm 'Mouse' now", std::make_pair(std::string("Mouse"), std::int64_t{40})},
      {"a plus sign", "Nm 'A' Battery +7%", std::make_pair(std::string("A"), std::int64_t{7})},
      {"an empty name", "Nm '' Battery 5%", std::make_pair(std::string(""), std::int64_t{5})},
      {"a word", "Nm 'A' Battery full%", std::nullopt},
      {"negative", "Nm 'A' Battery -5%", std::nullopt},
      {"too long for 64 bits", "Nm 'A' Battery 99999999999999999999999%", std::nullopt},
      {"empty", "Nm 'A' Battery %", std::nullopt},
      {"a space inside", "Nm 'A' Battery 8 5%", std::nullopt},
      {"a sign alone", "Nm 'A' Battery -%", std::nullopt},
      {"no percent sign", "Nm 'A' Battery 85", std::nullopt},
      {"no closing quote", "Nm 'Studio Buds Battery 85%", std::nullopt},
      {"no name", "Name 'A' Battery 85%", std::nullopt},
      {"no level", "Nm 'A' Batt 85%", std::nullopt},
      {"invalid UTF-8", "Nm 'A\xff' Battery 85%", std::nullopt},
  };
  // The case name is printed on a failure, since the loop would otherwise not tell which line
  // broke.
  for (const Case& c : cases) EXPECT_EQ(BluetoothClassicChannel::batteryEntry(c.line), c.entry) << c.name;
}

class BluetoothClassicTest : public testing_support::StatusStreamTest {
 protected:
  void SetUp() override { serve(ui::bluetooth_classic::kUpdatesChannel, channel); }

  // The subsystem and category are the two that the channel's predicate asks for, so the tool
  // passes this line on.
  void logBattery(const std::string& name, int percent) {
    ASSERT_TRUE(systemLog.feed.append(
        {"bluetoothd", "com.apple.bluetooth", "CBPowerSource", "Nm '" + name + "' Battery " + std::to_string(percent) + "%",
         std::nullopt}));
  }
  // Waits in real time, since the line has to travel through the tool's process first. Returns
  // false when `within` runs out, and an older level for the same name does not count.
  bool learned(const std::string& name, std::int64_t percent, std::chrono::milliseconds within = 10s) {
    return scheduler.runUntil([&] {
      const auto it = channel.lastKnownBattery().find(name);
      return it != channel.lastKnownBattery().end() && it->second == percent;
    }, within);
  }
  // The tool follows lines logged after it started; probes until it hears one.
  void listenAndWaitForTheTool() {
    listen();
    // Each probe carries its own level, so only the line just logged can satisfy the wait. Fifty
    // probes of 200 ms give the tool up to ten seconds to start. The name Probe stays among the
    // known levels afterwards.
    for (int probe = 1; probe <= 50; ++probe) {
      logBattery("Probe", probe);
      if (learned("Probe", probe, 200ms)) return;
    }
    FAIL() << "the log tool never followed the feed";
  }

  // The log and the simulated Bluetooth are declared before the channel, which is built on them
  // and is destroyed first.
  testing_support::TemporarySystemLog systemLog;
  platform::SimulatedBluetoothClassic bluetooth;
  BluetoothClassicChannel channel{bluetooth, systemLog.tool, scheduler};
};

TEST_F(BluetoothClassicTest, RunsTheLogToolOnTheBluetoothPowerSourceLines) {
  const platform::ToolCommand command = channel.batteryLogCommand();
  EXPECT_EQ(command.program, systemLog.tool.program());
  // The predicate has to name both the subsystem and the category; the feed path at the end points
  // the tool at the test's own log.
  EXPECT_EQ(command.arguments,
            (std::vector<std::string>{"stream", "--info", "--debug", "--style", "compact", "--predicate",
                                      R"(subsystem == "com.apple.bluetooth" AND category == "CBPowerSource")",
                                      "--feed", systemLog.tool.feedPath()}));
}

TEST_F(BluetoothClassicTest, AConnectCarriesTheLoggedLevelHalfASecondLater) {
  bluetooth.addPaired({"aa-01", "Headset", false});
  bluetooth.addPaired({"aa-02", "Speaker", false});
  listenAndWaitForTheTool();
  logBattery("Headset", 85);
  // Another subsystem's line with the same words teaches nothing.
  ASSERT_TRUE(systemLog.feed.append({"bluetoothd", "com.apple.other", "CBPowerSource", "Nm 'Speaker' Battery 9%", {}}));
  ASSERT_TRUE(learned("Headset", 85));

  bluetooth.connect("aa-01");
  // Stops one millisecond short of the delay to show that the connect is held back; the next
  // millisecond releases it.
  scheduler.advance(BluetoothClassicChannel::kConnectDelay - tk::milliseconds(1));
  EXPECT_TRUE(events.empty());
  scheduler.advance(tk::milliseconds(1));
  bluetooth.connect("aa-02");
  scheduler.advance(BluetoothClassicChannel::kConnectDelay);
  // Speaker has no level, because the only line that named it came from another subsystem.
  EXPECT_EQ(events, (std::vector<tk::Value>{connected("Headset", 85), connected("Speaker")}));

  // A second notification for a known address says nothing.
  bluetooth.connect("aa-01");
  scheduler.advance(BluetoothClassicChannel::kConnectDelay);
  EXPECT_EQ(events.size(), 2u);
  bluetooth.disconnect("aa-01");
  scheduler.runPending();
  EXPECT_EQ(events.back(), disconnected("Headset"));
}

TEST_F(BluetoothClassicTest, ADeviceConnectedAtListenGetsOnlyItsDisconnect) {
  bluetooth.addPaired({"aa-01", "Headset", true});
  // This device has neither an address nor a name. It is reached below by the empty address and
  // reported as "Bluetooth device".
  bluetooth.addPaired({std::nullopt, std::nullopt, true});
  listen();
  scheduler.advance(tk::seconds(1));
  // Devices that are already connected send no connect event, even after the connect delay has
  // long passed.
  EXPECT_TRUE(events.empty());
  bluetooth.disconnect("aa-01");
  bluetooth.disconnect("");
  scheduler.runPending();
  EXPECT_EQ(events, (std::vector<tk::Value>{disconnected("Headset"), disconnected("Bluetooth device")}));
  // Its registration went with the disconnect.
  EXPECT_EQ(bluetooth.disconnectRegistrationCount(), 0u);
}

TEST_F(BluetoothClassicTest, AConnectUndoneWithinHalfASecondSendsOnlyTheDisconnect) {
  bluetooth.addPaired({"aa-01", "Headset", false});
  listen();
  bluetooth.connect("aa-01");
  // At 200 ms the connect is still waiting. The disconnect has to drop it, or the second that
  // follows would bring a connect event for a device that is gone.
  scheduler.advance(tk::milliseconds(200));
  bluetooth.disconnect("aa-01");
  scheduler.advance(tk::seconds(1));
  EXPECT_EQ(events, std::vector<tk::Value>{disconnected("Headset")});
}

TEST_F(BluetoothClassicTest, LevelsOutliveACancelAndDevicesOfOneNameShareOne) {
  bluetooth.addPaired({"aa-01", "Buds", false});
  bluetooth.addPaired({"aa-02", "Buds", false});
  listenAndWaitForTheTool();
  logBattery("Buds", 60);
  ASSERT_TRUE(learned("Buds", 60));
  cancel();
  // The cancel ends the log tool and the registration, but the learned level stays in the channel.
  EXPECT_FALSE(channel.isWatchingBattery());
  EXPECT_EQ(bluetooth.connectRegistrationCount(), 0u);

  listen();
  bluetooth.connect("aa-01");
  bluetooth.connect("aa-02");
  scheduler.advance(BluetoothClassicChannel::kConnectDelay);
  // The level is stored under the name Buds, so both addresses get 60 although it was logged once.
  EXPECT_EQ(events, (std::vector<tk::Value>{connected("Buds", 60), connected("Buds", 60)}));
}

TEST_F(BluetoothClassicTest, ListeningTwiceKeepsOneProcessAndOneRegistration) {
  // The second call may not add a process or a registration, because the single cancel below has
  // to end everything.
  channel.onListen({}, {});
  channel.onListen({}, {});
  EXPECT_EQ(bluetooth.connectRegistrationCount(), 1u);
  EXPECT_TRUE(channel.isWatchingBattery());
  channel.onCancel({});
  EXPECT_EQ(bluetooth.connectRegistrationCount(), 0u);
  EXPECT_FALSE(channel.isWatchingBattery());
}

// A stand-in log tool written by the test: a shell script. A script that
// records its starts appends its process id to the file "starts" beside it.
class ScriptedLogTool {
 public:
  // The shell replaces $$ with its own process id, and dirname of $0 gives the folder of the
  // script. Each start adds one line, so the number of lines is the number of starts.
  static constexpr const char* kRecordStart = "echo $$ >> \"$(dirname \"$0\")/starts\"";

  explicit ScriptedLogTool(const std::string& body) {
    QFile file(folder.filePath(QStringLiteral("log")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/sh\n" + body + "\n").c_str());
    file.close();
    // Without the owner's execute bit the script could not be started as a program.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  std::string path(const char* name) const { return folder.filePath(QString::fromLatin1(name)).toStdString(); }
  std::vector<pid_t> starts() const {
    QFile file(QString::fromStdString(path("starts")));
    // No file yet means that the script has not recorded a start, which is an empty list and not a
    // failure.
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::vector<pid_t> pids;
    // The last line ends in a line break, so the split leaves an empty piece at the end: "412\n"
    // gives "412" and "".
    for (const QByteArray& line : file.readAll().split('\n'))
      if (!line.isEmpty()) pids.push_back(static_cast<pid_t>(line.toLongLong()));
    return pids;
  }

  // Declared before the tool, whose two paths are made from it. The folder and the script are
  // removed with this object.
  QTemporaryDir folder;
  platform::SystemLogTool tool{path("log"), path("feed")};
};

// Has no channel of its own, since each test first writes the script that its channel will run.
class BluetoothClassicLogTest : public testing::Test {
 protected:
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  platform::SimulatedBluetoothClassic bluetooth;
};

TEST_F(BluetoothClassicLogTest, ALineSplitAcrossTwoReadsCountsOnce) {
  // The first read ends in the middle of the word Battery, and the rest follows 0.3 seconds later,
  // so the channel has to keep the half line. In printf %% prints one percent sign. The long sleep
  // keeps the tool alive, so the lines are not completed by its end.
  ScriptedLogTool log("printf \"Nm 'Buds' Batt\"; sleep 0.3; printf \"ery 42%%\\nNm 'Pad' Battery 7%%\\n\"; sleep 30");
  BluetoothClassicChannel channel(bluetooth, log.tool, scheduler);
  channel.onListen({}, {});
  ASSERT_TRUE(scheduler.runUntil([&] { return channel.lastKnownBattery().size() == 2; }, 10s));
  EXPECT_EQ(channel.lastKnownBattery().at("Buds"), 42);
  EXPECT_EQ(channel.lastKnownBattery().at("Pad"), 7);
  channel.onCancel({});
}

TEST_F(BluetoothClassicLogTest, CancelEndsTheTool) {
  // What it prints wakes the wait.
  ScriptedLogTool log(std::string(ScriptedLogTool::kRecordStart) + "; echo started; exec sleep 30");
  BluetoothClassicChannel channel(bluetooth, log.tool, scheduler);
  channel.onListen({}, {});
  ASSERT_TRUE(scheduler.runUntil([&] { return log.starts().size() == 1; }, 10s));
  channel.onCancel({});
  // Signal 0 only asks whether the process exists. An ended child that nobody has waited for still
  // counts as existing, so onCancel has to end the tool and collect it before it returns.
  EXPECT_TRUE(::kill(log.starts()[0], 0) != 0 && errno == ESRCH);
}

TEST_F(BluetoothClassicLogTest, AToolThatEndsWaitsForTheNextListen) {
  ScriptedLogTool log(std::string(ScriptedLogTool::kRecordStart) + "; exit 0");
  BluetoothClassicChannel channel(bluetooth, log.tool, scheduler);
  channel.onListen({}, {});
  ASSERT_TRUE(scheduler.runUntil([&] { return log.starts().size() == 1; }, 10s));
  // The condition is never true, so this runs for 300 ms of real time and lets the channel notice
  // that the tool ended.
  scheduler.runUntil([] { return false; }, 300ms);
  // A restart on a simulated timer of up to a minute would show here as a second start.
  scheduler.advance(tk::seconds(60));
  EXPECT_EQ(log.starts().size(), 1u);
  channel.onCancel({});
  channel.onListen({}, {});
  // Only the new listen starts the tool again, which adds the second line to the file.
  EXPECT_TRUE(scheduler.runUntil([&] { return log.starts().size() == 2; }, 10s));
  channel.onCancel({});
}

}  // namespace
}  // namespace runner
