/*
 * Feeds the shelf simulated drops, drag-outs and control calls, then judges it by the state events
 * it sends and by what lies in its storage folder. Copies and deletions run on the storage queue
 * and measurements on the progress queue; their results come back through the scheduler, so a test
 * has to run or advance the scheduler, or wait, before it reads `events`. A QueueGate in an inner
 * scope holds one queue's work back until the scope closes, which makes a state in mid-copy
 * visible. Tests clear `events` just before the step they examine, so counts and indexes refer to
 * that step alone.
 */
#include "macos/Runner/files/ShelfChannel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "file_sources_fixture.h"
#include "macos/Runner/files/ShelfCopier.h"

namespace runner {
namespace {

constexpr const char* kUpdates = "marovell/shelf/updates";
constexpr const char* kControl = "marovell/shelf/control";

class ShelfTest : public FileSourcesTest {
 protected:
  // Listening can itself bring an event with the current state, so the list is emptied and tests
  // count from zero.
  void SetUp() override {
    FileSourcesTest::SetUp();
    listen(kUpdates);
    events.clear();
  }

  ShelfChannel& shelf() { return host->panel().shelfChannel(); }
  std::filesystem::path storage() { return shelf().storageDirectory(); }

  // The drag info points at `data`, which is a local in the helpers below, so the shelf has to
  // take what it needs before this call returns.
  bool drop(const QMimeData& data) {
    return panel.simulateDrop({platform::pasteboardTypesOf(data), nullptr, &data});
  }
  // The result says whether the drop was accepted, not whether the copy worked: a source that is
  // refused later still gives true here and then shows as "empty".
  bool dropFile(const std::filesystem::path& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
    return drop(data);
  }
  bool dropText(const QString& text) {
    QMimeData data;
    data.setText(text);
    return drop(data);
  }
  // Waits for the copy to end, as "holding" or "empty".
  tk::Value settled() {
    // A failed copy ends the wait as well as a good one, so callers must check the state
    // themselves. With no event at all the expectation fails and an empty value is returned, as
    // back() on an empty vector is undefined.
    EXPECT_TRUE(waitForEvent([](const tk::Value& e) { return text(e, "state") != "copying"; }));
    return events.empty() ? tk::Value() : events.back();
  }
  tk::Value holdFile(const std::filesystem::path& path) {
    events.clear();
    dropFile(path);
    return settled();
  }
  // Every storage change queued so far has run.
  void drainStorage() {
    // The marker queues up behind the storage work already waiting, then goes through the
    // scheduler, so `done` is set where scheduler tasks run and after anything that work posted
    // before it.
    bool done = false;
    shelf().storageQueue().dispatch([&done, this] { scheduler.post([&done] { done = true; }); });
    waitFor([&] { return done; });
  }
  // Lets a test compare the whole sequence of states, so that an extra event in between fails too.
  std::vector<std::string> states() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(text(e, "state"));
    return out;
  }
};

TEST_F(ShelfTest, TakesTheFirstKindOfDataADropCarries) {
  write(root() / "src" / "notes.txt", "some notes");
  const QString fileUrl = QUrl::fromLocalFile(QString::fromStdString((root() / "src" / "notes.txt").string())).toString();
  struct Case {
    const char* name;
    std::function<void(QMimeData&)> fill;
    // Whether the drop is accepted. A case with an empty `kind` is accepted and yet must leave the
    // shelf empty.
    bool taken;
    std::string kind;
    std::string displayName;
  };
  const Case cases[] = {
      {"file URL and text: the file",
       [&](QMimeData& d) {
         d.setUrls({QUrl(fileUrl)});
         d.setText("ignored");
       },
       true, "file", "notes.txt"},
      {"RTF and text: text from the RTF",
       [](QMimeData& d) {
         // The font table's "Helvetica" must not leak into the text, and the space after `\b`
         // belongs to the control word, so `Rich \b words\b0` reads "Rich words" with one space.
         d.setData("text/rtf", R"({\rtf1\ansi{\fonttbl\f0 Helvetica;}\f0 Rich \b words\b0})");
         d.setText("plain words");
       },
       true, "text", "Rich words"},
      {"HTML", [](QMimeData& d) { d.setHtml("<p>Hello <b>there</b></p>"); }, true, "text", "Hello there"},
      {"plain text", [](QMimeData& d) { d.setText("just text"); }, true, "text", "just text"},
      {"a web link, as browsers drag it: never fetched, the shelf empties",
       [](QMimeData& d) {
         // The same link is carried as plain text too, but that must not turn into held text.
         d.setUrls({QUrl("https://example.com/file.zip")});
         d.setText("https://example.com/file.zip");
       },
       true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The shelf is not reset between cases, so each drop replaces the item before it. The web link
    // therefore has to empty a shelf that still holds "just text".
    events.clear();
    QMimeData data;
    c.fill(data);
    EXPECT_EQ(drop(data), c.taken);
    const tk::Value last = settled();
    if (c.kind.empty()) {
      EXPECT_EQ(text(last, "state"), "empty");
      EXPECT_FALSE(has(last, "reason"));
      continue;
    }
    EXPECT_EQ(text(last, "state"), "holding");
    EXPECT_EQ(text(last, "kind"), c.kind);
    EXPECT_EQ(text(last, "displayName"), c.displayName);
  }

  events.clear();
  QMimeData image;
  image.setImageData(QImage(4, 4, QImage::Format_ARGB32));
  // Asked of the shelf directly, not through the panel. A drag with none of the accepted kinds is
  // declined and leaves what is held alone, so no event may follow, even after pending tasks have
  // run.
  EXPECT_FALSE(shelf().performDragOperation({platform::pasteboardTypesOf(image), nullptr, &image}));
  scheduler.runPending();
  EXPECT_TRUE(events.empty());
}

// Notes whether anything opens a named pipe or a file. The pipe's opener is
// answered at once with a style sheet, so a reader is seen, not waited for.
class OpenWitness final {
 public:
  explicit OpenWitness(const std::filesystem::path& folder)
      : pipe_(folder / "sheet.pipe"), file_(folder / "sheet.css") {
    std::filesystem::create_directories(folder);
    EXPECT_EQ(::mkfifo(pipe_.c_str(), 0600), 0);
    // The stream is a temporary, closed at the end of this statement. The watch must come after
    // it, or the witness would record its own opening of the file.
    std::ofstream(file_) << "p { color: red; }";
    // Non-blocking, so that fileOpened() gets an error instead of waiting when there is nothing to
    // report.
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(::inotify_add_watch(inotify_, file_.c_str(), IN_OPEN | IN_ACCESS), 0);
    answerer_ = std::thread([this] {
      while (!stop_) {
        // Opening a named pipe for writing without blocking fails while nobody has it open for
        // reading. A valid descriptor is thus the proof that a reader came.
        const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        pipeOpened_ = true;
        [[maybe_unused]] const auto written = ::write(fd, "p {}", 4);
        ::close(fd);
      }
    });
  }
  // The flag goes first, or the join would wait forever; the join is needed because destroying a
  // running std::thread ends the program.
  ~OpenWitness() {
    stop_ = true;
    answerer_.join();
    ::close(inotify_);
  }
  const std::filesystem::path& pipe() const { return pipe_; }
  const std::filesystem::path& file() const { return file_; }
  bool pipeOpened() const { return pipeOpened_; }
  // Reading uses up the queued notices, so each call tells of opens since the call before.
  // pipeOpened() differs: once true it stays true, and later cases in a loop fail with it.
  bool fileOpened() const {
    char buffer[4096];
    bool seen = false;
    while (::read(inotify_, buffer, sizeof buffer) > 0) seen = true;
    return seen;
  }

 private:
  std::filesystem::path pipe_;
  std::filesystem::path file_;
  int inotify_{-1};
  std::atomic<bool> stop_{false};
  std::atomic<bool> pipeOpened_{false};
  std::thread answerer_;
};

TEST_F(ShelfTest, DroppedHtmlGivesItsTextAndLoadsNothingItNames) {
  OpenWitness witness(root() / "resources");
  // Each place HTML names a resource: a page sets these on any drag it starts.
  const std::string positions[] = {
      R"html(<html><head><link rel="stylesheet" type="text/css" href="%1"></head><p>Plain words</p></html>)html",
      R"html(<style>@import url(%1);</style><p>Plain words</p>)html",
      R"html(<p style="background-image: url(%1)">Plain words</p>)html",
      R"html(<table background="%1"><tr><td>Plain words</td></tr></table>)html",
      R"html(<p>Plain words<img src="%1"></p>)html",
  };
  // Two targets, each named as a file URL and as a bare path, in five positions give 20 drops.
  for (const auto& target : {witness.pipe(), witness.file()}) {
    for (const QString& named : {QUrl::fromLocalFile(QString::fromStdString(target.string())).toString(),
                                 QString::fromStdString(target.string())}) {
      for (const auto& position : positions) {
        const QString html = QString::fromStdString(position).arg(named);
        SCOPED_TRACE(html.toStdString());
        events.clear();
        QMimeData data;
        data.setHtml(html);
        ASSERT_TRUE(drop(data));
        scheduler.runPending();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(text(events.back(), "kind"), "text");
        // Searches for the words instead of comparing the whole text, since markup such as the
        // table or the image may leave other characters around them.
        EXPECT_NE(text(events.back(), "displayName").find("Plain words"), std::string::npos);
        EXPECT_FALSE(witness.pipeOpened());
        EXPECT_FALSE(witness.fileOpened());
      }
    }
  }
}

TEST_F(ShelfTest, CountsWordsAndKeepsTheWholeText) {
  struct Case {
    QString text;
    std::int64_t words;
  };
  // Runs of white space count as one gap, so the double space adds no empty word. Five spaces are
  // held as text with 0 words, and the no-break space parts "lone" from "word", giving 2.
  const Case cases[] = {{"one  two\nthree", 3}, {"     ", 0}, {"\t lone\u00A0word ", 2}};
  for (const auto& c : cases) {
    events.clear();
    ASSERT_TRUE(dropText(c.text));
    scheduler.runPending();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(text(events.back(), "kind"), "text");
    // The text is shown untrimmed, with its leading tab and trailing space.
    EXPECT_EQ(text(events.back(), "displayName"), c.text.toStdString());
    EXPECT_EQ(events.back().find("wordCount")->toInt(), c.words) << c.text.toStdString();
    EXPECT_FALSE(has(events.back(), "sizeBytes"));
  }
}

TEST_F(ShelfTest, AQuickCopyOnOneVolumeShowsOnlyHolding) {
  write(root() / "src" / "photo.jpg", "jpeg bytes");
  const tk::Value held = holdFile(root() / "src" / "photo.jpg");
  // Comparing the full list rules out even a brief "copying" before the end.
  EXPECT_EQ(states(), std::vector<std::string>{"holding"});
  EXPECT_EQ(text(held, "kind"), "file");
  EXPECT_EQ(held.find("sizeBytes")->toInt(), 10);
  EXPECT_TRUE(has(held, "kindDescription"));
  EXPECT_FALSE(has(held, "itemCount"));
  EXPECT_EQ(held.find("pendingDelete")->toBool(), false);
  EXPECT_EQ(held.find("isDragging")->toBool(), false);
  // The file's bytes are no real picture, so the thumbnail cannot come from its contents; a 128 by
  // 128 image is still due. The pointer is asserted because the next line follows it.
  const tk::Bytes* png = held.find("thumbnailPng")->toBytes();
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(QImage::fromData(png->data(), static_cast<int>(png->size())).size(), QSize(128, 128));
  EXPECT_EQ(read(storage() / "photo.jpg"), "jpeg bytes");
}

TEST_F(ShelfTest, ASlowCopyOnOneVolumeShowsCopyingAfterAThirdOfASecond) {
  write(root() / "src" / "big.iso", "iso");
  {
    // The copy cannot start while the gate stands, so the scheduler's clock alone decides when
    // "copying" appears: not at 299 ms, but at 300.
    QueueGate gate(shelf().storageQueue());
    dropFile(root() / "src" / "big.iso");
    scheduler.advance(tk::milliseconds(299));
    EXPECT_TRUE(events.empty());
    scheduler.advance(tk::milliseconds(1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(text(events[0], "state"), "copying");
    EXPECT_EQ(text(events[0], "displayName"), "big.iso");
    // A copy within one volume shows no byte counts, unlike one from another volume.
    EXPECT_FALSE(has(events[0], "copiedBytes"));
  }
  EXPECT_EQ(text(settled(), "state"), "holding");
  EXPECT_EQ(states(), (std::vector<std::string>{"copying", "holding"}));
}

TEST_F(ShelfTest, AFolderFromAnotherVolumeReportsProgressWithinItsTotal) {
  const auto source = root() / "volume" / "Photos";
  // Makes the shelf treat everything below this folder as lying on a different volume, which is
  // what brings progress reports.
  volumes.otherVolume = root() / "volume";
  const std::string chunk(256 * 1024, 'x');
  for (int i = 0; i < 40; ++i) write(source / ("image" + std::to_string(i) + ".raw"), chunk);
  write(source / ".hidden", "12345");
  write(source / "album" / "cover.jpg", "cover");
  // 40 images of 262,144 bytes make 10,485,760; the hidden file and the nested cover add 5 each,
  // giving 10,485,770.
  const std::int64_t total = 40 * 256 * 1024 + 5 + 5;

  {
    // With the copy held back, "copying" must already be there without any time passing, in
    // contrast to the 300 ms wait on one volume. It has no total yet because nothing has been
    // measured.
    QueueGate gate(shelf().storageQueue());
    dropFile(source);
    scheduler.runPending();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(text(events[0], "state"), "copying");
    EXPECT_FALSE(has(events[0], "totalBytes"));
  }
  // Progress ticks while the copy runs, measured on a worker.
  waitForEvent([](const tk::Value& e) { return has(e, "totalBytes"); });
  // Each round moves the clock on by one progress interval and then gives the copy a chance to
  // end. The result of the wait is ignored: if the copy is still running, the loop goes round
  // again.
  while (text(events.back(), "state") == "copying") {
    scheduler.advance(tk::milliseconds(200));
    waitFor([&] { return text(events.back(), "state") != "copying"; });
  }
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[1].find("copiedBytes")->toInt(), 0);
  EXPECT_EQ(events[1].find("totalBytes")->toInt(), total);
  // Leaves out the first event, which has no total, and the last, which is the finished item.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(text(events[i], "displayName"), "Photos");
    EXPECT_LE(*events[i].find("copiedBytes")->toInt(), total);
    EXPECT_EQ(events[i].find("totalBytes")->toInt(), total);
  }
  const tk::Value& held = events.back();
  EXPECT_EQ(text(held, "kind"), "folder");
  // The hidden file is in the byte total but not in this count; with it the number would be above
  // 41.
  EXPECT_EQ(held.find("itemCount")->toInt(), 41);
  EXPECT_EQ(held.find("sizeBytes")->toInt(), total);
}

TEST_F(ShelfTest, MeasuresACopyAgainOnlyAfterTheLastMeasurementCameBack) {
  volumes.otherVolume = root() / "volume";
  write(root() / "volume" / "big.iso", "iso bytes");
  // A copy that lasts until the test lets it end.
  std::promise<void> letCopyEnd;
  // Shared because the copier is kept as a callable that may be copied, which a plain future does
  // not allow. If an assertion leaves the test early, destroying the promise also makes the future
  // ready, so the copier does not wait forever.
  const std::shared_future<void> copyMayEnd = letCopyEnd.get_future().share();
  // Waits first and then does the real copy, so the storage queue stays busy for as long as the
  // test wants.
  shelf().setCopier([copyMayEnd](const std::filesystem::path& from, const std::filesystem::path& to) {
    copyMayEnd.wait();
    return ShelfCopier::copy(from, to);
  });
  dropFile(root() / "volume" / "big.iso");
  ASSERT_TRUE(waitForEvent([](const tk::Value& e) { return has(e, "totalBytes"); }));
  events.clear();
  {
    // The first measurement takes a second: no others pile up behind it.
    QueueGate slowMeasuring(shelf().progressQueue());
    // Five intervals of 0.2 s pass while the measurement is stuck. A plain repeating timer would
    // queue five.
    scheduler.advance(tk::seconds(1));
  }
  bool measured = false;
  // The marker runs behind any measurement already queued, so once it is back, a piled-up one
  // would have shown as an extra event.
  shelf().progressQueue().dispatch([&measured, this] { scheduler.post([&measured] { measured = true; }); });
  ASSERT_TRUE(waitFor([&] { return measured; }));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(text(events[0], "state"), "copying");
  // Still 0, as the copier has not been let go and has written nothing.
  EXPECT_EQ(events[0].find("copiedBytes")->toInt(), 0);
  // The next one follows 0.2 s after it came back.
  scheduler.advance(tk::milliseconds(199));
  // The interval is counted from the return of the slow measurement, not from its start: 199 ms is
  // too early, and the next millisecond brings the second event.
  EXPECT_EQ(events.size(), 1u);
  measured = false;
  scheduler.advance(tk::milliseconds(1));
  shelf().progressQueue().dispatch([&measured, this] { scheduler.post([&measured] { measured = true; }); });
  ASSERT_TRUE(waitFor([&] { return measured; }));
  EXPECT_EQ(events.size(), 2u);
  // Must come before settled(), which would otherwise wait for a copy that cannot end.
  letCopyEnd.set_value();
  EXPECT_EQ(text(settled(), "state"), "holding");
}

TEST_F(ShelfTest, ASourceOfNoMeasurableSizeReportsNothingOfNothing) {
  volumes.otherVolume = root() / "volume";
  const auto pipe = root() / "volume" / "stream";
  std::filesystem::create_directories(pipe.parent_path());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  dropFile(pipe);
  const tk::Value last = settled();
  // At least three events: "copying" without a total, one measurement, and the end.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[1].find("copiedBytes")->toInt(), 0);
  // A total of 0 is sent as such, so whoever turns these numbers into a fraction has to allow for
  // it.
  EXPECT_EQ(events[1].find("totalBytes")->toInt(), 0);
  // A pipe cannot be copied: the copy fails like any other.
  EXPECT_EQ(text(last, "state"), "empty");
  EXPECT_FALSE(has(last, "reason"));
}

TEST_F(ShelfTest, TextDroppedOverAHeldFileDeletesItsCopy) {
  write(root() / "src" / "a.txt", "a");
  holdFile(root() / "src" / "a.txt");
  // Shows that there is a copy to delete; otherwise the empty folder below would prove nothing.
  ASSERT_EQ(namesIn(storage()), std::vector<std::string>{"a.txt"});
  dropText("words");
  // The new item is announced without waiting for the old copy's deletion, which runs on the
  // storage queue.
  drainStorage();
  EXPECT_TRUE(namesIn(storage()).empty());
  EXPECT_EQ(text(events.back(), "kind"), "text");
}

TEST_F(ShelfTest, RefusesToCopyTheRootOrAFolderHoldingItsStorage) {
  std::filesystem::create_directories(userFolders.home / "Documents");
  // `Documents/..` is the home folder spelled differently, so comparing paths without resolving
  // them would let it through. Documents is created above so that the path can be resolved.
  const std::filesystem::path cases[] = {"/", userFolders.home, userFolders.home / "Documents" / "..",
                                         userFolders.caches};
  for (const auto& source : cases) {
    SCOPED_TRACE(source.string());
    events.clear();
    // The drop itself is accepted; the refusal shows afterwards as "empty" without a reason.
    EXPECT_TRUE(dropFile(source));
    const tk::Value last = settled();
    EXPECT_EQ(text(last, "state"), "empty");
    EXPECT_FALSE(has(last, "reason"));
    drainStorage();
    EXPECT_TRUE(namesIn(storage()).empty());
  }
}

TEST_F(ShelfTest, ASecondDropDuringACopyLeavesOneCopyTheNewest) {
  write(root() / "src" / "first.txt", "1");
  write(root() / "src" / "second.txt", "2");
  {
    // Both drops arrive before the first copy can begin, so the second has to overtake one that is
    // still waiting.
    QueueGate gate(shelf().storageQueue());
    dropFile(root() / "src" / "first.txt");
    dropFile(root() / "src" / "second.txt");
  }
  // Waits for the second file by name, since the end of just any copy would not show that the
  // newest one won.
  waitForEvent([](const tk::Value& e) { return text(e, "displayName") == "second.txt" && text(e, "state") == "holding"; });
  drainStorage();
  scheduler.runPending();
  EXPECT_EQ(text(events.back(), "displayName"), "second.txt");
  // State and name are joined to test both at once: the overtaken file must not appear as held,
  // even briefly, though it may appear as copying.
  for (const auto& e : events) EXPECT_NE(text(e, "state") + text(e, "displayName"), "holdingfirst.txt");
  EXPECT_EQ(namesIn(storage()), std::vector<std::string>{"second.txt"});
}

// Adds a source file on disk and the steps to start a drag-out. Each test still begins with an
// empty shelf.
class ShelfDragOutTest : public ShelfTest {
 protected:
  void SetUp() override {
    ShelfTest::SetUp();
    write(root() / "src" / "report.pdf", "pdf");
  }
  // Carries both plain text and HTML, so a test can see that the formatting goes out again. There
  // is no copy to wait for, so running the pending tasks is enough.
  void holdText() {
    QMimeData data;
    data.setText("a line");
    data.setHtml("<i>a line</i>");
    drop(data);
    scheduler.runPending();
  }
  // Checks that the start sends exactly one event, then clears it, so tests count from the running
  // drag. A failed ASSERT here leaves this helper but not the test that called it.
  void startDragOut() {
    events.clear();
    ASSERT_TRUE(call(kControl, "startDragOut").ok());
    ASSERT_TRUE(panel.dragOut().has_value());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].find("isDragging")->toBool(), true);
    events.clear();
  }
};

