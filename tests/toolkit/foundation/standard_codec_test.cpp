/*
 * Checks a binary codec from both sides: values are encoded and decoded and must come back equal
 * and of the same kind, while fixed byte arrays pin the layout, so a mistake made alike in both
 * directions cannot hide. Malformed input must give a codec error instead of a value. Method calls
 * and envelopes get the same treatment as messages made of several parts, where padding counts
 * from the start of the message. The closing tests cover the ordering of values, on which the keys
 * of a decoded map depend.
 */
#include "toolkit/foundation/standard_codec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <thread>

namespace tk {
namespace {

// Takes ints so that numbers and character literals can be mixed in one list; each is cut to its
// low eight bits.
Bytes bytesOf(std::initializer_list<int> list) {
  Bytes out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

Value nested(int depth) {
  Value v = std::int32_t{1};
  // The new list holds a copy of v before v is overwritten, so each round adds one level: depth 0
  // gives the bare 1 and depth 2 gives [[1]].
  for (int i = 0; i < depth; ++i) v = ValueList{v};
  return v;
}

struct RoundTripCase {
  // Becomes the last part of the test's name, so googletest needs it unique within the suite and
  // free of spaces and punctuation.
  std::string name;
  Value value;
};

class CodecRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CodecRoundTrip, DecodesToTheSameValueOfTheSameKind) {
  const Value& value = GetParam().value;
  auto decoded = StandardCodec::decode(StandardCodec::encode(value));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  // Compares which alternative is held, so an int64 5 that came back as an int32 5 fails here
  // whatever equality says about the two.
  EXPECT_EQ(decoded.value().storage().index(), value.storage().index());
  EXPECT_EQ(decoded.value(), value) << decoded.value().debugString();
}

// The buffer is sized by a counting run before the writing one: a count that
// strays (alignment, size prefixes) shows as a buffer that had to grow.
TEST_P(CodecRoundTrip, IsWrittenIntoABufferSizedOnce) {
  // Takes over the returned buffer itself. A copy could be given a capacity of its own and hide
  // that the encoder's buffer had grown.
  const Bytes encoded = StandardCodec::encode(GetParam().value);
  EXPECT_EQ(encoded.capacity(), encoded.size());
}

// Fills the buffer with 3, 10, 17 and so on, modulo 256. As 7 is odd the pattern repeats only
// every 256 bytes, so a lost or shifted byte shows up in the comparison.
Bytes bytesOfSize(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

// The string lengths stand on both sides of each change in the size prefix: 253 and 254, then
// 65535 and 65536. "nulInString" passes its length because a bare literal would end at the zero
// byte. "deepestAllowed" nests exactly kMaxDepth lists and is the counterpart of "tooDeep" among
// the malformed cases, which has one more.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, CodecRoundTrip,
    testing::Values(
        RoundTripCase{"null", Value()}, RoundTripCase{"true", true}, RoundTripCase{"false", false},
        RoundTripCase{"int32Zero", std::int32_t{0}},
        RoundTripCase{"int32Min", std::numeric_limits<std::int32_t>::min()},
        RoundTripCase{"int32Max", std::numeric_limits<std::int32_t>::max()},
        // A small number held as 64 bits keeps its width.
        RoundTripCase{"int64Small", std::int64_t{5}},
        RoundTripCase{"int64Min", std::numeric_limits<std::int64_t>::min()},
        RoundTripCase{"int64Max", std::numeric_limits<std::int64_t>::max()},
        RoundTripCase{"double", 0.1}, RoundTripCase{"doubleWhole", 3.0},
        RoundTripCase{"infinity", std::numeric_limits<double>::infinity()},
        RoundTripCase{"minusInfinity", -std::numeric_limits<double>::infinity()},
        RoundTripCase{"denormal", std::numeric_limits<double>::denorm_min()},
        RoundTripCase{"emptyString", ""}, RoundTripCase{"nonAscii", "Grüße aus Köln 🎧 — 東京"},
        RoundTripCase{"nulInString", std::string("a\0b", 3)},
        RoundTripCase{"string253", std::string(253, 'x')}, RoundTripCase{"string254", std::string(254, 'x')},
        RoundTripCase{"string65535", std::string(65535, 'y')},
        RoundTripCase{"string65536", std::string(65536, 'z')}, RoundTripCase{"noBytes", Bytes{}},
        RoundTripCase{"oneByte", Bytes{0xff}}, RoundTripCase{"bytes300", bytesOfSize(300)},
        RoundTripCase{"bytes3MiB", bytesOfSize(3 * 1024 * 1024 + 5)}, RoundTripCase{"emptyList", ValueList{}},
        RoundTripCase{"emptyMap", ValueMap{}},
        RoundTripCase{"mixedList", ValueList{Value(), 1.5, "a", std::int64_t{1} << 40, Bytes{1, 2}, false}},
        RoundTripCase{"nonStringKeys", ValueMap{{std::int32_t{1}, "one"}, {Value(), 2.5}, {ValueList{1.0}, true}}},
        RoundTripCase{"callEvent",
                      mapOf({{"id", "c1"},
                             {"state", "inCall"},
                             {"video", true},
                             {"connectedAtMs", std::int64_t{1709283600123}},
                             {"actions", ValueList{"open"}},
                             {"icon", Bytes{0x89, 'P', 'N', 'G'}},
                             {"nested", mapOf({{"list", ValueList{mapOf({{"x", 1.0}})}}})}})},
        RoundTripCase{"deepestAllowed", nested(StandardCodec::kMaxDepth)}),
    [](const auto& info) { return info.param.name; });

// Messages of many small values are written into a buffer that grows from an
// estimate: the doubles among them must still land on multiples of eight
// however the buffer grew, and sizes past 253 and 65535 must be kept.
ValueList manySmallMaps(int count) {
  ValueList out;
  for (int i = 0; i < count; ++i) {
    ValueMap entry;
    entry.emplace("id", std::int32_t{i});
    // Lengths run from 0 to 4 and start again, so the double that follows begins at varying
    // distances from a multiple of eight and needs varying padding.
    entry.emplace("name", std::string(static_cast<std::size_t>(i % 5), 'n'));
    entry.emplace("progress", i * 0.5);
    out.emplace_back(std::move(entry));
  }
  return out;
}

// A failed ASSERT leaves only this helper, not the calling test, so later messages are still
// tried; name tells their failures apart.
void expectManyValuesRoundTrip(const std::string& name, const Value& value) {
  const Bytes encoded = StandardCodec::encode(value);
  auto decoded = StandardCodec::decode(encoded);
  ASSERT_TRUE(decoded.ok()) << name << ": " << decoded.error().message;
  EXPECT_EQ(decoded.value(), value) << name;
  // A guess from the first values must not reserve far more than the
  // message: the blob first and nulls after would extrapolate to gigabytes.
  EXPECT_LE(encoded.capacity(), 3 * encoded.size()) << name;

  // The value starts at byte 3 here, after the type, size and letter of "m", and at byte 1 in the
  // envelope below. Its first double therefore needs different padding in each message; after that
  // double the positions are multiples of eight again.
  auto call = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall({"m", value}));
  ASSERT_TRUE(call.ok()) << name;
  EXPECT_EQ(call.value().arguments, value) << name;
  auto envelope = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(value));
  ASSERT_TRUE(envelope.ok()) << name;
  EXPECT_EQ(envelope.value(), value) << name;
}

