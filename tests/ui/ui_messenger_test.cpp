#include "ui/ui_messenger.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

// A release build has no assert to catch a channel made before the entry ran.
TEST(UiMessengerDeathTest, UsedWhileUnsetStopsWithAMessageInEveryBuild) {
  setUiMessenger(nullptr);
  EXPECT_DEATH(uiMessenger(), "before the UI messenger was set");
}

}  // namespace
}  // namespace ui
