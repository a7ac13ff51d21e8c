/*
 * Checks how the view tree carries state, inherited values and listeners from one build to the
 * next. Small views defined here count their builds and life events into objects the tests own; a
 * test mounts a tree, swaps the root view or calls setState, pumps a frame, then compares shown
 * text and counts. The pump is needed between a change and its check, because a change merely
 * schedules work. The notifier tests need no tree, except the last, which ties a notifier to a
 * builder.
 */
#include <gtest/gtest.h>

#include "toolkit/foundation/change_notifier.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/listenable_builder.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/views/text.h"
#include "toolkit/testing/view_tester.h"

namespace {

using tk::make;
using tk::makeKeyed;

// A counter whose state records its life, so tests can tell whether a
// rebuild kept it or made a new one.
struct Log {
  int created = 0;
  int disposed = 0;
  int builds = 0;
  // The label of the view that was replaced, one entry for each update, so a kept state also tells
  // what it was updated from.
  std::vector<int> updatedFrom;
};

class Counter final : public tk::StatefulView {
 public:
  Counter(Log* log, int label) : log(log), label(label) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  Log* log;
  int label;
};

class CounterState final : public tk::State<Counter> {
 public:
  // The hooks reach the log through the current view, so the state itself holds no pointer to it.
  void initState() override { ++view().log->created; }
  void didUpdateView(const Counter& old) override { view().log->updatedFrom.push_back(old.label); }
  void dispose() override { ++view().log->disposed; }
  tk::ViewPtr build(tk::BuildContext&) override {
    ++view().log->builds;
    // The label comes from the view and the count from the state. "2:1" therefore means a view
    // labelled 2 on a state that was incremented once, and a fresh state would show "2:0".
    return make<tk::Text>(QString("%1:%2").arg(view().label).arg(count));
  }
  void increment() {
    // The change is made inside setState so that the state is marked for a rebuild; a bare ++count
    // would leave the old text on screen.
    setState([this] { ++count; });
  }
  int count = 0;
};

// Defined down here because make_unique needs CounterState complete, while CounterState's own
// inline bodies need Counter complete.
std::unique_ptr<tk::StateBase> Counter::createState() const { return std::make_unique<CounterState>(); }

TEST(ViewsTest, StateSurvivesRebuildWithSameKeyAndIsReplacedWhenKeyChanges) {
  tk::ViewTester tester;
  Log log;
  tester.pumpView(makeKeyed<Counter>("a", &log, 1));
  tester.stateOf<CounterState>()->increment();
  tester.pump();
  EXPECT_TRUE(tester.hasText("1:1"));

  // Same type and same key in the same place, so the state is handed the new view: the label
  // becomes 2 and the count stays 1.
  tester.root().setView(makeKeyed<Counter>("a", &log, 2));
  tester.pump();
  EXPECT_TRUE(tester.hasText("2:1"));  // same state, new view
  EXPECT_EQ(log.created, 1);
  EXPECT_EQ(log.updatedFrom, std::vector<int>{1});

  tester.root().setView(makeKeyed<Counter>("b", &log, 3));
  tester.pump();
  EXPECT_TRUE(tester.hasText("3:0"));  // a new state
  EXPECT_EQ(log.created, 2);
  // Two created and one disposed leaves one live state, so the old one was ended and not merely
  // dropped from view.
  EXPECT_EQ(log.disposed, 1);
}

TEST(ViewsTest, KeyedChildrenKeepTheirStateWhenReordered) {
  tk::ViewTester tester;
  Log log;
  auto column = [&](std::vector<std::pair<const char*, int>> items) {
    std::vector<tk::ViewPtr> children;
    for (auto [key, label] : items) children.push_back(makeKeyed<Counter>(key, &log, label));
    return make<tk::Column>(children);
  };
  tester.pumpView(column({{"x", 1}, {"y", 2}}));
  // The pointer is taken before the reorder and compared after it, which proves identity where
  // equal text could not.
  auto* y = dynamic_cast<CounterState*>(tester.find("y")->state());
  // Marks y alone. If states were matched by position, the view labelled 2 would land on x's state
  // and show "2:0".
  y->increment();
  tester.pump();
  tester.root().setView(column({{"y", 2}, {"x", 1}}));
  tester.pump();
  EXPECT_EQ(dynamic_cast<CounterState*>(tester.find("y")->state()), y);
  EXPECT_TRUE(tester.hasText("2:1"));
  EXPECT_EQ(log.created, 2);
  EXPECT_EQ(log.disposed, 0);
}

// A row of children written as words: "C3" an unkeyed Counter labelled 3,
// "a3" a Counter keyed "a" labelled 3, "t" a Text, "b" an empty box.
tk::ViewPtr rowOf(Log& log, const std::vector<std::string>& words) {
  std::vector<tk::ViewPtr> children;
  for (const std::string& word : words) {
    // One-letter words carry no number, and stoi throws on an empty string, so they get 0 without
    // being parsed.
    const int label = word.size() > 1 ? std::stoi(word.substr(1)) : 0;
    // "t" and "b" are compared as whole words before the first letter is looked at, so "b1" falls
    // through to a Counter keyed "b" and is not taken for a box.
    if (word == "t")
      children.push_back(make<tk::Text>("t"));
    else if (word == "b")
      children.push_back(make<tk::SizedBox>(4.0, 4.0));
    else if (word[0] == 'C')
      children.push_back(make<Counter>(&log, label));
    else
      children.push_back(makeKeyed<Counter>(word.substr(0, 1), &log, label));
  }
  return make<tk::Row>(children);
}

std::vector<CounterState*> counterStates(const tk::ViewTester& tester) {
  std::vector<CounterState*> states;
  // An element without a state gives a null cast, which counts as no match.
  for (tk::Element* e : tester.findAll([](const tk::Element& e) { return dynamic_cast<CounterState*>(e.state()); }))
    states.push_back(dynamic_cast<CounterState*>(e->state()));
  return states;
}

// "label:count" of every counter shown, in order.
std::vector<std::string> countersShown(const tk::ViewTester& tester) {
  std::vector<std::string> shown;
  for (CounterState* state : counterStates(tester))
    shown.push_back(std::to_string(state->view().label) + ":" + std::to_string(state->count));
  return shown;
}

// Each counter first counts up to its label; after the change, a counter that
// kept its state shows its label twice ("2:2"), a new one shows ":0".
TEST(ViewsTest, ChildrenKeepTheirStateWhileSiblingsOfAnotherTypeComeAndGo) {
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
    std::vector<std::string> shown;
    // How many states the change has to end, which catches a state that vanishes from view without
    // being disposed.
    int disposed;
  };
  // In the last case the single remaining view, labelled 2, takes over the first state, which had
  // counted to 1, giving "2:1"; the state that had counted to 2 is disposed. With a changed key,
  // "b1" starts at zero and shows "1:0".
  const Case cases[] = {
      {"a sibling comes before", {"C1"}, {"t", "C1"}, {"1:1"}, 0},
      {"a sibling before goes", {"t", "C1"}, {"C1"}, {"1:1"}, 0},
      {"a middle layer goes", {"C1", "t", "C2"}, {"C1", "C2"}, {"1:1", "2:2"}, 0},
      {"a middle layer comes", {"C1", "C2"}, {"C1", "t", "C2"}, {"1:1", "2:2"}, 0},
      {"the middle changes type", {"C1", "t", "C2"}, {"C1", "b", "C2"}, {"1:1", "2:2"}, 0},
      {"both ends change", {"t", "C1", "C2", "t"}, {"b", "C1", "C2", "b"}, {"1:1", "2:2"}, 0},
      {"a stateful layer goes from the middle", {"C1", "C2", "t", "C3"}, {"C1", "t", "C3"}, {"1:1", "3:3"}, 1},
      {"a keyed child moves past others", {"a1", "t", "C2"}, {"t", "C2", "a1"}, {"2:2", "1:1"}, 0},
      {"a keyed child changes key", {"a1", "C2"}, {"b1", "C2"}, {"1:0", "2:2"}, 1},
      // Unkeyed children of one type are told apart by their order only.
      {"the first of two alike goes", {"C1", "C2"}, {"C2"}, {"2:1"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk::ViewTester tester;
    // A new log for each case keeps disposals from adding up across the table.
    Log log;
    tester.pumpView(rowOf(log, c.before));
    for (CounterState* state : counterStates(tester))
      while (state->count < state->view().label) state->increment();
    tester.pump();
    tester.root().setView(rowOf(log, c.after));
    tester.pump();
    EXPECT_EQ(countersShown(tester), c.shown);
    EXPECT_EQ(log.disposed, c.disposed);
  }
}

TEST(ViewsTest, SetStateCallsCoalesceIntoOneBuildPerFrame) {
  tk::ViewTester tester;
  Log log;
  tester.pumpView(make<Counter>(&log, 1));
  // The mount has already built once, so the check is made against this baseline and not against
  // zero.
  const int before = log.builds;
  auto* state = tester.stateOf<CounterState>();
  state->increment();
  state->increment();
  state->increment();
  EXPECT_EQ(log.builds, before);  // nothing until the frame
  EXPECT_TRUE(tester.hasScheduledFrame());
  tester.pump();
  // One build more, and the text below shows 3, so the single build saw the three increments
  // together.
  EXPECT_EQ(log.builds, before + 1);
  EXPECT_TRUE(tester.hasText("1:3"));
}

TEST(ViewsTest, NoFrameIsScheduledWhileNothingChanges) {
  tk::ViewTester tester;
  Log log;
  tester.pumpView(make<Counter>(&log, 1));
  // Uses up whatever frame the mount may have left, so that the check below speaks of the idle
  // tree.
  tester.pump();
  EXPECT_FALSE(tester.hasScheduledFrame());
  // A running total on a shared instance, hence compared with itself later.
  const auto frames = tk::FrameScheduler::instance().frameCount();
  tester.pump(tk::seconds(5));
  EXPECT_EQ(tk::FrameScheduler::instance().frameCount(), frames);
  // An idle tree must not keep a timer going either, as that would wake the program without
  // drawing.
  EXPECT_EQ(tester.scheduler().pendingTimerCount(), 0u);
}

// An inherited colour name, read by a dependent below.
class Theme final : public tk::InheritedView {
 public:
  Theme(QString name, tk::ViewPtr child) : tk::InheritedView(std::move(child)), name(std::move(name)) {}
  bool updateShouldNotify(const tk::InheritedView& old) const override {
    // Called on the new view with the one it replaces. The cast is unchecked, so old has to be a
    // Theme.
    return static_cast<const Theme&>(old).name != name;
  }
  QString name;
};

class ThemeReader final : public tk::StatelessView {
 public:
  explicit ThemeReader(int* builds) : builds(builds) {}
  tk::ViewPtr build(tk::BuildContext& ctx) const override {
    ++*builds;
    // Looks up the nearest Theme and also registers this reader for its changes. Without one
    // above, the result is null and the text falls back to "none".
    const Theme* theme = ctx.dependOn<Theme>();
    return make<tk::Text>(theme ? theme->name : QString("none"));
  }
  int* builds;
};

// A stateful parent whose child view object stays the same across its rebuilds,
// so only the inherited dependency can rebuild the reader.
class ThemeHost final : public tk::StatefulView {
 public:
  explicit ThemeHost(tk::ViewPtr reader) : reader(std::move(reader)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  tk::ViewPtr reader;
};
class ThemeHostState final : public tk::State<ThemeHost> {
 public:
  // Each build makes a new Theme around the same reader pointer, which is what lets the test tell
  // a notification from an ordinary rebuild.
  tk::ViewPtr build(tk::BuildContext&) override { return make<Theme>(name, view().reader); }
  QString name = "dark";
};
std::unique_ptr<tk::StateBase> ThemeHost::createState() const { return std::make_unique<ThemeHostState>(); }

TEST(ViewsTest, InheritedViewRebuildsDependentsOnlyWhenItSaysSo) {
  tk::ViewTester tester;
  int builds = 0;
  tester.pumpView(make<ThemeHost>(make<ThemeReader>(&builds)));
  EXPECT_TRUE(tester.hasText("dark"));
  auto* host = tester.stateOf<ThemeHostState>();

  // The host rebuilds with "dark" against "dark", updateShouldNotify returns false, and the reader
  // stays at its one build from the mount.
  host->setState();  // same name: no notification
  tester.pump();
  EXPECT_EQ(builds, 1);

  // Now "light" meets "dark", so the dependents are told and the reader builds a second time.
  host->setState([&] { host->name = "light"; });
  tester.pump();
  EXPECT_EQ(builds, 2);
  EXPECT_TRUE(tester.hasText("light"));
}

TEST(ViewsTest, DependOnFindsNothingWithoutAnAncestor) {
  tk::ViewTester tester;
  int builds = 0;
  tester.pumpView(make<ThemeReader>(&builds));
  EXPECT_TRUE(tester.hasText("none"));
}

// Reads the reduce-motion flag while it builds, as animated views do.
class MotionReader final : public tk::StatefulView {
 public:
  explicit MotionReader(int* environmentChanges) : environmentChanges(environmentChanges) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  int* environmentChanges;
};
class MotionReaderState final : public tk::State<MotionReader> {
 public:
  // Runs once at the mount as well, which is why the test starts from 1 and expects 2 after the
  // flag changes.
  void didChangeDependencies() override { ++*view().environmentChanges; }
  tk::ViewPtr build(tk::BuildContext&) override {
    return make<tk::Text>(tk::MotionSettings::reduceMotion() ? "still" : "moving");
  }
};
std::unique_ptr<tk::StateBase> MotionReader::createState() const { return std::make_unique<MotionReaderState>(); }

TEST(ViewsTest, AChangeOfTheReduceMotionFlagRebuildsTheViewsThatReadIt) {
  // The flag is static and outlives a test, so it is set to a known value first and reset at the
  // end for the tests that follow.
  tk::MotionSettings::setReduceMotion(false);
  tk::ViewTester tester;
  int environmentChanges = 0;
  // Nothing above the reader rebuilds on its own: the Center's child is one
  // unchanging view.
  tester.pumpView(make<tk::Center>(make<MotionReader>(&environmentChanges)));
  EXPECT_TRUE(tester.hasText("moving"));
  EXPECT_EQ(environmentChanges, 1);

  tk::MotionSettings::setReduceMotion(true);
  tester.pump();
  EXPECT_TRUE(tester.hasText("still"));
  EXPECT_EQ(environmentChanges, 2);

  // Setting the value it already has must not ask for a frame.
  tk::MotionSettings::setReduceMotion(true);  // no change
  EXPECT_FALSE(tester.hasScheduledFrame());
  tk::MotionSettings::reset();
}

// ---- ChangeNotifier -----------------------------------------------------------

TEST(ChangeNotifierTest, ListenerRemovedDuringNotificationIsNotCalled) {
  tk::ChangeNotifier notifier;
  std::vector<std::string> calls;
  // Captured by reference because the first listener is added before the second one's id exists;
  // by the time of the notification it has been filled in.
  tk::ListenerId second = 0;
  notifier.addListener([&] {
    calls.push_back("first");
    // Removes a listener that is still due in the running round, so the loop has to look again
    // before each call and not work blindly from a copy.
    notifier.removeListener(second);
  });
  second = notifier.addListener([&] { calls.push_back("second"); });
  notifier.notifyListeners();
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST(ChangeNotifierTest, ListenerAddedDuringNotificationWaitsForTheNextRound) {
  tk::ChangeNotifier notifier;
  int late = 0;
  bool added = false;
  notifier.addListener([&] {
    // The flag keeps this to a single late listener. Round one adds it and leaves late at 0, round
    // two calls it and makes it 1.
    if (!added) notifier.addListener([&] { ++late; });
    added = true;
  });
  notifier.notifyListeners();
  EXPECT_EQ(late, 0);
  notifier.notifyListeners();
  EXPECT_EQ(late, 1);
}

TEST(ChangeNotifierTest, NotifierDestroyedByItsListenerStopsSafely) {
  auto notifier = std::make_unique<tk::ChangeNotifier>();
  int after = 0;
  // Frees the notifier while its notifyListeners is still running. The round must end there
  // without touching the freed object, so the second listener stays uncalled.
  notifier->addListener([&] { notifier.reset(); });
  notifier->addListener([&] { ++after; });
  notifier->notifyListeners();
  EXPECT_EQ(after, 0);
}

TEST(ChangeNotifierTest, ValueNotifierNotifiesOnlyOnChange) {
  tk::ValueNotifier<int> value(1);
  int calls = 0;
  value.addListener([&] { ++calls; });
  // Equal to the value held, so nobody is told; the change to 2 accounts for the one call.
  value.setValue(1);
  value.setValue(2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(value.value(), 2);
}

TEST(ChangeNotifierTest, ValueListenableBuilderRebuildsAndUnsubscribesWhenRemoved) {
  tk::ViewTester tester;
  tk::ValueNotifier<int> value(1);
  tester.pumpView(make<tk::ValueListenableBuilder<int>>(
      &value, [](tk::BuildContext&, const int& v, const tk::ViewPtr&) { return make<tk::Text>(QString::number(v)); }));
  value.setValue(7);
  tester.pump();
  EXPECT_TRUE(tester.hasText("7"));
  // The builder was given a plain pointer to value, and value is destroyed before the tester, so
  // taking the builder out of the tree has to end its subscription.
  tester.root().setView(make<tk::Text>("gone"));
  tester.pump();
  EXPECT_FALSE(value.hasListeners());
}

}  // namespace
