#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: safe to run on a machine that already has them.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  # interface toolkit (and the X events the main window reads during modal dialogs)
  libwxgtk3.2-dev libx11-dev libxi-dev
  # media engine and preview player
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libsdl2-dev
  # stills, YUV4MPEG2, XML, zip templates, disc engine
  libjpeg-dev libpng-dev libgif-dev libmjpegtools-dev libexpat1-dev libzzip-dev libburn-dev
  # text rendering for menu pages off the GUI thread
  libpango1.0-dev libcairo2-dev fonts-urw-base35 fonts-dejavu-core
  # Japanese and Chinese interface texts
  fonts-ipafont-gothic
  # tools behind our tool programs
  ffmpeg mjpegtools dvdauthor m2vrequantiser genisoimage
  # tests
  googletest libgtest-dev libgmock-dev xvfb xauth lsdvd libdvdnav-dev libdvdread-dev zip python3
  # the install test checks the desktop entry
  desktop-file-utils
  # locale sources: tests compile a single-byte locale with localedef
  locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then sudo=; else sudo=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${packages[@]}"
