// marovell-log: the system log tool as the host runs it, on Linux. It reads a
// simulated system log (see platform/system_log_feed.h) instead of the
// system's own and prints the same compact lines:
//
//   marovell-log show --last 60m [--info] [--debug] --style compact --predicate P --feed FILE [--video-devices DIR]
//   marovell-log stream [--info] [--debug] --style compact --predicate P --feed FILE [--video-devices DIR]
//
// "show" prints the entries of the look-back window and ends; "stream" prints
// entries appended after it started until it is ended (or its parent goes).
// With --video-devices it also speaks for the window server's camera
// indicator: "camera added" when another process opens one of DIR's video
// capture devices, "camera removed" when the last one closes ("show" ends
// with the addition while a device is in use, and "stream" begins with it).
// The predicate is a conjunction of comparisons of subsystem, category,
// eventMessage or process with a quoted text: ==, !=, CONTAINS, BEGINSWITH,
// ENDSWITH. A bad command line or predicate ends with status 64.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/tools/camera_indicator.h"
#include "platform/tools/inotify_events.h"

namespace {

constexpr int kUsageError = 64;

struct Entry {
  long long ms{0};
  std::string process, subsystem, category, message;
};

struct Comparison {
  std::string field;
  std::string op;
  std::string text;
};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "marovell-log: %s\n", why.c_str());
  std::exit(kUsageError);
}

std::string upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// --- Predicate -------------------------------------------------------------

class PredicateParser {
 public:
  explicit PredicateParser(std::string_view text) : text_(text) {}

  std::vector<Comparison> parse() {
    std::vector<Comparison> all;
    skipBlanks();
    if (pos_ == text_.size()) return all;
    for (;;) {
      all.push_back(comparison());
      skipBlanks();
      if (pos_ == text_.size()) return all;
      const std::string joiner = upper(word());
      if (joiner != "AND" && joiner != "&&") fail("invalid predicate: expected AND");
    }
  }

 private:
  Comparison comparison() {
    Comparison c;
    skipBlanks();
    c.field = word();
    if (c.field != "subsystem" && c.field != "category" && c.field != "eventMessage" && c.field != "process")
      fail("invalid predicate: unknown key '" + c.field + "'");
    skipBlanks();
    c.op = upper(word());
    if (c.op != "==" && c.op != "!=" && c.op != "CONTAINS" && c.op != "BEGINSWITH" && c.op != "ENDSWITH")
      fail("invalid predicate: unknown operator '" + c.op + "'");
    skipBlanks();
    c.text = quoted();
    return c;
  }

  std::string word() {
    const auto start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '"') ++pos_;
    if (start == pos_) fail("invalid predicate");
    return std::string(text_.substr(start, pos_ - start));
  }

  std::string quoted() {
    if (pos_ >= text_.size() || text_[pos_] != '"') fail("invalid predicate: expected a quoted text");
    std::string out;
    for (++pos_; pos_ < text_.size(); ++pos_) {
      char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c == '\\' && pos_ + 1 < text_.size()) c = text_[++pos_];
      out += c;
    }
    fail("invalid predicate: unterminated text");
  }

  void skipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  std::string_view text_;
  std::size_t pos_{0};
};

bool holds(const Comparison& c, const Entry& e) {
  const std::string& value = c.field == "subsystem"  ? e.subsystem
                             : c.field == "category" ? e.category
                             : c.field == "process"  ? e.process
                                                     : e.message;
  if (c.op == "==") return value == c.text;
  if (c.op == "!=") return value != c.text;
  if (c.op == "CONTAINS") return value.find(c.text) != std::string::npos;
  if (c.op == "BEGINSWITH") return value.starts_with(c.text);
  return value.ends_with(c.text);
}

bool matches(const std::vector<Comparison>& predicate, const Entry& e) {
  for (const auto& c : predicate)
    if (!holds(c, e)) return false;
  return true;
}

// --- Entries -----------------------------------------------------------------

std::optional<Entry> parseEntry(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const auto tab = line.find('\t', start);
    if (tab == std::string::npos) return std::nullopt;
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  Entry e;
  char* end = nullptr;
  e.ms = std::strtoll(fields[0].c_str(), &end, 10);
  if (fields[0].empty() || *end != '\0') return std::nullopt;
  e.process = fields[1];
  e.subsystem = fields[2];
  e.category = fields[3];
  e.message = fields[4];
  return e;
}

