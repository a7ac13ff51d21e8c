/*
 * Hands back an already completed future and lets both callbacks go uncalled.
 */
#include "ui/providers/calls/call_simulator.h"

namespace ui {

tk::Future<void> CallSimulator::start(std::function<void(bool)>, std::function<void(bool)>) {
  return tk::Future<void>::ready();
}

}  // namespace ui
