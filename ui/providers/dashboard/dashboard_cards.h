#pragma once

#include <QString>

#include "toolkit/views/view.h"
#include "ui/providers/dashboard/dashboard_tasks.h"

namespace ui {

// The information cards behind the deck with no tasks: weather and battery
// (or the next alarm) above, Wi-Fi and Bluetooth below, each row staged in.
tk::ViewPtr dashboardIdleCards(const DashboardData& data);
// The compact grid above the now-playing strip when now playing is the only task.
tk::ViewPtr dashboardCompactGrid(const DashboardData& data);

// The 16-point compass name of a wind direction in degrees ("N", "NNE", ...).
QString compassDirection(double degrees);

// "7:30 AM", or "7:30 AM · Wake up" when the alarm has a title of its own.
QString alarmLine(const ClockAlarm& alarm);

}  // namespace ui