void print(const Entry& e) {
  const std::time_t seconds = std::time_t(e.ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::printf("%s.%03lld Df %s[0:0] [%s:%s] %s\n", stamp, e.ms % 1000, e.process.c_str(), e.subsystem.c_str(),
              e.category.c_str(), e.message.c_str());
}

void printHeader() { std::printf("Timestamp               Ty Process[PID:TID]\n"); }

long long nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

long long parseLookBackMs(const std::string& text) {
  char* end = nullptr;
  const double amount = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !(amount >= 0) || amount > 1e7) fail("invalid --last value '" + text + "'");
  const std::string unit(end);
  const double scale = unit.empty() || unit == "s" ? 1 : unit == "m" ? 60 : unit == "h" ? 3600 : unit == "d" ? 86400 : -1;
  if (scale < 0) fail("invalid --last unit '" + unit + "'");
  return static_cast<long long>(amount * scale * 1000);
}

// --- Modes -------------------------------------------------------------------

// The window server's line as the camera's indicator turns on or off.
Entry cameraEntry(bool inUse) {
  return Entry{nowMs(), "WindowServer", "com.apple.SkyLight", "StatusIndicator",
               inUse ? "camera added" : "camera removed"};
}

// The camera's indicator, for a predicate that asks for its lines; none
// otherwise, so other streams are not woken by the camera.
std::unique_ptr<marovell_log::CameraIndicator> cameraFor(const std::optional<std::string>& devices,
                                                         const std::vector<Comparison>& predicate) {
  if (!devices || !(matches(predicate, cameraEntry(true)) || matches(predicate, cameraEntry(false)))) return nullptr;
  return std::make_unique<marovell_log::CameraIndicator>(*devices);
}

int show(const std::string& feed, long long lookBackMs, const std::vector<Comparison>& predicate,
         const marovell_log::CameraIndicator* camera) {
  printHeader();
  const long long cutoff = nowMs() - lookBackMs;
  std::ifstream file(feed, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    auto entry = parseEntry(line);
    if (entry && entry->ms >= cutoff && matches(predicate, *entry)) print(*entry);
  }
  if (camera && camera->inUse()) print(cameraEntry(true));
  std::fflush(stdout);
  return 0;
}

std::optional<long long> fileSize(const std::string& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<long long>(info.st_size);
}

// Wakes the stream only when the feed may have changed: the feed's folder is
// watched (the file itself may not exist yet, or be replaced), or, while that
// folder is missing, the nearest folder above it, to notice it being made.
class FeedWatch {
 public:
  explicit FeedWatch(const std::string& feed)
      : folder_(std::filesystem::path(feed).parent_path()), name_(std::filesystem::path(feed).filename()) {
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    arm();
  }
  ~FeedWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  FeedWatch(const FeedWatch&) = delete;
  FeedWatch& operator=(const FeedWatch&) = delete;

  int fd() const { return fd_; }

  // Reads the pending notifications; true when one concerns the feed. Without
  // inotify every wake-up counts (the wait then falls back to a timer).
  bool feedTouched() {
    if (fd_ < 0) return true;
    bool touched = false;
    marovell_log::readNotifications(fd_, [&](const inotify_event& event) {
      if (event.wd != watch_) return;  // a watch given up earlier
      if (!watchingFolder_ || event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
        // Something appeared above the feed's folder, or the folder itself went.
        arm();
        touched = true;
      } else if (event.len > 0 && name_ == event.name) {
        touched = true;
      }
    });
    return touched;
  }

 private:
  void arm() {
    if (fd_ < 0) return;
    if (watch_ >= 0) ::inotify_rm_watch(fd_, watch_);
    watchingFolder_ = false;
    std::filesystem::path folder = folder_.empty() ? std::filesystem::path(".") : folder_;
    for (;;) {
      const bool isFeedFolder = folder == (folder_.empty() ? std::filesystem::path(".") : folder_);
      const uint32_t mask = isFeedFolder ? IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                               IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                                         : IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
      watch_ = ::inotify_add_watch(fd_, folder.c_str(), mask | IN_ONLYDIR);
      if (watch_ >= 0) {
        watchingFolder_ = isFeedFolder;
        return;
      }
      if (!folder.has_parent_path() || folder.parent_path() == folder) return;
      folder = folder.parent_path();
    }
  }