TEST_F(ShelfDragOutTest, AFileDroppedElsewhereShowsEmptyAndKeepsItsCopy) {
  holdFile(root() / "src" / "report.pdf");
  startDragOut();
  // The drag hands out the shelf's own copy, not the file that was dropped.
  EXPECT_EQ(panel.dragOut()->item.file, storage() / "report.pdf");
  EXPECT_EQ(panel.dragOut()->item.frameSize, QSizeF(64, 64));
  panel.simulateDragOutEnded(platform::DragOperation::copy);
  scheduler.runPending();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(text(events[0], "state"), "empty");
  EXPECT_EQ(text(events[0], "reason"), "draggedOut");
  drainStorage();
  // The receiver was given the path of this copy and may not have read it yet, so the end of the
  // drag must not delete it.
  EXPECT_EQ(namesIn(storage()), std::vector<std::string>{"report.pdf"});

  cancelListening();
  events.clear();
  listen(kUpdates);
  // A listener that arrives later is told the current state, still with its reason, because the
  // copy is still there to be cleared.
  EXPECT_EQ(text(events.back(), "reason"), "draggedOut");
  // "clear" then removes the copy.
  ASSERT_TRUE(call(kControl, "clear").ok());
  EXPECT_FALSE(has(events.back(), "reason"));
  drainStorage();
  EXPECT_TRUE(namesIn(storage()).empty());
}

