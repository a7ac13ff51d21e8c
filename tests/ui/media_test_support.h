#pragma once

// Small pieces shared by the now-playing tests: ISO times as the adapter
// prints them and now-playing events as the host sends them.

#include <QDateTime>

#include <chrono>
#include <string>

#include "toolkit/foundation/value.h"
#include "toolkit/scheduling/scheduler.h"

namespace ui::testing {

inline std::string isoTime(tk::WallTime time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// A now-playing event of `bundle` with a title of its own, at `elapsed`
// seconds measured at `at`.
inline tk::Value playerEvent(const std::string& bundle, bool playing, double elapsed, tk::WallTime at,
                             const std::string& title = "") {
  return tk::Value(tk::mapOf({{"bundleIdentifier", bundle},
                              {"title", title.empty() ? "Track of " + bundle : title},
                              {"playing", playing},
                              {"elapsedTime", elapsed},
                              {"duration", 300.0},
                              {"timestamp", isoTime(at)}}));
}

}  // namespace ui::testing