  std::filesystem::path folder_;
  std::string name_;
  int fd_{-1};
  int watch_{-1};
  bool watchingFolder_{false};
};

// What woke the stream.
struct Wake {
  bool readerGone{false};
  bool feed{false};
  bool camera{false};
};

// Blocks until a watch has news or standard output has lost its reader (the
// host went). No timer while inotify works: an idle stream sleeps.
Wake waitForChange(const FeedWatch& watch, const marovell_log::CameraIndicator* camera) {
  constexpr int kFallbackMs = 50;
  for (;;) {
    pollfd waits[3] = {{STDOUT_FILENO, 0, 0}, {watch.fd(), POLLIN, 0}, {camera ? camera->fd() : -1, POLLIN, 0}};
    const bool watching = watch.fd() >= 0;
    const int ready = ::poll(waits, 3, watching ? -1 : kFallbackMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || waits[0].revents & (POLLERR | POLLHUP)) return {.readerGone = true};
    const Wake wake{.feed = !watching || (waits[1].revents & POLLIN) != 0, .camera = (waits[2].revents & POLLIN) != 0};
    if (wake.feed || wake.camera) return wake;
  }
}

// Prints the feed's entries appended since `offset` and moves it on.
void printAppended(const std::string& feed, long long& offset, const std::vector<Comparison>& predicate) {
  const auto size = fileSize(feed);
  if (!size) {
    offset = 0;
    return;
  }
  if (*size < offset) offset = 0;  // the log was emptied
  if (*size == offset) return;
  std::ifstream file(feed, std::ios::binary);
  file.seekg(offset);
  std::string chunk(static_cast<std::size_t>(*size - offset), '\0');
  file.read(chunk.data(), std::streamsize(chunk.size()));
  chunk.resize(static_cast<std::size_t>(file.gcount()));
  // Only whole lines; a line still being written is read at its next change.
  const auto lastNewline = chunk.rfind('\n');
  if (lastNewline == std::string::npos) return;
  offset += static_cast<long long>(lastNewline + 1);
  std::istringstream lines(chunk.substr(0, lastNewline + 1));
  std::string line;
  while (std::getline(lines, line))
    if (auto entry = parseEntry(line); entry && matches(predicate, *entry)) print(*entry);
}

int stream(const std::string& feed, const std::string& predicateText, const std::vector<Comparison>& predicate,
           marovell_log::CameraIndicator* camera) {
  // Following before the header goes out, so what is logged after it is printed.
  FeedWatch watch(feed);
  long long offset = fileSize(feed).value_or(0);
  std::printf("Filtering the log data using \"%s\"\n", predicateText.c_str());
  printHeader();
  // A camera that came on since the look-back ran is on now.
  if (camera && camera->inUse()) print(cameraEntry(true));
  std::fflush(stdout);
  const pid_t parent = ::getppid();
  for (;;) {
    const Wake wake = waitForChange(watch, camera);
    // An orphaned stream would follow the log for nobody.
    if (wake.readerGone || ::getppid() != parent) return 0;
    if (wake.feed && watch.feedTouched()) printAppended(feed, offset, predicate);
    if (wake.camera)
      if (const auto inUse = camera->changed()) print(cameraEntry(*inUse));
    if (std::fflush(stdout) != 0) return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) fail("usage: marovell-log show|stream [options]");
  const std::string mode = argv[1];
  if (mode != "show" && mode != "stream") fail("unknown command '" + mode + "'");
  std::optional<std::string> last, style, predicate, feed, videoDevices;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail("missing value for " + option);
      return argv[++i];
    };
    if (option == "--info" || option == "--debug") continue;
    if (option == "--last" && mode == "show") last = value();
    else if (option == "--style") style = value();
    else if (option == "--predicate") predicate = value();
    else if (option == "--feed") feed = value();
    else if (option == "--video-devices") videoDevices = value();
    else fail("unknown option '" + option + "'");
  }
  if (style && *style != "compact") fail("unsupported style '" + *style + "'");
  if (!feed) fail("no --feed given");
  const auto comparisons = PredicateParser(predicate.value_or("")).parse();
  // Without --last, show looks back over the whole log.
  const auto camera = cameraFor(videoDevices, comparisons);
  if (mode == "show") return show(*feed, last ? parseLookBackMs(*last) : nowMs(), comparisons, camera.get());
  return stream(*feed, predicate.value_or(""), comparisons, camera.get());
}
