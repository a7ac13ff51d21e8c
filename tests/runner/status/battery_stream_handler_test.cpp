/*
 * Checks how a power source description becomes a battery event and when the stream sends one. The
 * first test calls the static eventFor directly with hand-made descriptions. The others put the
 * handler on its channel over simulated power sources, change or notify the source, and run the
 * scheduler before they count events and errors. The subscriber count of the source shows whether
 * the handler has let go of its notification.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "channels/battery_keys.h"
#include "macos/Runner/status/BatteryStreamHandler.h"
#include "runner/status_stream_fixture.h"

namespace runner {
namespace {

using namespace platform::power_source_key;

tk::ValueMap describe(std::initializer_list<std::pair<std::string_view, tk::Value>> entries) {
  tk::ValueMap description;
  for (const auto& [key, value] : entries) description[tk::Value(key)] = value;
  return description;
}

// The key has to be in the event, because the result of find is dereferenced. A value that is not
// a number becomes -1, which no case expects.
double percentageOf(const tk::Value& event) { return event.find("percentage")->toDouble().value_or(-1); }

TEST(BatteryEventTest, ComputesTheFractionAndTheFlags) {
  struct Case {
    const char* name;
    tk::ValueMap description;
    double percentage;
  };
  // Without a usable maximum the level is taken out of 100: 57 alone gives 0.57. A real maximum
  // counts as unusable, so 40 with 50.0 gives 0.4 and not 0.8. A maximum of 0 gives 0.0 instead of
  // a division by zero, and a current level that is not an integer counts as 0.
  const std::vector<Case> cases{
      {"80 of 100", describe({{kCurrentCapacity, 80}, {kMaxCapacity, 100}}), 0.8},
      {"4000 of 5000", describe({{kCurrentCapacity, 4000}, {kMaxCapacity, 5000}}), 0.8},
      {"maximum 0", describe({{kCurrentCapacity, 50}, {kMaxCapacity, 0}}), 0.0},
      {"no maximum", describe({{kCurrentCapacity, 57}}), 0.57},
      {"maximum not an integer", describe({{kCurrentCapacity, 40}, {kMaxCapacity, "many"}}), 0.4},
      {"maximum a real", describe({{kCurrentCapacity, 40}, {kMaxCapacity, 50.0}}), 0.4},
      {"no current", describe({{kMaxCapacity, 100}}), 0.0},
      {"current not an integer", describe({{kCurrentCapacity, 0.5}, {kMaxCapacity, 100}}), 0.0},
  };
  for (const Case& c : cases) {
    const tk::Value event = BatteryStreamHandler::eventFor(c.description);
    EXPECT_DOUBLE_EQ(percentageOf(event), c.percentage) << c.name;
    // A fraction of 0.0 has to be sent as a double as well, not as a whole number.
    EXPECT_TRUE(event.find("percentage")->isDouble()) << c.name;
  }

  // The flag is returned by value, since the event it is found in is a temporary that ends with
  // the statement.
  const auto onAC = [](const tk::ValueMap& d) { return *BatteryStreamHandler::eventFor(d).find("isOnACPower"); };
  EXPECT_EQ(onAC(describe({{kPowerSourceState, "AC Power"}})), tk::Value(true));
  EXPECT_EQ(onAC(describe({{kPowerSourceState, "Battery Power"}})), tk::Value(false));
  EXPECT_EQ(onAC(describe({{kPowerSourceState, 1}})), tk::Value(false));
  EXPECT_EQ(onAC(describe({})), tk::Value(false));

  // Only a real boolean sets a flag; the text "yes" is read as false.
  const tk::Value flags = BatteryStreamHandler::eventFor(describe({{kIsCharging, true}, {kIsCharged, "yes"}}));
  EXPECT_EQ(*flags.find("isCharging"), tk::Value(true));
  EXPECT_EQ(*flags.find("isCharged"), tk::Value(false));
}

class BatteryStreamTest : public testing_support::StatusStreamTest {
 protected:
  void SetUp() override { serve(ui::battery::kUpdatesChannel, handler); }

  // Declared before the handler, which is built on it and is destroyed first.
  platform::SimulatedPowerSources sources;
  BatteryStreamHandler handler{sources};
};

TEST_F(BatteryStreamTest, SendsTheStateAtListenAndAtEveryNotification) {
  sources.setDescription(platform::SimulatedPowerSources::battery(64, false, false));
  listen();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], tk::Value(tk::mapOf({{"percentage", 0.64},
                                            {"isCharging", false},
                                            {"isCharged", false},
                                            {"isOnACPower", false}})));
  sources.notify();  // the system notifies without a change too
  scheduler.runPending();
  EXPECT_EQ(events.size(), 2u);
  // Setting a description notifies the subscriber by itself, so no notify() is needed for the
  // third event.
  sources.setDescription(platform::SimulatedPowerSources::battery(65, true, true));
  scheduler.runPending();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(*events[2].find("isOnACPower"), tk::Value(true));

  cancel();
  EXPECT_EQ(sources.subscriberCount(), 0u);
  sources.notify();
  scheduler.runPending();
  EXPECT_EQ(events.size(), 3u);

  // Listening again sends the state again.
  listen();
  EXPECT_EQ(events.size(), 4u);
  EXPECT_EQ(sources.subscriberCount(), 1u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(BatteryStreamTest, WithoutASourceEveryReportIsTheErrorAndTheStreamStaysOpen) {
  listen();
  sources.notify();
  scheduler.runPending();
  // One error answers the listen and one the notification.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].code, "no_power_source");
  EXPECT_EQ(errors[0].message, "No battery on this Mac");
  EXPECT_TRUE(events.empty());
  // A battery that appears later is reported on the same stream.
  sources.setDescription(platform::SimulatedPowerSources::battery(10, true, true));
  scheduler.runPending();
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(BatteryStreamTest, ANotificationThatCannotBeMadeLeavesOnlyTheFirstEvent) {
  sources.setDescription(platform::SimulatedPowerSources::battery(50, false, false));
  // The state is still sent at the listen, but the handler holds no subscription that could bring
  // a second event.
  sources.setNotificationFails(true);
  listen();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_FALSE(handler.isWatching());
  EXPECT_TRUE(errors.empty());
}

TEST_F(BatteryStreamTest, ASecondListenKeepsOneNotification) {
  sources.setDescription(platform::SimulatedPowerSources::battery(50, false, false));
  // The handler is called directly, without the channel in between. A second subscription would
  // show as a count of 2, and one cancel has to bring the count back to 0.
  handler.onListen({}, {});
  handler.onListen({}, {});
  EXPECT_EQ(sources.subscriberCount(), 1u);
  handler.onCancel({});
  EXPECT_EQ(sources.subscriberCount(), 0u);
}

}  // namespace
}  // namespace runner
