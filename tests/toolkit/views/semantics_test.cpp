/*
 * Builds a column of labelled nodes and looks them up by label, checking whether each counts as a
 * button and whether tapping it runs an action. The callbacks append to a shared list, which at
 * the end tells which actions really ran.
 */
#include <gtest/gtest.h>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"

namespace {

using tk::make;

TEST(SemanticsTest, ButtonsAreFoundByLabelAndTheirTapRuns) {
  tk::ViewTester tester;
  std::vector<std::string> taps;
  auto button = [&](const char* label, bool withAction, tk::ViewPtr child = nullptr) {
    tk::Semantics::Props props{.label = label, .excludeSemantics = true, .button = true};
    // The label is captured by value, because the callback runs after this lambda has returned.
    if (withAction) props.onTap = [&taps, label] { taps.push_back(label); };
    return make<tk::Semantics>(child ? child : make<tk::SizedBox>(40.0, 20.0), props);
  };
  tester.pumpView(make<tk::Column>(std::vector<tk::ViewPtr>{
                      button("Open Zoom", true, make<tk::Text>("Open")),
                      button("Retry", false),
                      make<tk::Semantics>(make<tk::SizedBox>(40.0, 20.0), tk::Semantics::Props{.label = "Playing."}),
                  }),
                  {200, 100});

  struct Case {
    const char* label;
    bool isButton;
    bool tapped;
  };
  const std::vector<Case> cases = {
      {"Open Zoom", true, true},  // its visible "Open" is hidden under the button's node
      {"Retry", true, false},     // a button with no action to run
      {"Playing.", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto node = tester.findSemantics(c.label);
    // Stops here when no node is found, since the next line dereferences the result.
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->isButton, c.isButton);
    EXPECT_EQ(tester.tapSemantics(c.label), c.tapped);
  }
  EXPECT_FALSE(tester.tapSemantics("Open"));
  EXPECT_FALSE(tester.hasSemanticsLabel("Open"));
  // A single entry shows that neither the failed taps nor the hidden label ran an action.
  EXPECT_EQ(taps, std::vector<std::string>{"Open Zoom"});
}

}  // namespace
