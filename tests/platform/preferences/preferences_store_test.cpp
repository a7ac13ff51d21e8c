/*
 * Checks the in-memory SimulatedPreferencesStore that other tests build on: values keep their
 * kind, and absent, removed and unreadable entries give none.
 */
#include <gtest/gtest.h>

#include "platform/preferences/preferences_store.h"

namespace {

using platform::PlistDictionary;
using platform::PlistValue;
using platform::SimulatedPreferencesStore;

TEST(PreferencesStoreTest, KeepsKindsApartAndFindsNestedEntries) {
  SimulatedPreferencesStore store;
  store.setValue("com.example", "tree",
                 PlistValue(PlistDictionary{{"flag", PlistValue(true)}, {"count", PlistValue(std::int64_t{3})}}));
  const auto tree = store.value("com.example", "tree");
  ASSERT_TRUE(tree);
  ASSERT_TRUE(tree->find("flag"));
  EXPECT_TRUE(tree->find("flag")->get<bool>());
  // `get` answers only for the kind that was stored: a true flag does not pass for the integer 1.
  EXPECT_FALSE(tree->find("flag")->get<std::int64_t>());
  EXPECT_EQ(*tree->find("count")->get<std::int64_t>(), 3);
  EXPECT_EQ(tree->find("missing"), nullptr);
}

TEST(PreferencesStoreTest, AbsentRemovedAndUnreadableAnswerNone) {
  SimulatedPreferencesStore store;
  EXPECT_FALSE(store.value("com.example", "key"));
  store.setValue("com.example", "key", PlistValue("text"));
  EXPECT_EQ(*store.value("com.example", "key")->get<std::string>(), "text");
  store.setUnreadable(true);
  EXPECT_FALSE(store.value("com.example", "key"));
  store.setUnreadable(false);
  // Setting nullopt removes the entry. The store is made readable again first, or the none below
  // could come from that state.
  store.setValue("com.example", "key", std::nullopt);
  EXPECT_FALSE(store.value("com.example", "key"));
}

}  // namespace
