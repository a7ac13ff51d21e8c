// A call from the simulated desktop to the pill a person sees and back: the
// host's call channel feeding the real shell on one bus and one manual clock.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <chrono>
#include <optional>

#include "call_detection_fixture.h"
#include "macos/Runner/calls/CallActivityChannel.h"
#include "runner/temporary_system_log.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/text.h"
#include "ui/providers/calls/call_pill_parts.h"
#include "ui/shell/orbel_shell.h"
#include "ui/shell/orbel_window_channel.h"
#include "ui/shell/shell_core.h"
#include "ui/ui_messenger.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::kZoom;

class CallPillInHostTest : public testing::Test {
 protected:
  // The messenger and the host's handlers must be in place before the shell is pumped, because the
  // shell starts listening by itself. The global motion and window settings are reset first so
  // that nothing carries over from another test.
  CallPillInHostTest() {
    tk::MotionSettings::setReduceMotion(false);
    ui::OrbelWindowChannel::resetForTesting();
    ui::setUiMessenger(&bus.ui());
    channel.registerOn(bus.host());
    // The test plays the native window. Only the geometry request needs real data; the others get
    // an empty success so that the shell can carry on.
    window.setMethodCallHandler([](const tk::MethodCall& call, tk::MethodResult result) {
      if (call.method == "notchGeometry") {
        result.success(tk::mapOf({{"screenWidth", 1512.0},
                                  {"screenHeight", 982.0},
                                  {"safeAreaTop", 32.0},
                                  {"menuBarHeight", 37.0},
                                  {"backingScaleFactor", 2.0}}));
      } else {
        result.success();
      }
    });
    tester.pumpView(tk::make<ui::OrbelShell>(), {253, 41});
    advance(50ms);
    // The shell core exists only once the view tree is built. A failed search leaves null, which
    // the test body checks, as a constructor can't use fatal assertions.
    shell = ui::findShellCore(*tester.root().rootElement());
  }
  // The shell is replaced by an empty view first, so it is torn down while the messenger and the
  // window handler still exist.
  ~CallPillInHostTest() override {
    tester.pumpView(tk::SizedBox::shrink(), {253, 41});
    window.setMethodCallHandler(nullptr);
    ui::OrbelWindowChannel::resetForTesting();
    ui::setUiMessenger(nullptr);
    tk::MotionSettings::reset();
  }

  bool idle() { return !channel.adapter().isWindowReadInFlight() && channel.browserTabs().isIdle(); }
  void advance(tk::Duration d) {
    desktop.advance(d, [this] { return idle(); });
  }

  // The running length the pill shows, once it is not rolling.
  std::optional<QString> lengthShown() const {
    // Matches a text that is nothing but minutes and seconds, such as "00:05".
    static const QRegularExpression clock("^\\d\\d:\\d\\d$");
    for (tk::Element* e : tester.findAllOfType<tk::Text>()) {
      const QString& text = static_cast<const tk::Text&>(*e->view()).text;
      if (clock.match(text).hasMatch()) return text;
    }
    return std::nullopt;
  }

  testing_support::CallDesktop desktop;
  testing_support::TemporarySystemLog systemLog;
  tk::MessageBus bus{desktop.scheduler};
  CallActivityChannel channel{{desktop.audio, desktop.paths, desktop.bundles, desktop.applications,
                               desktop.accessibility, desktop.scripts, systemLog.tool, desktop.scheduler}};
  tk::MethodChannel window{bus.host(), std::string(ui::OrbelWindowChannel::kChannelName)};
  tk::ViewTester tester{desktop.scheduler};
  // Not owned: it points into the pumped view tree and is valid until the destructor replaces that
  // tree.
  ui::ShellCore* shell{nullptr};
};

TEST_F(CallPillInHostTest, ADetectedCallIsOpenedFromThePillAndEndsInItsEndedForm) {
  ASSERT_TRUE(shell);
  const auto zoom = desktop.addApp(kZoom, "zoom.us", 700, {"Zoom Meeting - Design review"});
  desktop.setAudio(zoom, true);
  advance(1500ms);
  // The call is published after 1.5 s; the extra time lets the pill finish arriving before its
  // text is read.
  advance(300ms);

  // The pill arrives with the call's name and its running length.
  ASSERT_TRUE(shell->stack().contains(ui::kCallActivityId));
  EXPECT_TRUE(tester.hasText("Design review"));
  // No camera line was logged, so the label speaks of a voice call.
  EXPECT_TRUE(tester.hasSemanticsLabel("In a voice call, Design review on Zoom."));
  const auto before = lengthShown();
  ASSERT_TRUE(before);
  advance(2s);
  const auto after = lengthShown();
  ASSERT_TRUE(after);
  // Both texts have the fixed form of two digits, colon, two digits, so comparing them as strings
  // orders them by time.
  EXPECT_GT(*after, *before) << "the length runs";

  // A tap expands it; Open sends "perform", which activates the app and raises its window.
  tester.tap(QPointF(126, 20));
  // The window handler above resizes nothing, so the test applies the expanded size itself.
  tester.setSize({360, 136});
  advance(1s);
  ASSERT_EQ(shell->lifecycle().state(), ui::LifecycleState::expanded);
  tk::Element* open = tester.findOfType<ui::OpenCapsule>();
  ASSERT_TRUE(open);
  tester.tap(open);
  tester.exitWindow();
  advance(100ms);
  EXPECT_EQ(desktop.applications.activations(), std::vector<std::int32_t>{700});
  ASSERT_TRUE(desktop.waitFor([&] { return !desktop.accessibility.performedActions().empty(); }));
  EXPECT_EQ(desktop.accessibility.performedActions()[0], std::make_pair(desktop.windows[0], std::string("AXRaise")));
  EXPECT_FALSE(shell->stack().contains(ui::kCallActivityId)) << "the pill leaves once the app is open";

  // The call ends off display: its ended form stays 2500 ms with its length.
  desktop.setAudio(zoom, false);
  // The ended form is on the stack for a limited time only, and one long advance could run past
  // it. The loop looks every 50 ms for up to 10 s, which covers the 6 s grace.
  std::optional<tk::Duration> endedFor;
  for (int i = 0; i < 200 && !endedFor; ++i) {
    advance(50ms);
    // The pill left the stack when the app was opened, so finding the call on top again means that
    // the ended form has arrived.
    if (auto top = shell->stack().top(); top && top->id == ui::kCallActivityId) endedFor = top->lifetime;
  }
  ASSERT_TRUE(endedFor);
  EXPECT_EQ(*endedFor, tk::Duration(2500ms));
  advance(500ms);
  const auto labels = tester.semanticsLabels();
  ASSERT_EQ(labels.size(), 1u);
  // Only the minutes are fixed: the call lasts well under one, while the seconds depend on when
  // the end is noticed.
  EXPECT_TRUE(labels[0].startsWith("Call ended, 00:")) << labels[0].toStdString();
  EXPECT_TRUE(lengthShown());
  // Together with the 500 ms above this makes 2600 ms, just past the lifetime of 2500 ms.
  advance(2100ms);
  EXPECT_FALSE(shell->stack().contains(ui::kCallActivityId));
}

}  // namespace
}  // namespace runner
