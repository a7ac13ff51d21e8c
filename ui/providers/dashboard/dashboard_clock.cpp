/*
 * Shows the local time as one line of text that renews itself. Each reading of the clock also
 * books the next, so a single one-shot timer is pending until the view is disposed.
 */
#include "ui/providers/dashboard/dashboard_clock.h"

#include "ui/providers/common/local_time.h"

namespace ui {
namespace {

class DashboardClockState final : public tk::State<DashboardClock> {
 public:
  void initState() override { readAndSchedule(); }
  void dispose() override { timer_.cancel(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    return tk::Text::singleLine(clockText(now_), view().style);
  }

 private:
  void readAndSchedule() {
    now_ = dashboardClockNow();
    // Measured from the reading just shown: at 09:05:20.000 the timer waits 40.05 s, and the next
    // reading falls at 09:06:00.050, past the change of minute.
    const auto delay = nextDashboardClockTick(now_) - now_;
    timer_ = tk::Timer::singleShot(delay, [this] {
      if (!mounted()) return;
      setState([this] { readAndSchedule(); });
    });
  }

  tk::WallTime now_{};
  tk::Timer timer_;
};

}  // namespace

tk::WallTime dashboardClockNow() { return tk::Scheduler::instance().now(); }

tk::WallTime nextDashboardClockTick(tk::WallTime now) { return startOfNextMinute(now) + tk::milliseconds(50); }

tk::TextStyle DashboardClock::defaultStyle() {
  return tk::TextStyle{.size = 14, .weight = 600, .color = Qt::white, .tabularFigures = true};
}

std::unique_ptr<tk::StateBase> DashboardClock::createState() const { return std::make_unique<DashboardClockState>(); }

}  // namespace ui
