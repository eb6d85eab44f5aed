#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libgtk-3-dev
  libzip-dev zlib1g-dev libpugixml-dev libxlsxwriter-dev libfmt-dev libspdlog-dev libicu-dev libcurl4-openssl-dev
  libopenal-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng espeak-ng sox
  xvfb xauth imagemagick dbus dbus-x11 at-spi2-core gir1.2-atspi-2.0 python3 python3-gi python3-pyatspi
  libreoffice-impress libreoffice-calc poppler-utils unzip zip x11-utils openssl openbox
  orca xdotool
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[[ $(id -u) -eq 0 ]] || SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
