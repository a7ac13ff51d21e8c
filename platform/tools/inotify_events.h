#pragma once

#include <sys/inotify.h>
#include <unistd.h>

namespace marovell_log {

// Reads every notification waiting on the non-blocking inotify descriptor
// `fd`, in order, and hands each to `visit`.
template <typename Visit>
void readNotifications(int fd, Visit&& visit) {
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t length = ::read(fd, buffer, sizeof buffer);
    if (length <= 0) return;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      visit(*event);
    }
  }
}

}  // namespace marovell_log
