/*
 * Checks the status notices for Wi-Fi, Bluetooth, weather, calamities and privacy in two stages.
 * The first tests look at the records the builders return: ids, priority, lifetime and how the
 * activity stack orders them. The others mount a record in a ViewTester, compact or expanded, and
 * read back text, icons, spoken labels, pixels and positions. Some ids carry a running number, so
 * the tests compare those with each other and not with fixed values.
 */
#include "ui/providers/status/status_activities.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/icon.h"
#include "ui/activity_mount.h"
#include "ui/engine/activity_stack.h"

namespace ui {
namespace {

// The number after the last "-" of an id.
long sequenceOf(const std::string& id) { return std::stol(id.substr(id.rfind('-') + 1)); }

// Whether any pixel of the image is drawn.
bool paintsSomething(const QImage& image) {
  // Stops at the first pixel that is not fully transparent; an image without rows or columns
  // counts as empty.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

TEST(StatusAlertRecords, AlertsLiveThreeSecondsAndPrivacyNoticesStand) {
  const Activity alerts[] = {buildWiFiConnectionActivity(true, "Home"),
                             buildBluetoothConnectionActivity(true, "Buds", 40),
                             buildSevereWeatherAlertActivity(WeatherSnapshot{}),
                             buildCalamityAlertActivity(CalamityAlert{"x", "flood", "Flood", "", "gdacs"})};
  for (const Activity& a : alerts) {
    EXPECT_EQ(a.priority, ActivityPriority::alert) << a.id;
    EXPECT_TRUE(a.expandable) << a.id;
    EXPECT_EQ(a.lifetime, std::chrono::seconds(3)) << a.id;
    EXPECT_TRUE(a.showsHoldCue) << a.id;
    EXPECT_EQ(a.holdCueStyle, HoldCueStyle::standard()) << a.id;
  }
  struct Privacy {
    Activity activity;
    const char* id;
  };
  // These ids are fixed, without a running number, so a notice can be found again by its id.
  const Privacy notices[] = {{buildCameraActivity(), "camera-activity"},
                             {buildMicrophoneActivity(), "microphone-activity"},
                             {buildScreenCaptureActivity(), "screen-capture-activity"}};
  for (const Privacy& p : notices) {
    EXPECT_EQ(p.activity.id, p.id);
    EXPECT_EQ(p.activity.priority, ActivityPriority::alert) << p.id;
    EXPECT_FALSE(p.activity.expandable) << p.id;
    // With no lifetime set, such a notice does not run out after three seconds like the alerts
    // above.
    EXPECT_FALSE(p.activity.lifetime) << p.id;
    EXPECT_TRUE(p.activity.showsHoldCue) << p.id;
  }
  // A calamity takes its id from the alert itself, so the same alert built twice has the same id.
  EXPECT_EQ(alerts[3].id, "calamity-x");
}

TEST(StatusAlertRecords, EachBuilderCountsItsOwnIdsAndTheLaterWifiNoticeStandsOnTop) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  const Activity first = buildWiFiConnectionActivity(true, "Home");
  const Activity bluetooth = buildBluetoothConnectionActivity(false, "Mouse");
  const Activity second = buildWiFiConnectionActivity(false, "Home");
  // The Bluetooth notice built in between uses up no Wi-Fi number. Only the difference is checked,
  // because other tests in the same process may have built notices before.
  EXPECT_EQ(sequenceOf(second.id), sequenceOf(first.id) + 1);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(first.id.rfind("wifi-connection-", 0), 0u);
  EXPECT_EQ(bluetooth.id.rfind("bluetooth-connection-", 0), 0u);
  const Activity storm = buildSevereWeatherAlertActivity(WeatherSnapshot{});
  EXPECT_EQ(sequenceOf(buildSevereWeatherAlertActivity(WeatherSnapshot{}).id), sequenceOf(storm.id) + 1);

  ActivityStack stack(scheduler);
  stack.registerActivity(first);
  stack.registerActivity(second);
  ASSERT_TRUE(stack.top());
  // Both are alerts of equal priority, so the later one goes on top, and their different ids let
  // both keep an entry.
  EXPECT_EQ(stack.top()->id, second.id);
  EXPECT_EQ(stack.entries().size(), 2u);
}

// What a person sees and hears of one notice, in both forms.
struct Shown {
  const char* name;
  Activity activity;
  QString text;
  // Compared as an ordered list, so a missing, extra or swapped icon fails.
  std::vector<QString> icons;
  QString label;
};

TEST(StatusAlertViews, ShowAndSpeakTheirNoticeInBothForms) {
  // The wording comes from the weather code: 95 reads as a thunderstorm, 2 as cloudy. The cloudy
  // snapshot does not set isSevere and still gets its warning text, so deciding whether to warn is
  // up to the caller of the builder.
  WeatherSnapshot storm;
  storm.weatherCode = 95;
  storm.isSevere = true;
  WeatherSnapshot cloudy;
  cloudy.weatherCode = 2;
  // The spoken label is the text with a full stop, plus what can't be heard otherwise: the battery
  // as a percentage, and the source for a gdacs alert. A battery given with a disconnect is
  // ignored in both. An empty place leaves no trailing comma, and a capitalised kind falls back to
  // the general warning icon.
  const Shown cases[] = {
      {"wifi joined", buildWiFiConnectionActivity(true, "Home"), "Home connected", {"wifi"}, "Home connected."},
      {"wifi lost", buildWiFiConnectionActivity(false, "Cafe"), "Cafe disconnected", {"wifi_off"}, "Cafe disconnected."},
      {"bluetooth with battery", buildBluetoothConnectionActivity(true, "Buds", 51), "Buds connected",
       {"bluetooth_connected", "battery_full"}, "Buds connected, 51 percent."},
      {"bluetooth without battery", buildBluetoothConnectionActivity(true, "Pen"), "Pen connected",
       {"bluetooth_connected"}, "Pen connected."},
      {"bluetooth disconnect given a battery", buildBluetoothConnectionActivity(false, "Buds", 80),
       "Buds disconnected", {"bluetooth_disabled"}, "Buds disconnected."},
      {"thunderstorm", buildSevereWeatherAlertActivity(storm), "Thunderstorm warning", {"warning_amber"},
       "Thunderstorm warning."},
      {"cloudy", buildSevereWeatherAlertActivity(cloudy), "Cloudy warning", {"warning_amber"}, "Cloudy warning."},
      {"earthquake with a place",
       buildCalamityAlertActivity(CalamityAlert{"u1", "earthquake", "M 5.1 earthquake", "near Nice", "usgs"}),
       "M 5.1 earthquake, near Nice", {"vibration"}, "M 5.1 earthquake, near Nice."},
      {"capitalised kind, empty place",
       buildCalamityAlertActivity(CalamityAlert{"u2", "Earthquake", "Strong shaking", "", "usgs"}), "Strong shaking",
       {"warning_amber"}, "Strong shaking."},
      {"gdacs", buildCalamityAlertActivity(CalamityAlert{"g1", "cyclone", "Cyclone Ana", "Fiji", "gdacs"}),
       "Cyclone Ana, Fiji", {"cyclone"}, "Cyclone Ana, Fiji. Source: GDACS disaster monitoring."},
      {"camera", buildCameraActivity(), "Camera in use", {"videocam"}, "Camera in use."},
      {"microphone", buildMicrophoneActivity(), "Microphone in use", {"mic"}, "Microphone in use."},
      {"screen recording", buildScreenCaptureActivity(), "Screen Recording", {"screen_share"}, "Screen Recording."},
  };
  for (const Shown& c : cases) {
    for (bool expanded : {false, true}) {
      // A new tester for each form, so that text, icons and labels of the previous notice can't be
      // counted here.
      tk::ViewTester tester;
      pumpActivity(tester, c.activity, expanded);
      tester.pumpAndSettle();
      const std::string form = std::string(c.name) + (expanded ? " (expanded)" : " (compact)");
      EXPECT_TRUE(tester.hasText(c.text)) << form;
      EXPECT_EQ(shownIconNames(tester), c.icons) << form;
      EXPECT_TRUE(tester.hasSemanticsLabel(c.label)) << form;
      // The texts and icons inside must add no labels of their own, or a screen reader would read
      // the notice in pieces.
      EXPECT_EQ(tester.semanticsLabels().size(), 1u) << form << ": one label for the whole notice";
      // The checks above read only the view tree and would pass with nothing visible, so the drawn
      // picture is looked at as well.
      EXPECT_TRUE(paintsSomething(tester.paint(2.0))) << form;
    }
  }
}

TEST(StatusAlertViews, ABluetoothPercentageShowsBesideItsBattery) {
  tk::ViewTester tester;
  pumpActivity(tester, buildBluetoothConnectionActivity(true, "Buds", 10), false);
  // Shown as "10%" but spoken as "percent"; 10 is also the highest value that still gets the alert
  // battery.
  EXPECT_TRUE(tester.hasText("10%"));
  EXPECT_EQ(shownIconNames(tester), (std::vector<QString>{"bluetooth_connected", "battery_alert"}));
}

TEST(StatusAlertViews, BatteryAndDisasterGlyphTables) {
  // The steps are inclusive at the top: up to 10 is the alert icon, 11 to 50 three bars, and from
  // 51 on full. A negative level falls into the lowest step.
  EXPECT_EQ(bluetoothBatteryIconName(10), "battery_alert");
  EXPECT_EQ(bluetoothBatteryIconName(11), "battery_3_bar");
  EXPECT_EQ(bluetoothBatteryIconName(50), "battery_3_bar");
  EXPECT_EQ(bluetoothBatteryIconName(51), "battery_full");
  EXPECT_EQ(bluetoothBatteryIconName(-3), "battery_alert");
  // Kinds are matched exactly, in lower case; whatever is not in the table gets the warning icon.
  const std::pair<const char*, const char*> kinds[] = {
      {"earthquake", "vibration"}, {"tsunami", "tsunami"},   {"flood", "water"},
      {"cyclone", "cyclone"},      {"volcano", "landscape"}, {"wildfire", "local_fire_department"},
      {"drought", "grain"},        {"Earthquake", "warning_amber"}, {"disaster", "warning_amber"},
      {"", "warning_amber"},
  };
  for (auto [kind, icon] : kinds) EXPECT_EQ(calamityIconName(kind), icon) << kind;
}

TEST(StatusAlertViews, ATooLongNameIsCutAndKeepsTheRowInThePill) {
  tk::ViewTester tester;
  // Two hundred wide letters are far more than the pill can hold, so the text has to be cut.
  const std::string name(200, 'W');
  pumpActivity(tester, buildWiFiConnectionActivity(true, name), false);
  tk::Element* text = tester.findOfType<tk::Text>();
  ASSERT_NE(text, nullptr);
  // The text must end at least 16 before the right edge of the pill's content; the 0.5 allows for
  // rounding in the layout.
  EXPECT_LE(tester.rectOf(text).right(), kPillContentSize.width() - 16 + 0.5);
}

TEST(StatusAlertViews, TheExpandedRowStaysTogetherAndCentred) {
  tk::ViewTester tester;
  pumpActivity(tester, buildBluetoothConnectionActivity(true, "Buds", 45), true);
  tester.pumpAndSettle();
  // The first icon and the first text are the Bluetooth sign and the device name, which should
  // stand 10 apart.
  const QRectF icon = tester.rectOf(tester.findOfType<tk::Icon>());
  const QRectF text = tester.rectOf(tester.findOfType<tk::Text>());
  EXPECT_NEAR(text.left() - icon.right(), 10, 0.5);
  EXPECT_GT(icon.left(), 40) << "a short row stands in the middle, not spread to the edges";
  // Measured from the first icon to the last text, because the battery part belongs to the row;
  // the name alone would put the centre too far left.
  const double rowCentre = (icon.left() + tester.rectOf(tester.findAllOfType<tk::Text>().back()).right()) / 2;
  EXPECT_NEAR(rowCentre, kCardContentSize.width() / 2, 1.0);
}

}  // namespace
}  // namespace ui
