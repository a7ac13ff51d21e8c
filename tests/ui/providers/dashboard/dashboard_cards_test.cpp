/*
 * Checks the dashboard's idle cards and compact grid by pumping each into a view tester and
 * reading back the text or the painted pixels. The fixture keeps one tester for the whole of a
 * test, so showing new data updates the tree already there, and a change of battery state can be
 * seen as a change. Bloom checks depend on this order: show the first state, let it settle, show
 * the next, then paint while the animation is still running.
 */
#include "ui/providers/dashboard/dashboard_cards.h"

#include <gtest/gtest.h>

#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"

namespace ui {
namespace {

TEST(CompassDirectionTest, WrapsAndRoundsHalvesAway) {
  // Sixteen names lie 22.5 degrees apart. 11.25 / 22.5 is 0.5 and rounds away from zero to NNE;
  // 348.75 / 22.5 is 15.5, which rounds to 16 and wraps to N. -90 gives -4, which wraps to 12, or
  // W.
  const struct {
    double degrees;
    const char* name;
  } cases[] = {{348.75, "N"}, {11.25, "NNE"}, {-90, "W"}, {720, "N"}, {350, "N"}, {180, "S"}, {-0.0, "N"},
               {337.4, "NNW"}};
  for (const auto& c : cases) EXPECT_EQ(compassDirection(c.degrees), c.name) << c.degrees;
}

class DashboardCardsTest : public ::testing::Test {
 protected:
  // The motion setting is static and outlives a test. Resetting it in the destructor also covers a
  // test that stops early, so reduced motion can't leak into the bloom tests.
  ~DashboardCardsTest() override { tk::MotionSettings::reset(); }
  void showIdle(const DashboardData& data) {
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), dashboardIdleCards(data)), {348, 124});
  }
  void showCompact(const DashboardData& data) {
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), dashboardCompactGrid(data)), {348, 124});
  }
  // The strongest alpha of a colour along the battery card's top edge, where the bloom draws.
  int bloomAlpha(QColor color) {
    const QImage image = tester_.paint(2.0);
    int best = 0;
    for (double x = 230; x < 320; x += 1) {
      const QColor pixel = tk::ViewTester::colorAt(image, {x, 0.75});
      // A closeness above 240 means the hues differ by less than 15 degrees. This suits hues well
      // away from 0 and 360, such as this orange near 36 and green near 135. The saturation check
      // drops greys, and the result is the brightest match, or 0 without one.
      const int closeness = 255 - std::abs(pixel.hue() - color.hue());
      if (pixel.saturation() > 60 && closeness > 240) best = std::max(best, pixel.value());
    }
    return best;
  }

  tk::ViewTester tester_;
};

TEST_F(DashboardCardsTest, DesktopWithoutAlarmShowsTheAlarmCard) {
  showIdle(DashboardData{});
  EXPECT_TRUE(tester_.hasText("No alarm set"));

  showIdle(DashboardData{.nextAlarm = ClockAlarm{.id = "a", .title = "Alarm", .hour = 7, .minute = 30, .enabled = true}});
  EXPECT_TRUE(tester_.hasText("7:30 AM"));
  EXPECT_TRUE(tester_.hasText("Alarm"));
}

TEST_F(DashboardCardsTest, AlarmLineAddsOnlyATitleOfItsOwn) {
  const auto alarm = [](const char* title) {
    // 19:05 becomes 7:05 PM with the minute padded to two digits. The title "Alarm" counts as no
    // title, just like an empty one.
    return ClockAlarm{.id = "a", .title = title, .hour = 19, .minute = 5, .enabled = true};
  };
  EXPECT_EQ(alarmLine(alarm("Alarm")), "7:05 PM");
  EXPECT_EQ(alarmLine(alarm("")), "7:05 PM");
  EXPECT_EQ(alarmLine(alarm("Gym")), "7:05 PM · Gym");
}