TEST_F(ShelfDragOutTest, TextDraggedOutIsForgotten) {
  holdText();
  startDragOut();
  EXPECT_EQ(panel.dragOut()->item.text, "a line");
  EXPECT_FALSE(panel.dragOut()->item.html.isEmpty());
  EXPECT_EQ(panel.dragOut()->item.frameSize, QSizeF(200, 40));
  panel.simulateDragOutEnded(platform::DragOperation::copy);
  scheduler.runPending();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(text(events[0], "reason"), "draggedOut");
  cancelListening();
  events.clear();
  listen(kUpdates);
  EXPECT_EQ(text(events.back(), "state"), "empty");
  // Unlike a file, text leaves no copy behind, so the reason is sent once and not repeated to a
  // new listener.
  EXPECT_FALSE(has(events.back(), "reason"));
}

TEST_F(ShelfDragOutTest, OverThePanelPendingDeleteChangesOnceEachWay) {
  holdFile(root() / "src" / "report.pdf");
  startDragOut();
  panel.simulateDragOutMoved(true);
  scheduler.runPending();
  panel.simulateDragOutMoved(true);
  scheduler.runPending();
  panel.simulateDragOutMoved(false);
  scheduler.runPending();
  panel.simulateDragOutMoved(false);
  scheduler.runPending();
  // Four moves give two events: repeating the same position is silent.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].find("pendingDelete")->toBool(), true);
  EXPECT_EQ(events[1].find("pendingDelete")->toBool(), false);
}

