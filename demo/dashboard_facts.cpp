/*
 * Scripts two scenes in which the pointer works the dashboard, one at rest and one with the
 * clock's tasks in it. Both rest on the panel's centre, tap it a second later and finally leave;
 * the second picks a tile in between. The panel's centre is asked for when a step runs, not when
 * the script is built.
 */
#include "demo/world_script.h"

namespace demo {

void addDashboardFacts(WorldScript& script, World& world) {
  const tk::Duration rest = tour::kDashboardAtRest;
  script.add({rest + tk::seconds(6), "the user rests the pointer on the dashboard's pill",
              [&world] { world.movePointer(world.panelCentre()); }});
  script.add({rest + tk::seconds(7), "the user taps the pill: the dashboard opens",
              [&world] { world.tapPanel(world.panelCentre()); }});
  script.add({rest + tk::seconds(10), "the pointer leaves the panel", [&world] { world.pointerLeavesPanel(); }});

  // Once the clock's own cards have given way, the dashboard lists the
  // track, the timer and the stopwatch.
  const tk::Duration clock = tour::kClockSlot;
  script.add({clock + tk::seconds(13), "the user rests the pointer on the dashboard's pill",
              [&world] { world.movePointer(world.panelCentre()); }});
  script.add({clock + tk::seconds(14), "the user taps the pill: the dashboard opens with its tasks",
              [&world] { world.tapPanel(world.panelCentre()); }});
  // The wording depends on whether the tile is found, so the text and action stay empty and this
  // function returns the sentence.
  script.add({clock + tk::seconds(16), "", nullptr, [&world] {
                return world.tapPanelControl(QStringLiteral("Tea"))
                           ? std::string("the user taps the timer's tile: the timer's card grows out of it")
                           : std::string("the dashboard shows no tile of the timer \"Tea\"");
              }});
  script.add({clock + tk::seconds(20), "the pointer leaves the panel", [&world] { world.pointerLeavesPanel(); }});
}

}  // namespace demo