TEST_F(DashboardCardsTest, BatteryStateChangeBloomsOnce) {
  const auto battery = [](double level, bool charging) {
    return DashboardData{.battery = BatterySnapshot{.percentage = level, .isCharging = charging}};
  };
  showIdle(battery(0.21, false));
  tester_.pumpAndSettle();
  EXPECT_FALSE(tester_.hasScheduledFrame());

  // 21 % to 20 %: "ok" to "low", in orange.
  showIdle(battery(0.20, false));
  // Stops partway through the bloom. Settling here would run it to its end, where the reading is
  // 0.
  tester_.pump(tk::milliseconds(112));
  EXPECT_GT(bloomAlpha(tk::argb(0xFFFF9F0A)), 40);
  tester_.pumpAndSettle();
  EXPECT_EQ(bloomAlpha(tk::argb(0xFFFF9F0A)), 0);
  // The same state again does not bloom.
  showIdle(battery(0.19, false));
  tester_.pump(tk::milliseconds(112));
  EXPECT_EQ(bloomAlpha(tk::argb(0xFFFF9F0A)), 0);
  // Plugging in blooms in green.
  showIdle(battery(0.19, true));
  tester_.pump(tk::milliseconds(112));
  EXPECT_GT(bloomAlpha(tk::argb(0xFF30D158)), 40);
  EXPECT_NE(tester_.find(tk::Key("charging-bolt")), nullptr);
}

TEST_F(DashboardCardsTest, ReducedMotionKeepsTheBloomAway) {
  tk::MotionSettings::setReduceMotion(true);
  showIdle(DashboardData{.battery = BatterySnapshot{.percentage = 0.5}});
  tester_.pumpAndSettle();
  showIdle(DashboardData{.battery = BatterySnapshot{.percentage = 0.5, .isCharging = true}});
  tester_.pump(tk::milliseconds(112));
  // Without reduced motion this is the moment at which plugging in shows green.
  EXPECT_EQ(bloomAlpha(tk::argb(0xFF30D158)), 0);
}

TEST_F(DashboardCardsTest, BluetoothCountsTheDevicesNotShown) {
  const DashboardData data{.bluetooth = {{"Mouse", 12}, {"Keyboard", 40}, {"AirPods", 70}, {"Pencil", 90}}};
  showIdle(data);
  EXPECT_TRUE(tester_.hasText("Mouse"));
  EXPECT_TRUE(tester_.hasText("Keyboard"));
  EXPECT_FALSE(tester_.hasText("AirPods"));
  // The idle card has two rows, so four devices leave +2 on the last row; the compact cell has
  // one, which leaves +3.
  EXPECT_TRUE(tester_.hasText("40% · +2"));
  showCompact(data);
  EXPECT_TRUE(tester_.hasText("Mouse 12% · +3"));
}

TEST_F(DashboardCardsTest, WeatherCardLines) {
  // Halves round up, not to even: 54.5 shows as 55 and a UV index of 2.5 as 3.
  WeatherSnapshot weather{.temperatureCelsius = 21.5, .apparentTemperatureCelsius = 19.6, .humidityPercent = 54.5,
                          .weatherCode = 0, .uvIndex = 2.5, .windSpeedKmh = 11.4, .windDirectionDegrees = 11.25};
  showIdle(DashboardData{.weather = weather});
  EXPECT_TRUE(tester_.hasText("22°"));
  EXPECT_TRUE(tester_.hasText("Feels 20°"));
  EXPECT_TRUE(tester_.hasText("55% · UV 3 · 11 km/h NNE"));

  weather.placeName = "Tokyo";
  showCompact(DashboardData{.weather = weather});
  EXPECT_TRUE(tester_.hasText("Feels 20° · Tokyo"));
}

TEST_F(DashboardCardsTest, WiFiCardStates) {
  const struct {
    const char* name;
    std::optional<DashboardWiFi> wifi;
    const char* top;
    const char* bottom;
    const char* compact;
  } cases[] = {
      {"no data", std::nullopt, "Wi-Fi", "Not available", "Wi-Fi not available"},
      {"connected", DashboardWiFi{"Home", true}, "Connected", "Home", "Home"},
      {"disconnected", DashboardWiFi{"Home", false}, "Disconnected", "No network", "No Wi-Fi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showIdle(DashboardData{.wifi = c.wifi});
    EXPECT_TRUE(tester_.hasText(c.top));
    EXPECT_TRUE(tester_.hasText(c.bottom));
    showCompact(DashboardData{.wifi = c.wifi});
    EXPECT_TRUE(tester_.hasText(c.compact));
  }
}

}  // namespace
}  // namespace ui
