/*
 * Covers audio output: sorting devices into kinds by name, the stream of route changes, and the
 * calls that list, select and set volume. The fixture makes bus_ the UI's messenger, while host_
 * answers from audioAnswers by method name and records what it was asked in audioCalls. Calls
 * complete once the scheduler runs, which answerOf does before reading a result. One rule runs
 * through the calls: an error, a missing handler or a malformed answer becomes a neutral value,
 * not a failed future.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "tests/ui/media_test_host.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/testing/manual_scheduler.h"
#include "ui/providers/now_playing/audio_route_provider.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using testing::MediaTestHost;

TEST(AudioOutputKindTest, FirstMatchingRuleOnTheLowerCaseName) {
  struct Case {
    const char* name;
    bool isBuiltIn;
    AudioOutputKind kind;
  };
  // Order decides. The built-in flag is tested before the name, so the same name gives laptop with
  // the flag and earbuds without it. Upper-case text matches because the name is lowered first,
  // and a name that fits no rule, the empty one included, is a speaker.
  const std::vector<Case> cases = {
      {"MacBook Pro Speakers", true, AudioOutputKind::laptop},
      {"AirPods Pro", true, AudioOutputKind::laptop},
      {"AirPods Pro", false, AudioOutputKind::earbuds},
      {"Beats Studio Buds", false, AudioOutputKind::headphones},
      {"Galaxy Buds", false, AudioOutputKind::headphones},
      {"WH-1000XM4", false, AudioOutputKind::headphones},
      {"USB Headset", false, AudioOutputKind::headphones},
      {"Wireless HEADPHONES", false, AudioOutputKind::headphones},
      {"Living Room TV", false, AudioOutputKind::speaker},
      {"", false, AudioOutputKind::speaker},
  };
  for (const Case& c : cases) EXPECT_EQ(audioOutputKindFor(c.name, c.isBuiltIn), c.kind) << c.name;
}

class AudioRouteProviderTest : public ::testing::Test {
 protected:
  AudioRouteProviderTest() : scoped_(scheduler_), bus_(scheduler_), host_(bus_.host(), log_) {
    setUiMessenger(&bus_.ui());
  }
  // The messenger is global and bus_ ends with the test, so the pointer is cleared before the
  // members are destroyed.
  ~AudioRouteProviderTest() override { setUiMessenger(nullptr); }

  // Delivers the queued call and its reply, then insists that the future completed without an
  // error. Each failure case that goes through here thus also proves that the failure was turned
  // into a value.
  template <typename T>
  T answerOf(tk::Future<T> future) {
    scheduler_.runPending();
    EXPECT_TRUE(future.peek() && future.peek()->ok());
    return future.peek()->value();
  }

  // The order matters: the scheduler comes before the bus that uses it, and log_ before host_,
  // which is given it on construction.
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  tk::MessageBus bus_;
  std::vector<std::string> log_;
  MediaTestHost host_;
};

TEST_F(AudioRouteProviderTest, RouteEventsAndTheOnesThatLeaveTheLastRouteInForce) {
  std::vector<std::optional<AudioRouteSnapshot>> routes;
  auto sub = AudioRouteProvider::updates().listen(
      [&routes](const std::optional<AudioRouteSnapshot>& r) { routes.push_back(r); });
  // The listener must be known to the host before the first route is sent.
  scheduler_.runPending();
  host_.audioRoute.send(tk::mapOf({{"name", "Built-in Speakers"}, {"isBuiltIn", true}}));
  host_.audioRoute.send(tk::mapOf({{"name", "Desk Speaker"}}));
  // A null name is a valid message meaning that there is no route: it yields nullopt, whatever the
  // flag says. A missing isBuiltIn, as in the event before, reads as false.
  host_.audioRoute.send(tk::mapOf({{"name", tk::Value()}, {"isBuiltIn", true}}));
  host_.audioRoute.send(tk::mapOf({{"name", 4}}));              // dropped
  host_.audioRoute.send(tk::mapOf({{"name", "X"}, {"isBuiltIn", "yes"}}));  // dropped
  host_.audioRoute.send(tk::ValueList{});                      // dropped
  host_.audioRoute.error("no_output_device");                  // dropped, the stream goes on
  host_.audioRoute.send(tk::mapOf({{"name", "Headphones"}, {"isBuiltIn", false}}));
  scheduler_.runPending();
  // Eight events go in and four come out. The last one arrives after three malformed messages and
  // an error, so none of them ended the stream.
  EXPECT_EQ(routes, (std::vector<std::optional<AudioRouteSnapshot>>{AudioRouteSnapshot{"Built-in Speakers", true},
                                                                    AudioRouteSnapshot{"Desk Speaker", false},
                                                                    std::nullopt,
                                                                    AudioRouteSnapshot{"Headphones", false}}));
}

// Id and name are plain values, not typed ones, so that a case can pass text, infinity or a number
// in the wrong place.
tk::Value device(tk::Value id, tk::Value name = "Desk Speaker") {
  return tk::mapOf({{"id", id}, {"name", name}, {"isBuiltIn", false}, {"isCurrent", true}});
}

TEST_F(AudioRouteProviderTest, ListIsAllOrNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::optional<MediaTestHost::Answer> answer;
    std::vector<AudioOutputDevice> expected;
  };
  // One bad element empties the whole list: a valid device 1 followed by an id "2" gives nothing,
  // not device 1 alone. Missing fields are milder and take defaults, and 7.9 is cut to 7. The last
  // case is the exact edge: 2^63 is one more than the largest 64-bit integer, yet that integer
  // rounds to 2^63 as a double, so the bound check must exclude equality.
  const std::vector<Case> cases = {
      {"two devices in order",
       MediaTestHost::replyWith(tk::ValueList{tk::mapOf({{"id", 41}, {"name", "Built-in Speakers"}, {"isBuiltIn", true}}),
                                              device(7.9)}),
       {{41, "Built-in Speakers", true, false}, {7, "Desk Speaker", false, true}}},
      {"an element without a name", MediaTestHost::replyWith(tk::ValueList{tk::mapOf({{"id", 3}})}), {{3, "", false, false}}},
      {"null", MediaTestHost::replyWith(tk::Value()), {}},
      {"no handler", std::nullopt, {}},
      {"an error", MediaTestHost::replyError(), {}},
      {"not a list", MediaTestHost::replyWith(tk::mapOf({})), {}},
      {"one id a text", MediaTestHost::replyWith(tk::ValueList{device(1), device("2")}), {}},
      {"one name a number", MediaTestHost::replyWith(tk::ValueList{device(1), device(2, 5)}), {}},
      {"one element not a map", MediaTestHost::replyWith(tk::ValueList{device(1), 2}), {}},
      {"an infinite id", MediaTestHost::replyWith(tk::ValueList{device(1), device(inf)}), {}},
      {"an id beyond 64 bits", MediaTestHost::replyWith(tk::ValueList{device(1), device(9.3e18)}), {}},
      {"an id of exactly 2^63", MediaTestHost::replyWith(tk::ValueList{device(9223372036854775808.0)}), {}},
  };
  for (const Case& c : cases) {
    // Removes the answer of the previous case, so that nullopt really leaves the method
    // unanswered.
    host_.audioAnswers.erase("list");
    if (c.answer) host_.audioAnswers["list"] = *c.answer;
    EXPECT_EQ(answerOf(AudioOutputControl::list()), c.expected) << c.name;
  }
}

TEST_F(AudioRouteProviderTest, SelectAndReadAnswerTheirNeutralValueOnAnyFailure) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::optional<MediaTestHost::Answer> answer;
    bool selected;
  };
  // Success needs a real bool: the number 1 is not taken as true, and silence or an error counts
  // as not selected.
  const std::vector<Case> cases = {
      {"true", MediaTestHost::replyWith(true), true},
      {"null", MediaTestHost::replyWith(tk::Value()), false},
      {"no handler", std::nullopt, false},
      {"an error", MediaTestHost::replyError(), false},
      {"a number", MediaTestHost::replyWith(1), false},
  };
  for (const Case& c : cases) {
    host_.audioAnswers.erase("select");
    if (c.answer) host_.audioAnswers["select"] = *c.answer;
    EXPECT_EQ(answerOf(AudioOutputControl::select(41)), c.selected) << c.name;
  }
  EXPECT_EQ(host_.audioCalls.back(), (testing::HostCall{"select", 41}));

  struct VolumeCase {
    const char* name;
    std::optional<MediaTestHost::Answer> answer;
    AudioVolume expected;
  };
  // Volume is held to 0 to 1, so 7.5 becomes 1 and -2 becomes 0. NaN needs its own check because
  // comparisons with it are false and a plain clamp would let it through; it reads as 0. A wrong
  // kind in supported discards the whole answer, including a usable volume of 0.5.
  const std::vector<VolumeCase> volumes = {
      {"supported", MediaTestHost::replyWith(tk::mapOf({{"supported", true}, {"volume", 0.5}, {"muted", true}})),
       {true, 0.5, true}},
      {"absent keys", MediaTestHost::replyWith(tk::mapOf({})), {false, 0.0, false}},
      {"an integer volume", MediaTestHost::replyWith(tk::mapOf({{"supported", true}, {"volume", 1}})), {true, 1.0, false}},
      {"a volume that is not finite", MediaTestHost::replyWith(tk::mapOf({{"supported", true}, {"volume", nan}})),
       {true, 0.0, false}},
      {"a volume above 1", MediaTestHost::replyWith(tk::mapOf({{"supported", true}, {"volume", 7.5}})), {true, 1.0, false}},
      {"a volume below 0", MediaTestHost::replyWith(tk::mapOf({{"supported", true}, {"volume", -2.0}})), {true, 0.0, false}},
      {"a text supported", MediaTestHost::replyWith(tk::mapOf({{"supported", "yes"}, {"volume", 0.5}})), {}},
      {"null", MediaTestHost::replyWith(tk::Value()), {}},
      {"no handler", std::nullopt, {}},
      {"an error", MediaTestHost::replyError(), {}},
  };
  for (const VolumeCase& c : volumes) {
    host_.audioAnswers.erase("getVolume");
    if (c.answer) host_.audioAnswers["getVolume"] = *c.answer;
    EXPECT_EQ(answerOf(AudioVolumeControl::read()), c.expected) << c.name;
  }
}

TEST_F(AudioRouteProviderTest, SetVolumeAndMutedCompleteWhateverTheHostAnswers) {
  // One setter gets an error and the other no answer at all. Both futures still complete as ok, so
  // callers may ignore them.
  host_.audioAnswers["setVolume"] = MediaTestHost::replyError();
  auto volume = AudioVolumeControl::setVolume(0.25);
  auto muted = AudioVolumeControl::setMuted(true);  // no handler for it
  scheduler_.runPending();
  ASSERT_TRUE(volume.peek() && muted.peek());
  EXPECT_TRUE(volume.peek()->ok());
  EXPECT_TRUE(muted.peek()->ok());
  // Both requests reached the host in order and with their arguments unchanged; the error for the
  // first did not hold back the second.
  EXPECT_EQ(host_.audioCalls, (std::vector<testing::HostCall>{{"setVolume", 0.25}, {"setMuted", true}}));
}

}  // namespace
}  // namespace ui
