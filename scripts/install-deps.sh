#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Marovell needs.
# Idempotent: packages already present are skipped; runs as root without prompts.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  libgl-dev libglx-dev libegl-dev libxkbcommon-dev
  libxcb-xinput-dev libxcb-xtest0-dev libxcb-xfixes0-dev
  libsqlite3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  perl procps tzdata
  liblinux-inotify2-perl
  python3-dbus python3-gi
  fonts-material-design-icons-iconfont fonts-inter fonts-materialdesignicons-webfont
  xvfb xauth
  libpulse-dev pulseaudio pulseaudio-utils
  dbus-daemon python3-dbusmock
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (${missing[*]}); run as root to install them" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
