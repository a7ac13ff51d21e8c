/*
 * Turns RTF into UTF-8 text in one forward pass. read() looks at each byte: braces push and pop
 * group state, a backslash leads to control(), and the rest is text. control() hands over to
 * symbol() or word_(), and their output ends in emit(), which drops hidden text and joins
 * surrogate pairs. A false from these control methods ends the read with no result.
 */
#include "platform/files/rtf_reader.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F; 0 where none is defined.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Destinations whose text is never shown.
constexpr std::string_view kHiddenDestinations[] = {
    "fonttbl",  "colortbl", "stylesheet", "info",       "pict",         "header",    "headerl",   "headerr",
    "headerf",  "footer",   "footerl",    "footerr",    "footerf",      "footnote",  "object",    "themedata",
    "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "fldinst", "filetbl", "revtbl",
    "datastore", "latentstyles", "colorschememapping", "nonshppict", "shp", "mmathPr", "private"};

void appendUtf8(std::string& out, char32_t c) {
  // Surrogates and values beyond Unicode become U+FFFD, so the output stays valid UTF-8. A normal
  // case: U+20AC takes the three-byte branch and gives E2 82 AC.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t fromWindows1252(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) {
    const char32_t c = kWindows1252High[byte - 0x80];
    return c == 0 ? 0xFFFD : c;
  }
  // Outside 0x80 to 0x9F the byte's value is already its Unicode code point.
  return byte;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Good for one document: read() advances pos_ and moves out_ away. It keeps only a view, so the