TEST_F(ShelfDragOutTest, DroppedOnThePanelItIsDeletedAndNothingMore) {
  holdFile(root() / "src" / "report.pdf");
  startDragOut();
  panel.simulateDragOutMoved(true);
  scheduler.runPending();
  events.clear();
  EXPECT_TRUE(panel.simulateDragOutDroppedOnPanel());
  scheduler.runPending();
  // One event covers both the deletion and the end of the drag; no second "draggedOut" follows.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(text(events[0], "state"), "empty");
  EXPECT_EQ(text(events[0], "reason"), "deleted");
  drainStorage();
  EXPECT_TRUE(namesIn(storage()).empty());
  // The deletion concerns the shelf's copy; the user's own file stays.
  EXPECT_EQ(read(root() / "src" / "report.pdf"), "pdf");
}

TEST_F(ShelfDragOutTest, ARefusedDragShowsTheItemAgain) {
  holdFile(root() / "src" / "report.pdf");
  startDragOut();
  panel.simulateDragOutMoved(true);
  scheduler.runPending();
  events.clear();
  panel.simulateDragOutEnded(platform::DragOperation::none);
  scheduler.runPending();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(text(events[0], "state"), "holding");
  EXPECT_EQ(events[0].find("isDragging")->toBool(), false);
  // The drag was over the panel when it was refused, so the pending deletion has to be undone
  // along with the dragging flag.
  EXPECT_EQ(events[0].find("pendingDelete")->toBool(), false);
}

