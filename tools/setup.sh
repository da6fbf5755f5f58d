#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: packages already
# present are skipped and `apt-get update` runs only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build g++ pkg-config libbenchmark-dev git
  # Qt 6 development packages
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-quick3d-dev qt6-quick3d-dev-tools
  qt6-websockets-dev qt6-multimedia-dev qt6-speech-dev qt6-httpserver-dev
  qt6-shadertools-dev qt6-shader-baker qtkeychain-qt6-dev libqt6sql6-sqlite
  # QML modules needed at run time (the 3D and Quick modules do not pull these in)
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-shapes
  qml6-module-qtquick-particles qml6-module-quick3d qml6-module-quick3d-helpers
  qml6-module-quick3d-particles3d qml6-module-quick3d-assetutils qml6-module-quick3d-effects
  qml6-module-qtmultimedia qml6-module-qtwebsockets qml6-module-qtcore
  qt6-speech-speechd-plugin
  # WebP and the other image formats Qt reads only through plugins
  qt6-image-formats-plugins
  # audio mixing and sound files
  libopenal-dev libsndfile1-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # fonts
  fonts-noto-cjk fonts-lxgw-wenkai fontconfig
  # headless rendering, sound, speech and credential storage for tests
  xvfb xauth libgl1-mesa-dri mesa-utils
  pulseaudio pulseaudio-utils speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  gnome-keyring dbus dbus-user-session dbus-x11 libsecret-tools
  imagemagick
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "[setup] installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
