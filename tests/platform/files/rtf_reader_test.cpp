/*
 * Feeds short RTF documents to the reader and compares the UTF-8 text it returns. Malformed input
 * must give no value at all, not the part read so far.
 */
#include "platform/files/rtf_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

TEST(RtfReaderTest, ReadsThePlainTextOrNothing) {
  struct Case {
    const char* name;
    std::string rtf;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"plain run", R"({\rtf1 Hello world})", "Hello world"},
      {"formatting groups keep their text", R"({\rtf1 a {\b bold} {\i{\ul deep}} z})", "a bold deep z"},
      {"paragraphs, lines and tabs", R"({\rtf1 one\par two\line three\tab four})", "one\ntwo\nthree\tfour"},
      {"escaped braces and backslash", R"({\rtf1 \{x\} \\ y})", "{x} \\ y"},
      {"\\u with its one-character fallback", R"({\rtf1 caf\u233?s})", "caf\xC3\xA9s"},
      {"\\uc2 skips two fallback characters", R"({\rtf1\uc2 \u8364 EU!})", "\xE2\x82\xAC!"},
      {"negative \\u", R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"},
      {"\\'hh in Windows-1252", R"({\rtf1 na\'efve \'80})", "na\xC3\xAFve \xE2\x82\xAC"},
      {"hidden destinations",
       R"({\rtf1{\fonttbl{\f0 Helvetica;}}{\colortbl;\red0\green0\blue0;}{\*\generator Writer;}{\info{\title T}}Shown})",
       "Shown"},
      {"unknown \\* destination", R"({\rtf1 a{\*\custom hidden text}b})", "ab"},
      {"binary data skipped", "{\\rtf1 a{\\pict\\bin2 {}}b}", "ab"},
      {"text after the document is not read", R"({\rtf1 in} out)", "in"},
      {"the control word's space is eaten", R"({\rtf1\b  two spaces})", " two spaces"},
      {"not RTF", "Hello", std::nullopt},
      {"empty", "", std::nullopt},
      {"unbalanced: a closing brace too many", "}{\\rtf1 x}", std::nullopt},
      {"unbalanced: never closed", R"({\rtf1 a {\b b})", std::nullopt},
      {"truncated escape", "{\\rtf1 a\\", std::nullopt},
      {"truncated hex", "{\\rtf1 a\\'4", std::nullopt},
      {"bad hex", R"({\rtf1 \'zz})", std::nullopt},
      {"\\bin longer than the input", "{\\rtf1 \\bin99 ab}", std::nullopt},
      {"\\u out of range", R"({\rtf1 \u99999?})", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plainTextOfRtf(c.rtf), c.text) << c.name;
  }
}

TEST(RtfReaderTest, RefusesNestingBeyondItsDepth) {
  // The outer brace makes kRtfMaxDepth + 2 levels, closed by as many braces, so depth is the only
  // reason to refuse.
  const std::string deep = "{\\rtf1 " + std::string(kRtfMaxDepth + 1, '{') + "x" + std::string(kRtfMaxDepth + 2, '}');
  EXPECT_EQ(plainTextOfRtf(deep), std::nullopt);
  // One outer and kRtfMaxDepth - 1 inner groups reach exactly the limit, which is still allowed.
  const std::string fits = "{\\rtf1 " + std::string(kRtfMaxDepth - 1, '{') + "x" + std::string(kRtfMaxDepth, '}');
  EXPECT_EQ(plainTextOfRtf(fits), "x");
}

}  // namespace
}  // namespace platform
