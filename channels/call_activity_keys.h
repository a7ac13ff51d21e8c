#pragma once

// Names, keys and values of the two call channels, shared by the UI reader and
// the host encoder so both sides spell them once. Plain constants only: the
// host includes this file, so it must not pull in any UI code.

#include <string_view>

namespace ui::call_activity {

// The event stream the host publishes one map per changed call on.
inline constexpr std::string_view kUpdatesChannel = "marovell/call-activity/updates";
// The method channel the UI layer asks the host to bring a call forward on.
inline constexpr std::string_view kControlChannel = "marovell/call-activity/control";

// Keys of one call event.
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kState = "state";
inline constexpr std::string_view kAppId = "appId";
inline constexpr std::string_view kAppName = "appName";
inline constexpr std::string_view kVideo = "video";
inline constexpr std::string_view kActions = "actions";
inline constexpr std::string_view kTitle = "title";
inline constexpr std::string_view kConnectedAtMs = "connectedAtMs";
inline constexpr std::string_view kIcon = "icon";

// Values of "state".
inline constexpr std::string_view kStateInCall = "inCall";
inline constexpr std::string_view kStateEnded = "ended";

// Elements of "actions" and values of the "action" argument.
inline constexpr std::string_view kActionOpen = "open";

// The one control method and its two arguments; the reply is always a boolean.
inline constexpr std::string_view kPerformMethod = "perform";
inline constexpr std::string_view kPerformId = "id";
inline constexpr std::string_view kPerformAction = "action";

}  // namespace ui::call_activity
