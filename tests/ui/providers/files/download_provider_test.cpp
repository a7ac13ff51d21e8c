/*
 * Checks how download news from the host becomes typed events and display text, and how the UI's
 * own calls travel back to the host. The parser tests start from a message that parses and change
 * a key or two, so a different outcome points at those keys. The formatter tests are plain input
 * and output tables around rounding and unit limits. The fixture puts a UI messenger and a host
 * handler on one bus, and its tests run the manual scheduler's pending work before they look at
 * any reply or event.
 */
#include "ui/providers/files/download_provider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "channels/downloads_keys.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/manual_scheduler.h"
#include "ui/providers/files/byte_size_format.h"
#include "ui/providers/files/download_activity.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using tk::Value;
using tk::ValueList;
using tk::ValueMap;

// Keys in `extra` replace the defaults or add to them, so passing id "t2" still gives the name
// Report.pdf. A missing default key can't be expressed this way and has to be erased from the
// result.
ValueMap transfer(ValueMap extra = {}) {
  ValueMap m = tk::mapOf({{"id", "t1"}, {"name", "Report.pdf"}, {"operation", "downloading"}});
  for (auto& [k, v] : extra) m[k] = v;
  return m;
}

Value active(ValueList transfers) { return tk::mapOf({{"type", "active"}, {"transfers", std::move(transfers)}}); }

// The rest of the message stays valid, so when it is dropped, the cause is the one key given here.
Value activeWith(const char* key, Value v) { return active({transfer(tk::mapOf({{key, std::move(v)}}))}); }

// The caller must hold an event that is DownloadsActive with at least one transfer; std::get and
// at(0) throw otherwise, but an empty optional is not checked. The reference points into the
// event, so the optional has to outlive it.
const DownloadTransfer& onlyTransfer(const std::optional<DownloadEvent>& e) {
  return std::get<DownloadsActive>(*e).transfers.at(0);
}

TEST(ParseDownloadEvent, ReadsTheFractionIntoZeroToOne) {
  struct Case {
    const char* name;
    // Empty means the key is left out of the message altogether, not sent with a null value.
    std::optional<Value> fraction;
    double expected;
  };
  // Out-of-range fractions are pulled to the nearer end: 1.7 becomes 1.0 and -0.2 becomes 0.0. NaN
  // has to come out as 1.0, which matters when changing the clamp, because NaN fails every ordered
  // comparison and can slip through one. An integer is accepted as a number here.
  const Case cases[] = {
      {"inside", Value(0.42), 0.42},
      {"above one", Value(1.7), 1.0},
      {"negative", Value(-0.2), 0.0},
      {"absent", std::nullopt, 0.0},
      {"negative zero", Value(-0.0), 0.0},
      {"not a number", Value(std::nan("")), 1.0},
      {"an integer", Value(1), 1.0},
  };
  for (const Case& c : cases) {
    auto e = c.fraction ? parseDownloadEvent(activeWith("fraction", *c.fraction)) : parseDownloadEvent(active({transfer()}));
    ASSERT_TRUE(e) << c.name;
    const double f = onlyTransfer(e).fraction;
    EXPECT_EQ(f, c.expected) << c.name;
    // Negative zero compares equal to 0.0, so the check above can't tell them apart; only the sign
    // bit shows whether -0.0 was turned into plain zero.
    EXPECT_FALSE(std::signbit(f)) << c.name;
  }
}

// Unit counts may arrive as doubles and are cut, not rounded: 2048.9 becomes 2048, not 2049. The
// seconds keep their fraction.
TEST(ParseDownloadEvent, ReadsEveryFieldOfATransfer) {
  auto e = parseDownloadEvent(active({transfer(tk::mapOf({{"fraction", 0.5},
                                                          {"indeterminate", false},
                                                          {"completedUnits", 2048.9},
                                                          {"totalUnits", 8192},
                                                          {"secondsRemaining", 12.5},
                                                          {"isPausable", true},
                                                          {"isPaused", true},
                                                          {"isCancellable", true}}))}));
  ASSERT_TRUE(e);
  const DownloadTransfer& t = onlyTransfer(e);
  EXPECT_EQ(t.id, "t1");
  EXPECT_EQ(t.name, "Report.pdf");
  EXPECT_EQ(t.operation, TransferOperation::downloading);
  EXPECT_EQ(t.completedUnits, 2048);
  EXPECT_EQ(t.totalUnits, 8192);
  EXPECT_EQ(t.secondsRemaining, 12.5);
  EXPECT_TRUE(t.isPausable && t.isPaused && t.isCancellable);
  EXPECT_FALSE(t.indeterminate);
}