TEST(StandardCodec, MessagesOfManyValuesRoundTrip) {
  expectManyValuesRoundTrip("thousandMaps", manySmallMaps(1000));

  // Puts the maps a few levels down, with a double after them, so that the many small values are
  // not the direct elements of the outermost container.
  ValueMap nestedDeep;
  nestedDeep.emplace("header", "h");
  nestedDeep.emplace("items", ValueList{ValueList{manySmallMaps(300)}, 1.25});
  expectManyValuesRoundTrip("nestedDeep", nestedDeep);

  // Parentheses select the constructor taking a count: 5000 copies of one value. The list header
  // takes 4 bytes, the first double 12 with its padding, and each later one 16 (type, seven of
  // padding, eight of data), which makes 80000 bytes in all.
  expectManyValuesRoundTrip("manyDoubles", ValueList(5000, Value(2.5)));

  ValueList blobThenValues;
  // If this element were taken as typical, 70001 of them would come to about 7 GB, while the ones
  // after it average eight bytes.
  blobThenValues.emplace_back(Bytes(100000, 3));
  // Together with the blob the list has 70001 elements, more than 65535, so its count needs the
  // five-byte form.
  for (int i = 0; i < 70000; ++i) {
    // Alternates one-byte nulls with padded doubles: after a double ends on a multiple of eight,
    // the next null and double take 1 + 1 + 6 + 8 = 16 bytes.
    if (i % 2 == 0)
      blobThenValues.emplace_back();
    else
      blobThenValues.emplace_back(0.5);
  }
  expectManyValuesRoundTrip("blobThenValues", blobThenValues);
}

