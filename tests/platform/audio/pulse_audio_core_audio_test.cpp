/*
 * Checks PulseAudioCoreAudio against a real PulseAudio server that each fixture test starts
 * privately. Tests change the server from outside with pactl and pacat, run the manual scheduler
 * until the change shows through the audio object's properties, and in the other direction write
 * properties and ask pactl what the server now holds. Server changes need the scheduler to run
 * before they are seen, so they are waited for, while a property written by the test is read back
 * at once. The last test calls the value conversions directly and needs no server.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <pulse/def.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/pulse_audio_core_audio.h"
#include "platform/processes/logger.h"
#include "private_pulse_server.h"
#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
namespace property = audio_property;

// Addresses that name no scope take PropertyAddress's default. Streams, volume and mute are asked
// for in the output scope, which is why an input device has no streams under kStreams.
const PropertyAddress kDevices{property::kDevices};
const PropertyAddress kDefaultOutput{property::kDefaultOutputDevice};
const PropertyAddress kDefaultSystemOutput{property::kDefaultSystemOutputDevice};
const PropertyAddress kDefaultInput{property::kDefaultInputDevice};
const PropertyAddress kProcesses{property::kProcessObjectList};
const PropertyAddress kName{property::kName};
const PropertyAddress kTransport{property::kTransportType};
const PropertyAddress kRunning{property::kDeviceIsRunningSomewhere};
const PropertyAddress kPid{property::kProcessPid};
const PropertyAddress kRunningOutput{property::kProcessIsRunningOutput};
const PropertyAddress kRunningInput{property::kProcessIsRunningInput};
const PropertyAddress kStreams{property::kStreams, kAudioScopeOutput};
const PropertyAddress kVolume{property::kVolumeScalar, kAudioScopeOutput};
const PropertyAddress kMute{property::kMute, kAudioScopeOutput};

// A null sink as the server's module argument; `properties` in the server's
// own syntax after the description.
QString nullSink(const QString& name, const QString& description, const QString& properties = {}) {
  // The double quotes keep the whole property list one module argument, and the single quotes let
  // a description contain spaces. The three values are filled in together, so a "%2" inside a name
  // would not be replaced again.
  return QStringLiteral("module-null-sink sink_name=%1 sink_properties=\"device.description='%2' %3\"")
      .arg(name, description, properties);
}

QString nullSource(const QString& name, const QString& description) {
  // A null source takes its description as an argument of its own, so no nested property list is
  // needed here.
  return QStringLiteral("module-null-source source_name=%1 description='%2'").arg(name, description);
}

// Gives each test its own server, scheduler and log. The server is not started here, because some
// tests need to connect before it exists; a test calls server_.start() and connect().start() in
// the order it wants to check.
class PulseAudioCoreAudioTest : public testing::Test {
 protected:
  // Only builds the object; the caller still has to call start() on it. It must come before any of
  // the reading helpers, which use audio_ without a check. The address is known before the server
  // runs, so the order of the two is free.
  PulseAudioCoreAudio& connect() {
    audio_ = std::make_unique<PulseAudioCoreAudio>(scheduler_, &log_, server_.address());
    return *audio_;
  }
  // Changes from the server get through while the scheduler runs, so a condition that depends on
  // one belongs in here and not in a bare EXPECT. Ten seconds is the limit for a change that does
  // not come.
  bool until(const std::function<bool()>& condition) { return scheduler_.runUntil(condition, 10s); }

  std::vector<AudioObjectId> devices() const { return audio_->readObjectList(kAudioSystemObject, kDevices); }
  std::vector<AudioObjectId> processes() const { return audio_->readObjectList(kAudioSystemObject, kProcesses); }
  // Reads the list anew at each call, so it can serve as a condition in until(). With two devices
  // of one name the first listed is returned.
  std::optional<AudioObjectId> deviceNamed(const std::string& name) const {
    for (AudioObjectId id : devices()) {
      if (audio_->readString(id, kName) == name) return id;
    }
    return std::nullopt;
  }
  // Matches on the client's process id, which QProcess reports as 0 once the process has ended. A
  // test that needs the object after stopping the client must therefore look it up first.
  std::optional<AudioObjectId> processOf(const QProcess& process) const {
    for (AudioObjectId id : processes()) {
      if (audio_->readInt32(id, kPid) == static_cast<std::int32_t>(process.processId())) return id;
    }
    return std::nullopt;
  }
  // An empty result means the property has no value now. Two empty results compare equal, so
  // comparing this with deviceNamed() proves something only when the device is known to exist.
  std::optional<std::uint32_t> systemValue(const PropertyAddress& address) const {
    return audio_->readUInt32(kAudioSystemObject, address);
  }

  // Members are destroyed in reverse order: audio_ goes first, while the scheduler and log it was
  // given still exist, and the server goes last.
  testing_support::PrivatePulseServer server_;
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scope_{scheduler_};
  MemoryLogger log_;
  std::unique_ptr<PulseAudioCoreAudio> audio_;
};

// The sinks exist before the connection is made, so the first half checks the initial listing and
// the second half checks changes made while connected.
TEST_F(PulseAudioCoreAudioTest, SinksAreTheOutputDevicesWithTheirKindAndReadableName) {
  struct Case {
    QString sink;
    QString description;
    QString properties;
    std::string name;
    std::optional<std::uint32_t> transport;
  };
  // A form factor of "internal" or a bus of bluetooth or usb gives a transport, while headphones
  // on pci and sinks with no hints give none. The "odd" description also ends in two spaces, and
  // these are dropped along with the control characters.
  const std::vector<Case> cases = {
      {"speakers", "Speakers", "device.form_factor=internal", "Speakers", kTransportBuiltIn},
      {"buds", "Buds", "device.bus=bluetooth", "Buds", kTransportBluetooth},
      {"dac", "DAC", "device.bus=usb", "DAC", kTransportUsb},
      {"phones", "Phones", "device.form_factor=headphone device.bus=pci", "Phones", std::nullopt},
      {"virtual", "Virtual", "", "Virtual", std::nullopt},
      // Clients name devices: control characters go, other text stays.
      {"odd", "Tab\tx\x01y\nz  ", "", "Tabxyz", std::nullopt},
      {"snow", "caf\u00e9 \u2603", "", "caf\u00e9 \u2603", std::nullopt},
  };
  ASSERT_TRUE(server_.start());
  // load() returns an empty index on failure, so a sink the server refuses is reported by name
  // here rather than as a wrong count later.
  for (const Case& c : cases)
    ASSERT_FALSE(server_.load(nullSink(c.sink, c.description, c.properties)).isEmpty()) << c.sink.toStdString();
  ASSERT_TRUE(server_.pactl({"set-default-sink", "speakers"}));

  // start() reports the connection, but the devices may still be on their way, so the list is
  // waited for below.
  EXPECT_TRUE(connect().start());
  EXPECT_EQ(log_.count("Audio: PulseAudio"), 1U);
  // The sinks' monitors are no devices of their own.
  ASSERT_TRUE(until([&] { return devices().size() == cases.size(); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sink.toStdString());
    const auto id = deviceNamed(c.name);
    ASSERT_TRUE(id);
    EXPECT_EQ(audio_->readUInt32(*id, kTransport), c.transport);
    // Four bytes hold one 32-bit id.
    EXPECT_EQ(audio_->dataSize(*id, kStreams), 4U);
  }
  // The loop above has shown that "Speakers" exists, so this can't pass by comparing two empty
  // values.
  ASSERT_TRUE(until([&] { return systemValue(kDefaultOutput) == deviceNamed("Speakers"); }));
  EXPECT_EQ(systemValue(kDefaultSystemOutput), deviceNamed("Speakers"));
  EXPECT_FALSE(audio_->hasProperty(kAudioSystemObject, kDefaultInput));  // no microphone

  // Changes arrive as the server announces them.
  int defaultChanges = 0;
  int listChanges = 0;
  // Both listeners are added after the list and the default have settled, so the counters start
  // from a quiet state.
  audio_->addListener(kAudioSystemObject, kDefaultOutput, [&] { ++defaultChanges; });
  audio_->addListener(kAudioSystemObject, kDevices, [&] { ++listChanges; });
  ASSERT_TRUE(server_.pactl({"set-default-sink", "buds"}));
  ASSERT_TRUE(until([&] { return systemValue(kDefaultOutput) == deviceNamed("Buds"); }));
  // The new value may be readable before the listener has run, so the call is waited for
  // separately.
  EXPECT_TRUE(until([&] { return defaultChanges == 1; }));

  // The index that the server gives the module is kept because unload-module needs it.
  const QString module = server_.load(nullSink("late", "Late"));
  ASSERT_TRUE(until([&] { return deviceNamed("Late").has_value(); }));
  EXPECT_GE(listChanges, 1);
  ASSERT_TRUE(server_.pactl({"unload-module", module}));
  EXPECT_TRUE(until([&] { return !deviceNamed("Late") && devices().size() == cases.size(); }));
}

// Each setting is tried in both directions: changed by pactl and seen through the properties, then
// written through the properties and seen by pactl.
TEST_F(PulseAudioCoreAudioTest, VolumeMuteAndTheDefaultOutputAreReadAndSet) {
  ASSERT_TRUE(server_.start({nullSink("speakers", "Speakers"), nullSink("other", "Other")}));
  ASSERT_TRUE(server_.pactl({"set-default-sink", "speakers"}));
  ASSERT_TRUE(connect().start());
  ASSERT_TRUE(until([&] { return deviceNamed("Speakers") && deviceNamed("Other"); }));
  const AudioObjectId speakers = *deviceNamed("Speakers");
  const AudioObjectId other = *deviceNamed("Other");

  // Volumes beyond 100 % read as the top of the scale.
  int volumeChanges = 0;
  audio_->addListener(speakers, kVolume, [&] { ++volumeChanges; });
  // Exact comparison works for these values: PulseAudio's 100 % is 65536 steps, so 50% is 32768
  // steps and reads as exactly 0.5. 150% is cut to 1.0.
  for (const auto& [setting, expected] : std::vector<std::pair<QString, float>>{{"50%", 0.5F}, {"150%", 1.0F}, {"0%", 0.0F}}) {
    ASSERT_TRUE(server_.pactl({"set-sink-volume", "speakers", setting}));
    EXPECT_TRUE(until([&] { return audio_->readFloat32(speakers, kVolume) == expected; })) << setting.toStdString();
  }
  // At least three, since one setting may be announced more than once.
  EXPECT_GE(volumeChanges, 3);

  // A volume set keeps the balance: the louder channel gets the value.
  ASSERT_TRUE(server_.pactl({"set-sink-volume", "speakers", "40%", "80%"}));
  // 80% of 65536 is 52428.8, which is not a whole step, so the value read differs slightly from
  // 0.8 and needs a tolerance.
  ASSERT_TRUE(until([&] { return std::abs(audio_->readFloat32(speakers, kVolume).value_or(0) - 0.8F) < 1e-4F; }));
  // The louder channel goes from 80% to 50%, a factor of 0.625, and the same factor takes the
  // other from 40% to 25%. Setting both channels to 50% would pass the read below but fail the
  // check for 25%.
  EXPECT_TRUE(audio_->write(speakers, kVolume, 0.5F));
  // No until() here: a written value has to be readable at once. The pactl call that follows
  // doesn't run the scheduler either, so the server must have the new volume by the time write()
  // returns.
  EXPECT_EQ(audio_->readFloat32(speakers, kVolume), 0.5F);
  const QString volume = server_.pactlOutput({"get-sink-volume", "speakers"});
  EXPECT_TRUE(volume.contains("25%") && volume.contains("50%")) << volume.toStdString();

  EXPECT_TRUE(audio_->write(speakers, kMute, std::uint32_t{1}));
  EXPECT_EQ(audio_->readUInt32(speakers, kMute), 1U);
  EXPECT_EQ(server_.pactlOutput({"get-sink-mute", "speakers"}), "Mute: yes");
  // A change from outside, unlike the write above, is seen only after the scheduler has run, hence
  // the wait.
  ASSERT_TRUE(server_.pactl({"set-sink-mute", "speakers", "0"}));
  EXPECT_TRUE(until([&] { return audio_->readUInt32(speakers, kMute) == 0U; }));

  EXPECT_TRUE(audio_->write(kAudioSystemObject, kDefaultOutput, other));
  EXPECT_EQ(systemValue(kDefaultOutput), other);
  // PulseAudio has a single default sink, so the system output names the same device as the
  // default output and can be written too.
  EXPECT_TRUE(audio_->write(kAudioSystemObject, kDefaultSystemOutput, other));
  EXPECT_EQ(server_.pactlOutput({"get-default-sink"}), "other");

  struct Refused {
    const char* what;
    AudioObjectId object;
    PropertyAddress address;
    PropertyValue value;
  };
  // Each row spoils one thing: the value, its type, the object, or the choice of a property that
  // can't be written. The type rows matter because a number of the wrong type must be refused, not
  // converted.
  const std::vector<Refused> refused = {
      {"volume that is no number", speakers, kVolume, std::nanf("")},
      {"volume of another type", speakers, kVolume, std::uint32_t{1}},
      {"mute of a device that does not exist", 0x1234, kMute, std::uint32_t{1}},
      {"default output that is no device", kAudioSystemObject, kDefaultOutput, std::uint32_t{0x1234}},
      {"default output as text", kAudioSystemObject, kDefaultOutput, std::string("other")},
      {"a name", speakers, kName, std::string("Mine")},
      {"the device list", kAudioSystemObject, kDevices, std::vector<AudioObjectId>{}},
  };
  for (const Refused& r : refused) EXPECT_FALSE(audio_->write(r.object, r.address, r.value)) << r.what;
  // A refused write must also leave the server as it was, so the default set before the table
  // still stands.
  EXPECT_EQ(server_.pactlOutput({"get-default-sink"}), "other");
}

// Clients with unusable process ids are started before the honest one and keep playing to the end,
// so every check of the process list also covers them.
TEST_F(PulseAudioCoreAudioTest, PlayingStreamsNameTheirProcesses) {
  ASSERT_TRUE(server_.start({nullSink("speakers", "Speakers")}));
  ASSERT_TRUE(connect().start());
  ASSERT_TRUE(until([&] { return deviceNamed("Speakers").has_value(); }));
  const AudioObjectId speakers = *deviceNamed("Speakers");

  // A stream's process id is what its client says: one that cannot be a
  // process names none.
  for (const char* hostile : {"abc", "-5", "0", "99999999999", "12a", " 7", "4194305"})
    server_.play("speakers", {QStringLiteral("application.process.id=") + hostile});
  // No id is given here, so the client library sends pacat's real one. The reference stays valid
  // as more clients start, because the server object holds each by pointer.
  QProcess& player = server_.play("speakers");
  ASSERT_TRUE(until([&] { return processOf(player).has_value(); }));
  // The seven clients above play to the same sink, yet only this one may be listed. The last of
  // their ids, 4194305, is one past the highest that processIdFrom() accepts.
  EXPECT_EQ(processes().size(), 1U);
  const AudioObjectId object = *processOf(player);
  EXPECT_EQ(audio_->readUInt32(object, kRunningOutput), 1U);
  EXPECT_EQ(audio_->readUInt32(object, kRunningInput), 0U);
  // The device's running state may arrive apart from the stream's, so it gets a wait of its own.
  EXPECT_TRUE(until([&] { return audio_->readUInt32(speakers, kRunning) == 1U; }));

  int listChanges = 0;
  audio_->addListener(kAudioSystemObject, kProcesses, [&] { ++listChanges; });
  testing_support::PrivatePulseServer::stopProcess(player);
  // The condition is an empty list and not a failed processOf(player), since the stopped player no
  // longer has its process id to search for.
  EXPECT_TRUE(until([&] { return processes().empty() && listChanges >= 1; }));
  // The id was taken while the process was listed; once it has gone, a read through the old id
  // gives nothing rather than 0.
  EXPECT_FALSE(audio_->readUInt32(object, kRunningOutput).has_value());
}

// A sink's monitor is a source to PulseAudio but not a microphone. The test uses one first as the
// default source and then as the source being recorded, and neither may make it count as one.
TEST_F(PulseAudioCoreAudioTest, TheMicrophoneIsInUseOnlyWhenARealSourceRecords) {
  ASSERT_TRUE(server_.start({nullSink("speakers", "Speakers"), nullSource("mic", "Mic")}));
  ASSERT_TRUE(server_.pactl({"set-default-source", "speakers.monitor"}));
  ASSERT_TRUE(connect().start());
  // The second half asks only whether a default input is there; which device it is gets checked
  // below.
  ASSERT_TRUE(until([&] { return deviceNamed("Mic") && systemValue(kDefaultInput); }));
  // With a monitor as the server's default, the microphone stands in.
  const AudioObjectId mic = *deviceNamed("Mic");
  EXPECT_EQ(systemValue(kDefaultInput), mic);
  EXPECT_FALSE(audio_->hasProperty(mic, kStreams));  // an input, never listed as an output
  EXPECT_EQ(audio_->readUInt32(mic, kRunning), 0U);

  // Recording what the speakers play is no microphone.
  QProcess& loopback = server_.record("speakers.monitor");
  // The recording client is listed as a process, so the 0 below is a real answer about its input
  // and not a missing object.
  ASSERT_TRUE(until([&] { return processOf(loopback).has_value(); }));
  EXPECT_EQ(audio_->readUInt32(*processOf(loopback), kRunningInput), 0U);
  EXPECT_EQ(audio_->readUInt32(mic, kRunning), 0U);

  int changes = 0;
  // Added once the loopback recording is known, so the single change expected next is the one that
  // the real recorder causes.
  audio_->addListener(mic, kRunning, [&] { ++changes; });
  QProcess& recorder = server_.record("mic");
  ASSERT_TRUE(until([&] { return audio_->readUInt32(mic, kRunning) == 1U && changes == 1; }));
  ASSERT_TRUE(processOf(recorder));
  EXPECT_EQ(audio_->readUInt32(*processOf(recorder), kRunningInput), 1U);

  testing_support::PrivatePulseServer::stopProcess(recorder);
  // The loopback client is still recording at this point, so the microphone goes idle even though
  // a recording stream remains.
  EXPECT_TRUE(until([&] { return audio_->readUInt32(mic, kRunning) == 0U; }));
}

// A failed start() leaves a usable object: reads give empty results, writes are refused, and no
// second start() is needed when a server turns up.
TEST_F(PulseAudioCoreAudioTest, NoServerAtStartIsAnEmptySystemUntilOneAppears) {
  EXPECT_FALSE(connect().start());
  // The whole log is compared, so a repeated "unavailable" line would fail the test as well.
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"Audio: unavailable"});
  EXPECT_FALSE(audio_->isConnected());
  EXPECT_TRUE(devices().empty());
  EXPECT_TRUE(processes().empty());
  EXPECT_FALSE(systemValue(kDefaultOutput));
  EXPECT_FALSE(systemValue(kDefaultInput));
  EXPECT_FALSE(audio_->write(kAudioSystemObject, kDefaultOutput, std::uint32_t{0x80000001}));

  // The server's socket appearing is what brings it in.
  ASSERT_TRUE(server_.start({nullSink("speakers", "Speakers")}));
  // server_.start() returns once pactl gets an answer, but it doesn't run the scheduler, so the
  // audio object first gets to notice the server during this wait.
  ASSERT_TRUE(until([&] { return deviceNamed("Speakers") && systemValue(kDefaultOutput); }));
  EXPECT_TRUE(audio_->isConnected());
  EXPECT_EQ(log_.lines(), (std::vector<std::string>{"Audio: unavailable", "Audio: PulseAudio"}));
}

// The order matters: the id and the listener are taken while connected, so the loss and the return
// can both be measured against them.
TEST_F(PulseAudioCoreAudioTest, AServerThatGoesAwayEmptiesTheSystemAndIsPickedUpAgain) {
  const QStringList modules = {nullSink("speakers", "Speakers"), nullSource("mic", "Mic")};
  ASSERT_TRUE(server_.start(modules));
  ASSERT_TRUE(connect().start());
  // Two devices are the sink and the microphone; the sink's monitor is not counted.
  ASSERT_TRUE(until([&] { return devices().size() == 2 && systemValue(kDefaultOutput); }));
  const AudioObjectId speakers = *deviceNamed("Speakers");
  int defaultChanges = 0;
  audio_->addListener(kAudioSystemObject, kDefaultOutput, [&] { ++defaultChanges; });

  // The socket file stays behind after a kill, so its presence doesn't show that a server is
  // alive.
  server_.kill();
  ASSERT_TRUE(until([&] { return devices().empty() && defaultChanges == 1; }));
  EXPECT_FALSE(systemValue(kDefaultOutput));
  EXPECT_FALSE(systemValue(kDefaultInput));
  // The old id is still held here, but with no server behind it a read gives nothing and a write
  // is refused.
  EXPECT_FALSE(audio_->readFloat32(speakers, kVolume));
  EXPECT_FALSE(audio_->write(speakers, kVolume, 0.5F));
  EXPECT_EQ(log_.count("Audio: unavailable"), 1U);

  // The same device keeps its id across the restart.
  ASSERT_TRUE(server_.start(modules));
  // The audio object is neither rebuilt nor started again; running the scheduler is enough for it
  // to reconnect.
  ASSERT_TRUE(until([&] { return devices().size() == 2 && systemValue(kDefaultOutput); }));
  EXPECT_EQ(deviceNamed("Speakers"), speakers);
  EXPECT_EQ(systemValue(kDefaultOutput), speakers);
  // One line for each connection made: the first start and the return.
  EXPECT_EQ(log_.count("Audio: PulseAudio"), 2U);
  EXPECT_TRUE(audio_->write(speakers, kVolume, 0.5F));
}

TEST(PulseAudioValuesTest, DeviceKindsLabelsAndProcessIds) {
  struct KindCase {
    PulseDeviceTraits traits;
    std::optional<std::uint32_t> transport;
  };
  // The port type decides before the form factor: pci with "internal" has no transport when its
  // port is for headphones. Bluetooth and usb in turn win over a headset form factor, and pci with
  // no known port counts as built in.
  const std::vector<KindCase> kinds = {
      {{"pci", "", PA_DEVICE_PORT_TYPE_SPEAKER}, kTransportBuiltIn},
      // Headphones on the computer's own jack are not its speakers.
      {{"pci", "internal", PA_DEVICE_PORT_TYPE_HEADPHONES}, std::nullopt},
      {{"pci", "", PA_DEVICE_PORT_TYPE_HEADSET}, std::nullopt},
      {{"pci", "", std::nullopt}, kTransportBuiltIn},
      {{"", "", PA_DEVICE_PORT_TYPE_BLUETOOTH}, kTransportBluetooth},
      {{"bluetooth", "headset", PA_DEVICE_PORT_TYPE_HEADSET}, kTransportBluetooth},
      {{"usb", "headset", std::nullopt}, kTransportUsb},
      {{"", "", std::nullopt}, std::nullopt},
  };
  for (const KindCase& c : kinds) {
    EXPECT_EQ(transportOf(c.traits), c.transport) << c.traits.bus << " " << c.traits.formFactor;
  }

  // The port's name comes first, then the device's. With no port and an empty description, the
  // device's internal name is what remains, so a label isn't blank.
  EXPECT_EQ(deviceLabel("Built-in Audio", "alsa_output.pci", "Headphones"), "Headphones \u2013 Built-in Audio");
  EXPECT_EQ(deviceLabel("", "alsa_output.pci", nullptr), "alsa_output.pci");
  // Each byte that is not valid UTF-8 becomes one replacement character, and the text after it is
  // kept.
  EXPECT_EQ(readableText("\xff\xfe" "ok"), "\ufffd\ufffdok");

  // The highest id accepted is 4194304, which is 2 to the power of 22. Signs and spaces are
  // refused, while leading zeros are allowed and read as decimal: "0000012" is 12, not the octal
  // 10.
  for (const auto& [text, pid] : std::vector<std::pair<const char*, std::optional<std::int32_t>>>{
           {"1", 1}, {"4194304", 4194304}, {"4194305", std::nullopt}, {"0", std::nullopt}, {"", std::nullopt},
           {"+5", std::nullopt}, {"5 ", std::nullopt}, {nullptr, std::nullopt}, {"0000012", 12}}) {
    EXPECT_EQ(processIdFrom(text), pid) << (text ? text : "null");
  }
  // Of a quarter and a half the louder channel counts, giving 0.5; three times the norm is cut to
  // 1.0.
  EXPECT_EQ(volumeScalarOf({kPulseVolumeNorm / 4, kPulseVolumeNorm / 2}), 0.5F);
  EXPECT_EQ(volumeScalarOf({kPulseVolumeNorm * 3}), 1.0F);
}

}  // namespace
}  // namespace platform
