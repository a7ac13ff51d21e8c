#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/support/subscription.h"

namespace platform {

// Whether the window system blends a window's transparent pixels with what
// lies beneath it. Where nothing does (an X server without a compositing
// manager), those pixels show black, so a rounded window must be cut to its
// outline instead. Loop-thread only.
class CompositorPresence {
 public:
  virtual ~CompositorPresence() = default;
  virtual bool isCompositing() const = 0;
  // Called on the loop after every change of isCompositing().
  virtual Subscription observe(std::function<void()> changed) = 0;

  // The presence on the display this program shows its windows on, shared by
  // every window that asks while one of them holds it: on X11 the owner of the
  // compositing manager's selection, followed as it comes and goes; elsewhere
  // (Wayland, the offscreen platform) always compositing.
  static std::shared_ptr<CompositorPresence> ofDisplay();
};

// A presence that tests and other window systems set directly.
class FixedCompositorPresence final : public CompositorPresence {
 public:
  explicit FixedCompositorPresence(bool compositing = true) : compositing_(compositing) {}
  bool isCompositing() const override { return compositing_; }
  Subscription observe(std::function<void()> changed) override { return listeners_.add(std::move(changed)); }
  // Notifies the observers when it changes.
  void setCompositing(bool compositing);

 private:
  bool compositing_;
  ListenerList<> listeners_;
};

// An X server's compositing manager announces itself by owning the selection
// "_NET_WM_CM_S<screen>". This presence asks who owns it, on a connection of
// its own, and hears every change of owner through the XFixes extension (a
// manager that starts, quits or dies), so it wakes only when one happens.
class X11CompositorPresence final : public CompositorPresence {
 public:
  // Connects to `display` (empty: $DISPLAY) and watches the selection of its
  // `screen` (negative: the display name's own screen). nullptr when the
  // server cannot be reached or lacks XFixes.
  static std::unique_ptr<X11CompositorPresence> connect(const QString& display = {}, int screen = -1);
  ~X11CompositorPresence() override;
  X11CompositorPresence(const X11CompositorPresence&) = delete;
  X11CompositorPresence& operator=(const X11CompositorPresence&) = delete;

  bool isCompositing() const override { return compositing_; }
  Subscription observe(std::function<void()> changed) override { return listeners_.add(std::move(changed)); }

 private:
  struct Connection;
  explicit X11CompositorPresence(std::unique_ptr<Connection> connection);
  void readEvents();

  std::unique_ptr<Connection> connection_;
  bool compositing_{false};
  ListenerList<> listeners_;
};

}  // namespace platform
