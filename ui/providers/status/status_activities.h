#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/engine/activity.h"
#include "ui/providers/status/status_providers.h"

namespace ui {

// Short notices in the pill for status changes. The four alerts (Wi-Fi,
// Bluetooth, severe weather, disaster) live 3 s at `alert` priority and can be
// expanded; ids that must not collide carry a per-builder sequence number,
// raised before each build, so a second notice never replaces a first one
// still on the stack. A disaster notice carries the alert's own id, so a
// repeat of the same alert replaces it.
Activity buildWiFiConnectionActivity(bool connected, const std::string& name);
// The percentage is kept only for a connect: a disconnect never shows one.
Activity buildBluetoothConnectionActivity(bool connected, const std::string& name,
                                          std::optional<std::int64_t> batteryPercent = std::nullopt);
Activity buildSevereWeatherAlertActivity(const WeatherSnapshot& snapshot);
Activity buildCalamityAlertActivity(const CalamityAlert& alert);

// The standing privacy notices: registered by the shell while the source is
// in use, so they have no lifetime of their own, and cannot be expanded.
Activity buildCameraActivity();
Activity buildMicrophoneActivity();
Activity buildScreenCaptureActivity();

// The Material Icons glyph of a disaster kind (an exact, case-sensitive match;
// anything else gets the generic warning).
std::string_view calamityIconName(std::string_view kind);
// The battery glyph beside a Bluetooth percentage.
std::string_view bluetoothBatteryIconName(std::int64_t percent);

}  // namespace ui
