#include "platform/windows/x11_press_feed.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace platform {

namespace {

constexpr std::uint32_t kLeftButton = 1;
constexpr std::uint32_t kRightButton = 3;

// One device mask of the select request: the header and its one mask word.
struct DeviceMask {
  xcb_input_event_mask_t header;
  std::uint32_t bits;
};

// Asks for the raw presses of every master pointer on `root`; false when the
// server refuses.
bool selectRawPresses(xcb_connection_t* connection, xcb_window_t root) {
  DeviceMask mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
  xcb_generic_error_t* error =
      xcb_request_check(connection, xcb_input_xi_select_events_checked(connection, root, 1, &mask.header));
  const bool selected = error == nullptr;
  std::free(error);
  return selected;
}

MouseButton buttonOf(std::uint32_t detail) {
  // Middle presses, wheel steps (4 to 7) and extra buttons are no clicks here.
  if (detail == kLeftButton) return MouseButton::left;
  if (detail == kRightButton) return MouseButton::right;
  return MouseButton::other;
}

}  // namespace

std::unique_ptr<X11PressFeed> X11PressFeed::start(PressHandler onPress) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  xcb_connection_t* connection = x11->connection();

  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
  if (extension == nullptr || !extension->present) return nullptr;

  // Qt has already agreed a version of the extension on its connection; asking
  // again for another would change what Qt receives, so the feed only selects,
  // and a server that cannot give raw presses refuses the selection.
  bool selected = false;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0; xcb_screen_next(&it)) {
    selected = selectRawPresses(connection, it.data->root) || selected;
  }
  if (!selected) return nullptr;

  std::unique_ptr<X11PressFeed> feed(new X11PressFeed(extension->major_opcode, std::move(onPress)));
  app->installNativeEventFilter(feed.get());
  return feed;
}

X11PressFeed::X11PressFeed(std::uint8_t extensionOpcode, PressHandler onPress)
    : extensionOpcode_(extensionOpcode), onPress_(std::move(onPress)) {}

X11PressFeed::~X11PressFeed() {
  // The selection stays: Qt ignores raw presses, and another feed on the same
  // connection may still want them.
  if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool X11PressFeed::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return false;
  const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
  if (generic->extension != extensionOpcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) return false;
  const auto* press = static_cast<const xcb_input_raw_button_press_event_t*>(message);
  onPress_(buttonOf(press->detail));
  // Qt asked for no raw presses and ignores them; they pass on untouched.
  return false;
}

}  // namespace platform
