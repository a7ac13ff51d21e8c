/*
 * Sends method calls from the UI end of an in-memory message bus and checks what they do to the
 * lock card's model, then follows the model's commands the other way. A call is queued, the manual
 * scheduler is run, and only then are the reply and the model examined. The bus, the scheduler and
 * one card with its channel are set up anew for each test. A channel registered later on the same
 * bus end takes over the updates, and one made later for the same card takes over its commands;
 * two tests depend on this.
 */
#include "macos/Runner/lock_card/LockCardChannel.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "channels/lock_card_keys.h"
#include "runner/lock_card/lock_card_fixture.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"

namespace runner {
namespace {

using Output = LockCardModel::Output;

// Sets "visible" after copying the entries, so it is true whatever they hold. shown({}) is
// therefore the smallest update that shows the card: a map with that one key.
tk::Value shown(std::initializer_list<std::pair<std::string, tk::Value>> entries) {
  tk::ValueMap map = tk::mapOf(entries);
  map[tk::Value("visible")] = true;
  return tk::Value(std::move(map));
}

// Encodes a real PNG in memory, so the artwork cases go through actual image decoding. The 4 × 4
// size is what the decoded picture is later compared with.
tk::Bytes pngBytes() {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return tk::Bytes(png.begin(), png.end());
}

// The fixture is a base class, so its card, applications and scheduler exist before the bus and
// channel members that use them. The channel is declared after the bus and is therefore destroyed
// before it.
class LockCardChannelTest : public testing::Test, protected testing_support::LockCardFixture {
 protected:
  LockCardChannelTest() {
    applications.setInstalled("com.example.tunes", "/Applications/Tunes.app");
    channel.registerOn(bus.host());
  }

  // Calls `method` from the UI side, lets the host act and returns its answer.
  tk::Result<tk::Value> call(const tk::Value& argument, const std::string& method = "update") {
    auto reply = ui().invokeMethod(method, argument);
    scheduler.runPending();
    if (const auto* result = reply.peek()) return *result;
    // A call that nobody answered becomes an error of its own, so a lost reply fails the test and
    // is not taken for a null answer.
    return tk::Error::other("no_reply");
  }
  // An ok answer shows only that the host replied. A malformed argument is answered with ok and
  // null too, so tests must look at the model to know whether an update was applied.
  void update(const tk::Value& argument) { EXPECT_TRUE(call(argument).ok()); }

  // Each call makes a new channel object on the same bus and name. A handler set through such a
  // temporary stays in force after it is gone, as the command tests below need.
  tk::MethodChannel ui() { return tk::MethodChannel(bus.ui(), "marovell/lock-card"); }

