#include "platform/windows/compositor_presence.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace platform {

void FixedCompositorPresence::setCompositing(bool compositing) {
  if (compositing == compositing_) return;
  compositing_ = compositing;
  listeners_.notify();
}

std::shared_ptr<CompositorPresence> CompositorPresence::ofDisplay() {
  static std::weak_ptr<CompositorPresence> shared;
  if (auto presence = shared.lock()) return presence;
  std::shared_ptr<CompositorPresence> made;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) made = X11CompositorPresence::connect();
  // Other window systems blend windows themselves; an X server that cannot be
  // asked is taken at its word that it blends, as before.
  if (!made) made = std::make_shared<FixedCompositorPresence>(true);
  shared = made;
  return made;
}

struct X11CompositorPresence::Connection {
  xcb_connection_t* xcb{nullptr};
  xcb_atom_t selection{XCB_NONE};
  std::uint8_t firstXFixesEvent{0};
  std::unique_ptr<QSocketNotifier> readable;

  ~Connection() {
    readable.reset();
    if (xcb != nullptr) xcb_disconnect(xcb);
  }
};

namespace {

template <typename Reply>
struct Freed {
  Reply* reply;
  ~Freed() { std::free(reply); }
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

}  // namespace

std::unique_ptr<X11CompositorPresence> X11CompositorPresence::connect(const QString& display, int screen) {
  auto connection = std::make_unique<Connection>();
  const QByteArray name = display.toLocal8Bit();
  int defaultScreen = 0;
  connection->xcb = xcb_connect(display.isEmpty() ? nullptr : name.constData(), &defaultScreen);
  if (xcb_connection_has_error(connection->xcb) != 0) return nullptr;
  if (screen < 0) screen = defaultScreen;

  // Which root window holds the selection matters not: the selection is the
  // server's, named after the screen.
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection->xcb));
  if (roots.rem <= 0) return nullptr;
  const xcb_window_t root = roots.data->root;

  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection->xcb, &xcb_xfixes_id);
  if (xfixes == nullptr || !xfixes->present) return nullptr;
  connection->firstXFixesEvent = xfixes->first_event;
  // The connection is this watcher's own, so agreeing a version here changes
  // nothing for the window system's connection.
  const Freed<xcb_xfixes_query_version_reply_t> version{
      xcb_xfixes_query_version_reply(connection->xcb, xcb_xfixes_query_version(connection->xcb, 1, 0), nullptr)};
  if (!version) return nullptr;

  const std::string atomName = "_NET_WM_CM_S" + std::to_string(screen);
  const Freed<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(
      connection->xcb,
      xcb_intern_atom(connection->xcb, 0, static_cast<std::uint16_t>(atomName.size()), atomName.c_str()), nullptr)};
  if (!atom) return nullptr;
  connection->selection = atom->atom;

  // Listening first, then asking: an owner that changes in between is heard.
  xcb_xfixes_select_selection_input(connection->xcb, root, connection->selection,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  const Freed<xcb_get_selection_owner_reply_t> owner{xcb_get_selection_owner_reply(
      connection->xcb, xcb_get_selection_owner(connection->xcb, connection->selection), nullptr)};
  if (!owner) return nullptr;
  const bool compositing = owner->owner != XCB_NONE;

  std::unique_ptr<X11CompositorPresence> presence(new X11CompositorPresence(std::move(connection)));
  presence->compositing_ = compositing;
  // Events that came with the replies wait in the connection already.
  presence->readEvents();
  return presence;
}

X11CompositorPresence::X11CompositorPresence(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {
  connection_->readable = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->xcb),
                                                            QSocketNotifier::Read);
  QObject::connect(connection_->readable.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

X11CompositorPresence::~X11CompositorPresence() = default;

void X11CompositorPresence::readEvents() {
  bool compositing = compositing_;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->xcb)) {
    if ((event->response_type & 0x7f) == connection_->firstXFixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
      const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
      // A manager that quits or dies leaves the selection without an owner.
      if (notify->selection == connection_->selection) {
        compositing = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE;
      }
    }
    std::free(event);
  }
  // A server that went away tells nothing more; the last word stands.
  if (xcb_connection_has_error(connection_->xcb) != 0) connection_->readable->setEnabled(false);
  if (compositing == compositing_) return;
  compositing_ = compositing;
  listeners_.notify();
}

}  // namespace platform