TEST_F(ShelfDragOutTest, StartDragOutThatCannotStartDoesNothingAndSucceeds) {
  // Nothing held.
  EXPECT_TRUE(call(kControl, "startDragOut").ok());
  EXPECT_EQ(panel.dragOutCount(), 0);
  // Already dragging.
  holdText();
  startDragOut();
  EXPECT_TRUE(call(kControl, "startDragOut").ok());
  EXPECT_EQ(panel.dragOutCount(), 1);
  EXPECT_TRUE(events.empty());
  // Ends the first drag without giving the text away, so in the next case the missing pointer
  // button is the one thing that stops the start.
  panel.simulateDragOutEnded(platform::DragOperation::none);
  scheduler.runPending();
  // No pointer button held.
  panel.setCurrentEvent(false);
  events.clear();
  EXPECT_TRUE(call(kControl, "startDragOut").ok());
  EXPECT_EQ(panel.dragOutCount(), 1);
  EXPECT_TRUE(events.empty());
  // During a copy.
  panel.setCurrentEvent(true);
  {
    QueueGate gate(shelf().storageQueue());
    dropFile(root() / "src" / "report.pdf");
    EXPECT_TRUE(call(kControl, "startDragOut").ok());
    EXPECT_EQ(panel.dragOutCount(), 1);
  }
  settled();

  // An unknown method does give an error, so the silent successes above are not just what any call
  // gets.
  const auto unknown = call(kControl, "shake");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind, tk::ErrorKind::notImplemented);
}

