/*
 * Turns a keyword into the settings of a log watcher: a filter, a look-back of 60 minutes and the
 * texts that mean on and off, such as "camera added" and "camera removed". The live watcher and
 * mostRecentState() take these texts from the same helpers.
 */
#include "macos/Runner/privacy/WindowServerStatusIndicatorAdapter.h"

namespace runner {

namespace {

constexpr const char* kLookBack = "60m";

std::string addedMarker(std::string_view keyword) { return std::string(keyword) + " added"; }
std::string removedMarker(std::string_view keyword) { return std::string(keyword) + " removed"; }

}  // namespace

// The settings are built from keyword_, as the parameter has been moved from; keyword_ must
// therefore stay declared before watcher_.
WindowServerStatusIndicatorAdapter::WindowServerStatusIndicatorAdapter(std::string keyword,
                                                                       const platform::SystemLogTool& tool,
                                                                       tk::Scheduler& scheduler)
    : keyword_(std::move(keyword)),
      watcher_({predicate(keyword_), kLookBack, addedMarker(keyword_), removedMarker(keyword_)}, tool, scheduler) {}

std::string WindowServerStatusIndicatorAdapter::predicate(std::string_view keyword) {
  return "subsystem == \"com.apple.SkyLight\" AND category == \"StatusIndicator\" AND eventMessage CONTAINS \"" +
         std::string(keyword) + "\"";
}

bool WindowServerStatusIndicatorAdapter::mostRecentState(std::string_view text, std::string_view keyword) {
  return SystemLogWatcher::mostRecentState(text, addedMarker(keyword), removedMarker(keyword));
}

}  // namespace runner
