#pragma once

#include <QImage>

#include <map>
#include <optional>
#include <string>

#include "platform/applications/running_applications.h"
#include "toolkit/foundation/value.h"

namespace runner {

// Renders apps' icons as square PNGs and keeps them per bundle identifier; a
// failure is not kept, so the next event tries again. Loop-thread only.
class CallIconProvider final {
 public:
  static constexpr int kPixels = 96;

  explicit CallIconProvider(const platform::RunningApplications& applications, int pixels = kPixels)
      : applications_(applications), pixels_(pixels) {}

  // The icon of the installed app with that identifier, or none.
  std::optional<tk::Bytes> png(const std::string& bundleId);

 private:
  const platform::RunningApplications& applications_;
  int pixels_;
  std::map<std::string, tk::Bytes> cache_;
};

}  // namespace runner
