#include "demo/world_script.h"

namespace demo {

void addDashboardFacts(WorldScript& script, World& world) {
  // While the transfers run, the stopwatch counts and the paused track is
  // still shown, a second timer makes more tasks than the dashboard shows at
  // once, and it passes into its last minute while they are there.
  script.add({tk::seconds(52), "the user sets a timer \"Pasta\" for 1 min 10 s in the Clock app", [&world] {
                const double now = world.clockApp.nowSeconds();
                world.clockApp.setTimers({{"pasta", "Pasta", 70, now + 70, 0}});
              }});
  script.add({tk::seconds(122), "the timer \"Pasta\" runs out and leaves the store quietly",
              [&world] { world.clockApp.setTimers({}); }});
}

}  // namespace demo
