#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>
#include <string>

#include "platform/processes/system_log_tool.h"

namespace runner::testing_support {

// The shipped log-tool stand-in on a feed of the test's own, so no test reads
// the user's real system log. The feed starts empty; removed with the folder.
struct TemporarySystemLog {
  // Appends one of the window server's status-indicator lines ("camera added").
  void logStatusIndicator(const std::string& message) const {
    ASSERT_TRUE(feed.append({"WindowServer", "com.apple.SkyLight", "StatusIndicator", message, std::nullopt}));
  }

  QTemporaryDir folder;
  platform::SystemLogTool tool{platform::SystemLogTool::programBesideExecutable(),
                               folder.filePath(QStringLiteral("system-log.feed")).toStdString()};
  platform::SystemLogFeed feed{tool.feedPath()};
};

}  // namespace runner::testing_support