TEST(StandardCodec, KeepsSignedZeroAndNaNBitForBit) {
  for (double d : {-0.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()}) {
    auto decoded = StandardCodec::decode(StandardCodec::encode(d));
    ASSERT_TRUE(decoded.ok());
    ASSERT_TRUE(decoded.value().isDouble());
    const double back = *decoded.value().toDouble();
    // Compares the bytes because == cannot tell: it finds -0.0 equal to 0.0, and a NaN unequal
    // even to itself.
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << d;
  }
}

struct WireCase {
  std::string name;
  Value value;
  Bytes wire;
};

class CodecWire : public testing::TestWithParam<WireCase> {};

// Checks the writing side only; the round trips above hold decode to the same layout.
TEST_P(CodecWire, EncodesTheStandardLayout) {
  EXPECT_EQ(StandardCodec::encode(GetParam().value), GetParam().wire);
}

// Numbers are little-endian, so -2 is written fe ff ff ff. A lone double has its type at byte 0
// and seven zeros of padding before its data at byte 8; inside a one-element list the type is at
// byte 2, so five zeros are enough. String sizes count UTF-8 bytes, not characters, which is why
// "hé" has size 3.
INSTANTIATE_TEST_SUITE_P(
    Layout, CodecWire,
    testing::Values(
        WireCase{"null", Value(), bytesOf({0})}, WireCase{"true", true, bytesOf({1})},
        WireCase{"false", false, bytesOf({2})},
        WireCase{"int32", std::int32_t{-2}, bytesOf({3, 0xfe, 0xff, 0xff, 0xff})},
        WireCase{"int64", std::int64_t{1}, bytesOf({4, 1, 0, 0, 0, 0, 0, 0, 0})},
        // The eight bytes of a double start at a multiple of eight.
        WireCase{"double", 1.0, bytesOf({6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        WireCase{"doubleInList", ValueList{1.0},
                 bytesOf({12, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        WireCase{"string", "hé", bytesOf({7, 3, 'h', 0xc3, 0xa9})},
        WireCase{"bytes", Bytes{9, 8}, bytesOf({8, 2, 9, 8})},
        WireCase{"map", mapOf({{"a", Value()}}), bytesOf({13, 1, 7, 1, 'a', 0})}),
    [](const auto& info) { return info.param.name; });

TEST(StandardCodec, WritesSizesInOneThreeOrFiveBytes) {
  // The size follows the type byte: below 254 in one byte, then 254 and a
  // 16-bit size, then 255 and a 32-bit size.
  const std::vector<std::pair<std::size_t, Bytes>> cases = {
      {253, bytesOf({8, 253})},
      {254, bytesOf({8, 254, 254, 0})},
      {65535, bytesOf({8, 254, 0xff, 0xff})},
      {65536, bytesOf({8, 255, 0, 0, 1, 0})},
  };
  for (const auto& [size, header] : cases) {
    const Bytes encoded = StandardCodec::encode(Bytes(size));
    // Must hold before the header is cut out below, since a shorter message would put the end
    // iterator out of range. For 254 the total is 4 + 254 = 258.
    ASSERT_EQ(encoded.size(), header.size() + size);
    EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(header.size())), header) << size;
  }
}

struct MalformedCase {
  std::string name;
  Bytes bytes;
};

// Writes the bytes directly, two for each list of one element and a null at the centre: depth 2
// gives 12 1 12 1 0. The 100000-level case thus takes 200001 bytes and needs no nested Value to be
// built first.
Bytes deepList(int depth) {
  Bytes out;
  for (int i = 0; i < depth; ++i) out.insert(out.end(), {12, 1});
  out.push_back(0);
  return out;
}

class CodecMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(CodecMalformed, FailsWithACodecError) {
  auto decoded = StandardCodec::decode(GetParam().bytes);
  // The streamed text is evaluated only when the assertion fails, that is, when a value does exist
  // to be printed.
  ASSERT_FALSE(decoded.ok()) << decoded.value().debugString();
  EXPECT_EQ(decoded.error().kind, ErrorKind::codec);
  EXPECT_FALSE(decoded.error().message.empty());
}

// Truncated cases stop inside a field: "truncatedInt64" has seven of its eight bytes, and
// "doubleTruncated" has full padding but two bytes of data. The "huge" cases claim far more than
// follows: "hugeListCount" announces 2147483647 elements with one byte left. The "trailing" cases
// hold a complete value and then one byte more, which must also be refused.
INSTANTIATE_TEST_SUITE_P(
    Untrusted, CodecMalformed,
    testing::Values(
        MalformedCase{"empty", {}}, MalformedCase{"truncatedInt32", bytesOf({3, 1, 0})},
        MalformedCase{"truncatedInt64", bytesOf({4, 1, 0, 0, 0, 0, 0, 0})},
        MalformedCase{"doublePaddingPastEnd", bytesOf({6, 0, 0})},
        MalformedCase{"doubleTruncated", bytesOf({6, 0, 0, 0, 0, 0, 0, 0, 1, 2})},
        MalformedCase{"stringPastEnd", bytesOf({7, 5, 'a', 'b'})},
        MalformedCase{"sizeMarkerTruncated", bytesOf({7, 254, 1})},
        MalformedCase{"wideSizeTruncated", bytesOf({8, 255, 1, 0})},
        MalformedCase{"hugeByteLength", bytesOf({8, 255, 0xff, 0xff, 0xff, 0xff, 1})},
        MalformedCase{"hugeListCount", bytesOf({12, 255, 0xff, 0xff, 0xff, 0x7f, 0})},
        MalformedCase{"hugeMapCount", bytesOf({13, 255, 0xff, 0xff, 0xff, 0xff, 0, 0})},
        MalformedCase{"listElementMissing", bytesOf({12, 2, 0})},
        MalformedCase{"mapValueMissing", bytesOf({13, 1, 0})},
        MalformedCase{"unknownType5", bytesOf({5, 0})}, MalformedCase{"typedInt32List", bytesOf({9, 0})},
        MalformedCase{"typedFloat32List", bytesOf({14, 0})}, MalformedCase{"unknownType15", bytesOf({15})},
        MalformedCase{"unknownType255", bytesOf({255})}, MalformedCase{"trailingByte", bytesOf({0, 0})},
        MalformedCase{"trailingAfterList", bytesOf({12, 0, 1})},
        MalformedCase{"tooDeep", deepList(StandardCodec::kMaxDepth + 1)},
        MalformedCase{"farTooDeep", deepList(100000)}),
    [](const auto& info) { return info.param.name; });

// In the fixed message at the end, the name fills bytes 0 to 2 and the type of the double is byte
// 3, so four zeros of padding bring its data to byte 8.
TEST(StandardMethodCodec, MethodCallRoundTrips) {
  const MethodCall call{"perform", mapOf({{"id", "c1"}, {"at", 2.5}})};
  auto decoded = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value().method, "perform");
  EXPECT_EQ(decoded.value().arguments, call.arguments);
  // The name then the arguments, each a full value; alignment counts from the start.
  EXPECT_EQ(StandardMethodCodec::encodeMethodCall({"m", 1.0}),
            bytesOf({7, 1, 'm', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}));
}

TEST(StandardMethodCodec, CallsAndEnvelopesAreWrittenIntoBuffersSizedOnce) {
  // The doubles land at different offsets after the method name and the
  // envelope's leading byte: alignment counts from the message's start.
  const Value arguments = ValueList{1.5, "x", ValueList{2.5, Bytes(300, 7)}, std::string(70000, 'a')};
  // The elements of this list are built in place from the encode calls, so the capacity examined
  // is the encoder's own and not that of a copy.
  for (const Bytes& encoded : {StandardMethodCodec::encodeMethodCall({"odd", arguments}),
                               StandardMethodCodec::encodeSuccessEnvelope(arguments),
                               StandardMethodCodec::encodeErrorEnvelope("code", "message", arguments)}) {
    EXPECT_EQ(encoded.capacity(), encoded.size());
  }
  auto call = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall({"odd", arguments}));
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call.value().arguments, arguments);
}

TEST(StandardMethodCodec, RejectsMalformedMethodCalls) {
  // "nameOnly" shows that the arguments may not be left out: a call without any still carries a
  // null, the byte 0. "trailing" has that null and then one byte too many.
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"empty", {}},
      {"nameOnly", bytesOf({7, 1, 'm'})},
      {"nameNotString", bytesOf({3, 1, 0, 0, 0, 0})},
      {"trailing", bytesOf({7, 1, 'm', 0, 0})},
      {"truncatedName", bytesOf({7, 9, 'm'})},
  };
  for (const auto& [name, bytes] : cases) {
    auto decoded = StandardMethodCodec::decodeMethodCall(bytes);
    ASSERT_FALSE(decoded.ok()) << name;
    EXPECT_EQ(decoded.error().kind, ErrorKind::codec) << name;
  }
}

