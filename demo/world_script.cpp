#include "demo/world_script.h"

namespace demo {

WorldScript::WorldScript(tk::Scheduler& scheduler, platform::Logger& logger)
    : scheduler_(scheduler), logger_(logger) {}

void WorldScript::add(WorldFact fact) { facts_.push_back(std::move(fact)); }

void WorldScript::start() {
  for (const WorldFact& fact : facts_) {
    timers_.push_back(tk::Timer::singleShot(
        fact.at,
        [this, &fact] {
          logger_.log("World: " + fact.description);
          if (fact.happen) fact.happen();
        },
        scheduler_));
  }
}

void addHostFacts(WorldScript& script, World& world) {
  script.add({tk::seconds(2), "the user clicks on the desktop, outside the panel", [&world] {
                const QRectF panel = world.panel.frame();
                world.mouseMonitor.injectPress(QPointF(panel.x() - 200, panel.y() - 200));
              }});
  script.add({tk::seconds(4), "the user clicks on the panel itself (nothing is reported)", [&world] {
                world.mouseMonitor.injectPress(world.panel.frame().center());
              }});
}

void addAllFacts(WorldScript& script, World& world) {
  addHostFacts(script, world);
  // Each source adds its facts here: a device appears, a process starts
  // producing audio, a window title changes...
}

}  // namespace demo
