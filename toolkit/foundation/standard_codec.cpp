#include "toolkit/foundation/standard_codec.h"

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

// Appends to one buffer; alignment is counted from the buffer's start, so a
// method call or an envelope is written by one Writer from its first byte.
// Without a buffer it only counts, so the buffer can be sized once before
// the real run (see encodeSized).
class Writer final {
 public:
  explicit Writer(Bytes* out) : out_(out) {}

  std::size_t written() const { return written_; }

  void byte(std::uint8_t b) {
    if (out_) out_->push_back(b);
    ++written_;
  }

  template <typename T>
  void scalar(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    // The wire is little-endian, as is every platform this runs on.
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    blob(raw, sizeof(T));
  }

  void size(std::size_t n) {
    if (n < 254) {
      byte(static_cast<std::uint8_t>(n));
    } else if (n <= 0xffff) {
      byte(254);
      scalar(static_cast<std::uint16_t>(n));
    } else {
      byte(255);
      scalar(static_cast<std::uint32_t>(n));
    }
  }

  void align(std::size_t alignment) {
    while (written_ % alignment != 0) byte(0);
  }

  void blob(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (out_) out_->insert(out_->end(), p, p + n);
    written_ += n;
  }

  void value(const Value& v) {
    std::visit([this](const auto& item) { write(item); }, v.storage());
  }

 private:
  void write(std::monostate) { byte(kNull); }
  void write(bool b) { byte(b ? kTrue : kFalse); }
  void write(std::int32_t i) {
    byte(kInt32);
    scalar(i);
  }
  void write(std::int64_t i) {
    byte(kInt64);
    scalar(i);
  }
  void write(double d) {
    byte(kFloat64);
    align(8);
    scalar(d);
  }
  void write(const std::string& s) {
    byte(kString);
    size(s.size());
    blob(s.data(), s.size());
  }
  void write(const Bytes& b) {
    byte(kBytes);
    size(b.size());
    blob(b.data(), b.size());
  }
  void write(const ValueList& list) {
    byte(kList);
    size(list.size());
    for (const Value& item : list) value(item);
  }
  void write(const ValueMap& map) {
    byte(kMap);
    size(map.size());
    for (const auto& [key, item] : map) {
      value(key);
      value(item);
    }
  }

  Bytes* out_;
  std::size_t written_{0};
};

// What `write` writes with a Writer, in a buffer sized by a counting run
// first, so a large message is never copied as its buffer grows.
template <typename Write>
Bytes encodeSized(const Write& write) {
  Writer counter(nullptr);
  write(counter);
  Bytes out;
  out.reserve(counter.written());
  Writer writer(&out);
  write(writer);
  return out;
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
  return encodeSized([&](Writer& writer) { writer.value(value); });
}

Result<Value> StandardCodec::decode(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  Result<Value> value = reader.value();
  if (auto error = finish(reader)) return *std::move(error);
  return value;
}

Bytes StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
  const Value method(call.method);
  return encodeSized([&](Writer& writer) {
    writer.value(method);
    writer.value(call.arguments);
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
  return encodeSized([&](Writer& writer) {
    writer.byte(kEnvelopeSuccess);
    writer.value(result);
  });
}

Bytes StandardMethodCodec::encodeErrorEnvelope(const std::string& code, const std::string& message,
                                               const Value& details) {
  const Value codeValue(code), messageValue(message);
  return encodeSized([&](Writer& writer) {
    writer.byte(kEnvelopeError);
    writer.value(codeValue);
    writer.value(messageValue);
    writer.value(details);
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