TEST(StandardMethodCodec, SuccessEnvelopeGivesItsValue) {
  // The leading 0 marks success and the 1 after it is the encoded value true.
  EXPECT_EQ(StandardMethodCodec::encodeSuccessEnvelope(true), bytesOf({0, 1}));
  auto decoded = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(ValueList{1.5, "x"}));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value(), Value(ValueList{1.5, "x"}));
}

TEST(StandardMethodCodec, ErrorEnvelopeGivesAPlatformError) {
  // An error sent by the peer comes back as a failed result, just as unreadable bytes do. The kind
  // tells them apart: platform for a well-formed error envelope, codec for a malformed one.
  auto decoded = StandardMethodCodec::decodeEnvelope(
      StandardMethodCodec::encodeErrorEnvelope("bad_args", "The id is missing.", mapOf({{"field", "id"}})));
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().kind, ErrorKind::platform);
  EXPECT_EQ(decoded.error().code, "bad_args");
  EXPECT_EQ(decoded.error().message, "The id is missing.");
  EXPECT_EQ(decoded.error().details, Value(mapOf({{"field", "id"}})));

  // A peer may send a null message.
  auto nullMessage = StandardMethodCodec::decodeEnvelope(bytesOf({1, 7, 1, 'e', 0, 0}));
  // The bytes are the error mark 1, the string "e", a null message and null details. The null
  // message is read as an empty string.
  ASSERT_FALSE(nullMessage.ok());
  EXPECT_EQ(nullMessage.error().kind, ErrorKind::platform);
  EXPECT_EQ(nullMessage.error().code, "e");
  EXPECT_EQ(nullMessage.error().message, "");
}

