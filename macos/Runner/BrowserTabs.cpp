/*
 * Answers tab-title questions from a cache that scripts refill on a work queue. titles() marks a
 * browser as in flight and queues refresh(), which runs the script and posts the outcome to the
 * scheduler; State::file() then clears the mark and updates the cache or the retry time. The mark,
 * the cache and the retry times share one mutex, which is not held while a script runs. reveal()
 * bypasses all of this state and runs its script directly.
 */
#include "macos/Runner/BrowserTabs.h"

#include <map>
#include <mutex>
#include <set>

namespace runner {

namespace {

constexpr const char* kSafari = "com.apple.Safari";

}  // namespace

// Held by shared_ptr so that an outcome already posted to the loop can still be filed after the
// BrowserTabs is gone. The three containers are keyed by bundle identifier and guarded by `lock`.
struct BrowserTabs::State {
  struct Entry {
    tk::MonoTime at;
    std::vector<std::string> titles;
  };

  mutable std::mutex lock;
  std::map<std::string, Entry, std::less<>> cache;
  std::map<std::string, tk::MonoTime, std::less<>> retryAt;
  std::set<std::string, std::less<>> inFlight;

  // Files the outcome of one read at `now`.
  void file(const std::string& bundleId, const platform::ScriptOutcome& outcome, tk::MonoTime now) {
    std::lock_guard guard(lock);
    // 4.
    inFlight.erase(bundleId);
    // 5.
    if (!outcome.ok()) {
      // A refusal drops the titles, while another failure keeps them, so titles() can go on
      // serving the old list until it reaches kServedFor.
      if (*outcome.errorNumber == platform::kScriptErrorNotPermitted) {
        retryAt[bundleId] = now + kRetryAfterRefusal;
        cache.erase(bundleId);
      } else {
        retryAt[bundleId] = now + kRetryAfterFailure;
      }
      return;
    }
    // 6.
    if (outcome.value) {
      retryAt.erase(bundleId);
      cache[bundleId] = Entry{now, flatten(*outcome.value)};
    }
    // 7. A script that gave nothing changes nothing.
  }
};

BrowserTabs::BrowserTabs(const platform::RunningApplications& applications, platform::ScriptRunner& scripts,
                         tk::Scheduler& scheduler)
    : applications_(applications), scripts_(scripts), scheduler_(scheduler), state_(std::make_shared<State>()) {}

BrowserTabs::~BrowserTabs() = default;

std::optional<std::vector<std::string>> BrowserTabs::titles(std::string_view bundleId, tk::MonoTime now) {
  // 1. Only a running browser with a well-formed identifier is ever scripted.
  if (!isScriptableIdentifier(bundleId)) return std::nullopt;
  if (applications_.runningApplications(bundleId).empty()) return std::nullopt;
  // 2.
  std::lock_guard guard(state_->lock);
  // 3.
  const auto entry = state_->cache.find(bundleId);
  const bool hasEntry = entry != state_->cache.end();
  // Refreshing and serving have separate limits. With no read in flight or blocked, a list read at
  // 0 s is simply returned at 2 s; at 5 s it is returned and a read is queued; at 30 s a read is
  // queued but nothing is returned.
  const bool due = !hasEntry || now - entry->second.at >= kRefreshAfter;
  // 4.
  const auto retry = state_->retryAt.find(bundleId);
  const bool blocked = retry != state_->retryAt.end() && retry->second > now;
  // 5.
  if (due && !state_->inFlight.contains(bundleId) && !blocked) {
    std::string id(bundleId);
    // Marked before the dispatch and under the lock, so further calls cannot queue a second read
    // of the same browser until file() removes the mark.
    state_->inFlight.insert(id);
    queue_.dispatch([this, id] { refresh(id); });
  }
  // 6.
  if (hasEntry && now - entry->second.at < kServedFor) return entry->second.titles;
  return std::nullopt;
}

void BrowserTabs::refresh(const std::string& bundleId) {
  // 1.-3. The script runs without the lock.
  platform::ScriptOutcome outcome = scripts_.run(titlesScript(bundleId));
  // 4.-8. Filed on the loop, where the clock is read.
  scheduler_.post([state = state_, &scheduler = scheduler_, bundleId, outcome = std::move(outcome)] {
    state->file(bundleId, outcome, scheduler.monotonicNow());
  });
}

bool BrowserTabs::isIdle() const {
  std::lock_guard guard(state_->lock);
  return state_->inFlight.empty();
}

bool BrowserTabs::reveal(const std::string& bundleId, const std::optional<std::string>& matching) {
  // 1.
  if (!matching || matching->empty()) return false;
  if (!isScriptableIdentifier(bundleId)) return false;
  if (applications_.runningApplications(bundleId).empty()) return false;
  // 2.-5.
  const platform::ScriptOutcome outcome = scripts_.run(revealScript(bundleId, *matching));
  if (!outcome.ok()) return false;
  // The value's text is preferred and `result` stands in when there is none; an answer other than
  // exactly "true" counts as not revealed.
  const std::string answer = outcome.value && outcome.value->text ? *outcome.value->text : outcome.result;
  return answer == "true";
}

bool BrowserTabs::isScriptableIdentifier(std::string_view bundleId) {
  if (bundleId.empty() || bundleId.size() > 255) return false;
  return std::all_of(bundleId.begin(), bundleId.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

std::string BrowserTabs::scriptLiteral(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '\\') escaped += "\\\\";
    else escaped += c;
  }
  std::string literal = "\"";
  for (char c : escaped) {
    if (c == '"') literal += "\\\"";
    else literal += c;
  }
  return literal + "\"";
}

std::string BrowserTabs::titlesScript(std::string_view bundleId) {
  const std::string word = bundleId == kSafari ? "name" : "title";
  return "with timeout of 15 seconds\n"
         "  tell application id " + scriptLiteral(bundleId) + " to get " + word + " of every tab of every window\n"
         "end timeout";
}

std::string BrowserTabs::revealScript(std::string_view bundleId, std::string_view needle) {
  const bool safari = bundleId == kSafari;
  const std::string test = safari ? "name" : "title";
  // Safari is given the tab itself, the other browsers its index within the window; t counts from
  // 1 in both cases.
  const std::string select = safari ? "set current tab of window w to tab t of window w" : "set active tab index of window w to t";
  return "with timeout of 5 seconds\n"
         "  tell application id " + scriptLiteral(bundleId) + "\n"
         "    repeat with w from 1 to count of windows\n"
         "      repeat with t from 1 to count of tabs of window w\n"
         "        if (" + test + " of tab t of window w) contains " + scriptLiteral(needle) + " then\n"
         "          " + select + "\n"
         "          set index of window w to 1\n"
         "          return true\n"
         "        end if\n"
         "      end repeat\n"
         "    end repeat\n"
         "  end tell\n"
         "  return false\n"
         "end timeout";
}

// Recurses to whatever depth the value has and keeps the order: ((A, B), (C)) gives A, B, C. A
// value with neither items nor text adds nothing.
std::vector<std::string> BrowserTabs::flatten(const platform::ScriptValue& value) {
  if (value.items.empty()) return value.text ? std::vector<std::string>{*value.text} : std::vector<std::string>{};
  std::vector<std::string> flat;
  for (const auto& item : value.items) {
    auto inner = flatten(item);
    flat.insert(flat.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
  }
  return flat;
}

}  // namespace runner