// Runs the process as an ordinary user for a scope, owning `tree`: the tests
// run as root, for whom no folder's mode refuses anything.
class AsOrdinaryUser final {
 public:
  static constexpr uid_t kNobody = 65534;
  explicit AsOrdinaryUser(const std::filesystem::path& tree) : wasRoot_(::geteuid() == 0) {
    // An ordinary user already meets the folder modes, so nothing is changed here and the
    // destructor has nothing to restore.
    if (!wasRoot_) return;
    std::error_code error;
    // Ownership has to change while the process is still root, as an ordinary user may not give
    // files away.
    ownByNobody(tree);
    for (std::filesystem::recursive_directory_iterator it(tree, error), end; !error && it != end; it.increment(error)) {
      ownByNobody(it->path());
    }
    // The group goes first, since changing it needs the rights that the next line gives up. The C
    // library applies both to the whole process, so the queues' worker threads lose root's rights
    // too.
    EXPECT_EQ(::setegid(kNobody), 0);
    EXPECT_EQ(::seteuid(kNobody), 0);
  }
  ~AsOrdinaryUser() {
    if (!wasRoot_) return;
    // The reverse order: the user comes back first to regain the right to restore the group. This
    // works because the real user id stayed 0.
    EXPECT_EQ(::seteuid(0), 0);
    EXPECT_EQ(::setegid(0), 0);
  }
  // A copy would restore root when it went out of scope, too early for the original.
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  // Changes a link itself and not the file it points to, which may lie outside the tree.
  static void ownByNobody(const std::filesystem::path& path) { EXPECT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0); }
  bool wasRoot_;
};

