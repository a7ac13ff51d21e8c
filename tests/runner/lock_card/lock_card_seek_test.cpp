// A seek on the card's scrubber reaches the UI layer through the card's
// channel, as the same "command" a skip sends.
#include <gtest/gtest.h>

#include <vector>

#include "macos/Runner/lock_card/LockCardChannel.h"
#include "macos/Runner/lock_card/ProgressBlock.h"
#include "runner/lock_card/lock_card_fixture.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/view_tester.h"

namespace runner {
namespace {

class LockCardSeekTest : public testing::Test, protected testing_support::LockCardFixture {};

TEST_F(LockCardSeekTest, AClickOnTheTrackReachesTheUiAsASeekCommand) {
  tk::MessageBus bus{scheduler};
  LockCardChannel channel{*card, applications, scheduler};
  channel.registerOn(bus.host());
  tk::MethodChannel ui(bus.ui(), "marovell/lock-card");
  std::vector<tk::Value> commands;
  // Installed before the tap so that the command finds a listener. Other methods are answered too
  // but not recorded.
  ui.setMethodCallHandler([&](const tk::MethodCall& call, tk::MethodResult result) {
    if (call.method == "command") commands.push_back(call.arguments);
    result.success();
  });
  model().duration.set(300.0);

  tk::ViewTester tester(scheduler);
  tester.pumpView(tk::make<ProgressBlock>(model(), Ink{true}), {392, 162});
  // 70 of the track's 280 points is a quarter, and a quarter of 300 s is the expected 75 s.
  tester.tap(QPointF(56 + 70, 92));
  tester.pump();
  // The bus shares the manual scheduler, so pending deliveries are run here before the commands
  // are compared.
  scheduler.runPending();
  const std::vector<tk::Value> expected{tk::Value(tk::mapOf({{"kind", "seek"}, {"seconds", 75.0}}))};
  // Comparing the whole list also proves that one click sends a single command.
  EXPECT_EQ(commands, expected);
}

}  // namespace
}  // namespace runner
