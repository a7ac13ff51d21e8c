#include <gtest/gtest.h>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/icon.h"

namespace ui {
namespace {

// Every glyph the transfer, shelf and screenshot cards name is in the installed icon font.
TEST(FileCardGlyphs, EveryNamedGlyphExists) {
  tk::ensureGuiApplication();
  for (const char* name : {"arrow_downward", "arrow_upward", "copy_all", "folder_zip", "swap_vert", "pause", "play_arrow",
                           "close", "folder_open", "insert_drive_file", "folder", "text_snippet", "drag_indicator",
                           "image", "warning", "check"}) {
    EXPECT_TRUE(tk::iconGlyphExists(tk::IconFont::material, name)) << name;
  }
}

}  // namespace
}  // namespace ui
