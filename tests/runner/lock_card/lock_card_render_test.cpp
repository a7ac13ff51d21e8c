// The card's main states painted offscreen at device pixel ratio 2 in both
// inks: each draws, keeps to the card's frame and shows its telling text.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <limits>

#include "macos/Runner/lock_card/LockCardView.h"
#include "runner/lock_card/lock_card_views_fixture.h"

namespace runner {
namespace {

class LockCardRenderTest : public testing::TestWithParam<tk::ColorScheme>,
                           protected testing_support::LockCardViewsFixture {
 protected:
  LockCardRenderTest() {
    tk::ColorSchemeSettings::setColorScheme(GetParam());
    model.presented.set(true);
  }

  // Paints the card after `arrange`, once every transition has run.
  QImage render(const std::function<void()>& arrange) {
    arrange();
    tester.pumpView(tk::make<LockCardView>(model), {392, 162});
    settle();
    return tester.paint(2.0);
  }
  static bool inked(const QImage& image, QPointF at) { return tk::ViewTester::colorAt(image, at).alpha() > 0; }
};

TEST_P(LockCardRenderTest, Playing) {
  const QImage image = render([] {});
  EXPECT_EQ(image.size(), QSize(784, 324));
  EXPECT_TRUE(tester.hasText("Harbour Lights"));
  EXPECT_TRUE(tester.hasText("The Tidewaters"));
  EXPECT_TRUE(tester.hasSemanticsLabel("Pause"));
  EXPECT_TRUE(inked(image, {16 + 28, 16 + 28}));  // the artwork's placeholder
  EXPECT_TRUE(inked(image, {60, 92}));            // the track
}

TEST_P(LockCardRenderTest, PausedGreysTheBars) {
  const QImage image = render([this] { model.isPlaying.set(false); });
  EXPECT_TRUE(tester.hasSemanticsLabel("Play"));
  const QColor bar = tk::ViewTester::colorAt(image, {356 + 1.5, 28 + 6.5});
  EXPECT_EQ(bar.red(), bar.green());
}

TEST_P(LockCardRenderTest, SpokenWord) {
  render([this] { model.isSpokenWord.set(true); });
  EXPECT_TRUE(tester.hasSemanticsLabel("Playback speed 1.0x"));
  EXPECT_TRUE(tester.hasSemanticsLabel("Back 15 Seconds"));
}

TEST_P(LockCardRenderTest, DetailsHiddenIsCompactWithTheBadge) {
  const QImage image = render([this] { model.hideDetails.set(true); });
  EXPECT_TRUE(tester.hasText("Now Playing"));
  EXPECT_TRUE(tester.hasText("Hidden on Lock Screen"));
  EXPECT_FALSE(tester.hasText("0:20"));
  EXPECT_TRUE(inked(image, {16 + 48, 16 + 48}));  // the lock badge
  EXPECT_FALSE(inked(image, {200, 150}));         // nothing below the compact card
}

TEST_P(LockCardRenderTest, UnknownDurationIsCompact) {
  render([this] { model.duration.set(std::nullopt); });
  EXPECT_FALSE(tester.hasText("0:20"));
  EXPECT_TRUE(tester.hasText("Harbour Lights"));
}

TEST_P(LockCardRenderTest, PickerWithOneDevice) {
  audio.removeDevice(kHeadphones);
  render([this] { model.toggleOutputPicker(); });
  EXPECT_TRUE(tester.hasText("Audio Output"));
  EXPECT_TRUE(tester.hasText("No other audio devices found"));
}

TEST_P(LockCardRenderTest, PickerConnectingAndFailed) {
  audio.setWriteFails(platform::kAudioSystemObject, {platform::audio_property::kDefaultOutputDevice}, true);
  render([this] {
    model.toggleOutputPicker();
    model.pickOutput(model.outputDevices()[1]);
  });
  // Settling ran past the switch: it failed and shows the banner.
  EXPECT_TRUE(tester.hasText("Couldn't connect to Studio Headphones"));
  model.pickOutput(model.outputDevices()[1]);
  tester.pump();
  EXPECT_TRUE(tester.hasText("Connecting…"));
}

TEST_P(LockCardRenderTest, UnsupportedVolume) {
  // A device without a volume of its own: presenting reads it as such.
  audio.removeDevice(kSpeakers);
  audio.addDevice({.id = kSpeakers, .name = "HDMI Display", .volumes = {}});
  audio.setDefaultOutputDevice(kSpeakers);
  const QImage image = render([] {});
  EXPECT_FALSE(model.volumeSupported());
  // A dim track with no knob or fill.
  EXPECT_TRUE(inked(image, {16 + 24 + 2, 114 + 14}));
  EXPECT_LT(tk::ViewTester::colorAt(image, {16 + 24 + 2, 114 + 14}).alpha(), 40);
}

TEST_P(LockCardRenderTest, AnOverlongTitleFadesAtItsEnd) {
  const QImage image = render([this] {
    model.title.set("Episode 112: The Long Way Round, or How the Harbour Lights Were Lit Again");
  });
  // Nothing past the line's 258 points; the text's last points are faded.
  for (double x = 84 + 259; x < 356; x += 2) EXPECT_FALSE(inked(image, {x, 30})) << x;
  const auto strongest = [&](double from, double to) {
    int alpha = 0;
    for (double x = from; x < to; x += 0.5) alpha = std::max(alpha, tk::ViewTester::colorAt(image, {x, 30}).alpha());
    return alpha;
  };
  EXPECT_GT(strongest(84 + 100, 84 + 140), 200);
  EXPECT_LT(strongest(84 + 254, 84 + 258), 70);
}

INSTANTIATE_TEST_SUITE_P(BothInks, LockCardRenderTest, testing::Values(tk::ColorScheme::dark, tk::ColorScheme::light),
                         [](const testing::TestParamInfo<tk::ColorScheme>& info) {
                           return info.param == tk::ColorScheme::dark ? std::string("Dark") : std::string("Light");
                         });

}  // namespace
}  // namespace runner
