#include "toolkit/foundation/standard_codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tk {

namespace {

// Type bytes of the wire format. The typed lists (9, 10, 11, 14) have no Value
// kind of their own, so they are rejected like any other unknown type.
enum Type : std::uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kString = 7,
  kBytes = 8,
  kList = 12,
  kMap = 13,
};

constexpr std::uint8_t kEnvelopeSuccess = 0;
constexpr std::uint8_t kEnvelopeError = 1;

// Writes and counting share one walk over the value (`put`), so the two can
// never disagree on a size prefix or an alignment pad.
template <typename Sink>
void putSize(Sink& sink, std::size_t n) {
  if (n < 254) {
    sink.byte(static_cast<std::uint8_t>(n));
  } else if (n <= 0xffff) {
    sink.byte(254);
    sink.scalar(static_cast<std::uint16_t>(n));
  } else {
    sink.byte(255);
    sink.scalar(static_cast<std::uint32_t>(n));
  }
}

template <typename Sink>
void put(Sink& sink, const Value& value) {
  if (!sink.visit()) return;
  std::visit(
      [&sink](const auto& item) {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          sink.byte(kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          sink.byte(item ? kTrue : kFalse);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          sink.byte(kInt32);
          sink.scalar(item);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          sink.byte(kInt64);
          sink.scalar(item);
        } else if constexpr (std::is_same_v<T, double>) {
          sink.byte(kFloat64);
          sink.align(8);
          sink.scalar(item);
        } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>) {
          sink.byte(std::is_same_v<T, std::string> ? kString : kBytes);
          putSize(sink, item.size());
          sink.blob(item.data(), item.size());
        } else if constexpr (std::is_same_v<T, ValueList>) {
          sink.byte(kList);
          putSize(sink, item.size());
          sink.open(item.size());
          for (const Value& element : item) {
            put(sink, element);
            sink.elementDone();
          }
          sink.close();
        } else {
          static_assert(std::is_same_v<T, ValueMap>);
          sink.byte(kMap);
          putSize(sink, item.size());
          sink.open(item.size());
          for (const auto& [key, element] : item) {
            put(sink, key);
            put(sink, element);
            sink.elementDone();
          }
          sink.close();
        }
      },
      value.storage());
}

// Counts the bytes a Writer would write, but only for the first
// kCountedValues values: past that the message is many small values, for which
// a second walk costs more than letting the buffer grow. Where it stops, the
// containers it was inside tell how far through the message it got, which
// gives the growing buffer a starting size near the end result.
constexpr int kCountedValues = 128;

class Counter final {
 public:
  bool complete() const { return budget_ >= 0; }
  std::size_t written() const { return written_; }

  // The message's size when the count is complete; otherwise the count so far
  // scaled, container by container from the innermost out, by the share of
  // its elements done. An element half done counts whole at the inner level
  // and is finished by the estimate at the outer ones.
  std::size_t estimate() const {
    if (complete()) return written_;
    double end = static_cast<double>(written_);
    for (std::size_t i = depth_; i-- > 0;) {
      const Level& level = levels_[i];
      const double done = static_cast<double>(i + 1 == depth_ ? std::max<std::size_t>(level.done, 1) : level.done + 1);
      end = static_cast<double>(level.start) + (end - static_cast<double>(level.start)) *
                                                    static_cast<double>(level.count) / done;
    }
    return static_cast<std::size_t>(std::min(end, static_cast<double>(std::numeric_limits<std::size_t>::max() / 2)));
  }

  bool visit() { return --budget_ >= 0; }
  void open(std::size_t count) {
    if (complete()) levels_[depth_++] = {written_, count, 0};
  }
  void elementDone() {
    if (complete()) ++levels_[depth_ - 1].done;
  }
  void close() {
    if (complete()) --depth_;
  }
  void byte(std::uint8_t) { ++written_; }
  template <typename T>
  void scalar(T) {
    written_ += sizeof(T);
  }
  void align(std::size_t alignment) { written_ += (alignment - written_ % alignment) % alignment; }
  void blob(const void*, std::size_t n) { written_ += n; }

 private:
  struct Level {
    std::size_t start;
    std::size_t count;
    std::size_t done;
  };

