/*
 * Checks the wording and the geometry of the call views without building any view. CallCopy turns
 * a call event and an optional length into display and spoken texts, falling back when the title
 * or app name is blank. CallLayouts supplies rectangles, either computed for a collapsed width or
 * taken from constant tables, and fitted() adapts a table to another width. The expected
 * coordinates are written out as numbers, so a change to a table or a gap has to be made here too.
 */
#include "ui/providers/calls/call_layouts.h"

#include <gtest/gtest.h>

#include "ui/providers/calls/call_activity.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// Takes the four edges, not a position and a size. QRectF stores width and height and derives
// right and bottom by adding, so the tiny tolerance absorbs rounding.
void expectRect(const QRectF& actual, double left, double top, double right, double bottom) {
  EXPECT_NEAR(actual.left(), left, 1e-9);
  EXPECT_NEAR(actual.top(), top, 1e-9);
  EXPECT_NEAR(actual.right(), right, 1e-9);
  EXPECT_NEAR(actual.bottom(), bottom, 1e-9);
}

CallEvent callOf(CallState state, std::optional<std::string> title, std::string app, bool video) {
  CallEvent e;
  e.id = "c1";
  e.state = state;
  e.title = std::move(title);
  e.appName = std::move(app);
  e.video = video;
  return e;
}

// The length is spoken only when there is one, and zero counts as one: 0 s reads 00:00, while
// nullopt leaves it out. Hours appear only when needed: 65 s is 01:05, and 3725 s is 3600 + 120 +
// 5, so 1:02:05. An app name of blanks counts as none. Without a title the app name serves as the
// name, so the subtitle shows the kind of call in its place.
TEST(CallCopyTest, SubtitleAndSemanticsOverStateTitleAppAndKind) {
  const auto live = CallState::inCall;
  const auto ended = CallState::ended;
  struct Row {
    CallState state;
    std::optional<std::string> title;
    std::string app;
    bool video;
    std::optional<tk::Duration> length;
    QString subtitle;
    QString semantics;
  };
  const Row rows[] = {
      {ended, "Standup", "Slack", false, 65s, "Slack \u00B7 Call ended", "Call ended, 01:05."},
      {ended, "Standup", " ", false, std::nullopt, "Call ended", "Call ended."},
      {ended, std::nullopt, "Zoom", true, 3725s, "Video \u00B7 Call ended", "Call ended, 1:02:05."},
      {ended, std::nullopt, "", false, 0s, "Call ended", "Call ended, 00:00."},
      {live, "Design review", "Zoom", false, std::nullopt, "Zoom \u00B7 Voice",
       "In a voice call, Design review on Zoom."},
      {live, "Design review", "", true, std::nullopt, "Video", "In a video call, Design review."},
      {live, std::nullopt, "  Zoom ", false, std::nullopt, "Voice \u00B7 Live", "In a voice call, Zoom on Zoom."},
      {live, std::nullopt, "", true, std::nullopt, "Active call \u00B7 Video", "Call in progress."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.subtitle.toStdString());
    const CallCopy copy(callOf(row.state, row.title, row.app, row.video), row.length);
    EXPECT_EQ(copy.subtitle(), row.subtitle);
    EXPECT_EQ(copy.semantics(), row.semantics);
  }
}

// Surrounding whitespace is trimmed before the fallback is chosen. With neither title nor app,
// each text has a word of its own: a full phrase for the running call, "Call" once ended, and
// lower-case "call" for the open label.
TEST(CallCopyTest, NamesFallBackFromTitleToAppToAWord) {
  struct Row {
    std::optional<std::string> title;
    std::string app;
    QString name, endedName, openLabel;
  };
  const Row rows[] = {
      {"Design review", "Zoom", "Design review", "Design review", "Zoom"},
      {std::nullopt, "  Zoom  ", "Zoom", "Zoom", "Zoom"},
      {"   ", "\tSlack", "Slack", "Slack", "Slack"},  // a blank title is no title
      {std::nullopt, "", "Call in progress", "Call", "call"},
  };
  for (const Row& row : rows) {
    const CallCopy copy(callOf(CallState::inCall, row.title, row.app, true));
    EXPECT_EQ(copy.name(), row.name);
    EXPECT_EQ(copy.endedName(), row.endedName);
    EXPECT_EQ(copy.openLabel(), row.openLabel);
    EXPECT_EQ(copy.hasTitle(), row.title && row.title != "   ");
    // No length was passed to the constructor, so there must be no text for it, not even 00:00.
    EXPECT_FALSE(copy.lengthText());
  }
}

