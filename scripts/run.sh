#!/usr/bin/env bash
# Installs what is missing, builds, and starts Marovell with its demo world.
# Without a display it runs on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --parallel "$(nproc)" --target MarovellDemo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec build/default/bin/MarovellDemo "$@"