  tk::MessageBus bus{scheduler};
  LockCardChannel channel{*card, applications, scheduler};
};

TEST_F(LockCardChannelTest, AppliesUpdatesAsTheirEdgeCasesSay) {
  struct Case {
    const char* name;
    std::vector<tk::Value> updates;
    std::function<void(const LockCardModel&)> check;
  };
  const Case cases[] = {
      {"hidden after a shown track changes only hasPlayer",
       {shown({{"title", "Harbour Lights"}, {"elapsed", 12.5}}), tk::Value(tk::mapOf({{"visible", false}}))},
       [](const LockCardModel& m) {
         EXPECT_FALSE(m.hasPlayer());
         EXPECT_EQ(m.title(), "Harbour Lights");
         // Hiding leaves the old title and position in place; only the flag tells that there is no
         // player.
         EXPECT_EQ(m.elapsed(), 12.5);
       }},
      {"the same track shown again raises no track id",
       {shown({{"title", "A"}}), tk::Value(tk::mapOf({{"visible", false}})), shown({{"title", "A"}})},
       [](const LockCardModel& m) {
         EXPECT_TRUE(m.hasPlayer());
         // The hidden update in between does not make the model forget the track, so the second
         // "A" is compared with the first and the id stays 1.
         EXPECT_EQ(m.trackID(), 1);
       }},
      {"visible alone takes every default",
       {shown({})},
       [](const LockCardModel& m) {
         EXPECT_TRUE(m.hasPlayer());
         EXPECT_EQ(m.title(), "");
         EXPECT_EQ(m.artist(), "");
         EXPECT_EQ(m.sourceName(), "");
         EXPECT_EQ(m.elapsed(), 0);
         EXPECT_FALSE(m.duration());
         EXPECT_EQ(m.output(), Output::speakers);
         EXPECT_EQ(m.outputName(), "");
         // The first shown update counts as a track even with no bundle, title or artist: the id
         // goes from 0 to 1.
         EXPECT_EQ(m.trackID(), 1);
       }},
      {"two updates without bundle, title and artist are one track",
       {shown({}), shown({{"elapsed", 3}})},
       [](const LockCardModel& m) { EXPECT_EQ(m.trackID(), 1); }},
      {"a new track counts",
       {shown({{"title", "A"}}), shown({{"title", "B"}})},
       [](const LockCardModel& m) { EXPECT_EQ(m.trackID(), 2); }},
      {"keys of another type count as missing",
       {shown({{"title", 7}, {"elapsed", "12"}, {"isPlaying", 1}, {"duration", "long"}, {"outputBuiltIn", "no"},
               {"outputName", "AirPods"}})},
       [](const LockCardModel& m) {
         EXPECT_EQ(m.title(), "");
         EXPECT_EQ(m.elapsed(), 0);
         // The integer 1 is not taken as true; only a real boolean counts.
         EXPECT_FALSE(m.isPlaying());
         EXPECT_FALSE(m.duration());
         // "no" is a string, so outputBuiltIn counts as missing and falls back to true. Built in
         // outranks the name, which makes this the speakers in spite of "AirPods".
         EXPECT_EQ(m.output(), Output::speakers);
       }},
      {"integers read as doubles",
       {shown({{"elapsed", 42}, {"duration", std::int64_t{180}}})},
       [](const LockCardModel& m) {
         EXPECT_EQ(m.elapsed(), 42);
         EXPECT_EQ(m.duration(), 180.0);
       }},
      {"a non-finite elapsed is 0, a NaN duration none, an endless one kept",
       {shown({{"elapsed", std::numeric_limits<double>::infinity()}, {"duration", std::nan("")}}),
        shown({{"elapsed", std::nan("")}, {"duration", std::numeric_limits<double>::infinity()}})},
       [](const LockCardModel& m) {
         EXPECT_EQ(m.elapsed(), 0);
         // An infinite duration is a valid value, as for a live stream, and must not be dropped
         // together with NaN.
         EXPECT_EQ(m.duration(), std::numeric_limits<double>::infinity());
       }},
      {"AirPods Pro not built in",
       {shown({{"outputName", "Mira's AirPods Pro"}, {"outputBuiltIn", false}})},
       [](const LockCardModel& m) {
         EXPECT_EQ(m.output(), Output::airpodsPro);
         EXPECT_EQ(m.outputName(), "Mira's AirPods Pro");
       }},
      {"a missing outputBuiltIn means built in",
       {shown({{"outputName", "AirPods Pro"}})},
       [](const LockCardModel& m) { EXPECT_EQ(m.output(), Output::speakers); }},
      {"artwork decodes and counts",
       {shown({{"artwork", pngBytes()}})},
       [](const LockCardModel& m) {
         ASSERT_TRUE(m.artwork());
         EXPECT_EQ(m.artwork()->size(), QSize(4, 4));
         // The version goes up with each change of artwork, so it stands at 1 after the first
         // picture.
         EXPECT_EQ(m.artworkVersion(), 1);
       }},
      {"undecodable artwork clears the picture and still counts",
       {shown({{"artwork", pngBytes()}}), shown({{"artwork", tk::Bytes{1, 2, 3}}})},
       [](const LockCardModel& m) {
         EXPECT_FALSE(m.artwork());
         // The three bytes are no image: the earlier picture goes and the version still moves from
         // 1 to 2.
         EXPECT_EQ(m.artworkVersion(), 2);
       }},
      {"clearArtwork drops it; no artwork key keeps it",
       {shown({{"artwork", pngBytes()}}), shown({}), shown({{"clearArtwork", true}})},
       [](const LockCardModel& m) {
         EXPECT_FALSE(m.artwork());
         // The PNG makes the version 1, the update without an artwork key leaves it there, and
         // clearArtwork makes it 2.
         EXPECT_EQ(m.artworkVersion(), 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own card and channel, so track ids and artwork versions start from zero.
    // Registering on the shared bus sends the updates to this newest channel and not to the
    // fixture's.
    LockScreenCard fresh(LockScreenCardServices{scheduler, screens, panel, session, preferences, audio, orbelSpace});
    LockCardChannel freshChannel(fresh, applications, scheduler);
    freshChannel.registerOn(bus.host());
    for (const auto& argument : c.updates) update(argument);
    c.check(fresh.model());
  }
}

TEST_F(LockCardChannelTest, EveryFieldIsAssignedEvenWhenUnchanged) {
  update(shown({{"title", "A"}}));
  int titles = 0;
  int trackIDs = 0;
  // The listeners are added after the first update, so they hear the second one alone. The same
  // title is assigned and announced again, while the track id is assigned only when the track
  // changes.
  model().title.addListener([&] { ++titles; });
  model().trackID.addListener([&] { ++trackIDs; });
  update(shown({{"title", "A"}}));
  EXPECT_EQ(titles, 1);
  EXPECT_EQ(trackIDs, 0);
}

TEST_F(LockCardChannelTest, AChangedOutputNameReadsTheVolumeAgainOnce) {
  int refreshes = 0;
  // Reading the volume assigns volumeSupported, and each assignment is announced even without a
  // change of value. Counting its announcements therefore counts the reads.
  model().volumeSupported.addListener([&] { ++refreshes; });
  const tk::Value airpods = shown({{"outputName", "AirPods Pro"}, {"outputBuiltIn", false}});
  update(airpods);
  EXPECT_EQ(refreshes, 1);
  // The volume is still that of the fixture's speakers, because the update changes the name shown
  // and not the system's default output device.
  EXPECT_FLOAT_EQ(model().volume(), 0.4f);
  update(airpods);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(LockCardChannelTest, TheNullReplyComesBeforeTheUpdateIsApplied) {
  // Left empty if the reply never comes, which the comparison with false further down would catch.
  std::optional<bool> appliedAtReply;
  // This goes past call() and sends the encoded bytes itself, because the model has to be
  // inspected inside the reply callback. After runPending both the reply and the update would be
  // done and their order could no longer be seen.
  bus.ui().send("marovell/lock-card",
                tk::StandardMethodCodec::encodeMethodCall({"update", shown({{"title", "A"}})}),
                [&](std::optional<tk::Bytes> reply) {
                  ASSERT_TRUE(reply);
                  const auto decoded = tk::StandardMethodCodec::decodeEnvelope(*reply);
                  ASSERT_TRUE(decoded.ok());
                  EXPECT_TRUE(decoded.value().isNull());
                  appliedAtReply = model().hasPlayer();
                });
  scheduler.runPending();
  EXPECT_EQ(appliedAtReply, false);
  EXPECT_TRUE(model().hasPlayer());
}

TEST_F(LockCardChannelTest, AMalformedArgumentIsAnsweredNullAndChangesNothing) {
  tk::ValueMap numberKey = tk::mapOf({{"visible", true}, {"title", "A"}});
  // One key that is not a string spoils the whole map: the valid "visible" and "title" beside it
  // are not applied either.
  numberKey[tk::Value(1)] = "one";
  for (const tk::Value& argument : {tk::Value(), tk::Value("visible"), tk::Value(tk::ValueList{true}),
                                    tk::Value(std::move(numberKey))}) {
    const auto reply = call(argument);
    ASSERT_TRUE(reply.ok());
    EXPECT_TRUE(reply.value().isNull());
  }
  EXPECT_FALSE(model().hasPlayer());
  EXPECT_EQ(model().title(), "");
}

TEST_F(LockCardChannelTest, AnyOtherMethodIsNotImplemented) {
  // The argument would be a valid update, so it is the method name alone that gets the call
  // refused.
  const auto reply = call(shown({}), "show");
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().kind, tk::ErrorKind::notImplemented);
  EXPECT_FALSE(model().hasPlayer());
}

TEST_F(LockCardChannelTest, TheTimestampIsWallTimeFromTheEpochOrTheInstantOfApplying) {
  update(shown({{"timestampMs", 250}}));
  EXPECT_EQ(model().stamp().time_since_epoch(), std::chrono::milliseconds(250));

  // None of these gives a usable time: a missing value, integers at both ends of the 64-bit range,
  // a double far beyond it, NaN and a string of digits. Each must fall back to the scheduler's
  // current time without overflowing.
  const tk::Value missing[] = {tk::Value(), tk::Value(std::numeric_limits<std::int64_t>::max()),
                               tk::Value(std::numeric_limits<std::int64_t>::min()), tk::Value(1e300),
                               tk::Value(std::nan("")), tk::Value("250")};
  for (const auto& timestamp : missing) {
    // The stamp is put back to the epoch and the clock moved on, so that each round needs a new
    // write. Otherwise the stamp left by the round before would still equal now and a skipped
    // write would pass.
    model().stamp.set(tk::WallTime{});
    scheduler.advance(tk::seconds(1));
    update(shown({{"timestampMs", timestamp}}));
    EXPECT_EQ(model().stamp(), scheduler.now());
  }
}

TEST_F(LockCardChannelTest, CommandsReachTheUiInTheirThreeForms) {
  std::vector<tk::Value> commands;
  ui().setMethodCallHandler([&](const tk::MethodCall& call, tk::MethodResult result) {
    EXPECT_EQ(call.method, "command");
    commands.push_back(call.arguments);
    result.success();
  });
  model().send(LockCardModel::Command::next);
  // With position 0 and no duration, skipping by 30 seeks to 30.0. The message carries the
  // position to go to, not the distance.
  model().skip(30);
  // The rate starts at 1.0 and the next in the cycle is 1.25.
  model().cycleSpeed();
  scheduler.runPending();
  const std::vector<tk::Value> expected{
      tk::Value("next"),
      tk::Value(tk::mapOf({{"kind", "seek"}, {"seconds", 30.0}})),
      tk::Value(tk::mapOf({{"kind", "speed"}, {"rate", 1.25}})),
  };
  EXPECT_EQ(commands, expected);
}

TEST_F(LockCardChannelTest, CommandsWithoutAUiHandlerAreLostSilently) {
  model().send(LockCardModel::Command::toggle);
  // Going back from 0 is held at 0, so the position checked below has not moved although the seek
  // had no receiver.
  model().skip(-15);
  scheduler.runPending();
  EXPECT_EQ(model().elapsed(), 0);
  EXPECT_TRUE(logger.lines().empty());
}

TEST_F(LockCardChannelTest, ACommandGivesTheNextTrackItsDirection) {
  update(shown({{"title", "A"}}));
  model().send(LockCardModel::Command::previous);
  // Two seconds are within the three for which a command gives its direction to the next track
  // change. "A" was shown before the command, so the change to "B" is the one that uses it.
  scheduler.advance(std::chrono::milliseconds(2000));
  update(shown({{"title", "B"}}));
  EXPECT_EQ(model().trackDirection(), -1);
}

TEST_F(LockCardChannelTest, CommandsStopOnceTheChannelIsGone) {
  std::vector<tk::Value> commands;
  ui().setMethodCallHandler([&](const tk::MethodCall& call, tk::MethodResult result) {
    commands.push_back(call.arguments);
    result.success();
  });
  {
    // This second channel takes over the command callbacks of the shared card and must release
    // them when it is destroyed at the end of the block. The fixture's own channel does not get
    // them back, so no command arrives.
    LockCardChannel other(*card, applications, scheduler);
    other.registerOn(bus.host());
  }
  model().send(LockCardModel::Command::next);
  scheduler.runPending();
  EXPECT_TRUE(commands.empty());
}

TEST_F(LockCardChannelTest, NamesTheSourceByItsApplication) {
  applications.setInstalled("com.example.slash", "/Applications/Slash.app/");
  applications.setInstalled("com.example.plain", "/opt/Plain");
  struct Case {
    const char* bundle;
    const char* name;
  };
  // An installed application is named by the last part of its path, without a trailing slash or
  // ".app". One that is not installed gets the last non-empty part of its bundle id, so
  // "com.example." gives "example". An id with no such part, like "...", is returned as it is.
  const Case cases[] = {
      {"com.example.tunes", "Tunes"},    {"com.example.slash", "Slash"}, {"com.example.plain", "Plain"},
      {"org.example.Missing", "Missing"}, {"com.example.", "example"},   {"...", "..."},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LockCardChannel::appName(QString::fromUtf8(c.bundle), applications), c.name) << c.bundle;
  }
  update(shown({{"bundle", "com.example.tunes"}}));
  EXPECT_EQ(model().sourceName(), "Tunes");
}

}  // namespace
}  // namespace runner