// The row is laid out from the right edge. The duration takes the last 50, so it starts at 187;
// the 6 wide dot ends 4.6 before it, at 182.4; the name stops 8 before the dot, at 168.4.
TEST(CallLayoutsTest, CollapsedAt237) {
  const CallLayout live = CallLayouts::collapsed(237);
  EXPECT_EQ(live.size, QSizeF(237, 41));
  expectRect(live.mark, 0, 7, 26, 33);
  expectRect(live.name.rect, 35, 12, 168.4, 28);
  ASSERT_TRUE(live.dot);
  expectRect(*live.dot, 176.4, 17, 182.4, 23);
  EXPECT_FALSE(live.endedIcon);
  expectRect(live.duration.rect, 187, 12, 237, 28);
  EXPECT_EQ(live.duration.fontSize, 12);
  EXPECT_EQ(live.duration.weight, 600);
  EXPECT_FALSE(live.subtitle || live.divider || live.open || live.endedLabel);

  // An ended call has an 11 wide icon in place of the dot. It starts further left, at 170.6, so
  // the name gives up 5.8 and ends at 162.6.
  const CallLayout ended = CallLayouts::collapsed(237, true);
  expectRect(ended.name.rect, 35, 12, 162.6, 28);
  EXPECT_FALSE(ended.dot);
  ASSERT_TRUE(ended.endedIcon);
  expectRect(*ended.endedIcon, 170.6, 14.5, 181.6, 25.5);

  // With neither dot nor icon the name runs up to 8 before the duration: 187 - 8 = 179.
  const CallLayout dotless = CallLayouts::collapsed(237, false, false);
  expectRect(dotless.name.rect, 35, 12, 179, 28);
  EXPECT_FALSE(dotless.dot || dotless.endedIcon);
}

// The ended card shares the joined card's name slot but drops the dot and the open button. Its
// icon and label take their places, and the duration keeps its width of 90, shifted left by 0.6.
TEST(CallLayoutsTest, ConstantLayoutsHoldTheirTables) {
  expectRect(CallLayouts::ongoingFull().name.rect, 56.9, 11.3, 262.9, 29.3);
  expectRect(*CallLayouts::ongoingFull().open, 271, 26.85, 335.4, 51.15);
  expectRect(CallLayouts::ongoingPrimary().subtitle->rect, 43, 27.3, 185, 41.3);
  EXPECT_FALSE(CallLayouts::ongoingSecondary().subtitle);
  const CallLayout& joined = CallLayouts::joinedExpanded();
  expectRect(joined.mark, 13, 10.5, 55, 52.5);
  expectRect(*joined.divider, 12.5, 74, 335.5, 75);
  expectRect(*joined.dot, 12.5, 98.6, 22.5, 108.6);
  expectRect(joined.duration.rect, 30.8, 92.6, 120.8, 114.6);
  expectRect(*joined.open, 271, 92.45, 335.4, 116.75);
  const CallLayout& ended = CallLayouts::endedExpanded();
  EXPECT_EQ(ended.name, joined.name);
  EXPECT_FALSE(ended.dot || ended.open);
  expectRect(ended.duration.rect, 30.2, 92.6, 120.2, 114.6);
  expectRect(*ended.endedIcon, 13.2, 97.35, 25.7, 109.85);
  expectRect(*ended.endedLabel, 273.4, 94.6, 335.4, 112.6);
}

// The tables are drawn for a width of 348, and fitted() applies the difference. At 200 that is
// -148: the name shrinks from 206 to 58 and the open button moves from 271 to 123.
TEST(CallLayoutsTest, FittedStretchesTheTextsAndMovesTheTail) {
  const CallLayout& full = CallLayouts::ongoingFull();
  EXPECT_EQ(full.fitted(true, 348), full);

  const CallLayout narrow = full.fitted(false, 200);
  EXPECT_EQ(narrow.size, QSizeF(200, 98));
  EXPECT_DOUBLE_EQ(narrow.name.rect.width(), 58);
  EXPECT_DOUBLE_EQ(narrow.subtitle->rect.width(), 58);
  EXPECT_EQ(narrow.name.rect.topLeft(), full.name.rect.topLeft());
  EXPECT_DOUBLE_EQ(narrow.open->left(), full.open->left() - 148);
  // What moves depends on the layout: here the dot and duration stay put, while in the primary
  // layout below they sit at the tail and shift by 300 - 348 = -48.
  EXPECT_EQ(narrow.dot, full.dot);
  EXPECT_EQ(narrow.duration, full.duration);
  EXPECT_EQ(narrow.mark, full.mark);

  const CallLayout primary = CallLayouts::ongoingPrimary().fitted(true, 300);
  EXPECT_DOUBLE_EQ(primary.dot->left(), 220.1 - 48);
  EXPECT_DOUBLE_EQ(primary.duration.rect.left(), 230.2 - 48);

  // The text slots stay between 40 and 1000 wide however far the width goes.
  EXPECT_DOUBLE_EQ(full.fitted(false, 10).name.rect.width(), 40);
  EXPECT_DOUBLE_EQ(full.fitted(false, 2000).name.rect.width(), 1000);

  // 400 - 348 = 52, which moves only the label at the right; the divider keeps its table width.
  const CallLayout endedWide = CallLayouts::endedExpanded().fitted(false, 400);
  EXPECT_DOUBLE_EQ(endedWide.endedLabel->left(), 273.4 + 52);
  EXPECT_EQ(endedWide.endedIcon, CallLayouts::endedExpanded().endedIcon);
  EXPECT_EQ(endedWide.divider, CallLayouts::endedExpanded().divider);
}

}  // namespace
}  // namespace ui
