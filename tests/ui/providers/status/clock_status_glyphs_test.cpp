#include <gtest/gtest.h>

#include <QString>

#include "toolkit/views/icon.h"
#include "ui/providers/status/status_providers.h"

namespace ui {
namespace {

// A name missing from its font paints nothing without a word, so every glyph
// the status notices, the clock card, the ringing cards and the weather views
// name is looked up here in the font it is drawn from.
TEST(ClockAndStatusGlyphs, EveryNameResolvesInItsFont) {
  for (const char* name :
       {"wifi", "wifi_off", "bluetooth_connected", "bluetooth_disabled", "battery_full", "battery_3_bar",
        "battery_alert", "warning_amber", "vibration", "tsunami", "water", "cyclone", "landscape",
        "local_fire_department", "grain", "videocam", "mic", "screen_share", "timer", "alarm", "notifications_active"})
    EXPECT_TRUE(tk::iconGlyphExists(tk::IconFont::material, name)) << name;

  EXPECT_TRUE(tk::iconGlyphExists(tk::IconFont::outline, "timer"));
  for (WeatherGlyph glyph : {WeatherGlyph::sun, WeatherGlyph::moon, WeatherGlyph::partlyCloudy, WeatherGlyph::fog,
                             WeatherGlyph::rain, WeatherGlyph::snow, WeatherGlyph::thunderstorm,
                             WeatherGlyph::overcast}) {
    const std::string_view name = outlineGlyphName(glyph);
    EXPECT_TRUE(tk::iconGlyphExists(tk::IconFont::outline, QString::fromUtf8(name.data(), name.size()))) << name;
  }
}

}  // namespace
}  // namespace ui