// Every entry below `folder` with its kind, mode and bytes, links not followed.
std::map<std::string, std::string> snapshotOf(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    struct stat info {};
    ::lstat(it->path().c_str(), &info);
    std::string contents;
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(it->path(), std::ios::binary);
      contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Keys are relative, so a source and its copy can be compared directly. A regular file of mode
    // 0644 holding "top" becomes "33188 top", as the mode includes the file type. The folder
    // itself is not an entry, so its own mode needs a separate check.
    entries[it->path().lexically_relative(folder).string()] = std::to_string(info.st_mode) + " " + contents;
  }
  return entries;
}

TEST_F(ShelfTest, AFolderWithReadOnlyFoldersIsCopiedWhole) {
  const auto source = root() / "src" / "module";
  write(source / "README", "top");
  write(source / "lib" / "a.txt", "alpha");
  // The length is given because the first byte is zero, which would otherwise end the string at
  // once.
  write(source / "lib" / "deep" / "b.bin", std::string("\0\x01\xFF", 3));
  std::filesystem::create_directories(source / "empty");
  for (const auto& folder : {source / "lib" / "deep", source / "lib", source / "empty", source}) {
    // Without write permission an ordinary user can add nothing to a folder. A copier that gave
    // each new folder its final mode before filling it would fail here.
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
  }
  const auto before = snapshotOf(source);
  {
    AsOrdinaryUser user(root());
    const tk::Value held = holdFile(source);
    EXPECT_EQ(text(held, "state"), "holding");
    EXPECT_EQ(text(held, "displayName"), "module");
    ASSERT_TRUE(has(held, "itemCount"));
    EXPECT_EQ(held.find("itemCount")->toInt(), 3);
    EXPECT_EQ(snapshotOf(storage() / "module"), before) << "the copy has every entry, byte and mode";
    EXPECT_EQ(std::filesystem::status(storage() / "module").permissions(), std::filesystem::perms(0555));

    // The read-only copy still goes when something else is dropped.
    ASSERT_TRUE(dropText("next"));
    // Nothing can be removed from a folder of mode 0555 either, so the deletion has to loosen the
    // modes of the copy first. The checks below show that the source keeps its own.
    drainStorage();
    EXPECT_TRUE(namesIn(storage()).empty());
  }
  EXPECT_EQ(snapshotOf(source), before);
  EXPECT_EQ(std::filesystem::status(source).permissions(), std::filesystem::perms(0555));
}