TEST(StandardMethodCodec, RejectsMalformedEnvelopes) {
  // Null may stand in for the message but not for the code, as "errorCodeNotString" shows.
  // "errorMessageNotString" therefore puts true, the byte 1, where the message belongs.
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"empty", {}},
      {"unknownKind", bytesOf({2, 0})},
      {"successWithoutValue", bytesOf({0})},
      {"successTrailing", bytesOf({0, 0, 0})},
      {"errorWithoutDetails", bytesOf({1, 7, 1, 'e', 0})},
      {"errorCodeNotString", bytesOf({1, 0, 0, 0})},
      {"errorMessageNotString", bytesOf({1, 7, 1, 'e', 1, 0})},
      {"errorTrailing", bytesOf({1, 7, 1, 'e', 0, 0, 0})},
  };
  for (const auto& [name, bytes] : cases) {
    auto decoded = StandardMethodCodec::decodeEnvelope(bytes);
    ASSERT_FALSE(decoded.ok()) << name;
    EXPECT_EQ(decoded.error().kind, ErrorKind::codec) << name;
  }
}

// A map of two entries whose keys are lists nested `depth` deep around an
// int32 leaf, each with an int32 value: 2 + 2 × (2 × depth + 10) bytes.
Bytes mapOfNestedListKeys(int depth, std::int32_t firstLeaf, std::int32_t secondLeaf) {
  Bytes out{13, 2};
  for (std::int32_t leaf : {firstLeaf, secondLeaf}) {
    for (int i = 0; i < depth; ++i) out.insert(out.end(), {12, 1});
    // Encodes to a two-byte list header and two int32 of five bytes each: the leaf, then the 7
    // that serves as the entry's value.
    const Bytes scalars = StandardCodec::encode(ValueList{leaf, std::int32_t{7}});
    // Takes the last ten bytes and so drops the list header. The first five complete the nested
    // key and the other five are its value.
    out.insert(out.end(), scalars.end() - 10, scalars.end());
  }
  return out;
}