  int budget_{kCountedValues};
  std::size_t written_{0};
  // Each open container was a counted value, so the budget bounds the depth.
  std::array<Level, kCountedValues> levels_;
  std::size_t depth_{0};
};

// Appends to one buffer; alignment is counted from the buffer's start, so a
// method call or an envelope is written by one Writer from its first byte.
// The buffer is kept at its full capacity and written through a pointer, so
// a byte costs a compare and a store.
class Writer final {
 public:
  explicit Writer(std::size_t capacity) : out_(capacity), data_(out_.data()), capacity_(capacity) {}

  // The bytes written; the buffer's capacity is what the Writer was given,
  // unless it had to grow.
  Bytes take() && {
    out_.resize(written_);
    return std::move(out_);
  }

  static constexpr bool visit() { return true; }
  static void open(std::size_t) {}
  static void elementDone() {}
  static void close() {}
  void byte(std::uint8_t b) {
    room(1);
    data_[written_++] = b;
  }
  template <typename T>
  void scalar(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    // The wire is little-endian, as is every platform this runs on.
    blob(&v, sizeof(T));
  }
  void align(std::size_t alignment) {
    const std::size_t padding = (alignment - written_ % alignment) % alignment;
    room(padding);
    std::memset(data_ + written_, 0, padding);
    written_ += padding;
  }
  void blob(const void* data, std::size_t n) {
    room(n);
    if (n != 0) std::memcpy(data_ + written_, data, n);
    written_ += n;
  }

 private:
  void room(std::size_t n) {
    if (n > capacity_ - written_) grow(n);
  }
  void grow(std::size_t n) {
    capacity_ = std::max(capacity_ * 2, written_ + n);
    out_.resize(capacity_);
    data_ = out_.data();
  }

  Bytes out_;
  std::uint8_t* data_;
  std::size_t capacity_;
  std::size_t written_{0};
};

// A message counted whole (a call event with its icon, a method call with a
// handful of arguments) is written into a buffer sized once, so its large
// blobs are never copied as it grows. A larger one starts from the estimate,
// kept within kMostGuessedAhead of what was counted: the buffer is filled
// as it is sized, so a wild guess would cost memory that the message never uses.
constexpr std::size_t kMostGuessedAhead = std::size_t{1} << 20;

template <typename Put>
Bytes encodeSized(const Put& putAll) {
  Counter counter;
  putAll(counter);
  Writer writer(std::min(counter.estimate(), counter.written() + kMostGuessedAhead));
  putAll(writer);
  return std::move(writer).take();
}

// Reads untrusted bytes. Every read checks what is left first; a failure is
// sticky and carries the first reason, so callers check once at the end of a
// step rather than after every byte.
class Reader final {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool failed() const { return error_.has_value(); }
  const std::string& error() const { return *error_; }
  bool atEnd() const { return pos_ == bytes_.size(); }
  std::size_t remaining() const { return bytes_.size() - pos_; }

  void fail(std::string reason) {
    if (!error_) error_ = std::move(reason);
  }

  std::uint8_t byte() {
    if (!need(1)) return 0;
    return bytes_[pos_++];
  }

  template <typename T>
  T scalar() {
    T v{};
    if (!need(sizeof(T))) return v;
    std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }

  std::size_t size() {
    const std::uint8_t first = byte();
    if (first < 254) return first;
    if (first == 254) return scalar<std::uint16_t>();
    return scalar<std::uint32_t>();
  }

  void align(std::size_t alignment) {
    const std::size_t padding = (alignment - pos_ % alignment) % alignment;
    if (need(padding)) pos_ += padding;
  }

  // A span of `n` bytes, checked against what is left before anything is copied.
  std::span<const std::uint8_t> blob(std::size_t n) {
    if (!need(n)) return {};
    auto out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }

  Value value(int depth = 0) {
    const std::uint8_t type = byte();
    if (failed()) return {};
    switch (type) {
      case kNull: return {};
      case kTrue: return true;
      case kFalse: return false;
      case kInt32: return scalar<std::int32_t>();
      case kInt64: return scalar<std::int64_t>();
      case kFloat64:
        align(8);
        return scalar<double>();
      case kString: {
        auto raw = blob(size());
        return std::string(raw.begin(), raw.end());
      }
      case kBytes: {
        auto raw = blob(size());
        return Bytes(raw.begin(), raw.end());
      }
      case kList: return list(depth + 1);
      case kMap: return map(depth + 1);
      default:
        fail("unknown type byte " + std::to_string(type));
        return {};
    }
  }

