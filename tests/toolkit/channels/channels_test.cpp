/*
 * Drives the message bus and the two kinds of channel built on it, with the host end and the UI
 * end in one process on a loop turned by hand. A test sends from one end, runs the scheduler so
 * that the message and then its reply cross the bus, and compares what was recorded. The base
 * fixture owns the loop and the bus; the derived ones add a pair of channels that share one name.
 * Nothing crosses until the loop is run, so expectations placed before that step check that
 * delivery is deferred.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/channels/event_channel.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"

namespace tk {
namespace {

// Host and UI ends of one bus on a manual loop.
class ChannelTest : public testing::Test {
 protected:
  // Runs only work that is due now, without moving the clock. A future still open after that comes
  // back as the error "still_pending", so a lost reply fails its test and peek() is dereferenced
  // only once there is a result.
  template <typename T>
  Result<T> settle(const Future<T>& future) {
    scheduler_.runPending();
    if (!future.isComplete()) return Error::other("still_pending");
    return *future.peek();
  }

  // The scope and the bus are built from this scheduler, so it has to be declared first; members
  // are destroyed in reverse, which also makes it the last to go.
  ManualScheduler scheduler_;
  ScopedScheduler scope_{scheduler_};
  MessageBus bus_{scheduler_};
};

// ---- Binary messages ------------------------------------------------------

TEST_F(ChannelTest, DeliveryAndReplyAlwaysGoThroughTheLoop) {
  std::vector<std::string> log;
  bus_.host().setMessageHandler("raw", [&](const Bytes& message, BinaryReply reply) {
    log.push_back("handled " + std::to_string(message.size()));
    reply(Bytes{42});
    log.push_back("replied");
  });
  bus_.ui().send("raw", Bytes{1, 2, 3}, [&](std::optional<Bytes> reply) {
    log.push_back("reply " + std::to_string(reply.value().at(0)));
  });
  log.push_back("sent");
  scheduler_.runPending();
  // "sent" comes first because send() returns before the handler runs, and "replied" precedes
  // "reply 42" because answering only queues the reply. One runPending() covers both legs, so it
  // also runs work queued while it is running.
  EXPECT_EQ(log, (std::vector<std::string>{"sent", "handled 3", "replied", "reply 42"}));
}

TEST_F(ChannelTest, NoHandlerRepliesNothing) {
  // The outer optional tells whether the callback ran, the inner one whether it was given a reply.
  // A plain optional could not tell "not answered yet" from "answered with nothing".
  std::optional<std::optional<Bytes>> got;
  bus_.ui().send("nobody", Bytes{1}, [&](std::optional<Bytes> reply) { got = reply; });
  EXPECT_FALSE(got.has_value());
  scheduler_.runPending();
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->has_value());
}

TEST_F(ChannelTest, MessagesInFlightWhenTheBusDiesAreDropped) {
  // A bus of the test's own, on the heap, so that it can be destroyed while its message is still
  // queued on a scheduler that lives on.
  auto bus = std::make_unique<MessageBus>(scheduler_);
  bool handled = false;
  bool replied = false;
  bus->host().setMessageHandler("x", [&](const Bytes&, BinaryReply reply) {
    handled = true;
    reply(Bytes{1});
  });
  bus->ui().send("x", Bytes{1}, [&](std::optional<Bytes>) { replied = true; });
  // The queued delivery now outlives the bus. Running it must reach neither side: the sender's
  // callback is not even called with an empty reply, unlike when no handler is set.
  bus.reset();
  scheduler_.runPending();
  EXPECT_FALSE(handled);
  EXPECT_FALSE(replied);
}

// ---- Method channels ------------------------------------------------------

class MethodChannelTest : public ChannelTest {
 protected:
  // The shared name is what pairs the two ends, and the bus they are built from belongs to the
  // base fixture, so it is ready before them.
  MethodChannel host_{bus_.host(), "test/control"};
  MethodChannel ui_{bus_.ui(), "test/control"};
};

TEST_F(MethodChannelTest, SuccessCarriesTheHandlersValue) {
  host_.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
    // Echoing both the name and the arguments lets one comparison show that the call and its
    // answer crossed the codec unchanged.
    result.success(mapOf({{"method", call.method}, {"echo", call.arguments}}));
  });
  auto reply = ui_.invokeMethod("perform", mapOf({{"id", "c1"}}));
  EXPECT_FALSE(reply.isComplete());
  const auto result = settle(reply);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value(), Value(mapOf({{"method", "perform"}, {"echo", mapOf({{"id", "c1"}})}})));
}

TEST_F(MethodChannelTest, ErrorReplyCarriesCodeSentenceAndDetails) {
  host_.setMethodCallHandler([](const MethodCall&, MethodResult result) {
    result.error("bad_args", "The id must be a non-empty string.", mapOf({{"field", "id"}}));
  });
  const auto result = settle(ui_.invokeMethod("perform"));
  ASSERT_FALSE(result.ok());
  // The kind separates an error the handler chose to answer with from a missing handler
  // (notImplemented) and from unreadable bytes (codec).
  EXPECT_EQ(result.error().kind, ErrorKind::platform);
  EXPECT_EQ(result.error().code, "bad_args");
  EXPECT_EQ(result.error().message, "The id must be a non-empty string.");
  EXPECT_EQ(result.error().details, Value(mapOf({{"field", "id"}})));
}

TEST_F(MethodChannelTest, NotImplementedWhenNobodyHandlesTheCall) {
  struct Case {
    std::string name;
    std::function<void()> setUp;
  };
  // Three ways to end up without an answer, which the caller must not be able to tell apart by the
  // error's kind.
  const std::vector<Case> cases = {
      {"noHandler", [] {}},
      {"handlerSaysNotImplemented",
       [this] { host_.setMethodCallHandler([](const MethodCall&, MethodResult r) { r.notImplemented(); }); }},
      {"handlerRemoved",
       [this] {
         host_.setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success(); });
         host_.setMethodCallHandler(nullptr);
       }},
  };
  for (const auto& c : cases) {
    c.setUp();
    const auto result = settle(ui_.invokeMethod("missing"));
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().kind, ErrorKind::notImplemented) << c.name;
    // Clears what the case installed, so that the next one starts without a handler whatever its
    // setUp does.
    host_.setMethodCallHandler(nullptr);
  }
}

TEST_F(MethodChannelTest, FirstAnswerWinsAndLaterAnswersMayComeOnLaterTurns) {
  std::optional<MethodResult> pending;
  // The handler returns without answering and keeps the result object, which leaves the call open:
  // the reply stays incomplete even though the loop has run.
  host_.setMethodCallHandler([&](const MethodCall&, MethodResult result) { pending = result; });
  auto reply = ui_.invokeMethod("slow");
  scheduler_.runPending();
  ASSERT_TRUE(pending.has_value());
  EXPECT_FALSE(reply.isComplete());

  // All three answers are given in the same turn, so the order of the calls alone decides. The
  // success is sent; the error and the notImplemented after it change nothing, and the reply stays
  // true.
  scheduler_.scheduleOnce(milliseconds(100), [&] {
    pending->success(true);
    pending->error("late", "ignored");
    pending->notImplemented();
  });
  scheduler_.advance(milliseconds(100));
  ASSERT_TRUE(reply.isComplete());
  EXPECT_EQ(reply.peek()->value(), Value(true));
  EXPECT_TRUE(pending->isAnswered());
}

TEST_F(MethodChannelTest, UndecodableCallIsAnsweredWithAnError) {
  bool called = false;
  host_.setMethodCallHandler([&](const MethodCall&, MethodResult r) { called = true; });
  std::optional<Bytes> reply;
  // Sends through the bus rather than ui_, because a method channel would encode the call
  // properly. The host channel has to answer by itself, since its handler is not called for bytes
  // it can't decode.
  bus_.ui().send("test/control", Bytes{7, 9, 'x'}, [&](std::optional<Bytes> r) { reply = r; });
  scheduler_.runPending();
  EXPECT_FALSE(called);
  ASSERT_TRUE(reply.has_value());
  auto decoded = StandardMethodCodec::decodeEnvelope(*reply);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().kind, ErrorKind::platform);
  EXPECT_EQ(decoded.error().code, "bad_call");
}

TEST_F(MethodChannelTest, MalformedReplyIsACodecError) {
  // Takes over the channel's name at bus level, so the reply reaches ui_ without having been
  // encoded by a method channel. The failure then arises at the caller's end, hence codec and not
  // platform.
  bus_.host().setMessageHandler("test/control", [](const Bytes&, BinaryReply reply) { reply(Bytes{0, 3, 1}); });
  const auto result = settle(ui_.invokeMethod("m"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, ErrorKind::codec);
}

TEST_F(MethodChannelTest, CallsGoBothWaysAndWithoutReply) {
  std::vector<std::string> hostSaw;
  host_.setMethodCallHandler([&](const MethodCall& call, MethodResult r) {
    hostSaw.push_back(call.method);
    r.success();
  });
  ui_.setMethodCallHandler([](const MethodCall& call, MethodResult r) { r.success(call.method + " handled"); });

  // This call is still queued when settle() runs the loop for the next one, so both are delivered
  // in that run. The host's handler sees only this one: a call made from the host goes to the UI's
  // handler.
  ui_.invokeMethodWithoutReply("setInteractive", true);
  const auto fromHost = settle(host_.invokeMethod("outsideClick"));
  ASSERT_TRUE(fromHost.ok());
  EXPECT_EQ(fromHost.value(), Value("outsideClick handled"));
  EXPECT_EQ(hostSaw, (std::vector<std::string>{"setInteractive"}));
}

// ---- Event channels -------------------------------------------------------

// A host source that records what the channel asks of it.
class RecordingHandler final : public StreamHandler {
 public:
  // Stores the sink even when it is about to refuse, so that a test can check that a refused
  // listening leaves an inactive sink behind.
  std::optional<Error> onListen(const Value& arguments, EventSink events) override {
    calls.push_back("listen " + arguments.debugString());
    sink = events;
    return refuseListen;
  }
  std::optional<Error> onCancel(const Value& arguments) override {
    calls.push_back("cancel " + arguments.debugString());
    return std::nullopt;
  }

  std::vector<std::string> calls;
  EventSink sink;
  // Empty accepts the listen; an error set here is returned from onListen() and refuses it.
  std::optional<Error> refuseListen;
};

class EventChannelTest : public ChannelTest {
 protected:
  void SetUp() override { hostChannel_.setStreamHandler(&handler_); }

  // Writes values, errors and the end into one list, each tagged with the listener's name, so a
  // single comparison checks content, receiver and order. For example, listener "c" receiving 3.0
  // adds "c:3".
  Subscription listen(const Stream<Value>& stream, const std::string& name) {
    return stream.listen(Observer<Value>{
        [this, name](const Value& v) { received_.push_back(name + ":" + v.debugString()); },
        [this, name](const Error& e) { received_.push_back(name + ":error " + e.code + " " + e.message); },
        [this, name] { received_.push_back(name + ":done"); },
    });
  }

  // The host channel is handed a pointer to this handler, so the handler is declared before it and
  // outlives it.
  RecordingHandler handler_;
  EventChannel hostChannel_{bus_.host(), "test/updates"};
  EventChannel uiChannel_{bus_.ui(), "test/updates"};
  std::vector<std::string> received_;
};

TEST_F(EventChannelTest, ListenEventsErrorsAndEndOfStream) {
  auto sub = listen(uiChannel_.receiveBroadcastStream("args"), "a");
  EXPECT_TRUE(handler_.calls.empty());
  scheduler_.runPending();
  EXPECT_EQ(handler_.calls, (std::vector<std::string>{"listen \"args\""}));
  ASSERT_TRUE(handler_.sink.isActive());

  handler_.sink.success(mapOf({{"state", "inCall"}}));
  handler_.sink.error("unavailable", "No audio.");
  // Ending the stream turns the sink off at once, although the end itself is still queued behind
  // the two events before it.
  handler_.sink.endOfStream();
  EXPECT_FALSE(handler_.sink.isActive());
  handler_.sink.success(1.0);  // after the end: dropped
  EXPECT_TRUE(received_.empty());
  scheduler_.runPending();
  EXPECT_EQ(received_,
            (std::vector<std::string>{"a:{\"state\": \"inCall\"}", "a:error unavailable No audio.", "a:done"}));

  // The stream ended on the host's side, so cancelling sends nothing.
  sub.cancel();
  scheduler_.runPending();
  EXPECT_EQ(handler_.calls.size(), 1u);
}

TEST_F(EventChannelTest, NothingReachesACancelledListener) {
  auto sub = listen(uiChannel_.receiveBroadcastStream(), "a");
  scheduler_.runPending();
  handler_.sink.success(1.0);  // in flight while the listener cancels
  sub.cancel();
  scheduler_.runPending();
  EXPECT_TRUE(received_.empty());
  EXPECT_EQ(handler_.calls, (std::vector<std::string>{"listen null", "cancel null"}));
  // The sink the handler kept goes dead once the cancel reaches the host, so a source that goes on
  // sending does no harm.
  EXPECT_FALSE(handler_.sink.isActive());
  handler_.sink.success(2.0);
  scheduler_.runPending();
  EXPECT_TRUE(received_.empty());
}

TEST_F(EventChannelTest, BroadcastListenersShareOneListening) {
  auto stream = uiChannel_.receiveBroadcastStream();
  auto a = listen(stream, "a");
  auto b = listen(stream, "b");
  scheduler_.runPending();
  handler_.sink.success(true);
  scheduler_.runPending();
  // With "b" still listening this cancel stays on the UI side: the host's calls below still hold
  // just the one listen. Only the last listener's cancel is sent over.
  a.cancel();
  scheduler_.runPending();
  handler_.sink.success(false);
  scheduler_.runPending();
  EXPECT_EQ(handler_.calls, (std::vector<std::string>{"listen null"}));

  b.cancel();
  scheduler_.runPending();
  EXPECT_EQ(received_, (std::vector<std::string>{"a:true", "b:true", "b:false"}));
  EXPECT_EQ(handler_.calls, (std::vector<std::string>{"listen null", "cancel null"}));

  // Listening again after the last cancel starts a fresh listening.
  auto c = listen(stream, "c");
  scheduler_.runPending();
  // This is a new sink, stored by the second onListen(); the one from the first listening ended
  // with the cancel.
  handler_.sink.success(3.0);
  scheduler_.runPending();
  EXPECT_EQ(received_.back(), "c:3");
  EXPECT_EQ(handler_.calls.back(), "listen null");
}

TEST_F(EventChannelTest, RefusedListenArrivesAsAnErrorEvent) {
  handler_.refuseListen = Error::platform("denied", "Bluetooth access is off.");
  auto sub = listen(uiChannel_.receiveBroadcastStream(), "a");
  scheduler_.runPending();
  EXPECT_EQ(received_, (std::vector<std::string>{"a:error denied Bluetooth access is off."}));
  EXPECT_FALSE(handler_.sink.isActive());
}

TEST_F(EventChannelTest, ListenWithoutAHostHandlerIsANotImplementedError) {
  hostChannel_.setStreamHandler(nullptr);
  auto sub = listen(uiChannel_.receiveBroadcastStream(), "a");
  scheduler_.runPending();
  ASSERT_EQ(received_.size(), 1u);
  // rfind() from position 0 can match only at the start, so this is a prefix test: the code is
  // fixed and the sentence after it is free to change.
  EXPECT_EQ(received_[0].rfind("a:error not_implemented", 0), 0u) << received_[0];
}

TEST_F(EventChannelTest, SecondListenReplacesTheFirstListener) {
  // To the host, listen and cancel are ordinary method calls on the event channel's name. A plain
  // method channel can therefore send two listens in a row, which a shared stream does not do.
  MethodChannel raw(bus_.ui(), "test/updates");
  auto first = raw.invokeMethod("listen", 1.0);
  scheduler_.runPending();
  // Copied now, because the second listen overwrites the handler's sink.
  EventSink old = handler_.sink;
  auto second = raw.invokeMethod("listen", 2.0);
  scheduler_.runPending();
  // The host cancels the first listening itself before starting the second, and passes null rather
  // than the first listen's argument.
  EXPECT_EQ(handler_.calls, (std::vector<std::string>{"listen 1", "cancel null", "listen 2"}));
  EXPECT_FALSE(old.isActive());
  EXPECT_TRUE(handler_.sink.isActive());
  ASSERT_TRUE(first.peek()->ok());
  ASSERT_TRUE(second.peek()->ok());
}

TEST_F(EventChannelTest, HostAnswersStrayCallsWithErrors) {
  MethodChannel raw(bus_.ui(), "test/updates");
  // With no listening to end, a cancel is an error from the platform, while an unknown method is
  // notImplemented. Neither gets as far as the stream handler.
  const auto cancel = settle(raw.invokeMethod("cancel"));
  ASSERT_FALSE(cancel.ok());
  EXPECT_EQ(cancel.error().kind, ErrorKind::platform);
  const auto other = settle(raw.invokeMethod("pause"));
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error().kind, ErrorKind::notImplemented);
  EXPECT_TRUE(handler_.calls.empty());
}

TEST_F(EventChannelTest, EventWithNobodyListeningIsDropped) {
  bus_.host().send("test/updates", StandardMethodCodec::encodeSuccessEnvelope(1.0));
  // Lets the event arrive before anyone listens. It is not kept for later, so the listener added
  // next receives nothing.
  scheduler_.runPending();
  auto sub = listen(uiChannel_.receiveBroadcastStream(), "a");
  scheduler_.runPending();
  EXPECT_TRUE(received_.empty());
}

TEST_F(EventChannelTest, DeliveryIsNeverReentrant) {
  int depth = 0;
  // Stays at 1 when each event gets its own turn. If the sink delivered inside success(), the
  // three events would nest and this would reach 3.
  int maxDepth = 0;
  int delivered = 0;
  auto sub = uiChannel_.receiveBroadcastStream().listen([&](const Value&) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    // A host event sent while one is being delivered waits for its own turn.
    if (++delivered < 3) handler_.sink.success(0.0);
    --depth;
  });
  scheduler_.runPending();
  handler_.sink.success(0.0);
  scheduler_.runPending();
  EXPECT_EQ(delivered, 3);
  EXPECT_EQ(maxDepth, 1);
}

}  // namespace
}  // namespace tk
