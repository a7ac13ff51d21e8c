#pragma once

// The real shell in a view tester on one manual clock, with the test host
// answering the window channel and serving the call stream.

#include <gtest/gtest.h>

#include "tests/ui/shell_test_host.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/text.h"
#include "ui/shell/orbel_shell.h"
#include "ui/shell/shell_core.h"

namespace ui::testing {

class ShellViewTest : public ::testing::Test {
 protected:
  ShellViewTest() : host_(scheduler_), tester_(scheduler_) {
    tk::MotionSettings::setReduceMotion(false);
    tester_.pumpView(tk::make<OrbelShell>(), {253, 41});
    tester_.pump(std::chrono::milliseconds(1));
    shell_ = findShellCore(*tester_.root().rootElement());
  }
  ~ShellViewTest() override {
    // Unmount the shell while the tester's tree still stands.
    tester_.pumpView(tk::SizedBox::shrink(), {253, 41});
    tk::MotionSettings::reset();
  }

  // Taps the pill open and lets the card settle at its full size.
  void expand() {
    shell_->lifecycle().handleTap();
    tester_.setSize({360, 136});
    tester_.pump(std::chrono::milliseconds(1000));
  }
  QColor at(QPointF p, double dpr = 1.0) { return tk::ViewTester::colorAt(tester_.paint(dpr), p); }
  // Where a Text showing exactly `text` lies; empty when none does.
  QRectF textRect(const QString& text) const {
    for (tk::Element* e : tester_.findAllOfType<tk::Text>())
      if (static_cast<const tk::Text&>(*e->view()).text == text) return tester_.rectOf(e);
    return {};
  }

  tk::ManualScheduler scheduler_;
  ShellTestHost host_;
  tk::ViewTester tester_;
  ShellCore* shell_{nullptr};
};

}  // namespace ui::testing
