/*
 * Feeds SysfsPowerSources with folders laid out like the kernel's power supply tree and compares
 * what it makes of them. One test lists machines and the description of the first source expected
 * for each. The other drives the periodic reread with a manual scheduler: a notification has to
 * follow a changed reading, not each reread. The files are real ones in a temporary folder, so a
 * change is made by rewriting one of them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "platform/power/power_sources.h"
#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

using Files = std::map<std::string, std::string>;

// A power supply folder of the kernel's kind, one sub-folder per supply.
class PowerSupplyTree {
 public:
  void add(const std::string& supply, const Files& files) {
    const QDir root(folder.path());
    root.mkpath(QString::fromStdString(supply));
    for (const auto& [name, content] : files) write(supply, name, content);
  }
  // Truncating matters when a value gets shorter, or the tail of the old one would remain. The
  // ASSERT only leaves this helper: the test is marked as failed but goes on.
  void write(const std::string& supply, const std::string& name, const std::string& content) {
    QFile file(folder.filePath(QString::fromStdString(supply + "/" + name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content.c_str());
  }
  QString path() const { return folder.path(); }

  // Deletes the files when the tree is destroyed, so a tree has to live as long as the sources
  // that read it.
  QTemporaryDir folder;
};

// Builds the dictionary a reading should give. Without a capacity its key is left out, and without
// a status both charging flags are. The maximum is fixed at 100 because the capacity is a
// percentage: (57, "Charging", true) gives 57 of 100, charging, not charged, on AC power.
tk::ValueMap description(std::optional<std::int64_t> capacity, std::optional<std::string> status,
                         bool onACPower) {
  using namespace power_source_key;
  tk::ValueMap d;
  if (capacity) d[tk::Value(kCurrentCapacity)] = tk::Value(*capacity);
  d[tk::Value(kMaxCapacity)] = tk::Value(100);
  if (status) {
    d[tk::Value(kIsCharging)] = tk::Value(*status == "Charging");
    d[tk::Value(kIsCharged)] = tk::Value(*status == "Full");
  }
  d[tk::Value(kPowerSourceState)] = tk::Value(onACPower ? kACPowerState : kBatteryPowerState);
  return d;
}

TEST(SysfsPowerSourcesTest, ReadsTheMachinesOwnBattery) {
  // The kernel ends these values with a line break. Other cases leave it out, and both forms have
  // to read the same.
  const Files charging{{"type", "Battery\n"}, {"capacity", "57\n"}, {"status", "Charging\n"}, {"present", "1\n"}};
  const Files mainsOnline{{"type", "Mains\n"}, {"online", "1\n"}};
  const Files mainsOffline{{"type", "Mains\n"}, {"online", "0\n"}};
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Files>> supplies;
    std::optional<tk::ValueMap> expected;
  };
  // A battery with the scope "Device" belongs to a peripheral and is passed over, as is a bay
  // whose `present` is 0, so that BAT1 with its 33 answers. An unreadable capacity drops only its
  // own key and not the battery. In the last case BAT1 is created first, yet BAT0 with its 90 is
  // expected: the order goes by name.
  const std::vector<Case> cases{
      {"charging on mains", {{"AC", mainsOnline}, {"BAT0", charging}}, description(57, "Charging", true)},
      {"full on a USB charger",
       {{"BAT0", {{"type", "Battery"}, {"capacity", "100"}, {"status", "Full"}}},
        {"ucsi-source-psy-1", {{"type", "USB"}, {"online", "1"}}}},
       description(100, "Full", true)},
      {"discharging", {{"AC", mainsOffline}, {"BAT0", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Discharging"}}}},
       description(80, "Discharging", false)},
      {"a desktop", {{"AC", mainsOnline}}, std::nullopt},
      {"only a mouse's battery",
       {{"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "40"}}}},
       std::nullopt},
      {"an empty bay before the battery",
       {{"BAT0", {{"type", "Battery"}, {"present", "0"}, {"capacity", "0"}}},
        {"BAT1", {{"type", "Battery"}, {"present", "1"}, {"capacity", "33"}, {"status", "Discharging"}}}},
       description(33, "Discharging", false)},
      {"garbage in capacity, no status", {{"BAT0", {{"type", "Battery"}, {"capacity", "lots"}}}},
       description(std::nullopt, std::nullopt, false)},
      {"first battery by name", {{"BAT1", {{"type", "Battery"}, {"capacity", "10"}}}, {"BAT0", {{"type", "Battery"}, {"capacity", "90"}}}},
       description(90, std::nullopt, false)},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so supplies of the case before cannot be picked up.
    PowerSupplyTree tree;
    for (const auto& [name, files] : c.supplies) tree.add(name, files);
    SysfsPowerSources sources(tree.path());
    EXPECT_EQ(sources.firstSourceDescription(), c.expected) << c.name;
  }
  // A system without the folder gives no source, the same answer as for a desktop.
  SysfsPowerSources missing(QStringLiteral("/nonexistent/power_supply"));
  EXPECT_EQ(missing.firstSourceDescription(), std::nullopt);
}

TEST(SysfsPowerSourcesTest, NotifiesOnlyWhenARereadChanges) {
  tk::ManualScheduler scheduler;
  PowerSupplyTree tree;
  tree.add("BAT0", {{"type", "Battery"}, {"capacity", "50"}, {"status", "Discharging"}});
  SysfsPowerSources sources(tree.path(), scheduler, tk::seconds(5));
  int notifications = 0;
  auto subscription = sources.notifyChanges([&] { ++notifications; });
  ASSERT_TRUE(subscription);

  // Three rereads at the interval of five seconds, all with the same content and so without a
  // notification.
  scheduler.advance(tk::seconds(15));
  EXPECT_EQ(notifications, 0);
  tree.write("BAT0", "capacity", "49");
  scheduler.advance(tk::seconds(5));
  EXPECT_EQ(notifications, 1);
  // Two more rereads find 49 again. They are compared with the last reading and not with the 50 of
  // the start, or each would notify.
  scheduler.advance(tk::seconds(10));
  EXPECT_EQ(notifications, 1);

  subscription->cancel();
  // With its only subscriber gone the rereading stops altogether, so the change to 48 below is
  // never looked at.
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
  tree.write("BAT0", "capacity", "48");
  scheduler.advance(tk::seconds(10));
  EXPECT_EQ(notifications, 1);
}

}  // namespace
}  // namespace platform
