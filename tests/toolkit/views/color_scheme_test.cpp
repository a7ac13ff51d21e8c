/*
 * Changes the application palette and checks the light or dark scheme derived from its window
 * colour, how a scheme set by hand overrides it, and who is told. Palette and setting are both
 * shared by the whole process, so the fixture resets them around each test. The last test goes one
 * step further and shows that a view which read the scheme while building is built again after a
 * change.
 */
#include "toolkit/views/color_scheme.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/text.h"

namespace tk {
namespace {

// Gives the application a palette of the test's own and takes it back after.
class ColorSchemeTest : public ::testing::Test {
 protected:
  ColorSchemeTest() { ColorSchemeSettings::reset(); }
  // The palette goes back first, so that the setting, once reset, follows the application's own
  // colours again and not the test's.
  ~ColorSchemeTest() override {
    QGuiApplication::setPalette(original_);
    ColorSchemeSettings::reset();
  }
  // Starts from the current palette and replaces one role, so the other colours stay as they were.
  static void useWindowColor(QColor color) {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, color);
    QGuiApplication::setPalette(palette);
  }

  const QPalette original_ = QGuiApplication::palette();
};

TEST_F(ColorSchemeTest, ADarkWindowColourInThePaletteMeansDark) {
  struct Case {
    const char* name;
    QColor window;
    ColorScheme expected;
  };
  // The border lies between 127 and 128 for greys: 0x7F counts as dark and 0x80 as light.
  const Case cases[] = {
      {"near black", QColor(0x20, 0x20, 0x20), ColorScheme::dark},
      {"just below the middle", QColor(0x7F, 0x7F, 0x7F), ColorScheme::dark},
      {"the middle", QColor(0x80, 0x80, 0x80), ColorScheme::light},
      {"a light grey", QColor(0xEC, 0xEC, 0xEC), ColorScheme::light},
      {"a dark blue", QColor(0x10, 0x20, 0x50), ColorScheme::dark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useWindowColor(c.window);
    ColorSchemeSettings::reset();
    EXPECT_EQ(ColorSchemeSettings::colorScheme(), c.expected);
  }
}

TEST_F(ColorSchemeTest, FollowsThePaletteUntilSetAndTellsItsListeners) {
  useWindowColor(QColor(0xEC, 0xEC, 0xEC));
  ASSERT_FALSE(ColorSchemeSettings::isDark());
  int changes = 0;
  const ListenerId id = ColorSchemeSettings::addListener([&changes] { ++changes; });

  useWindowColor(QColor(0x20, 0x20, 0x20));
  EXPECT_TRUE(ColorSchemeSettings::isDark()) << "the desktop turned dark";
  EXPECT_EQ(changes, 1);
  // The palette changes but the scheme derived from it does not, so listeners are not called.
  useWindowColor(QColor(0x30, 0x30, 0x30));
  EXPECT_EQ(changes, 1) << "still dark";

  ColorSchemeSettings::setColorScheme(ColorScheme::light);
  EXPECT_FALSE(ColorSchemeSettings::isDark());
  EXPECT_EQ(changes, 2);
  useWindowColor(QColor(0x10, 0x10, 0x10));
  EXPECT_FALSE(ColorSchemeSettings::isDark()) << "a set scheme holds";
  EXPECT_EQ(changes, 2);

  ColorSchemeSettings::reset();
  EXPECT_TRUE(ColorSchemeSettings::isDark()) << "the palette again";
  ColorSchemeSettings::removeListener(id);
  ColorSchemeSettings::setColorScheme(ColorScheme::light);
  // Two steps were silent. The reset turned the scheme from light to dark while the listener was
  // still registered, yet did not call it; the later change came after its removal.
  EXPECT_EQ(changes, 2);
}

// Shows the scheme it read while building.
class SchemeReader final : public StatelessView {
 public:
  ViewPtr build(BuildContext&) const override {
    // The scheme is read from the setting and not passed in, so the view itself carries nothing
    // that would differ after a change.
    return make<Text>(ColorSchemeSettings::isDark() ? "dark" : "light");
  }
};

TEST_F(ColorSchemeTest, AChangeRebuildsTheViewsThatReadIt) {
  ColorSchemeSettings::setColorScheme(ColorScheme::light);
  ViewTester tester;
  tester.pumpView(make<SchemeReader>());
  EXPECT_TRUE(tester.hasText("light"));
  ColorSchemeSettings::setColorScheme(ColorScheme::dark);
  // The rebuild happens in this pump, not inside the setter.
  tester.pump();
  EXPECT_TRUE(tester.hasText("dark"));
}

}  // namespace
}  // namespace tk
