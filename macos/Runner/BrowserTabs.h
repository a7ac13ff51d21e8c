#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/running_applications.h"
#include "platform/script_runner.h"
#include "toolkit/scheduler.h"
#include "toolkit/work_queue.h"

namespace runner {

// The tab titles of running browsers, read by a script on a serial queue of
// its own and kept in a cache: titles() never waits for a script. Reads are
// asked for at most every 3 s, a list is served up to 30 s after its read, a
// failed read blocks the next for 10 s and a refused consent for 120 s (and
// drops the titles). Only a browser whose identifier is made of letters,
// digits, dots and hyphens is ever named in a script. The cache's ages run on
// the scheduler's monotonic clock, read on the loop. titles() and reveal()
// may be called from any thread; the services must outlive this object.
class BrowserTabs final {
 public:
  static constexpr tk::Duration kRefreshAfter = std::chrono::seconds(3);
  static constexpr tk::Duration kServedFor = std::chrono::seconds(30);
  static constexpr tk::Duration kRetryAfterFailure = std::chrono::seconds(10);
  static constexpr tk::Duration kRetryAfterRefusal = std::chrono::seconds(120);

  BrowserTabs(const platform::RunningApplications& applications, platform::ScriptRunner& scripts,
              tk::Scheduler& scheduler);
  ~BrowserTabs();
  BrowserTabs(const BrowserTabs&) = delete;
  BrowserTabs& operator=(const BrowserTabs&) = delete;

  // The cached tab titles of a running browser, window by window, at `now`
  // (monotonic); queues a read when one is due. None for the first call.
  std::optional<std::vector<std::string>> titles(std::string_view bundleId, tk::MonoTime now);
  // Makes the first tab whose title contains `matching` the front tab of the
  // front window. Runs its script on the calling thread and waits for it.
  bool reveal(const std::string& bundleId, const std::optional<std::string>& matching);

  // No read is queued, running, or waiting to be filed on the loop.
  bool isIdle() const;

  // Letters, digits, dots and hyphens, 1 to 255 of them.
  static bool isScriptableIdentifier(std::string_view bundleId);
  // `text` as a script string literal: in double quotes, each backslash
  // doubled, then each double quote preceded by a backslash.
  static std::string scriptLiteral(std::string_view text);
  static std::string titlesScript(std::string_view bundleId);
  static std::string revealScript(std::string_view bundleId, std::string_view needle);
  // A nested list of windows and their tabs as one list, window by window.
  static std::vector<std::string> flatten(const platform::ScriptValue& value);

 private:
  struct State;
  void refresh(const std::string& bundleId);

  const platform::RunningApplications& applications_;
  platform::ScriptRunner& scripts_;
  tk::Scheduler& scheduler_;
  // Shared with reads in flight and their filing on the loop.
  std::shared_ptr<State> state_;
  // Last: destroyed first, so the read that is running ends before the rest goes.
  tk::WorkQueue queue_{"marovell.call-activity.browser-tabs"};
};

}  // namespace runner