TEST(ParseDownloadEvent, KeepsTheMessageOrSkipsOnlyTheElement) {
  // An empty list is a valid state with no transfers, so it must give an event and not count as a
  // failed parse.
  auto empty = parseDownloadEvent(active({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(std::get<DownloadsActive>(*empty).transfers.empty());

  // Of the four elements, one lacks a name, one is no map and one has a number as its id. Each is
  // skipped by itself, and the valid "t2" after them still comes through.
  ValueMap nameless = transfer();
  nameless.erase(Value("name"));
  ValueMap numberId = transfer(tk::mapOf({{"id", 3}}));
  auto kept = parseDownloadEvent(active({Value(nameless), Value("x"), Value(numberId),
                                         transfer(tk::mapOf({{"id", "t2"}}))}));
  ASSERT_TRUE(kept);
  ASSERT_EQ(std::get<DownloadsActive>(*kept).transfers.size(), 1u);
  EXPECT_EQ(std::get<DownloadsActive>(*kept).transfers[0].id, "t2");

  // The operation is lenient where other fields are strict: an unknown word, an empty text or even
  // a number becomes `other`, and the transfer is kept.
  for (const char* op : {"teleporting", ""}) {
    EXPECT_EQ(onlyTransfer(parseDownloadEvent(activeWith("operation", op))).operation, TransferOperation::other) << op;
  }
  EXPECT_EQ(onlyTransfer(parseDownloadEvent(activeWith("operation", 4))).operation, TransferOperation::other);
  EXPECT_EQ(onlyTransfer(parseDownloadEvent(activeWith("operation", "decompressing"))).operation,
            TransferOperation::decompressing);
}

// A wrong type in one of these fields rejects the whole message, unlike a bad id or name in a
// transfer, which costs just that element. Numbers don't stand in for bools, so isPaused 1 fails.
TEST(ParseDownloadEvent, DropsTheWholeMessage) {
  struct Case {
    const char* name;
    Value message;
  };
  // Unit counts end up as 64-bit integers, whose largest value is about 9.2e18. NaN, infinity and
  // 1e30 have no such value, and converting them would be undefined behaviour, so they must be
  // refused before the cast.
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"not a map", Value("active")},
      {"unknown type", tk::mapOf({{"type", "paused"}})},
      {"no type", tk::mapOf({{"transfers", ValueList{}}})},
      {"transfers not a list", tk::mapOf({{"type", "active"}, {"transfers", "none"}})},
      {"isPaused a number", activeWith("isPaused", 1)},
      {"fraction a text", activeWith("fraction", "half")},
      {"secondsRemaining a text", activeWith("secondsRemaining", "soon")},
      {"completedUnits NaN", activeWith("completedUnits", std::nan(""))},
      {"totalUnits infinite", activeWith("totalUnits", inf)},
      {"totalUnits 1e30", activeWith("totalUnits", 1e30)},
      {"finished without name", tk::mapOf({{"type", "finished"}, {"completed", true}})},
      {"finished path a number", tk::mapOf({{"type", "finished"}, {"name", "a"}, {"path", 5}})},
      {"finished kind a bool", tk::mapOf({{"type", "finished"}, {"name", "a"}, {"kind", true}})},
      {"finished sizeBytes 1e30", tk::mapOf({{"type", "finished"}, {"name", "a"}, {"sizeBytes", 1e30}})},
      {"finished completed a text", tk::mapOf({{"type", "finished"}, {"name", "a"}, {"completed", "yes"}})},
  };
  for (const Case& c : cases) EXPECT_FALSE(parseDownloadEvent(c.message)) << c.name;
}

TEST(ParseDownloadEvent, ReadsAFinishedTransfer) {
  // The name alone is enough. Path, size and kind stay empty, the operation falls back to `other`,
  // and a missing `completed` reads as false, so a transfer never counts as complete by default.
  auto bare = parseDownloadEvent(tk::mapOf({{"type", "finished"}, {"name", "a.zip"}}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(std::get<DownloadFinished>(*bare),
            (DownloadFinished{"a.zip", std::nullopt, std::nullopt, std::nullopt, TransferOperation::other, false}));

  // The size is cut like the unit counts, from 1536.7 to 1536.
  auto full = parseDownloadEvent(tk::mapOf({{"type", "finished"},
                                            {"name", "a.zip"},
                                            {"path", "/home/u/Downloads/a.zip"},
                                            {"sizeBytes", 1536.7},
                                            {"kind", "zip archive"},
                                            {"operation", "copying"},
                                            {"completed", true}}));
  ASSERT_TRUE(full);
  EXPECT_EQ(std::get<DownloadFinished>(*full),
            (DownloadFinished{"a.zip", "/home/u/Downloads/a.zip", 1536, "zip archive", TransferOperation::copying, true}));
}

TEST(DownloadTransfer, HasByteSizesOnlyForCountedBytesFromFourKilobytes) {
  struct Case {
    TransferOperation operation;
    std::optional<std::int64_t> total;
    bool indeterminate;
    bool expected;
  };
  // The limit is inclusive: 4095 has no sizes, 4096 has. Downloading, duplicating and copying
  // count bytes; decompressing and `other` don't, even with a total of 1 << 20. An indeterminate
  // transfer or a missing total also rules sizes out.
  const Case cases[] = {
      {TransferOperation::downloading, 4095, false, false}, {TransferOperation::downloading, 4096, false, true},
      {TransferOperation::duplicating, 4096, false, true},  {TransferOperation::decompressing, 1 << 20, false, false},
      {TransferOperation::other, 1 << 20, false, false},    {TransferOperation::copying, 1 << 20, true, false},
      {TransferOperation::copying, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    DownloadTransfer t;
    t.operation = c.operation;
    t.totalUnits = c.total;
    t.completedUnits = 0;
    t.indeterminate = c.indeterminate;
    EXPECT_EQ(t.hasByteSizes(), c.expected) << wireName(c.operation) << " " << c.total.value_or(-1);
  }
  // completedUnits is left unset here, while the loop above sets it to 0. Zero bytes done is a
  // known count and allows sizes; an unknown count does not, even with a total of 8192.
  DownloadTransfer noDone;
  noDone.operation = TransferOperation::downloading;
  noDone.totalUnits = 8192;
  EXPECT_FALSE(noDone.hasByteSizes());
}

TEST(TransferTexts, ByteSizes) {
  // The unit is chosen before rounding, so 1048575 is still below the MB limit and prints as
  // 1024.0 KB, not 1.0 MB. Units step by 1024, which makes 1000000000 / 1048576 print as 953.7 MB.
  // TB is the last unit, so larger values keep growing in it.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 B"},           {1023, "1023 B"},           {1024, "1.0 KB"},
      {1536, "1.5 KB"},     {1048575, "1024.0 KB"},     {1048576, "1.0 MB"},
      {1000000000, "953.7 MB"}, {1125899906842624, "1024.0 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatByteSize(bytes), text) << bytes;
}

TEST(TransferTexts, CompletedSizesAndDetailLines) {
  // Unlike formatByteSize, KB is shown here without decimals: 1536 is 1.5 KB and rounds up to 2
  // KB. From MB on the decimal is back.
  const std::pair<std::int64_t, const char*> sizes[] = {
      {1023, "1023 B"}, {1536, "2 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(completedSizeText(bytes), text) << bytes;

  // With neither a size nor a kind there is no line at all, and an empty kind counts as none, so
  // no stray separator appears. When both exist, the size comes first.
  EXPECT_EQ(completedDetailLine(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(completedDetailLine(std::string(), std::nullopt), std::nullopt);
  EXPECT_EQ(completedDetailLine(std::string(), 500), "500 B");
  EXPECT_EQ(completedDetailLine(std::string("zip archive"), 1536), "2 KB · Zip Archive");
  EXPECT_EQ(completedDetailLine(std::string("folder"), std::nullopt), "Folder");

  // Only the first letter of each word is raised and the rest is left alone, which keeps PDF
  // intact. Leading and double spaces survive, and the é needs a Unicode-aware upper case.
  EXPECT_EQ(titleCase("PDF document"), "PDF Document");
  EXPECT_EQ(titleCase("zip  archive"), "Zip  Archive");
  EXPECT_EQ(titleCase(" élan"), " Élan");
}

TEST(TransferTexts, TimeRemaining) {
  const double inf = std::numeric_limits<double>::infinity();
  // The minute limit is tested on the raw seconds, so 59.9 is not rounded up to 1 min. Above it,
  // rounding comes before the split into hours: 3570 s is 59.5 min, becomes 60 and reads 1 hr, not
  // 60 min. Negative, non-finite and absurdly large values give no text.
  const std::pair<std::optional<double>, std::optional<std::string>> cases[] = {
      {59.9, "less than a minute left"}, {60, "1 min left"},    {90, "2 min left"},
      {3570, "1 hr left"},               {5400, "1 hr 30 min left"}, {0, "less than a minute left"},
      {-1, std::nullopt},                {std::nan(""), std::nullopt}, {inf, std::nullopt},
      {1e300, std::nullopt},             {std::nullopt, std::nullopt},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatTimeRemaining(seconds), text) << seconds.value_or(-99);
}

TEST(TransferTexts, FractionsAndPercents) {
  // The indeterminate transfer carries 0.9 to show that its fraction is ignored: the result stays
  // at 0.5. With no determinate transfer there is no overall fraction, which differs from zero.
  DownloadTransfer half;
  half.fraction = 0.5;
  DownloadTransfer unknown;
  unknown.indeterminate = true;
  unknown.fraction = 0.9;
  EXPECT_EQ(overallFraction({half, unknown}), 0.5);
  EXPECT_EQ(overallFraction({unknown}), std::nullopt);
  EXPECT_EQ(overallFraction({}), std::nullopt);

  // In doubles 0.29 * 100 is slightly below 29, so plain truncation would give 28. Plain rounding
  // would be wrong too, as 0.999 must stay at 99 and 100 is kept for a finished transfer.
  EXPECT_EQ(wholePercent(0.29), 29);
  EXPECT_EQ(wholePercent(0.999), 99);
  EXPECT_EQ(wholePercent(1.0), 100);
  EXPECT_EQ(wholePercent(0.0), 0);
  EXPECT_EQ(completeHeadline(TransferOperation::duplicating), "Copy Complete");
  EXPECT_EQ(completeHeadline(TransferOperation::decompressing), "Extraction Complete");
}

// The control wrapper against a host handler on one bus.
class DownloadControlTest : public ::testing::Test {
 protected:
  DownloadControlTest() : scoped_(scheduler_), bus_(scheduler_), host_(bus_.host(), std::string(downloads::kControlChannel)) {
    setUiMessenger(&bus_.ui());
  }
  // The handler captures this fixture and the UI messenger pointer leads into bus_, so both are
  // unset before the members are destroyed.
  ~DownloadControlTest() override {
    host_.setMethodCallHandler(nullptr);
    setUiMessenger(nullptr);
  }

  // Answers every call with `reply` and records it.
  void answer(std::function<void(tk::MethodResult)> reply) {
    host_.setMethodCallHandler([this, reply](const tk::MethodCall& call, tk::MethodResult result) {
      calls_.push_back(call);
      reply(result);
    });
  }

  // Declaration order matters: the bus and the scoped scheduler take scheduler_, and host_ takes
  // the bus, so each must be built after what it uses and destroyed before it.
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  tk::MessageBus bus_;
  tk::MethodChannel host_;
  std::vector<tk::MethodCall> calls_;
};

// The futures tell callers that the call is over, not that it worked: an error reply, an
// unimplemented method and an absent handler all end as ok.
TEST_F(DownloadControlTest, SendsEachMethodWithItsTextAndEndsQuietlyOnEveryFailure) {
  struct Reply {
    const char* name;
    std::function<void(tk::MethodResult)> reply;
  };
  const Reply replies[] = {
      {"success", [](tk::MethodResult r) { r.success(); }},
      {"error", [](tk::MethodResult r) { r.error("failed", "No such transfer"); }},
      {"not implemented", [](tk::MethodResult r) { r.notImplemented(); }},
  };
  for (const Reply& reply : replies) {
    answer(reply.reply);
    // The fixture lives through all three rounds, so old calls must go or the indexes below would
    // read the first round again.
    calls_.clear();
    std::vector<tk::Future<void>> done = {DownloadControl::pause("a"), DownloadControl::resume("b"),
                                          DownloadControl::cancel("c"), DownloadControl::reveal("/tmp/d.zip")};
    scheduler_.runPending();
    ASSERT_EQ(calls_.size(), 4u) << reply.name;
    EXPECT_EQ(calls_[0].method, "pause");
    EXPECT_EQ(calls_[0].arguments, Value("a"));
    EXPECT_EQ(calls_[1].method, "resume");
    EXPECT_EQ(calls_[1].arguments, Value("b"));
    EXPECT_EQ(calls_[2].method, "cancel");
    EXPECT_EQ(calls_[2].arguments, Value("c"));
    EXPECT_EQ(calls_[3].method, "reveal");
    EXPECT_EQ(calls_[3].arguments, Value("/tmp/d.zip"));
    for (auto& f : done) {
      ASSERT_TRUE(f.peek()) << reply.name;
      EXPECT_TRUE(f.peek()->ok()) << reply.name;
    }
  }
  // With no handler registered nobody replies explicitly, yet the future must still finish, or a
  // caller waiting on it would hang.
  host_.setMethodCallHandler(nullptr);
  auto unhandled = DownloadControl::pause("a");
  scheduler_.runPending();
  ASSERT_TRUE(unhandled.peek());
  EXPECT_TRUE(unhandled.peek()->ok());
}

TEST_F(DownloadControlTest, AsksEachExtensionOnceAndSharesThePendingRequest) {
  // Replies are held back so that several requests are in flight at once, which is the state where
  // sharing matters.
  std::vector<tk::MethodResult> pending;
  host_.setMethodCallHandler([&](const tk::MethodCall& call, tk::MethodResult result) {
    calls_.push_back(call);
    pending.push_back(result);
  });
  // The request key is the lower-cased extension, so Report.PDF and notes.pdf both map to "pdf"
  // and cause one call. README has no extension and asks with an empty text, making two calls for
  // three requests.
  auto first = DownloadControl::fileIcon("Report.PDF");
  auto second = DownloadControl::fileIcon("notes.pdf");
  auto bare = DownloadControl::fileIcon("README");
  scheduler_.runPending();
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].method, "fileIcon");
  EXPECT_EQ(calls_[0].arguments, Value("pdf"));
  EXPECT_EQ(calls_[1].arguments, Value(""));
  EXPECT_FALSE(first.peek());

  // This one reply completes both pdf futures. The error reply for the empty extension becomes an
  // empty value rather than a failed future.
  pending[0].success(Value(tk::Bytes{1, 2, 3}));
  pending[1].error("none", "no icon");
  scheduler_.runPending();
  ASSERT_TRUE(second.peek());
  EXPECT_EQ(second.peek()->value(), tk::Bytes({1, 2, 3}));
  ASSERT_TRUE(bare.peek());
  EXPECT_EQ(bare.peek()->value(), std::nullopt);

  // Failed or not, an extension is not asked again.
  auto again = DownloadControl::fileIcon("LICENSE");
  scheduler_.runPending();
  // LICENSE shares README's empty key, so the stored failure answers it and the count stays at
  // two.
  EXPECT_EQ(calls_.size(), 2u);
  ASSERT_TRUE(again.peek());
  EXPECT_EQ(again.peek()->value(), std::nullopt);
}

TEST_F(DownloadControlTest, AsksTheFinderIconOnceEvenAfterAFailure) {
  // A successful reply of the wrong type counts as no icon. It also uses up the one request, so
  // the second call gets the same empty value without reaching the host.
  answer([](tk::MethodResult r) { r.success(Value("not bytes")); });
  auto first = DownloadControl::finderIcon();
  scheduler_.runPending();
  ASSERT_TRUE(first.peek());
  EXPECT_EQ(first.peek()->value(), std::nullopt);
  auto second = DownloadControl::finderIcon();
  scheduler_.runPending();
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].method, "finderIcon");
  ASSERT_TRUE(second.peek());
  EXPECT_EQ(second.peek()->value(), std::nullopt);
}

// Keeps the sink it is given on listen, so the test can push messages and errors whenever it
// likes. Returning no error accepts the request.
class StoringHandler final : public tk::StreamHandler {
 public:
  std::optional<tk::Error> onListen(const Value&, tk::EventSink events) override {
    sink = events;
    return std::nullopt;
  }
  std::optional<tk::Error> onCancel(const Value&) override { return std::nullopt; }
  tk::EventSink sink;
};

TEST_F(DownloadControlTest, FeedDropsBadMessagesAndErrorsAndGoesOn) {
  StoringHandler handler;
  tk::EventChannel updates(bus_.host(), std::string(downloads::kUpdatesChannel));
  updates.setStreamHandler(&handler);
  std::vector<DownloadEvent> events;
  tk::Subscription sub = DownloadProvider::updates().listen(
      tk::Observer<DownloadEvent>{[&](const DownloadEvent& e) { events.push_back(e); }, {}, {}});
  // The listen request has to reach the handler first; until then its sink is not set.
  scheduler_.runPending();
  // Four items go in and two events come out. The bad message and the stream error sit in the
  // middle, so the last event proves that neither ended the subscription.
  handler.sink.success(active({transfer()}));
  handler.sink.success(activeWith("isPaused", 1));
  handler.sink.error("boom", "failed");
  handler.sink.success(tk::mapOf({{"type", "finished"}, {"name", "a"}, {"completed", true}}));
  scheduler_.runPending();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<DownloadsActive>(events[0]));
  EXPECT_TRUE(std::holds_alternative<DownloadFinished>(events[1]));
  updates.setStreamHandler(nullptr);
}

}  // namespace
}  // namespace ui
