// Time to paint one frame of the lock-screen card's window at device pixel
// ratio 2: the 440 x 210 window with its rounded glass and the card's view,
// at rest and half-way through its entrance (where the glass is translucent
// and moved).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include "bench/paint_root.h"
#include "macos/Runner/lock_card/LockScreenCard.h"
#include "macos/Runner/panel/OrbelSpace.h"
#include "platform/audio/simulated_core_audio.h"
#include "platform/preferences/preferences_store.h"
#include "platform/processes/logger.h"
#include "platform/session/session_monitor.h"
#include "platform/windows/panel_window.h"
#include "platform/windows/screens.h"
#include "platform/windows/window_server.h"
#include "toolkit/engine/view_root.h"
#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/testing/manual_scheduler.h"

namespace {

struct ShownCard {
  explicit ShownCard(tk::Duration intoEntrance) {
    card.model().title.set("Episode 112: The Long Way Round");
    card.model().artist.set("Low Water Radio");
    card.model().duration.set(3120.0);
    card.model().hasPlayer.set(true);
    card.start();
    scheduler.advance(std::chrono::milliseconds(300));
    session.lock();
    scheduler.runPending();
    scheduler.advance(std::chrono::milliseconds(220) + intoEntrance);
    card.root().setSize(QSizeF(440, 210), 2.0);
    card.root().drawFrame();
  }

  // First: frames left by an earlier run are dropped before the card asks for its own.
  struct FreshFrames {
    FreshFrames() { tk::FrameScheduler::instance().reset(); }
    ~FreshFrames() { tk::FrameScheduler::instance().reset(); }
  } freshFrames;
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scope{scheduler};
  platform::MemoryLogger logger;
  platform::SimulatedScreens screens{{platform::SimulatedScreens::makeScreen(1512, 982, 37, 32)}};
  platform::SimulatedPanelWindow panel{scheduler};
  platform::SimulatedSessionMonitor session{scheduler};
  platform::SimulatedPreferencesStore preferences;
  platform::SimulatedCoreAudio audio;
  platform::SimulatedWindowServer windowServer;
  runner::OrbelSpace orbelSpace{windowServer, logger};
  runner::LockScreenCard card{
      runner::LockScreenCardServices{scheduler, screens, panel, session, preferences, audio, orbelSpace}};
};

void paintCard(benchmark::State& state, tk::Duration intoEntrance) {
  ShownCard shown(intoEntrance);
  QImage image(880, 420, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2.0);
  for (auto _ : state) {
    bench::paintRoot(shown.card.root(), image);
  }
}

void BM_PaintLockCardAtRest(benchmark::State& state) { paintCard(state, std::chrono::seconds(2)); }
BENCHMARK(BM_PaintLockCardAtRest)->Unit(benchmark::kMicrosecond);

void BM_PaintLockCardMidEntrance(benchmark::State& state) { paintCard(state, std::chrono::milliseconds(150)); }
BENCHMARK(BM_PaintLockCardMidEntrance)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Widgets need an application; no display is needed to paint into an image.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