TEST_F(ShelfTest, FilesOfAnyNameAreCopiedAndShownByTheirOwnName) {
  struct Case {
    std::string name;
    // Differs from `name` in the last case: the lone byte E9 is not valid UTF-8 and is shown as
    // the replacement character, bytes EF BF BD, while the copy keeps the original byte.
    std::string shown;
  };
  const Case cases[] = {
      {"with spaces.txt", "with spaces.txt"},
      {"-leading dash", "-leading dash"},
      {"line\nbreak.txt", "line\nbreak.txt"},
      {"%#?&;.txt", "%#?&;.txt"},
      {"emoji \xF0\x9F\x8E\x89.txt", "emoji \xF0\x9F\x8E\x89.txt"},
      {".hidden", ".hidden"},
      {"trailing space ", "trailing space "},
      {"back\\slash", "back\\slash"},
      {"quotes \"'`", "quotes \"'`"},
      // Not UTF-8: the bytes are the name; what is shown marks the odd byte.
      {"caf\xE9 latin1.txt", "caf\xEF\xBF\xBD latin1.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const auto source = root() / "names" / c.name;
    const std::string contents = "contents of " + c.name;
    write(source, contents);
    // As file managers drag it: a percent-encoded URI list.
    const QByteArray bytes(c.name.data(), static_cast<qsizetype>(c.name.size()));
    const QByteArray folder = QByteArray::fromStdString((root() / "names").string());
    QMimeData data;
    // Encoding the raw bytes, E9 as `%E9` and a space as `%20`, keeps names that a QString could
    // not hold. The folder's slashes stay as they are, and the line ends in CRLF as a URI list
    // requires.
    data.setData("text/uri-list", "file://" + folder.toPercentEncoding("/") + "/" + bytes.toPercentEncoding() + "\r\n");
    events.clear();
    ASSERT_TRUE(drop(data));
    const tk::Value held = settled();
    EXPECT_EQ(text(held, "state"), "holding");
    EXPECT_EQ(text(held, "displayName"), c.shown);
    // The copy from the case before must be gone by the time the new one is held, without draining
    // the queue.
    EXPECT_EQ(namesIn(storage()), std::vector<std::string>{c.name});
    EXPECT_EQ(read(storage() / c.name), contents);
    EXPECT_EQ(read(source), contents);
  }
}

TEST(LocalFileUrlTest, CarriesAnyNameByteForByte) {
  // A name with a literal `%20` shows why the percent sign must be encoded too: otherwise it would
  // come back as a space.
  for (const std::string name : {"/tmp/caf\xE9 latin1.txt", "/tmp/a%20b#?&;", "/tmp/line\nbreak", "/tmp/\xF0\x9F\x8E\x89"}) {
    const QUrl url = platform::localFileUrl(name);
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(platform::localFilePath(url), std::filesystem::path(name));
  }
  // A URL that is not local gives no path, instead of the path part of the web address.
  EXPECT_EQ(platform::localFilePath(QUrl("https://example.com/a.txt")), std::nullopt);
}

TEST_F(ShelfTest, NeverChangesWhatWasDropped) {
  const auto source = root() / "src";
  write(source / "doc.txt", "document");
  write(source / "folder" / "inner.txt", "inner");
  write(root() / "elsewhere" / "target.txt", "the target");
  // Both links point outside the dropped folder, so following one while copying or deleting would
  // show up at the target.
  std::filesystem::create_symlink(root() / "elsewhere" / "target.txt", source / "folder" / "link");
  std::filesystem::create_symlink(root() / "elsewhere" / "target.txt", source / "toplink");

  holdFile(source / "folder");
  const auto copiedLink = storage() / "folder" / "link";
  EXPECT_TRUE(std::filesystem::is_symlink(copiedLink));
  holdFile(source / "toplink");
  EXPECT_TRUE(std::filesystem::is_symlink(storage() / "toplink"));
  // From here the copies go in different ways: replaced by the next drop, deleted by a drop on the
  // panel, and cleared after a drag-out. Each must leave the sources alone.
  holdFile(source / "doc.txt");
  EXPECT_TRUE(call(kControl, "startDragOut").ok());
  panel.simulateDragOutDroppedOnPanel();
  scheduler.runPending();
  holdFile(source / "folder");
  EXPECT_TRUE(call(kControl, "startDragOut").ok());
  panel.simulateDragOutEnded(platform::DragOperation::copy);
  scheduler.runPending();
  EXPECT_TRUE(call(kControl, "clear").ok());
  drainStorage();

  EXPECT_TRUE(namesIn(storage()).empty());
  EXPECT_EQ(read(source / "doc.txt"), "document");
  EXPECT_EQ(read(source / "folder" / "inner.txt"), "inner");
  EXPECT_TRUE(std::filesystem::is_symlink(source / "folder" / "link"));
  EXPECT_TRUE(std::filesystem::is_symlink(source / "toplink"));
  // Deleting a copied link must remove the link and not reach through it.
  EXPECT_EQ(read(root() / "elsewhere" / "target.txt"), "the target");
}

}  // namespace
}  // namespace runner