 private:
  bool need(std::size_t n) {
    if (failed()) return false;
    if (n > remaining()) {
      fail("message truncated");
      return false;
    }
    return true;
  }

  bool enter(int depth) {
    if (depth > StandardCodec::kMaxDepth) fail("nesting too deep");
    return !failed();
  }

  ValueList list(int depth) {
    ValueList out;
    const std::size_t count = size();
    if (!enter(depth)) return out;
    // Every element takes at least one byte: a count larger than what is left
    // is a lie, caught before it turns into an allocation.
    if (count > remaining()) {
      fail("list length past the end");
      return out;
    }
    out.reserve(count);
    for (std::size_t i = 0; i < count && !failed(); ++i) out.push_back(value(depth));
    return out;
  }

  ValueMap map(int depth) {
    ValueMap out;
    const std::size_t count = size();
    if (!enter(depth)) return out;
    if (count > remaining() / 2) {
      fail("map length past the end");
      return out;
    }
    for (std::size_t i = 0; i < count && !failed(); ++i) {
      Value key = value(depth);
      Value item = value(depth);
      // A repeated key keeps the last entry, as a map literal would.
      if (!failed()) out.insert_or_assign(std::move(key), std::move(item));
    }
    return out;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_{0};
  std::optional<std::string> error_;
};

// Where the message should be complete: the first failure met, or the bytes
// left over; none when the message was read cleanly. Callers hold a decoded
// Value in its Result from the start: moving a plain Value into a Result on
// return makes g++ 12 warn that the variant's storage may be uninitialised,
// which it never is.
std::optional<Error> finish(Reader& reader) {
  if (!reader.failed() && !reader.atEnd()) reader.fail("trailing bytes after the message");
  if (reader.failed()) return Error::codecError(reader.error());
  return std::nullopt;
}

}  // namespace

Bytes StandardCodec::encode(const Value& value) {
  return encodeSized([&](auto& sink) { put(sink, value); });
}

Result<Value> StandardCodec::decode(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  Result<Value> value = reader.value();
  if (auto error = finish(reader)) return *std::move(error);
  return value;
}

Bytes StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
  const Value method(call.method);
  return encodeSized([&](auto& sink) {
    put(sink, method);
    put(sink, call.arguments);
  });
}

Result<MethodCall> StandardMethodCodec::decodeMethodCall(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  Value method = reader.value();
  if (!reader.failed() && !method.isString()) reader.fail("method name is not a string");
  Value arguments = reader.value();
  if (auto error = finish(reader)) return *std::move(error);
  return MethodCall{*method.toString(), std::move(arguments)};
}

Bytes StandardMethodCodec::encodeSuccessEnvelope(const Value& result) {
  return encodeSized([&](auto& sink) {
    sink.byte(kEnvelopeSuccess);
    put(sink, result);
  });
}

Bytes StandardMethodCodec::encodeErrorEnvelope(const std::string& code, const std::string& message,
                                               const Value& details) {
  const Value codeValue(code), messageValue(message);
  return encodeSized([&](auto& sink) {
    sink.byte(kEnvelopeError);
    put(sink, codeValue);
    put(sink, messageValue);
    put(sink, details);
  });
}

Result<Value> StandardMethodCodec::decodeEnvelope(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  const std::uint8_t kind = reader.byte();
  if (reader.failed()) return Error::codecError("empty envelope");
  if (kind == kEnvelopeSuccess) {
    Result<Value> value = reader.value();
    if (auto error = finish(reader)) return *std::move(error);
    return value;
  }
  if (kind != kEnvelopeError) return Error::codecError("unknown envelope kind " + std::to_string(kind));

  Value code = reader.value();
  if (!reader.failed() && !code.isString()) reader.fail("error code is not a string");
  Value message = reader.value();
  if (!reader.failed() && !message.isString() && !message.isNull()) reader.fail("error message is not a string");
  Value details = reader.value();
  if (auto error = finish(reader)) return *std::move(error);
  return Error::platform(*code.toString(), message.isNull() ? std::string() : *message.toString(),
                         std::move(details));
}

}  // namespace tk
