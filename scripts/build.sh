#!/usr/bin/env bash
# Configures and builds both architectures: build/x64 and build/x86.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for arch in x64 x86; do
  case $arch in
    x64) toolchain=x86_64-w64-mingw32 ;;
    x86) toolchain=i686-w64-mingw32 ;;
  esac
  dir=$root/build/$arch
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$toolchain.cmake" >/dev/null
  fi
  echo "== building $arch"
  cmake --build "$dir" -- -k 0 "$@"
done
