#!/usr/bin/env bash
# Runs a cross-compiled check program under the Wine loader of its width
# (scripts/lib/wine_loader.py), in WINEPREFIX or else in the given 64-bit prefix (booted by the
# 64-bit loader on first use, which takes about 40 s; 32-bit programs run in it under WoW64).
# Usage: run_under_wine.sh program.exe default-prefix
set -euo pipefail

exe=${1:?usage: run_under_wine.sh program.exe default-prefix}
default_prefix=${2:?usage: run_under_wine.sh program.exe default-prefix}

# Without the Windows tree there is nothing to run: skipped (77), as the window tests are.
if [ ! -f "$exe" ]; then
  echo "skipped: $exe does not exist; build it first: cmake --preset windows && cmake --build --preset windows" >&2
  exit 77
fi
choose=$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wine_loader.py
loader=$(python3 "$choose" "$exe")
prefix_loader=$(python3 "$choose" x86-64)

export WINELOADER=$loader
export WINEPREFIX=${WINEPREFIX:-$default_prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$prefix_loader" wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
echo "running $exe with $loader in $WINEPREFIX"
exec "$loader" "$exe"
