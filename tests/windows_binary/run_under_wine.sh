#!/usr/bin/env bash
# Runs a cross-compiled check program under Wine's 64-bit loader (scripts/lib/wine_loader.py), in
# WINEPREFIX or else in the given prefix (booted on first use, which takes about 40 s).
# Usage: run_under_wine.sh program.exe default-prefix
set -euo pipefail

exe=${1:?usage: run_under_wine.sh program.exe default-prefix}
default_prefix=${2:?usage: run_under_wine.sh program.exe default-prefix}

# Without the Windows tree there is nothing to run: skipped (77), as the window tests are.
if [ ! -f "$exe" ]; then
  echo "skipped: $exe does not exist; build it first: cmake --preset windows && cmake --build --preset windows" >&2
  exit 77
fi
loader=$(python3 "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wine_loader.py")

export WINELOADER=$loader
export WINEPREFIX=${WINEPREFIX:-$default_prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$loader" wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
echo "running $exe with $loader in $WINEPREFIX"
exec "$loader" "$exe"
