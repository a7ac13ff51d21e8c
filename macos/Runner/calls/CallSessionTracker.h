#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macos/Runner/calls/CallCatalog.h"
#include "macos/Runner/calls/CallServiceMatcher.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

enum class CallSessionState { inCall, ended };
// "inCall" or "ended", as call events carry it.
std::string_view toString(CallSessionState state);

enum class CallActionName { open };
// "open".
std::string_view toString(CallActionName action);

// One snapshot of what the system shows, keyed by the app's bundle identifier.
struct CallWorld {
  struct AudioPresence {
    CallApp app;
    bool input{false};   // records from a microphone
    bool output{false};  // plays sound

    friend bool operator==(const AudioPresence&, const AudioPresence&) = default;
  };
  struct WindowInfo {
    std::optional<CallService> service;
    std::optional<std::string> title;
    // The browser's tab titles were read, so an absent service is a real absence.
    bool tabsRead{false};

    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
  };

  std::map<std::string, AudioPresence> audio;
  std::map<std::string, WindowInfo> windows;
  bool cameraInUse{false};

  friend bool operator==(const CallWorld&, const CallWorld&) = default;
};

// What the tracker publishes for one session whose published facts changed.
struct CallUpdate {
  std::string id;  // bundle identifier, "#", sequence number
  CallSessionState state{CallSessionState::inCall};
  CallApp app;
  std::optional<std::string> serviceName;
  std::optional<std::string> title;
  bool isVideo{false};
  // When the sustained audio that started the session began, on the monotonic
  // clock of the `now` values the tracker is fed; see callWallTime().
  std::optional<tk::MonoTime> connectedAt;
  std::vector<CallActionName> actions;

  friend bool operator==(const CallUpdate&, const CallUpdate&) = default;
};

// The wall-clock instant of a monotonic one, given one reading of both clocks
// taken together (the adapter's scheduler). Pure arithmetic.
tk::WallTime callWallTime(tk::MonoTime instant, tk::MonoTime monotonicNow, tk::WallTime wallNow);

// Decides from a sequence of snapshots when sound in an app has become a call,
// keeps each call's facts and decides when it is over. Pure: the caller passes
// the time (non-decreasing) and the facts; it reads no clock and keeps no timer.
// One owner, one thread. Not copyable.
class CallSessionTracker final {
 public:
  struct Timing {
    tk::Duration endGrace{tk::seconds(6.0)};
    tk::Duration browserEndGrace{tk::seconds(3.0)};
  };

  struct LiveSession {
    CallApp app;
    CallSessionState state{CallSessionState::inCall};
    std::optional<std::string> title;
  };

  CallSessionTracker() : CallSessionTracker(Timing{}) {}
  explicit CallSessionTracker(Timing timing);
  CallSessionTracker(const CallSessionTracker&) = delete;
  CallSessionTracker& operator=(const CallSessionTracker&) = delete;

  // Feeds one snapshot taken at `now`; returns the updates to publish (at most
  // one per session, in ascending order of bundle identifier), possibly none.
  std::vector<CallUpdate> update(const CallWorld& world, tk::MonoTime now);

  // The period at which to call update() while nothing else happens: 500 ms
  // while an app with audio has no session, else 1 s while a session exists,
  // else none.
  std::optional<tk::Duration> clockInterval() const;

  bool hasSession(std::string_view bundleId) const;
  // Whether any session is held; the adapter's window reads and camera probe
  // run exactly while one is.
  bool hasSessions() const { return !sessions_.empty(); }
  // Between updates every session held is in call; ended ones are gone.
  std::optional<LiveSession> liveSession(std::string_view id) const;

 private:
  struct Candidate {
    std::optional<tk::MonoTime> inputSince;
    std::optional<tk::MonoTime> outputSince;
  };
  struct Session {
    std::string id;
    tk::MonoTime createdAt;
    CallApp app;
    CallSessionState state{CallSessionState::inCall};
    std::optional<std::string> serviceName;
    std::optional<std::string> title;
    bool isVideo{false};
    std::optional<tk::MonoTime> connectedAt;
    std::vector<CallActionName> actions;
    std::optional<tk::MonoTime> lastActive;
    std::optional<tk::MonoTime> serviceMissingSince;
    std::optional<CallUpdate> emitted;
  };

  void trackCandidates(const CallWorld& world, tk::MonoTime now);
  void updateSessions(const CallWorld& world, tk::MonoTime now);
  void startSessions(const CallWorld& world, tk::MonoTime now);
  void takeWindowFacts(Session& session, const CallWorld& world) const;
  std::optional<CallUpdate> emitUpdate(Session& session) const;
  void endSession(Session& session) const;
  tk::Duration graceOf(const CallApp& app) const;

  Timing timing_;
  std::map<std::string, Session, std::less<>> sessions_;
  std::map<std::string, Candidate, std::less<>> candidates_;
  long long counter_{0};
};

}  // namespace runner
