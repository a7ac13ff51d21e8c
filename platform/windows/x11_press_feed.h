#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/windows/mouse_monitor.h"

namespace platform {

// Every mouse-button press on an X11 display, whichever program's window it
// lands on. An X server sends a program the ordinary presses on its own
// windows only; its input extension (XInput 2) also sends raw presses, which
// carry no position and reach every program that asks for them on the root
// window. The feed asks for them on Qt's own connection and hears them as Qt
// reads them. Loop-thread only; not copyable.
class X11PressFeed final : public QAbstractNativeEventFilter {
 public:
  using PressHandler = std::function<void(MouseButton)>;

  // Starts the feed; nullptr when the program does not run on X11 (Wayland,
  // the offscreen platform) or the server has no raw presses to give.
  static std::unique_ptr<X11PressFeed> start(PressHandler onPress);
  ~X11PressFeed() override;
  X11PressFeed(const X11PressFeed&) = delete;
  X11PressFeed& operator=(const X11PressFeed&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  X11PressFeed(std::uint8_t extensionOpcode, PressHandler onPress);

  std::uint8_t extensionOpcode_;
  PressHandler onPress_;
};

}  // namespace platform
