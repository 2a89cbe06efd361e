#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Quillmar need. Idempotent: quiet
# when everything is present, `apt-get update` only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config ccache
  # Qt 6 and coroutines
  qt6-base-dev qt6-websockets-dev qt6-qpa-plugins qcoro-qt6-dev
  # the desktop sign-in's QR code, and the scanner that reads a computer's code (ZXing-cpp)
  libqrencode-dev libzxing-dev
  # storage; the secure store of desktop logins (QtKeychain, and libsecret for the Secret Service)
  libsqlite3-dev qtkeychain-qt6-dev libsecret-1-0
  # fonts: text, emoji, the Devanagari fallback, the monospace of code in messages, and the
  # fallback of Chinese, Japanese and Korean names and texts
  fonts-inter fonts-noto-color-emoji fonts-noto-core fonts-dejavu-core fonts-noto-cjk
  # the editor's text fonts: casual, cursive and condensed (serif and monospace are DejaVu's)
  fonts-comic-neue fonts-urw-base35 fonts-roboto-unhinted
  # the photo composition's scaled JPEG decoding
  libjpeg62-turbo-dev
  # custom emoji: Lottie animations (gzip-compressed) and webp pictures
  librlottie-dev zlib1g-dev qt6-image-formats-plugins
  # chat exports that come as one zip archive
  libzip-dev
  # positions: Qt Positioning's GeoClue2 plugin and the GeoClue service it asks (started on demand
  # over D-Bus)
  qt6-positioning-dev libqt6positioning6-plugins geoclue-2.0
  # tests (ZXing-cpp, above, also reads the drawn QR codes back)
  googletest libgtest-dev libgmock-dev
  # tests: distances on the ellipsoid checked against GeographicLib
  libgeographiclib-dev
  # benchmarks
  libbenchmark-dev
  # the emoji asset's data: Unicode's emoji list and CLDR's names and search words
  unicode-data unicode-cldr-core
  # the widget kit's icons, and fontconfig to find the icon font's TrueType file
  fonts-material-design-icons-iconfont libfontconfig-dev
  # calls: GStreamer's webrtcbin over libnice, Opus and VP8 (H.264 only when the other side
  # offers no VP8)
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev libnice-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice
  gstreamer1.0-libav gstreamer1.0-plugins-ugly
  # lives: the room server's signalling messages
  libprotobuf-dev protobuf-compiler
  # Qt Multimedia over GStreamer: the camera of the file pickers, playback of voice notes and GIFs
  # in bubbles; gst-launch makes the tests' sample media
  qt6-multimedia-dev gstreamer1.0-tools
  # calls: the microphone from PipeWire or PulseAudio (the camera is v4l2src, in plugins-good)
  gstreamer1.0-pipewire gstreamer1.0-pulseaudio
  # bots' mini apps: the browser engine's view (linked only by the program and its test)
  qt6-webengine-dev
  # the walks: the real program on a virtual display, driven through the X test extension and
  # read over the accessibility bus, with a session bus and a Secret Service of their own
  xvfb libxtst-dev libx11-dev at-spi2-core libatspi2.0-dev dbus gnome-keyring
  # desktop notifications: QtDBus comes with qt6-base-dev; the tests start a bus of their own
  # (dbus-daemon), run a real notification server on it (dunst, whose dunstctl calls dbus-send
  # from dbus-bin) drawing on a virtual display
  dbus-daemon dbus-bin dunst
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
