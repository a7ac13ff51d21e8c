/*
 * Checks that host messages about a screenshot become the right ScreenshotSnapshot and that the
 * control and update channels carry them. The snapshot tests are pure: a map is built, parsed
 * through fromMessage and compared field by field. The channel tests open the host's end of the
 * same channel on bus_ and run scheduler_ so that calls, replies and events cross before results
 * are compared. A malformed message must vanish without ending the feed, and a host error must
 * turn into an empty answer.
 */
#include "ui/providers/files/screenshot_provider.h"

#include <gtest/gtest.h>

#include <cmath>

#include "channels/screenshot_keys.h"
#include "tests/ui/channel_host_fixture.h"
#include "toolkit/channels/method_channel.h"

namespace ui {
namespace {

using tk::Value;

// A message that does not parse is recorded as a failure, but the test goes on with a default
// snapshot, so callers can read fields without a check of their own.
ScreenshotSnapshot read(const Value& v) {
  auto s = ScreenshotSnapshot::fromMessage(v);
  EXPECT_TRUE(s);
  return s.value_or(ScreenshotSnapshot{});
}

TEST(ScreenshotSnapshot, ReadsShownAndGoneMessages) {
  ScreenshotSnapshot bare = read(tk::mapOf({{"state", "shown"}}));
  EXPECT_FALSE(bare.isGone);
  EXPECT_EQ(bare.name, "Screenshot");
  EXPECT_EQ(bare.width, 0);
  EXPECT_EQ(bare.height, 0);
  EXPECT_FALSE(bare.thumbnailPng);
  EXPECT_FALSE(bare.isDragging || bare.pendingDelete);
  EXPECT_EQ(bare.exit, ScreenshotExit::none);

  // Sizes may arrive as integers or as doubles, and a fraction is cut off, not rounded: 3024.6
  // gives 3024, which is also the number dimensions() prints.
  ScreenshotSnapshot full = read(tk::mapOf({{"state", "shown"},
                                            {"name", "Shot.png"},
                                            {"width", 3024.6},
                                            {"height", 1964},
                                            {"thumbnailPng", tk::Bytes{1, 2}},
                                            {"isDragging", true},
                                            {"pendingDelete", true}}));
  EXPECT_EQ(full.name, "Shot.png");
  EXPECT_EQ(full.width, 3024);
  EXPECT_EQ(full.dimensions(), "3024 \u00D7 1964");
  EXPECT_EQ(full.thumbnailPng, tk::Bytes({1, 2}));
  EXPECT_TRUE(full.isDragging && full.pendingDelete);
  // A thumbnail of the wrong kind is left out and the rest of the message survives. Name, sizes
  // and flags are stricter: there a wrong kind drops the whole message, as the next test shows.
  EXPECT_FALSE(read(tk::mapOf({{"state", "shown"}, {"thumbnailPng", "png"}})).thumbnailPng);

  struct Gone {
    Value reason;
    std::optional<ScreenshotGoneReason> expected;
  };
  // The gone state has to get through even when its reason is null, empty, unknown text or a
  // number; the reason is then just absent. The name stays empty, since the default "Screenshot"
  // belongs to shown messages.
  for (const Gone& g : {Gone{Value(), std::nullopt}, Gone{Value("draggedOut"), ScreenshotGoneReason::draggedOut},
                        Gone{Value("deleted"), ScreenshotGoneReason::deleted}, Gone{Value(""), std::nullopt},
                        Gone{Value("lost"), std::nullopt}, Gone{Value(3), std::nullopt}}) {
    ScreenshotSnapshot gone = read(tk::mapOf({{"state", "none"}, {"reason", g.reason}}));
    EXPECT_TRUE(gone.isGone);
    EXPECT_EQ(gone.goneReason, g.expected) << g.reason.debugString();
    EXPECT_EQ(gone.name, "");
  }
}

TEST(ScreenshotSnapshot, DropsMessagesWithValuesOfTheWrongKind) {
  // NaN and 1e30 are numbers but have no integer value, and in C++ such a cast is undefined, so
  // they must be rejected before conversion. An integer 1 does not pass for a bool either.
  const Value cases[] = {
      Value("shown"),
      tk::mapOf({{"state", "shown"}, {"name", 4}}),
      tk::mapOf({{"state", "shown"}, {"width", "wide"}}),
      tk::mapOf({{"state", "shown"}, {"height", std::nan("")}}),
      tk::mapOf({{"state", "shown"}, {"width", 1e30}}),
      tk::mapOf({{"state", "shown"}, {"isDragging", 1}}),
      tk::mapOf({{"state", "shown"}, {"pendingDelete", "yes"}}),
  };
  for (const Value& v : cases) EXPECT_FALSE(ScreenshotSnapshot::fromMessage(v)) << v.debugString();
}

TEST(ScreenshotSnapshot, ShortNamesAndLeaving) {
  // The time comes from after the last " at ", so "Screenshot a at 1.00.00 at 2.00.00" gives
  // 2.00.00, and a trailing " (2)" is cut. The prefix is case-sensitive and a non-ASCII digit does
  // not count as a time; names that do not match come back whole.
  const std::pair<const char*, const char*> names[] = {
      {"Screenshot 2025-03-14 at 9.41.07", "Screenshot 9.41.07"},
      {"Screenshot 2025-03-14 at 09.41.07 (2)", "Screenshot 09.41.07"},
      {"Screenshot a at 1.00.00 at 2.00.00", "Screenshot 2.00.00"},
      {"Screen Recording 2025-03-14 at 9.41.07", "Screen Recording 2025-03-14 at 9.41.07"},
      {"screenshot 2025-03-14 at 9.41.07", "screenshot 2025-03-14 at 9.41.07"},
      {"Screenshot 2025-03-14 at \u0669.41.07", "Screenshot 2025-03-14 at \u0669.41.07"},
      {"Screenshot", "Screenshot"},
  };
  for (const auto& [name, shortName] : names) {
    ScreenshotSnapshot s;
    s.name = name;
    EXPECT_EQ(s.shortName(), shortName) << name;
  }

  ScreenshotSnapshot dragged = read(tk::mapOf({{"state", "shown"}, {"name", "a"}, {"width", 3}, {"isDragging", true}}));
  ScreenshotSnapshot deleted = dragged.leaving(ScreenshotExit::deleted);
  EXPECT_FALSE(deleted.isDragging);
  EXPECT_TRUE(deleted.pendingDelete);
  EXPECT_EQ(deleted.exit, ScreenshotExit::deleted);
  EXPECT_EQ(deleted.name, "a");
  EXPECT_EQ(deleted.width, 3);
  ScreenshotSnapshot handedOver = dragged.leaving(ScreenshotExit::draggedOut);
  // Handing the item over clears the drag without marking a deletion, and isGone stays false: the
  // exit field alone says that the item is on its way out.
  EXPECT_FALSE(handedOver.pendingDelete || handedOver.isDragging || handedOver.isGone);
}

class ScreenshotChannelsTest : public ChannelHostTest {};

TEST_F(ScreenshotChannelsTest, SendsTheControlsAndReadsTheFinderIcon) {
  tk::MethodChannel host(bus_.host(), std::string(screenshot::kControlChannel));
  std::vector<std::string> calls;
  int answered = 0;
  host.setMethodCallHandler([&](const tk::MethodCall& call, tk::MethodResult result) {
    calls.push_back(call.method + " " + call.arguments.debugString());
    // The counter moves only for finderIcon, because && stops early for other methods. So the
    // first icon request gets bytes and the second an error, however many control calls came
    // before.
    if (call.method == "finderIcon" && answered++ == 0) {
      result.success(Value(tk::Bytes{7}));
    } else {
      result.error("failed", "no");
    }
  });
  ScreenshotControl::lookForNew();
  ScreenshotControl::clear();
  ScreenshotControl::startDragOut();
  ScreenshotControl::reveal();
  auto icon = ScreenshotControl::finderIcon();
  auto failed = ScreenshotControl::finderIcon();
  scheduler_.runPending();
  EXPECT_EQ(calls, (std::vector<std::string>{"lookForNew null", "clear null", "startDragOut null", "reveal null",
                                             "finderIcon null", "finderIcon null"}));
  ASSERT_TRUE(icon.peek() && failed.peek());
  EXPECT_EQ(icon.peek()->value(), tk::Bytes{7});
  // The host's error arrives as a completed future holding nullopt, so a caller has one case to
  // handle for "no icon".
  EXPECT_EQ(failed.peek()->value(), std::nullopt);
  // The handler holds references to calls and answered, which are destroyed before host, so it is
  // removed while they still exist.
  host.setMethodCallHandler(nullptr);
}

TEST_F(ScreenshotChannelsTest, TheFeedDropsBadMessagesAndGoesOn) {
  RecordingStreamHandler handler;
  tk::EventChannel updates(bus_.host(), std::string(screenshot::kUpdatesChannel));
  updates.setStreamHandler(&handler);
  std::vector<ScreenshotSnapshot> seen;
  tk::Subscription sub = ScreenshotProvider::updates().listen(
      tk::Observer<ScreenshotSnapshot>{[&](const ScreenshotSnapshot& s) { seen.push_back(s); }, {}, {}});
  // The subscription has to reach the host's end before handler.sink can be used to send.
  scheduler_.runPending();
  handler.sink.success(tk::mapOf({{"state", "shown"}, {"name", "a"}}));
  handler.sink.success(tk::mapOf({{"state", "shown"}, {"name", 1}}));
  handler.sink.error("x", "y");
  handler.sink.success(tk::mapOf({{"state", "none"}, {"reason", "deleted"}}));
  scheduler_.runPending();
  // Of four events, the one with a numeric name and the error are skipped. The gone event sent
  // after them proves that the subscription outlived both.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "a");
  EXPECT_TRUE(seen[1].isGone);
  updates.setStreamHandler(nullptr);
}

}  // namespace
}  // namespace ui