// Decodes on a thread of its own and gives up waiting after `limit`: a decode
// that never ends fails the test instead of hanging it (the thread is left
// behind and goes with the process).
std::optional<Result<Value>> decodeWithin(const Bytes& bytes, std::chrono::seconds limit) {
  // Copies the bytes into the task, because the thread may go on reading them after this function
  // has given up and returned.
  std::packaged_task<Result<Value>()> task([bytes] { return StandardCodec::decode(bytes); });
  // Has to be fetched before the task is moved into the thread. Unlike a future from std::async,
  // this one does not wait in its destructor, so giving up really returns.
  std::future<Result<Value>> done = task.get_future();
  std::thread(std::move(task)).detach();
  if (done.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return done.get();
}

// Map keys are ordered as they are decoded. Ordering two lists must not
// compare each pair of equal elements twice over, or the work doubles with
// every level of nesting and a message of a few hundred bytes stops the loop.
// The bound is generous: each of these decodes in microseconds.
TEST(StandardCodec, OrdersDeeplyNestedMapKeysInTimeProportionalToTheirSize) {
  struct Case {
    int depth;
    std::int32_t firstLeaf, secondLeaf;
    std::size_t entries;  // 0: refused as too deep
  };
  // Swapped leaves send the smaller key first or second. Two leaves of 5 make equal keys, which
  // leave one entry. The map counts as a level too, so keys of kMaxDepth - 1 lists are the deepest
  // accepted and kMaxDepth is refused.
  const Case cases[] = {
      {1, 2, 1, 2},  {8, 2, 1, 2},  {24, 2, 1, 2}, {24, 1, 2, 2},
      {40, 2, 1, 2}, {40, 1, 2, 2}, {40, 5, 5, 1}, {StandardCodec::kMaxDepth - 1, 2, 1, 2},
      {StandardCodec::kMaxDepth, 2, 1, 0},
  };
  // Confirms the size formula for one case: 2 + 2 × (2 × 40 + 10) = 182.
  EXPECT_EQ(mapOfNestedListKeys(40, 2, 1).size(), 182u);
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth) + ", leaves " + std::to_string(c.firstLeaf) + " and " +
                 std::to_string(c.secondLeaf));
    const std::optional<Result<Value>> decoded =
        decodeWithin(mapOfNestedListKeys(c.depth, c.firstLeaf, c.secondLeaf), std::chrono::seconds(5));
    ASSERT_TRUE(decoded.has_value()) << "the decode did not end";
    // Handled before anything reads the value, since a refused message has none.
    if (c.entries == 0) {
      EXPECT_FALSE(decoded->ok());
      continue;
    }
    ASSERT_TRUE(decoded->ok()) << decoded->error().message;
    const ValueMap& map = *decoded->value().toMap();
    ASSERT_EQ(map.size(), c.entries);
    // The first key must hold the smaller leaf whatever order the entries were sent in: leaves 2,
    // 1 and leaves 1, 2 both put the key around 1 first.
    Value smallest = std::min(c.firstLeaf, c.secondLeaf);
    for (int i = 0; i < c.depth; ++i) smallest = ValueList{smallest};
    EXPECT_EQ(map.begin()->first, smallest);
  }
}

