/*
 * Puts a simulated host's download progress channel through the life of a transfer and checks the
 * maps that reach the UI side in `events`. A transfer is published on a second thread, picked up
 * by the channel when the scheduler runs, and listed in an "active" message once the clock has
 * moved by the refresh interval; withdrawing it brings a "finished" message followed by a shorter
 * list. The tests publish, refresh and then unpublish, because the channel judges an end partly by
 * what it saw at earlier refreshes. Final names and sizes are checked against files in the
 * downloads folder, whose ages are set against the test clock, and against a browser history
 * database.
 */
#include "macos/Runner/files/DownloadProgressChannel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QImage>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <thread>

#include "file_sources_fixture.h"
#include "macos/Runner/files/BrowserDownloadNames.h"
#include "history_fixture.h"

namespace runner {
namespace {

using platform::TransferProgress;
using platform::TransferProgressPointer;

constexpr const char* kUpdates = "marovell/downloads/updates";
constexpr const char* kControl = "marovell/downloads/control";

class DownloadsTest : public FileSourcesTest {
 protected:
  // The base starts the host first, since listening needs its messenger. The clock is moved before
  // listening, so the channel's subscription begins on the shifted time.
  void SetUp() override {
    FileSourcesTest::SetUp();
    // Files get real times; the clock runs an hour ahead, so times the test
    // sets lie after every file's birth and decide what is recent.
    scheduler.setWallTime(tk::WallTime(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())) +
                          std::chrono::hours(1));
    listen(kUpdates);
  }

  DownloadProgressChannel& channel() { return host->panel().downloadProgressChannel(); }
  std::filesystem::path downloads() const { return userFolders.downloads; }

  // Publishes from another thread, as the system does.
  TransferProgressPointer publish(TransferProgress::State state) {
    // The source and the test share this object: later update() calls on the returned pointer
    // change what the channel reads, and unpublish() needs the same pointer.
    auto progress = std::make_shared<TransferProgress>(std::move(state));
    // Joining before runPending() means that whatever the publishing thread posted to the loop is
    // already queued when the loop runs. It also keeps the capture by reference valid.
    std::thread([&] { transferProgress.publish(progress); }).join();
    scheduler.runPending();
    return progress;
  }
  void unpublish(const TransferProgressPointer& progress) {
    std::thread([&] { transferProgress.unpublish(progress); }).join();
    scheduler.runPending();
  }
  // With the defaults the fraction is 50 / 100 = 0.5, which other tests expect for an unchanged
  // state. A total of zero or less gives 0 instead of a division by zero.
  static TransferProgress::State downloading(const std::filesystem::path& file, std::int64_t done = 50,
                                             std::int64_t total = 100) {
    TransferProgress::State state;
    state.fileUrl = file;
    state.fileOperationKind = platform::file_operation_kind::kDownloading;
    state.completedUnitCount = done;
    state.totalUnitCount = total;
    state.fractionCompleted = total > 0 ? static_cast<double>(done) / total : 0;
    state.isPausable = true;
    state.isCancellable = true;
    return state;
  }
  void refresh() { scheduler.advance(DownloadProgressChannel::kRefreshInterval); }

  std::vector<tk::Value> messagesOfType(std::string_view type) const {
    std::vector<tk::Value> out;
    for (const auto& e : events) {
      if (text(e, "type") == type) out.push_back(e);
    }
    return out;
  }
  tk::Value lastFinished() const {
    const auto finished = messagesOfType("finished");
    return finished.empty() ? tk::Value() : finished.back();
  }
  // The message must hold a list under "transfers". The result points into that message, so it
  // must not be used after `events` has grown or been cleared.
  static const tk::ValueList& transfers(const tk::Value& active) { return *active.find("transfers")->toList(); }

