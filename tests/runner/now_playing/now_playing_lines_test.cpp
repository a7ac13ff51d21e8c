/*
 * Checks the text side of the now-playing source on plain values, with no process or event loop.
 * One group feeds reads of varying size to LineCutter, which hands back finished lines and holds
 * the unfinished tail for the next read. Another gives single JSON lines to applyAdapterLine,
 * which changes the kept state map in place and answers whether the line counted. The last covers
 * the other direction, turning a seek target in seconds into whole microseconds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macos/Runner/support/LineCutter.h"
#include "macos/Runner/now_playing/NowPlayingAdapter.h"

namespace runner {
namespace {

// Converts to std::string so that results compare directly with the literals in the tables and
// gtest can print them readably.
std::vector<std::string> texts(const std::vector<QByteArray>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(line.toStdString());
  return out;
}

TEST(LineCutterTest, CutsAtLineFeedsAcrossReads) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"two lines in one read", {"{\"a\":1}\n{\"b\":2}\n"}, {"{\"a\":1}", "{\"b\":2}"}},
      {"one line across two reads", {"{\"pay", "load\":{}}\n"}, {"{\"payload\":{}}"}},
      {"unfinished tail waits", {"x\ny"}, {"x"}},
      {"tail completed later", {"x\ny", "z\n"}, {"x", "yz"}},
      {"empty lines are lines", {"\n\nq\n"}, {"", "", "q"}},
  };
  for (const auto& c : cases) {
    // One cutter serves all reads of a case, because the tail has to survive between them: "x\ny"
    // gives "x" and keeps "y", then "z\n" completes "yz".
    LineCutter cutter;
    std::vector<std::string> got;
    for (const auto& read : c.reads) {
      auto lines = texts(cutter.append(QByteArrayView(read.data(), static_cast<qsizetype>(read.size()))));
      got.insert(got.end(), lines.begin(), lines.end());
    }
    EXPECT_EQ(got, c.lines) << c.name;
  }
}

TEST(LineCutterTest, DropsAnOverLongLineWholeAndKeepsGoing) {
  // With a cap of 8, "0123" stays buffered after "ok" is cut. The next read adds 9 bytes, which
  // makes 13 without a line feed and takes the line over the cap.
  LineCutter cutter(8);
  EXPECT_EQ(texts(cutter.append("ok\n0123")), (std::vector<std::string>{"ok"}));
  // The line passes the cap while unfinished: its bytes are let go at once.
  EXPECT_TRUE(cutter.append("456789abc").empty());
  EXPECT_EQ(cutter.bufferedBytes(), 0u);
  // The cutter has to remember that it is still inside the dropped line. Otherwise these bytes, or
  // the "tail" that ends the line below, would come out as a line of their own.
  EXPECT_TRUE(cutter.append("more of the same line").empty());
  EXPECT_EQ(texts(cutter.append("tail\nnext\n")), (std::vector<std::string>{"next"}));
  // A long line that arrives whole in one read is dropped too.
  EXPECT_EQ(texts(cutter.append("0123456789\nfine\n")), (std::vector<std::string>{"fine"}));
}

TEST(LineCutterTest, ClearForgetsTheUnfinishedLine) {
  LineCutter cutter;
  cutter.append("half");
  cutter.clear();
  EXPECT_EQ(texts(cutter.append(" line\n")), (std::vector<std::string>{" line"}));
}

TEST(AdapterLineTest, MergesOrReplacesTheKeptState) {
  const tk::ValueMap before = tk::mapOf({{"title", "A"}, {"playing", true}});
  struct Case {
    const char* name;
    std::string line;
    bool counts;
    tk::ValueMap after;
  };
  const std::vector<Case> cases = {
      {"diff true merges", R"({"diff":true,"payload":{"playing":false,"album":"L"}})", true,
       tk::mapOf({{"title", "A"}, {"playing", false}, {"album", "L"}})},
      {"diff with an empty payload re-sends the state", R"({"diff":true,"payload":{}})", true, before},
      {"diff null is kept as null", R"({"diff":true,"payload":{"title":null}})", true,
       tk::mapOf({{"title", nullptr}, {"playing", true}})},
      {"diff false replaces", R"({"diff":false,"payload":{"title":"B"}})", true, tk::mapOf({{"title", "B"}})},
      {"no diff replaces", R"({"payload":{"title":"B"}})", true, tk::mapOf({{"title", "B"}})},
      {"a numeric diff replaces", R"({"diff":1,"payload":{"title":"B"}})", true, tk::mapOf({{"title", "B"}})},
      {"a text diff replaces", R"({"diff":"true","payload":{"title":"B"}})", true, tk::mapOf({{"title", "B"}})},
      {"other top-level keys are ignored", R"({"type":"data","payload":{"x":1}})", true, tk::mapOf({{"x", 1}})},
      {"empty line", "", false, before},
      {"top-level array", R"([{"payload":{}}])", false, before},
      {"missing payload", R"({"diff":true})", false, before},
      {"payload not an object", R"({"payload":[1,2]})", false, before},
      {"not JSON", "playing: yes", false, before},
      {"truncated JSON", R"({"payload":{"title":"A")", false, before},
      {"invalid UTF-8", "{\"payload\":{\"title\":\"\xC3\x28\"}}", false, before},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh copy, so a refused line must leave the state exactly as it
    // was: those rows expect `before` again.
    tk::ValueMap state = before;
    EXPECT_EQ(applyAdapterLine(state, QByteArray::fromStdString(c.line)), c.counts) << c.name;
    // Wrapping the maps in tk::Value compares nested content and gives debugString for the failure
    // message.
    EXPECT_EQ(tk::Value(state), tk::Value(c.after)) << c.name << ": " << tk::Value(state).debugString();
  }
}

TEST(AdapterLineTest, PassesValuesOnAsTheAdapterWroteThem) {
  tk::ValueMap state;
  ASSERT_TRUE(applyAdapterLine(
      state, R"({"payload":{"n":200,"d":12.5,"s":"Ünï","b":false,"z":null,"l":[1,"x"],"m":{"k":true}}})"));
  EXPECT_EQ(tk::Value(state),
            tk::Value(tk::mapOf({{"n", 200},
                                 {"d", 12.5},
                                 {"s", "Ünï"},
                                 {"b", false},
                                 {"z", nullptr},
                                 {"l", tk::ValueList{1, "x"}},
                                 {"m", tk::mapOf({{"k", true}})}})))
      << tk::Value(state).debugString();
}

TEST(AdapterLineTest, SkipsPayloadsNestedDeeperThanTheCodecCarries) {
  std::string deep = "1";
  // Wraps the 1 in a hundred arrays. The line stays well-formed JSON, so it is the depth that gets
  // it refused, and the kept title must survive the refusal.
  for (int i = 0; i < 100; ++i) deep = "[" + deep + "]";
  tk::ValueMap state = tk::mapOf({{"title", "A"}});
  EXPECT_FALSE(applyAdapterLine(state, QByteArray::fromStdString(R"({"payload":{"x":)" + deep + "}}")));
  EXPECT_EQ(tk::Value(state), tk::Value(tk::mapOf({{"title", "A"}})));
}

TEST(SeekMicrosecondsTest, RoundsHalvesAwayAndRefusesWhatDoesNotFit) {
  struct Case {
    double seconds;
    std::optional<std::int64_t> microseconds;
  };
  // Negative seconds, NaN and minus infinity become 0. 0.0000025 s is 2.5 microseconds and rounds
  // to 3. 9.2e12 s is 9.2e18 microseconds, just below the 64-bit limit of about 9.22e18, while
  // 9.3e12 s passes it and gives no value.
  const std::vector<Case> cases = {
      {-4, 0},
      {std::nan(""), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {0.0005, 500},
      {0.0000025, 3},
      {12.5, 12'500'000},
      {9.2e12, 9'200'000'000'000'000'000},
      {9.3e12, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NowPlayingAdapter::seekMicroseconds(c.seconds), c.microseconds) << c.seconds;
}

}  // namespace
}  // namespace runner
