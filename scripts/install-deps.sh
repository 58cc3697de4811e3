#!/usr/bin/env bash
# Installs the Debian packages the whole engine and its tests need. Idempotent.
set -euo pipefail

packages=(
  build-essential g++-12 cmake ninja-build ccache pkg-config git
  libsdl2-dev libopenal-dev libcurl4-openssl-dev
  libimgui-dev libstb-dev libjpeg62-turbo-dev libminizip-dev zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev llvm-14
  libx11-dev libxtst6 x11-utils xvfb xauth xdotool libgl1-mesa-dri libglx-mesa0 libgl-dev mesa-utils
  ffmpeg sox imagemagick fonts-dejavu-core hershey-fonts-data zip unzip python3 python3-numpy procps util-linux
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
