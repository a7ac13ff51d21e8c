/*
 * Checks how the contents of a drag become a list of type names, and how such a list is matched
 * against the types a receiver wants.
 */
#include "platform/windows/dragging.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <functional>

#include "platform/test_qt_app.h"

namespace platform {
namespace {

TEST(DraggingTest, NamesWhatADragCarries) {
  testing_support::qtApp();
  struct Case {
    const char* name;
    // QMimeData is a QObject and cannot be copied into a table, so each case brings a function
    // that fills a fresh one.
    std::function<void(QMimeData&)> fill;
    QStringList expected;
  };
  const Case cases[] = {
      {"local file", [](QMimeData& d) { d.setUrls({QUrl::fromLocalFile("/tmp/a.txt")}); }, {kFileUrlType}},
      {"web link only", [](QMimeData& d) { d.setUrls({QUrl("https://example.org/")}); }, {}},
      {"plain text", [](QMimeData& d) { d.setText("hello"); }, {kStringType}},
      {"html", [](QMimeData& d) { d.setHtml("<b>hi</b>"); }, {kHtmlType}},
      {"rtf", [](QMimeData& d) { d.setData("text/rtf", "{\\rtf1 hi}"); }, {kRtfType}},
      {"image only", [](QMimeData& d) { d.setData("image/png", "\x89PNG"); }, {kImageType}},
      {"other format", [](QMimeData& d) { d.setData("application/x-thing", "x"); }, {"application/x-thing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMimeData data;
    c.fill(data);
    // The lists must match exactly: a web link yields no file type, and an unknown format keeps
    // its own name.
    EXPECT_EQ(pasteboardTypesOf(data), c.expected);
  }
}

TEST(DraggingTest, CarriesAnyOfLooksForOneWantedType) {
  DraggingInfo info;
  info.types = {kImageType, kStringType};
  // One shared type is enough: the string type is carried although the file type is not.
  EXPECT_TRUE(info.carriesAnyOf({kFileUrlType, kStringType}));
  EXPECT_FALSE(info.carriesAnyOf({kFileUrlType, kHtmlType}));
  EXPECT_FALSE(DraggingInfo{}.carriesAnyOf({kStringType}));
}

}  // namespace
}  // namespace platform
