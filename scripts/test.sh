#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds both architectures
# (the 32-bit build must build and link; only the 64-bit one can run here),
# prepares Wine and runs every test under it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
. "$root/scripts/wine-env.sh"
wine_env_start
cd "$root/build/x64"
ctest --output-on-failure --timeout 600 "$@"
