// Registering and removing activities on a stack that already holds 100,
// half of them with countdowns, on a manual scheduler.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "toolkit/testing/manual_scheduler.h"
#include "ui/engine/activity_stack.h"

namespace {

constexpr int kStackSize = 100;
constexpr int kPriorityCount = static_cast<int>(ui::ActivityPriority::dashboard) + 1;

ui::Activity makeActivity(int index) {
  ui::Activity activity;
  activity.id = "activity-" + std::to_string(index);
  activity.priority = static_cast<ui::ActivityPriority>(index % kPriorityCount);
  if (index % 2 == 0) activity.lifetime = tk::seconds(3 + index % 5);
  return activity;
}

struct Fixture {
  Fixture() {
    stack.addListener([this] { ++notifications; });
    for (int i = 0; i < kStackSize; ++i) stack.registerActivity(makeActivity(i));
  }
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  ui::ActivityStack stack{scheduler};
  long notifications = 0;
};

// A new activity arrives and leaves again; it lands anywhere in the order.
void BM_RegisterAndRemoveNew(benchmark::State& state) {
  Fixture fixture;
  std::vector<ui::Activity> arrivals;
  for (int i = 0; i < kPriorityCount; ++i) arrivals.push_back(makeActivity(kStackSize + i));
  std::size_t next = 0;
  for (auto _ : state) {
    const ui::Activity& arrival = arrivals[next++ % arrivals.size()];
    fixture.stack.registerActivity(arrival);
    fixture.stack.remove(arrival.id);
  }
  benchmark::DoNotOptimize(fixture.notifications);
}
BENCHMARK(BM_RegisterAndRemoveNew);

// An activity already in the stack is registered again in place (its countdown restarts).
void BM_ReplaceInPlace(benchmark::State& state) {
  Fixture fixture;
  int index = 0;
  for (auto _ : state) {
    fixture.stack.registerActivity(makeActivity(index));
    index = (index + 37) % kStackSize;
  }
  benchmark::DoNotOptimize(fixture.notifications);
}
BENCHMARK(BM_ReplaceInPlace);

// The top is taken away and put back, moving the running countdown each time.
void BM_RemoveAndRestoreTop(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) {
    const ui::Activity top = *fixture.stack.top();
    fixture.stack.remove(top.id);
    fixture.stack.registerActivity(top);
  }
  benchmark::DoNotOptimize(fixture.notifications);
}
BENCHMARK(BM_RemoveAndRestoreTop);

// Building the whole stack of 100 from empty and emptying it again.
void BM_FillAndDrain(benchmark::State& state) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  std::vector<ui::Activity> activities;
  for (int i = 0; i < kStackSize; ++i) activities.push_back(makeActivity(i));
  for (auto _ : state) {
    ui::ActivityStack stack{scheduler};
    for (const auto& activity : activities) stack.registerActivity(activity);
    for (const auto& activity : activities) stack.remove(activity.id);
  }
}
BENCHMARK(BM_FillAndDrain);

}  // namespace

BENCHMARK_MAIN();