  // Sets a file's modification time to the test clock's now minus `age`.
  void setAge(const std::filesystem::path& path, tk::Duration age) {
    const auto at = scheduler.now() - age;
    const auto us = at.time_since_epoch().count();
    // The count is in microseconds and timespec wants seconds and nanoseconds: 1 500 000 becomes 1
    // s and 500 000 000 ns. The first entry is the access time, the second the modification time.
    const timespec times[2] = {{us / 1'000'000, (us % 1'000'000) * 1000}, {us / 1'000'000, (us % 1'000'000) * 1000}};
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but goes
    // on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  void endUnconfirmedDownloadRenamedTo(std::int64_t size);
  // Stretches an empty file to the wanted length instead of writing that many bytes, which keeps
  // the ten-megabyte cases quick.
  void writeSized(const std::filesystem::path& path, std::int64_t size) {
    write(path, "");
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
  }
};

TEST_F(DownloadsTest, ListsTransfersByIdTextAndSendsOnlyChanges) {
  // Ids are handed out in order of publication: a.zip gets 17 and b.zip gets -42. As text "-42"
  // sorts before "17", so the transfer published second is listed first.
  std::deque<std::int64_t> ids{17, -42};
  channel().setTransferIdSource([&ids] {
    const auto id = ids.front();
    ids.pop_front();
    return id;
  });
  auto seventeen = publish(downloading(downloads() / "a.zip"));
  publish(downloading(downloads() / "b.zip"));
  // Tracked without a file: never listed.
  publish(TransferProgress::State{});
  // Publishing alone sends nothing; the list waits for the next refresh, so both transfers arrive
  // in one message.
  EXPECT_TRUE(events.empty());
  refresh();
  ASSERT_EQ(events.size(), 1u);
  const auto& list = transfers(events[0]);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(text(list[0], "id"), "-42");
  EXPECT_EQ(text(list[1], "id"), "17");
  EXPECT_EQ(text(list[1], "name"), "a.zip");
  EXPECT_EQ(text(list[1], "operation"), "downloading");

  // The list equals the one already sent, so this refresh must stay silent.
  refresh();
  EXPECT_EQ(events.size(), 1u);
  // Only the estimate changes, which is enough to send the whole list again. The transfer with id
  // 17 is still at index 1.
  seventeen->update([](TransferProgress::State& s) { s.estimatedTimeRemaining = 12.5; });
  refresh();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(transfers(events[1])[1].find("secondsRemaining")->toDouble(), 12.5);
}

TEST_F(DownloadsTest, ShapesEachTransferMap) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // `change` is applied to the default 50 of 100 state before it is published. An empty
  // `secondsRemaining` means that the key must be absent from the map, not that it holds null.
  struct Case {
    const char* name;
    std::function<void(TransferProgress::State&)> change;
    std::optional<double> fraction;
    bool hasUnits;
    std::optional<double> secondsRemaining;
  };
  const Case cases[] = {
      {"indeterminate: no units", [](auto& s) { s.isIndeterminate = true; }, 0.5, false, std::nullopt},
      {"determinate at 0: both units",
       [](auto& s) {
         s.completedUnitCount = 0;
         s.totalUnitCount = 0;
         s.fractionCompleted = 0;
       },
       0.0, true, std::nullopt},
      {"fraction -0.5 sent as 0", [](auto& s) { s.fractionCompleted = -0.5; }, 0.0, true, std::nullopt},
      {"fraction 1.2 sent as 1", [](auto& s) { s.fractionCompleted = 1.2; }, 1.0, true, std::nullopt},
      {"fraction NaN sent as 0", [nan](auto& s) { s.fractionCompleted = nan; }, 0.0, true, std::nullopt},
      {"an endless estimate is none", [inf](auto& s) { s.estimatedTimeRemaining = inf; }, 0.5, true, std::nullopt},
      {"an estimate", [](auto& s) { s.estimatedTimeRemaining = 3.0; }, 0.5, true, 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the end messages of the previous case, so that events.back() can only be this case's
    // list.
    events.clear();
    auto state = downloading(downloads() / "file.bin");
    c.change(state);
    auto progress = publish(state);
    refresh();
    ASSERT_FALSE(events.empty());
    const auto& list = transfers(events.back());
    ASSERT_EQ(list.size(), 1u);
    const tk::Value& map = list[0];
    EXPECT_EQ(map.find("fraction")->toDouble(), c.fraction);
    EXPECT_EQ(has(map, "completedUnits"), c.hasUnits);
    EXPECT_EQ(has(map, "totalUnits"), c.hasUnits);
    EXPECT_EQ(has(map, "secondsRemaining"), c.secondsRemaining.has_value());
    if (c.secondsRemaining) {
      EXPECT_EQ(map.find("secondsRemaining")->toDouble(), c.secondsRemaining);
    }
    // An unchanged transfer is not sent again, NaN included.
    const auto sent = events.size();
    // NaN is unequal to itself, so comparing raw fractions would send the list again at every
    // refresh. Sent as 0, the fraction compares equal.
    refresh();
    EXPECT_EQ(events.size(), sent);
    // Each case takes its transfer away again; otherwise the next case would find two in the list.
    unpublish(progress);
  }
}

TEST_F(DownloadsTest, ReportsEachEndOnceWithWhetherItCompleted) {
  struct Case {
    const char* name;
    double lastSeen;
    double atEnd;
    bool cancelled;
    bool completed;
  };
  // Cancelling outweighs a full fraction. Without it, a high fraction seen at an earlier refresh
  // still counts as completed when the value has dropped by the end, as with 0.995 and then 0.5.
  const Case cases[] = {
      {"cancelled at 100 %", 1.0, 1.0, true, false},
      {"0.995 seen, 0.5 at the end", 0.995, 0.5, false, true},
      {"stopped half way", 0.5, 0.5, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    auto state = downloading(downloads() / "data.tar");
    state.fractionCompleted = c.lastSeen;
    auto progress = publish(state);
    refresh();
    // There is no refresh between this update and the end, so `lastSeen` is what the channel saw
    // while listing and `atEnd` is what it finds when the transfer goes.
    progress->update([&](TransferProgress::State& s) {
      s.fractionCompleted = c.atEnd;
      s.isCancelled = c.cancelled;
    });
    unpublish(progress);
    const auto finished = messagesOfType("finished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].find("completed")->toBool(), c.completed);
    EXPECT_EQ(text(finished[0], "operation"), "downloading");
    // The shorter list follows the end.
    EXPECT_EQ(text(events.back(), "type"), "active");
    EXPECT_TRUE(transfers(events.back()).empty());
  }
  // A transfer that never had a file ends silently.
  events.clear();
  auto fileless = publish(TransferProgress::State{});
  refresh();
  unpublish(fileless);
  EXPECT_TRUE(messagesOfType("finished").empty());
}

TEST_F(DownloadsTest, NamesPartialFilesByTheirFinalNames) {
  // The file is 5000 bytes long while the transfer reports 100 units, so the size checked below
  // can only come from the disk. The contents are no real PDF, so the kind has to follow from the
  // name.
  write(downloads() / "report.pdf", std::string(5000, 'p'));
  auto progress = publish(downloading(downloads() / "report.pdf.crdownload", 100, 100));
  refresh();
  EXPECT_EQ(text(transfers(events.back())[0], "name"), "report.pdf");
  unpublish(progress);
  const tk::Value finished = lastFinished();
  EXPECT_EQ(text(finished, "name"), "report.pdf");
  EXPECT_EQ(text(finished, "path"), (downloads() / "report.pdf").string());
  EXPECT_EQ(finished.find("sizeBytes")->toInt(), 5000);
  EXPECT_EQ(text(finished, "kind"), "PDF document");
}

TEST_F(DownloadsTest, AnUnconfirmedDownloadTakesItsNameFromTheHistory) {
  const auto partial = downloads() / "Unconfirmed 812.crdownload";
  // The recorded target lies in another folder than the transfer. The path expected at the end is
  // in the downloads folder, so only the file name is taken from the history.
  ASSERT_TRUE(writeHistory(userFolders.configuration / "Google/Chrome/Default/History",
                           {{1, partial.string(), "/elsewhere/holiday.mov"}}));
  // The browser already renamed its file when the transfer ends.
  write(downloads() / "holiday.mov", "movie");
  // While the lookup finds nothing, the list shows the partial file's name without its suffix. The
  // real lookup is put in only before the end, which proves that the history is asked again then.
  channel().setNameLookup([](const std::string&) { return std::nullopt; });
  auto progress = publish(downloading(partial, 100, 100));
  refresh();
  EXPECT_EQ(text(transfers(events.back())[0], "name"), "Unconfirmed 812");
  channel().setNameLookup([this](const std::string& path) { return BrowserDownloadNames::lookup(userFolders, path); });
  unpublish(progress);
  const tk::Value finished = lastFinished();
  EXPECT_EQ(text(finished, "name"), "holiday.mov");
  EXPECT_EQ(text(finished, "path"), (downloads() / "holiday.mov").string());
}

// An "Unconfirmed" download of 10 000 000 bytes that the browser renames to
// movie.mp4 of `size` bytes just after it ends, with no History to ask.
void DownloadsTest::endUnconfirmedDownloadRenamedTo(std::int64_t size) {
  const auto partial = downloads() / "Unconfirmed 812.crdownload";
  // Atomic because one of the lookups runs in the background, off the test's thread.
  std::atomic<int> lookups{0};
  channel().setNameLookup([&lookups](const std::string&) {
    ++lookups;
    return std::nullopt;
  });
  auto progress = publish(downloading(partial, 10'000'000, 10'000'000));
  refresh();
  // The background lookup has to be over before the transfer ends, or the count of two below would
  // depend on timing.
  waitFor([&] { return !channel().isLookingUp(partial.string()); });
  write(partial, "");
  unpublish(progress);
  // The background one at the refresh, the one at the end.
  EXPECT_EQ(lookups, 2);
  EXPECT_TRUE(messagesOfType("finished").empty());
  writeSized(downloads() / "movie.mp4", size);
  // The test clock is an hour ahead, so without this the file just written would look an hour old
  // and not count as recent.
  setAge(downloads() / "movie.mp4", tk::seconds(5));
  // Steps through up to 3 s of clock time, stopping at the first finished message, to give the
  // channel time to find the renamed file or give up.
  for (int i = 0; i < 10 && messagesOfType("finished").empty(); ++i) scheduler.advance(tk::milliseconds(300));
  // Ten more seconds would bring out a second finished message; the callers assert that there is
  // exactly one.
  scheduler.advance(tk::seconds(10));
  // The counting lookup refers to a local of this method, so it is replaced before that local is
  // gone.
  channel().setNameLookup([](const std::string&) { return std::nullopt; });
}

TEST_F(DownloadsTest, WithoutHistoryARenamedFileOnePercentOffIsTheFile) {
  // 100 000 bytes more than the 10 000 000 reported is 1 %, close enough to be taken as the same
  // file.
  endUnconfirmedDownloadRenamedTo(10'100'000);
  const auto finished = messagesOfType("finished");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(text(finished[0], "name"), "movie.mp4");
  EXPECT_EQ(text(finished[0], "path"), (downloads() / "movie.mp4").string());
}

TEST_F(DownloadsTest, ARenamedFileThreePercentOffIsNotAndTheTransferKeepsItsName) {
  // 300 000 bytes more is 3 %, too far off. The search ends without a match and the finished
  // message falls back to the partial file's name without its suffix.
  endUnconfirmedDownloadRenamedTo(10'300'000);
  const auto finished = messagesOfType("finished");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(text(finished[0], "name"), "Unconfirmed 812");
}

// With 3 units reported, the one-byte files are far from matching by size, yet one is chosen: for
// so small a count only age and name decide. Of the candidates, 10 s beats 20 s, and 60 s is too
// old to be considered.
TEST_F(DownloadsTest, ForASmallCountTheNewestRecentFileWins) {
  const auto partial = downloads() / "Unconfirmed 99.crdownload";
  channel().setNameLookup([](const std::string&) { return std::nullopt; });
  write(downloads() / "older.txt", "a");
  setAge(downloads() / "older.txt", tk::seconds(20));
  write(downloads() / "newer.txt", "b");
  setAge(downloads() / "newer.txt", tk::seconds(10));
  write(downloads() / "stale.txt", "c");
  setAge(downloads() / "stale.txt", tk::seconds(60));
  // The hidden file and the partial one are only 1 s old, so either would win over newer.txt if
  // such names were not passed over.
  write(downloads() / ".hidden", "d");
  setAge(downloads() / ".hidden", tk::seconds(1));
  write(downloads() / "other.part", "e");
  setAge(downloads() / "other.part", tk::seconds(1));
  auto progress = publish(downloading(partial, 3, 3));
  refresh();
  // The clock is not advanced after this, so a match that is already in the folder is reported at
  // once.
  unpublish(progress);
  EXPECT_EQ(text(lastFinished(), "name"), "newer.txt");
}

TEST_F(DownloadsTest, SizesTheFinishedFileWithFallbacks) {
  write(root() / "final.bin", "12345");
  write(root() / "empty.bin", "");
  write(root() / "partial.bin", "123");
  struct Case {
    const char* name;
    std::string finalFile;
    std::string partial;
    std::int64_t reported;
    std::optional<std::int64_t> size;
  };
  // Sources are tried in the order final file, partial file, reported total. An empty file counts
  // as missing, and the total is used only from 4096 up: 4096 is passed on, 4095 gives no size.
  const Case cases[] = {
      {"the final file", "final.bin", "partial.bin", 9999, 5},
      {"final missing: the partial file", "missing.bin", "partial.bin", 9999, 3},
      {"final empty: the partial file", "empty.bin", "partial.bin", 9999, 3},
      {"neither: the reported total", "missing.bin", "gone.bin", 4096, 4096},
      {"neither, a total below 4096: none", "missing.bin", "gone.bin", 4095, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DownloadProgressChannel::fileSize(root() / c.finalFile, root() / c.partial, c.reported), c.size)
        << c.name;
  }
}

TEST_F(DownloadsTest, AnswersControlCallsWithNull) {
  channel().setTransferIdSource([] { return 5; });
  auto progress = publish(downloading(downloads() / "x.iso"));
  refresh();
  write(downloads() / "kept.txt", "k");
  struct Case {
    const char* name;
    std::string method;
    tk::Value argument;
    std::function<bool()> effect;
  };
  // The cases run in order on one transfer: resume only proves something after pause has worked.
  // Ids are matched as text, so the number 5 does nothing although the transfer's id is "5".
  const Case cases[] = {
      {"pause an unknown id", "pause", "6", [&] { return !progress->state().isPaused; }},
      {"pause with a number", "pause", 5, [&] { return !progress->state().isPaused; }},
      {"pause", "pause", "5", [&] { return progress->state().isPaused; }},
      {"resume", "resume", "5", [&] { return !progress->state().isPaused; }},
      {"cancel", "cancel", "5", [&] { return progress->state().isCancelled; }},
      {"reveal a file: selected", "reveal", (downloads() / "kept.txt").string(),
       [&] { return fileViewer.selected().back() == downloads() / "kept.txt"; }},
      {"reveal a deleted file: its folder opens", "reveal", (downloads() / "gone.txt").string(),
       [&] { return fileViewer.opened().back() == downloads(); }},
      {"fileIcon with a number", "fileIcon", 42, [] { return true; }},
  };
  for (const auto& c : cases) {
    // Unknown ids and arguments of the wrong type are answered with a null success too, so the UI
    // side can't tell from the reply whether anything happened.
    const auto reply = call(kControl, c.method, c.argument);
    ASSERT_TRUE(reply.ok()) << c.name;
    EXPECT_TRUE(reply.value().isNull()) << c.name;
    EXPECT_TRUE(c.effect()) << c.name;
  }
  for (const auto& [method, argument] : {std::pair<std::string, tk::Value>{"fileIcon", "pdf"}, {"finderIcon", {}}}) {
    const auto reply = call(kControl, method, argument);
    ASSERT_TRUE(reply.ok() && reply.value().toBytes()) << method;
    const tk::Bytes& png = *reply.value().toBytes();
    EXPECT_EQ(QImage::fromData(png.data(), static_cast<int>(png.size())).size(), QSize(64, 64)) << method;
  }
  // Only an unknown method is an error.
  const auto unknown = call(kControl, "open", "5");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind, tk::ErrorKind::notImplemented);
}

TEST_F(DownloadsTest, AfterCancelAndListenTheFirstListIsSentAgain) {
  // The same id on its republication, so the lists are equal.
  channel().setTransferIdSource([] { return 7; });
  auto progress = publish(downloading(downloads() / "y.iso"));
  refresh();
  ASSERT_EQ(events.size(), 1u);
  // Cancelling must leave neither a subscription on the progress source nor a refresh timer
  // behind.
  cancelListening();
  EXPECT_EQ(transferProgress.subscriberCount(), 0u);
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
  // The transfer is not published again: the new subscription learns of it because it is still
  // published. The list equals the last one sent, so it arrives only if the channel forgets what
  // it sent before.
  listen(kUpdates);
  refresh();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], events[0]);
}

// No id source is set here, so the ids are the channel's own and only their equality or difference
// can be checked.
TEST_F(DownloadsTest, ATransferKeepsItsIdForItsLifeAndAnotherGetsAnother) {
  auto progress = publish(downloading(downloads() / "y.iso"));
  refresh();
  ASSERT_EQ(events.size(), 1u);
  const std::string id = text(transfers(events[0]).at(0), "id");
  for (int round = 0; round < 2; ++round) {
    cancelListening();
    listen(kUpdates);
    refresh();
    ASSERT_EQ(events.size(), 2u + round);
    EXPECT_EQ(events.back(), events[0]);
  }
  // Published again, the same object is the same transfer.
  unpublish(progress);
  // The fixture's publish() would make a new object, and with it a new transfer, so the source is
  // called directly.
  std::thread([&] { transferProgress.publish(progress); }).join();
  scheduler.runPending();
  refresh();
  EXPECT_EQ(text(transfers(events.back()).at(0), "id"), id);

  unpublish(progress);
  // With the last reference held here gone, the next transfer may be allocated at the same
  // address. It must get a new id even then.
  progress.reset();
  const auto other = publish(downloading(downloads() / "z.iso"));
  refresh();
  EXPECT_NE(text(transfers(events.back()).at(0), "id"), id);
}

}  // namespace
}  // namespace runner
