/*
 * Installs the controller on a simulated status bar and reads back what it left there: the item,
 * its menu, its image and the log lines. The fakes are fixture members, so a test sets their state
 * first, then builds a controller on them and calls install. The icon has two sources, a file
 * found through the image assets or a drawing made in code, and the last two tests take one each.
 */
#include "macos/Runner/panel/StatusItemController.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QTemporaryDir>

#include "platform/test_qt_app.h"

namespace runner {
namespace {

class StatusItemControllerTest : public ::testing::Test {
 protected:
  StatusItemControllerTest() { testing_support::qtApp(); }

  platform::SimulatedStatusBar statusBar;
  // An empty folder list finds no designed icon, so tests using this get the drawn one.
  platform::ImageAssets noAssets{QStringList{}};
  platform::SimulatedApplication application;
  platform::MemoryLogger logger;
};

TEST_F(StatusItemControllerTest, InstallsOneItemWithTheQuitCommand) {
  StatusItemController controller(statusBar, noAssets, application, logger);
  controller.install();
  // The second install must change nothing: one item and one log line are expected below.
  controller.install();

  ASSERT_EQ(statusBar.items().size(), 1u);
  EXPECT_EQ(logger.lines(), std::vector<std::string>{"StatusItem: installed, visible=true"});
  const auto& item = *statusBar.items().front();
  EXPECT_EQ(item.toolTip(), "Marovell");
  EXPECT_EQ(item.accessibleName(), "Marovell");
  EXPECT_TRUE(item.isTemplate());
  EXPECT_FALSE(item.autoEnablesItems());
  ASSERT_EQ(item.menu().size(), 1u);
  EXPECT_EQ(item.menu()[0].title, "Quit Marovell");
  EXPECT_EQ(item.menu()[0].keyEquivalent, "q");

  // Checked before and after the choice, so it is the menu command that ends the application, not
  // the install.
  EXPECT_FALSE(application.isTerminated());
  EXPECT_TRUE(item.choose("Quit Marovell"));
  EXPECT_TRUE(application.isTerminated());
}

TEST_F(StatusItemControllerTest, LogsTheItemsVisibility) {
  // Set before install, because the log line records the visibility found at that moment.
  statusBar.setVisible(false);
  StatusItemController controller(statusBar, noAssets, application, logger);
  controller.install();
  EXPECT_EQ(logger.count("StatusItem: installed, visible=false"), 1u);
}

TEST_F(StatusItemControllerTest, DrawsThePillAndDotWithoutADesignedIcon) {
  StatusItemController controller(statusBar, noAssets, application, logger);
  controller.install();
  const QImage icon = statusBar.items().front()->image();
  EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(18, 18));

  // Points measured from the icon's top-left; the drawing is symmetric top to bottom.
  const auto alphaAt = [&](double x, double y) {
    // Turns points into pixels, cutting off fractions: at a ratio of 2, x = 15.25 becomes 30.5 and
    // then pixel 30.
    const double scale = icon.devicePixelRatio();
    return icon.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale)).alpha();
  };
  EXPECT_EQ(alphaAt(6, 9), 255);      // inside the pill
  EXPECT_EQ(alphaAt(15.25, 9), 255);  // inside the dot
  EXPECT_EQ(alphaAt(11.75, 9), 0);    // between them
  EXPECT_EQ(alphaAt(6, 3), 0);        // above the pill
  EXPECT_EQ(alphaAt(0.5, 0.5), 0);
  // Raw pixels here, not points: at a ratio of 2 this is (6, 9) again, inside the pill.
  EXPECT_EQ(icon.pixelColor(12, 18).black(), 255);
  EXPECT_EQ(logger.count("StatusItem: using", true), 0u);
}

TEST_F(StatusItemControllerTest, PrefersTheDesignedIcon) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Unlike the 18 by 18 points of the drawn icon, so the size alone tells which one was used.
  QImage designed(40, 32, QImage::Format_ARGB32);
  designed.fill(Qt::black);
  ASSERT_TRUE(designed.save(folder.filePath("StatusBarIcon.png")));
  platform::ImageAssets assets{QStringList{folder.path()}};

  StatusItemController controller(statusBar, assets, application, logger);
  controller.install();
  EXPECT_EQ(logger.count("StatusItem: using the designed icon (40x32 pt)"), 1u);
  EXPECT_EQ(statusBar.items().front()->image().size(), QSize(40, 32));
  EXPECT_TRUE(statusBar.items().front()->isTemplate());
}

}  // namespace
}  // namespace runner