// input must outlive the reader.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  std::optional<std::string> read() {
    // This only compares and leaves pos_ at 0, so the loop meets the first brace itself and pushes
    // the outermost group. From then on groups_ is not empty until read() returns, which group()
    // relies on.
    if (in_.substr(0, 5) != "{\\rtf") return std::nullopt;
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      if (c == '{') {
        if (groups_.size() >= kRtfMaxDepth) return std::nullopt;
        // A group starts with its parent's state, and changes made inside end with it. Text nested
        // in a hidden group is therefore hidden too.
        groups_.push_back(groups_.empty() ? Group{} : groups_.back());
        pendingSkip_ = 0;
      } else if (c == '}') {
        if (groups_.empty()) return std::nullopt;
        groups_.pop_back();
        pendingSkip_ = 0;
        flushSurrogate();
        // The document ends with its outermost group; what follows is not read.
        if (groups_.empty()) return std::move(out_);
      } else if (c == '\\') {
        if (!control()) return std::nullopt;
      } else if (c == '\r' || c == '\n') {
        // Line ends in the source are not text.
      } else {
        character(fromWindows1252(static_cast<unsigned char>(c)));
      }
    }
    // Ended inside the document: truncated.
    return std::nullopt;
  }

 private:
  struct Group {
    bool hidden{false};
    int unicodeSkip{1};
  };

  Group& group() { return groups_.back(); }

  void emit(char32_t c) {
    if (group().hidden) return;
    // A high surrogate waits here for its partner. For U+1F600 the units are D83D and DE00:
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Without a partner it becomes U+FFFD, and c is then
    // handled on its own.
    if (highSurrogate_ != 0) {
      const char32_t high = highSurrogate_;
      highSurrogate_ = 0;
      if (c >= 0xDC00 && c <= 0xDFFF) {
        appendUtf8(out_, 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00));
        return;
      }
      appendUtf8(out_, 0xFFFD);
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      highSurrogate_ = c;
      return;
    }
    appendUtf8(out_, c);
  }

  void flushSurrogate() {
    if (highSurrogate_ == 0) return;
    highSurrogate_ = 0;
    if (!groups_.empty() && !group().hidden) appendUtf8(out_, 0xFFFD);
  }

  // A character of the text, unless it is the fallback of a "\u" just read.
  void character(char32_t c) {
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    emit(c);
  }

  bool control() {
    if (pos_ >= in_.size()) return false;
    const char c = in_[pos_];
    if (!isLetter(c)) {
      ++pos_;
      return symbol(c);
    }
    const std::size_t start = pos_;
    while (pos_ < in_.size() && isLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
    const std::string_view word = in_.substr(start, pos_ - start);
    bool negative = false;
    std::optional<std::int64_t> parameter;
    if (pos_ < in_.size() && in_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_])) != 0) {
      const std::int64_t digit = in_[pos_++] - '0';
      const std::int64_t value = parameter.value_or(0);
      // Checked before the multiplication: the largest result is 10,000,000,009, so no run of
      // digits can overflow 64 bits.
      if (value > 1'000'000'000) return false;
      parameter = value * 10 + digit;
    }
    if (negative && !parameter) return false;
    if (negative) parameter = -*parameter;
    // One space ends the control word and is not text; a second one would be.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    return word_(word, parameter);
  }

  bool word_(std::string_view word, std::optional<std::int64_t> parameter) {
    if (word == "u") {
      if (!parameter) return false;
      std::int64_t code = *parameter;
      // RTF writes these units as signed 16-bit numbers: -3913 stands for 61623, which is 0xF0B7.
      if (code < 0) code += 65536;
      if (code < 0 || code > 0xFFFF) return false;
      emit(static_cast<char32_t>(code));
      pendingSkip_ = group().unicodeSkip;
      return true;
    }
    if (word == "uc") {
      if (!parameter || *parameter < 0 || *parameter > 16) return false;
      group().unicodeSkip = static_cast<int>(*parameter);
      return true;
    }
    if (word == "bin") {
      const std::int64_t length = parameter.value_or(0);
      // The raw bytes may contain braces or backslashes, so they are jumped over unread. The
      // length is checked against what remains, which keeps pos_ within the input.
      if (length < 0 || static_cast<std::uint64_t>(length) > in_.size() - pos_) return false;
      pos_ += static_cast<std::size_t>(length);
      return true;
    }
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return true;
    }
    for (const auto hidden : kHiddenDestinations) {
      if (word == hidden) {
        group().hidden = true;
        return true;
      }
    }
    if (word == "par" || word == "line" || word == "sect" || word == "row") {
      // No skip can be pending at this point, so these words call emit() directly instead of
      // character().
      emit('\n');
    } else if (word == "tab" || word == "cell") {
      emit('\t');
    } else if (word == "emdash") {
      emit(0x2014);
    } else if (word == "endash") {
      emit(0x2013);
    } else if (word == "bullet") {
      emit(0x2022);
    } else if (word == "lquote") {
      emit(0x2018);
    } else if (word == "rquote") {
      emit(0x2019);
    } else if (word == "ldblquote") {
      emit(0x201C);
    } else if (word == "rdblquote") {
      emit(0x201D);
    }
    // Unknown words, such as formatting, are ignored and do not end the read.
    return true;
  }

  bool symbol(char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        character(static_cast<unsigned char>(c));
        return true;
      case '\'': {
        if (in_.size() - pos_ < 2) return false;
        const int high = hexDigit(in_[pos_]);
        const int low = hexDigit(in_[pos_ + 1]);
        if (high < 0 || low < 0) return false;
        pos_ += 2;
        // Example: "\'e9" gives 14 * 16 + 9 = 233, which is U+00E9.
        character(fromWindows1252(static_cast<unsigned char>(high * 16 + low)));
        return true;
      }
      case '*':
        // The group is hidden whatever word follows, even one this reader knows.
        group().hidden = true;
        return true;
      case '~':
        character(0x00A0);
        return true;
      case '_':
        character(0x2011);
        return true;
      case '\n':
      case '\r':
        // For a backslash before CR LF, the CR gives the break and read() then ignores the LF, so
        // only one appears.
        character('\n');
        return true;
      default:
        // "\-" (an optional hyphen) and unknown symbols show nothing.
        if (pendingSkip_ > 0) --pendingSkip_;
        return true;
    }
  }

  std::string_view in_;
  std::size_t pos_{0};
  std::vector<Group> groups_;
  std::string out_;
  int pendingSkip_{0};
  char32_t highSurrogate_{0};
};

}  // namespace

std::optional<std::string> plainTextOfRtf(std::string_view rtf) { return Reader(rtf).read(); }

}  // namespace platform