TEST(Value, OrdersByKindThenContentElementByElement) {
  struct Case {
    const char* name;
    Value less, greater;
  };
  // The kind decides before the content, so int32 9 sorts before int64 1 although it is the larger
  // number. Signed zeros and NaN have fixed places of their own, which the < of double would not
  // give them.
  const Case cases[] = {
      {"kinds in order", Value(true), Value(std::int32_t{-5})},
      {"int32 before int64", Value(std::int32_t{9}), Value(std::int64_t{1})},
      {"strings", Value("abc"), Value("abd")},
      {"bytes", Value(Bytes{1, 2}), Value(Bytes{1, 3})},
      {"a list's prefix first", Value(ValueList{1, 2}), Value(ValueList{1, 2, 0})},
      {"lists by first difference", Value(ValueList{1, 2, 9}), Value(ValueList{1, 3})},
      {"maps by key", Value(mapOf({{"a", 9}})), Value(mapOf({{"b", 1}}))},
      {"maps by value", Value(mapOf({{"a", 1}})), Value(mapOf({{"a", 2}}))},
      {"negative zero first", Value(-0.0), Value(0.0)},
      {"NaN after infinity", Value(std::numeric_limits<double>::infinity()),
       Value(std::numeric_limits<double>::quiet_NaN())},
  };
  for (const Case& c : cases) {
    // Tries both directions and the value against itself: an ordered container needs a comparison
    // that never holds both ways or for equal keys.
    EXPECT_TRUE(c.less < c.greater) << c.name;
    EXPECT_FALSE(c.greater < c.less) << c.name;
    EXPECT_FALSE(c.less < c.less) << c.name;
  }
}

TEST(Value, NaNKeysKeepAMapConsistent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ValueMap map;
  map.insert_or_assign(Value(1.0), "one");
  // Under the plain < of double, NaN is neither below nor above 1.0 and would pass for the same
  // key, overwriting "one" and leaving two entries in the end.
  map.insert_or_assign(Value(nan), "nan");
  map.insert_or_assign(Value(2.0), "two");
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at(Value(1.0)), Value("one"));
  EXPECT_EQ(map.at(Value(2.0)), Value("two"));
}

}  // namespace
}  // namespace tk
