#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need (only the missing ones),
# and the packages named as arguments.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libsodium-dev python3 python3-aiosmtpd openssl xdg-utils
          xvfb xauth fonts-dejavu-core fonts-liberation2)
# The X server connection, through which the program reads the frames of its windows.
packages+=(libxcb1-dev)
# The system's MIME database, from which a file is judged before it goes to the desktop.
packages+=(shared-mime-info)
# A desktop with a window manager for the test of where the windows stand (tests/app): openbox, and
# the X tools that find, move and close windows and read their frames.
packages+=(openbox wmctrl xdotool x11-utils)
# Packages a script needs only for itself (scripts/fuzz.sh: clang) are named on its command line.
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
