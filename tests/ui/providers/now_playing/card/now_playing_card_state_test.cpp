/*
 * Drives NowPlayingCardState without a view tree: a manual scheduler supplies the time, a message
 * bus carries requests to a fake media host, and the tests read back the state and the recorded
 * calls. The fixture installs the UI messenger before a card exists and destroys the card before
 * removing it. Snapshots, routes and t go in through update, while requests and their answers
 * travel when the scheduler runs, so steps that need an answer end in runPending or advance.
 * Device selections stay open until a test answers them by index.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/media_test_host.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/testing/manual_scheduler.h"
#include "ui/providers/now_playing/card/now_playing_card_state.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::HostCall;
using testing::MediaTestHost;

// The route snapshots in these tests carry a device's name but no id, so the names here and there
// must stay identical. The speakers start as the current device, which makes choosing them a
// selection with nothing to switch.
const AudioOutputDevice kSpeakers{40, "Built-in Speakers", true, true};
const AudioOutputDevice kHeadphones{41, "Wireless Headphones", false, false};
const AudioOutputDevice kTv{42, "Living Room TV", false, false};

tk::Value deviceMap(const AudioOutputDevice& d) {
  return tk::mapOf({{"id", static_cast<int>(d.id)}, {"name", d.name}, {"isBuiltIn", d.isBuiltIn}, {"isCurrent", d.isCurrent}});
}

class NowPlayingCardStateTest : public ::testing::Test {
 protected:
  NowPlayingCardStateTest() : scoped_(scheduler_), bus_(scheduler_), host_(bus_.host(), log_) {
    setUiMessenger(&bus_.ui());
    host_.audioAnswers["list"] =
        MediaTestHost::replyWith(tk::ValueList{deviceMap(kSpeakers), deviceMap(kHeadphones), deviceMap(kTv)});
    // The result is stored instead of answered, so a test decides when, in what order and with
    // what outcome a selection ends.
    host_.audioAnswers["select"] = [this](const tk::MethodCall&, const tk::MethodResult& result) {
      pendingSelects_.push_back(result);
    };
  }
  ~NowPlayingCardStateTest() override {
    // The card goes first, while the messenger is still installed; left to the member destructors
    // it would outlive the messenger.
    card_.reset();
    setUiMessenger(nullptr);
  }

  // The timestamp is the scheduler's current time, so elapsed holds for the moment of the call and
  // a playing track moves on from there. The spoken flag works through the bundle identifier
  // alone.
  NowPlayingSnapshot snapshot(const std::string& title, bool playing, double elapsed, bool spoken = false) const {
    NowPlayingSnapshot s;
    s.bundleIdentifier = spoken ? "com.apple.podcasts" : "com.example.Tunes";
    s.title = title;
    s.playing = playing;
    s.elapsedSeconds = elapsed;
    s.durationSeconds = 200.0;
    s.timestamp = scheduler_.now();
    return s;
  }
  NowPlayingCardState::Inputs inputs(NowPlayingSnapshot s, std::optional<AudioRouteSnapshot> route = std::nullopt,
                                     double t = 1.0) {
    return {std::move(s), std::move(route), t, [this] { ++touches_; }};
  }
  // Replaces any earlier card. The listener is added after construction, so notifications_ counts
  // what happens from then on; the counter is not reset for a second card, which is why some tests
  // compare against a saved value.
  NowPlayingCardState& makeCard(NowPlayingSnapshot s) {
    card_ = std::make_unique<NowPlayingCardState>(inputs(std::move(s), AudioRouteSnapshot{"Built-in Speakers", true}),
                                                  scheduler_);
    card_->addListener([this] { ++notifications_; });
    return *card_;
  }
  // A new route or t with the card's snapshot.
  void update(std::optional<AudioRouteSnapshot> route, double t = 1.0) {
    // Reuses the snapshot with its old timestamp, so the player's report stays the same while the
    // route or t changes. Leaving the route out passes none; it does not keep the previous one.
    card_->update(inputs(card_->inputs().snapshot, std::move(route), t));
  }
  // The index follows the order in which the selections reached the host. at() throws if that
  // request never arrived, and runPending then delivers the answer to the card.
  void answerSelect(std::size_t index, bool switched) {
    pendingSelects_.at(index).success(switched);
    scheduler_.runPending();
  }
  // Folds the picker's state into one string for the table below. The target's name is added
  // whenever one is held, also in idle, so "open idle" and "open idle Wireless Headphones" are
  // different results.
  std::string picker() const {
    if (!card_->pickerOpen()) return "closed";
    std::string out = "open ";
    switch (card_->switchState()) {
      case OutputSwitchState::idle: out += "idle"; break;
      case OutputSwitchState::connecting: out += "connecting"; break;
      case OutputSwitchState::failed: out += "failed"; break;
    }
    if (card_->switchTarget()) out += " " + card_->switchTarget()->name;
    return out;
  }
  std::vector<HostCall> selects() const {
    std::vector<HostCall> out;
    for (const HostCall& c : host_.audioCalls)
      if (c.method == "select") out.push_back(c);
    return out;
  }
  // Opening asks the host for the device list, and the picker opens when the answer arrives, so
  // the scheduler has to run before the state is read.
  void open() {
    card_->openPicker();
    scheduler_.runPending();
  }
  void choose(const AudioOutputDevice& device) {
    card_->select(device);
    scheduler_.runPending();
  }

  // The order matters: the scheduler comes before the objects built on it, and log_ before host_,
  // which is constructed with it.
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  tk::MessageBus bus_;
  std::vector<std::string> log_;
  MediaTestHost host_;
  std::vector<tk::MethodResult> pendingSelects_;
  std::unique_ptr<NowPlayingCardState> card_;
  int touches_{0};
  int notifications_{0};
};

TEST_F(NowPlayingCardStateTest, TwoSkipsStartFromTheHeldTargetWhichStaysUntilThePlayerCatchesUp) {
  // The track is paused, so the second that passes between the skips adds nothing: 50 + 15 = 65,
  // then 65 + 15 = 80. Starting again from the reported 50 would ask for 65 twice.
  auto& card = makeCard(snapshot("A", false, 50, true));
  card.skip(15s);
  scheduler_.advance(1s);
  card.skip(15s);
  scheduler_.runPending();
  EXPECT_EQ(card.position(), tk::Duration(80s));
  EXPECT_EQ(host_.controlCalls, (std::vector<HostCall>{{"seek", tk::mapOf({{"seconds", 65.0}})},
                                                       {"seek", tk::mapOf({{"seconds", 80.0}})}}));
  // A report 2 s short of the target keeps it; one within 1.5 s drops it.
  card.update(inputs(snapshot("A", false, 78, true)));
  EXPECT_EQ(card.pendingSeek(), tk::Duration(80s));
  card.update(inputs(snapshot("A", false, 79, true)));
  EXPECT_EQ(card.pendingSeek(), std::nullopt);
  EXPECT_EQ(card.position(), tk::Duration(79s));

  // Without a report the target goes 2 s after the last seek.
  card.skip(-15s);
  // 79 - 15 = 64 is held for 2 s. One millisecond before the end it still shows, and at the full 2
  // s the position falls back to the last report, 79.
  scheduler_.advance(2s - 1ms);
  EXPECT_EQ(card.position(), tk::Duration(64s));
  scheduler_.advance(1ms);
  EXPECT_EQ(card.position(), tk::Duration(79s));
  // One touch for each of the three skips; the updates add none.
  EXPECT_EQ(touches_, 3);
}

TEST_F(NowPlayingCardStateTest, SkipsStayWithinTheTrack) {
  auto& card = makeCard(snapshot("A", false, 10));
  card.skip(-15s);
  EXPECT_EQ(card.pendingSeek(), tk::Duration::zero());
  // The new title also drops the target held for A. Had 0 been kept, the skip would give 15; from
  // the reported 195 it gives 210, cut to the duration of 200.
  card.update(inputs(snapshot("B", false, 195)));
  card.skip(15s);
  EXPECT_EQ(card.pendingSeek(), tk::Duration(200s));
}

TEST_F(NowPlayingCardStateTest, ATrackAfterNextOrPreviousSlidesInFromThatSideWithin3Seconds) {
  struct Case {
    int command;
    tk::Duration after;
    int direction;
  };
  // Command 4 is next, 5 is previous and 2 toggles playback. The first two rows straddle the 3 s
  // limit, and the last shows that a recent command that is not a skip gives no direction.
  const std::vector<Case> cases = {{4, 2900ms, 1}, {4, 3100ms, 0}, {5, 2900ms, -1}, {2, 100ms, 0}};
  for (const Case& c : cases) {
    // A fresh card for each case, so no skip from the case before can still count.
    auto& card = makeCard(snapshot("A", true, 0));
    card.send(c.command);
    scheduler_.advance(c.after);
    card.update(inputs(snapshot("B", true, 0)));
    EXPECT_EQ(card.swapDirection(), c.direction) << c.command << " after " << c.after.count();
    // A later change that no skip preceded rises in place.
    card.update(inputs(snapshot("C", true, 0)));
    // The direction is used up by the first change: C arrives at the same instant as B, well
    // within 3 s of the command in most rows, and still gets 0.
    EXPECT_EQ(card.swapDirection(), 0);
  }
}

TEST_F(NowPlayingCardStateTest, TheSpeedCycleStartsAtOneAndAsksFor125First) {
  auto& card = makeCard(snapshot("A", true, 0, true));
  EXPECT_EQ(card.speed(), 1.0);
  std::vector<tk::Value> asked;
  // The five steps run before the host sees any of them, so the card must advance from its own
  // speed and not wait for a report.
  for (int i = 0; i < 5; ++i) card.cycleSpeed();
  scheduler_.runPending();
  for (const HostCall& c : host_.controlCalls) asked.push_back(c.arguments);
  EXPECT_EQ(asked, (std::vector<tk::Value>{1.25, 1.5, 2.0, 0.75, 1.0}));
  EXPECT_EQ(card.speed(), 1.0);
}

TEST_F(NowPlayingCardStateTest, ScrubPreviewThenCommit) {
  auto& card = makeCard(snapshot("A", false, 20));
  EXPECT_TRUE(card.hasDuration());
  // 20 of 200 s is 0.1.
  EXPECT_EQ(card.progress(), 0.1);
  const int before = notifications_;
  card.scrubChanged(0.5);
  EXPECT_EQ(card.position(), tk::Duration(100s));
  EXPECT_EQ(card.progress(), 0.5);
  // The committed fraction wins over the previewed 0.5: 0.25 of 200 s is the 50 s sought and then
  // held as the position.
  card.scrubCommitted(0.25);
  scheduler_.runPending();
  EXPECT_EQ(card.scrubFraction(), std::nullopt);
  EXPECT_EQ(card.position(), tk::Duration(50s));
  EXPECT_EQ(host_.controlCalls.back(), (HostCall{"seek", tk::mapOf({{"seconds", 50.0}})}));
  EXPECT_GE(notifications_, before + 2);

  NowPlayingSnapshot noDuration = snapshot("B", false, 20);
  // A duration of zero counts as none, so progress has no value instead of a division by zero.
  noDuration.durationSeconds = 0.0;
  card.update(inputs(noDuration));
  EXPECT_FALSE(card.hasDuration());
  EXPECT_EQ(card.progress(), std::nullopt);
}

TEST_F(NowPlayingCardStateTest, TicksOnlyWhilePlaying) {
  auto& card = makeCard(snapshot("A", true, 0));
  scheduler_.advance(3s);
  EXPECT_EQ(notifications_, 3);
  card.update(inputs(snapshot("A", false, 3)));
  // Read after the update, because the update itself notifies.
  const int paused = notifications_;
  scheduler_.advance(5s);
  EXPECT_EQ(notifications_, paused);
  EXPECT_FALSE(card.isTicking());
  card.update(inputs(snapshot("A", true, 3)));
  scheduler_.advance(2s);
  // One notification for the update that resumes play and two for the ticks.
  EXPECT_EQ(notifications_, paused + 1 + 2);
  card.dispose();
  scheduler_.advance(5s);
  EXPECT_EQ(notifications_, paused + 3);
}

// A listener can tell a tick from a real change by the revision: both notify, but a tick leaves
// the number as it was.
TEST_F(NowPlayingCardStateTest, EveryChangeButTheTickMovesTheRevision) {
  auto& card = makeCard(snapshot("A", true, 0));
  std::uint64_t last = card.revision();
  scheduler_.advance(2s);
  EXPECT_EQ(notifications_, 2);
  EXPECT_EQ(card.revision(), last) << "two ticks";
  // The order matters for the last entry: the target that runs out after kSeekHold is the one set
  // by the commit two steps earlier.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"update", [&] { card.update(inputs(snapshot("B", true, 0))); }},
      {"scrub", [&] { card.scrubChanged(0.5); }},
      {"commit", [&] { card.scrubCommitted(0.5); }},
      {"speed", [&] { card.cycleSpeed(); }},
      {"seek held until", [&] { scheduler_.advance(NowPlayingCardState::kSeekHold); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    EXPECT_GT(card.revision(), last) << what;
    last = card.revision();
  }
}

TEST_F(NowPlayingCardStateTest, ThePickersStates) {
  using Step = std::function<void()>;
  auto nothing = [] {};
  auto openIdle = [this] { open(); };
  auto connecting = [this] {
    open();
    choose(kHeadphones);
  };
  auto failed = [this, connecting] {
    connecting();
    answerSelect(0, false);
  };
  // The from and event texts only label a failure; reach and happen do the work, and to is
  // compared with what picker() returns.
  struct Row {
    const char* from;
    Step reach;
    const char* event;
    Step happen;
    std::string to;
  };
  const std::vector<Row> rows = {
      {"closed", nothing, "output button tapped, list arrived", [this] { open(); }, "open idle"},
      {"open idle", openIdle, "back", [this] { card_->closePicker(); }, "closed"},
      {"open idle", openIdle, "8 s without use", [this] { scheduler_.advance(8s); }, "closed"},
      {"open idle", openIdle, "t below 0.6", [this] { update(AudioRouteSnapshot{"Built-in Speakers", true}, 0.5); },
       "closed"},
      {"open idle", openIdle, "the current device's row", [this] { choose(kSpeakers); }, "closed"},
      {"open idle", openIdle, "another device's row", [this] { choose(kHeadphones); },
       "open connecting Wireless Headphones"},
      {"connecting", connecting, "select answered false", [this] { answerSelect(0, false); },
       "open failed Wireless Headphones"},
      {"connecting", connecting, "select answered true, no route in 3 s",
       [this] {
         // A true answer alone does not confirm the switch. The route must name the target within
         // 3 s, or the switch fails.
         answerSelect(0, true);
         scheduler_.advance(3s);
       },
       "open failed Wireless Headphones"},
      {"connecting", connecting, "the route names the target",
       [this] { update(AudioRouteSnapshot{"Wireless Headphones", false}); }, "open idle Wireless Headphones"},
      {"connecting", connecting, "the route names the target, 260 ms later",
       [this] {
         update(AudioRouteSnapshot{"Wireless Headphones", false});
         scheduler_.advance(260ms);
       },
       "closed"},
      {"connecting", connecting, "8 s after the selection", [this] { scheduler_.advance(8s); }, "closed"},
      {"failed", failed, "2.5 s passed", [this] { scheduler_.advance(2500ms); }, "open idle Wireless Headphones"},
      {"failed", failed, "retry", [this] { card_->retry(); }, "open connecting Wireless Headphones"},
      {"connecting", connecting, "another choice, then the first answer",
       [this] {
         // This adds a second pending selection, so index 0 is now the outdated one for the
         // headphones, and its failure must not touch the switch to the TV.
         choose(kTv);
         answerSelect(0, false);
       },
       "open connecting Living Room TV"},
      {"connecting", connecting, "the picker closed, then the answer",
       [this] {
         card_->closePicker();
         answerSelect(0, false);
         scheduler_.advance(3s);
       },
       "closed"},
      {"connecting", connecting, "closed and reopened, then the old answer",
       [this] {
         // Closing forgets the target, so the reopened picker shows no name and the old answer
         // finds nothing to fail.
         card_->closePicker();
         open();
         answerSelect(0, false);
       },
       "open idle"},
  };
  for (const Row& row : rows) {
    // Emptied for each row, so index 0 is that row's first selection.
    pendingSelects_.clear();
    host_.audioCalls.clear();
    makeCard(snapshot("A", true, 0));
    row.reach();
    row.happen();
    EXPECT_EQ(picker(), row.to) << row.from << " + " << row.event;
  }
}

TEST_F(NowPlayingCardStateTest, AConfirmedSwitchMarksTheTargetCurrentAndTheCurrentRowSelectsNothing) {
  auto& card = makeCard(snapshot("A", true, 0));
  open();
  EXPECT_EQ(card.devices(), (std::vector<AudioOutputDevice>{kSpeakers, kHeadphones, kTv}));
  choose(kSpeakers);
  EXPECT_TRUE(selects().empty());
  // Choosing the current device closed the picker, so it is opened again for the real switch.
  open();
  choose(kHeadphones);
  EXPECT_EQ(selects(), std::vector<HostCall>{(HostCall{"select", 41})});
  answerSelect(0, true);
  update(AudioRouteSnapshot{"Wireless Headphones", false});
  std::vector<bool> current;
  for (const auto& d : card.devices()) current.push_back(d.isCurrent);
  // The list is not fetched again here; the card moves the current mark itself once the route
  // names the target.
  EXPECT_EQ(current, (std::vector<bool>{false, true, false}));
  // The answered switch's 3 s limit no longer fails it.
  scheduler_.advance(3s);
  EXPECT_EQ(picker(), "closed");
}

TEST_F(NowPlayingCardStateTest, AnswersAfterDisposeChangeNothing) {
  auto& card = makeCard(snapshot("A", true, 0));
  card.openPicker();
  // The list request is still unanswered at this point, so its answer meets a disposed card and
  // must not open the picker.
  card.dispose();
  scheduler_.runPending();
  EXPECT_EQ(picker(), "closed");

  // Paused, so no ticks could blur the count. After dispose the state stays frozen in connecting:
  // neither the refusal nor the 8 s limit moves it.
  makeCard(snapshot("A", false, 0));
  open();
  choose(kHeadphones);
  card_->dispose();
  const int before = notifications_;
  answerSelect(0, false);
  scheduler_.advance(10s);
  EXPECT_EQ(notifications_, before);
  EXPECT_EQ(picker(), "open connecting Wireless Headphones");
}

TEST_F(NowPlayingCardStateTest, AnEmptyListStillOpensThePicker) {
  // Removed before the picker is opened, so the request for the list finds no audio control, and
  // the picker opens with no devices.
  host_.removeAudioControl();
  makeCard(snapshot("A", true, 0));
  open();
  EXPECT_EQ(picker(), "open idle");
  EXPECT_TRUE(card_->devices().empty());
}

TEST_F(NowPlayingCardStateTest, OpeningTheAppAndTransportTouchTheShell) {
  auto& card = makeCard(snapshot("A", true, 0));
  card.activateSourceApp();
  // The bundle identifier and the command travel as bare values, not as maps like the one for a
  // seek.
  card.send(2);
  scheduler_.runPending();
  EXPECT_EQ(host_.controlCalls, (std::vector<HostCall>{{"activateSourceApp", "com.example.Tunes"}, {"send", 2}}));
  EXPECT_EQ(touches_, 2);
}

}  // namespace
}  // namespace ui
