#!/usr/bin/env bash
# Checks Zmieniacz.exe as it ships: ASLR and DEP, the GUI subsystem, the embedded manifest,
# system DLLs only (a static build), and its size.
# Usage: check_windows_binary.sh path/to/Zmieniacz.exe   (OBJDUMP overrides the objdump used)
set -uo pipefail

exe=${1:?usage: check_windows_binary.sh path/to/Zmieniacz.exe}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
max_bytes=$((200 * 1024))
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if [ ! -f "$exe" ]; then
  echo "FAIL: $exe does not exist; build it first: cmake --preset windows && cmake --build --preset windows" >&2
  exit 1
fi
if ! command -v "$objdump" >/dev/null; then
  echo "FAIL: $objdump not found (Debian package binutils-mingw-w64-x86-64)" >&2
  exit 1
fi
if ! headers=$("$objdump" -p "$exe" 2>&1); then
  echo "FAIL: $objdump cannot read $exe: $headers" >&2
  exit 1
fi

# The flag names objdump prints, one per line, under DllCharacteristics.
flags=$(awk '/^DllCharacteristics/ { inside = 1; next }
             inside && /^\t/      { print $1; next }
             inside               { exit }' <<<"$headers")
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
  grep -qx "$flag" <<<"$flags" || fail "DllCharacteristics lacks $flag (has: $(echo $flags))"
done

grep -qE '^Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)' <<<"$headers" ||
  fail "subsystem is not Windows GUI: $(grep -E '^Subsystem' <<<"$headers")"

dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ -n "$dlls" ] || fail "no imported DLL found"
system_dll='^(kernel32|user32|gdi32|shell32|comctl32|msvcrt|api-ms-win-crt-[a-z0-9-]+)\.dll$'
while read -r dll; do
  [ -z "$dll" ] && continue
  grep -qiE "$system_dll" <<<"$dll" || fail "imports $dll, which is not a system DLL"
done <<<"$dlls"

# The manifest is resource type 24 (RT_MANIFEST), id 1; objdump gives its address and size.
read -r manifest_id manifest_rva manifest_size < <(awk '
  /^[0-9a-f]+   Entry: ID:/     { type = $4; sub(",", "", type) }
  /^[0-9a-f]+     Entry: ID:/   { name = $4; sub(",", "", name) }
  /Leaf: Addr:/ && type == "0x000018" {
    addr = $4; size = $6; sub(",", "", addr); sub(",", "", size)
    print name, addr, size; exit
  }' <<<"$headers")
manifest=
if [ -z "${manifest_rva:-}" ]; then
  fail "no manifest resource (RT_MANIFEST) embedded"
else
  [ "$manifest_id" = 0x000001 ] || fail "manifest has id $manifest_id, the loader reads id 1"
  image_base=$(awk '/^ImageBase/ { print $2; exit }' <<<"$headers")
  # The section holding the address: file offset = its file position + distance into it.
  offset=
  while read -r _ name size vma _ file _; do
    case $name in .*) ;; *) continue ;; esac
    start=$((16#$vma - 16#$image_base))
    if [ $((manifest_rva)) -ge "$start" ] && [ $((manifest_rva)) -lt $((start + 16#$size)) ]; then
      offset=$((16#$file + manifest_rva - start))
      break
    fi
  done < <("$objdump" -h "$exe")
  if [ -z "$offset" ]; then
    fail "manifest address $manifest_rva lies in no section"
  else
    manifest=$(tail -c +$((offset + 1)) "$exe" | head -c $((manifest_size)) | tr -d '\0')
  fi
fi
if [ -n "$manifest" ]; then
  grep -qE 'requestedExecutionLevel[^>]*level="asInvoker"' <<<"$manifest" ||
    fail "manifest does not request asInvoker"
  grep -qE '<dpiAware[^>]*>[[:space:]]*true[[:space:]]*</dpiAware>' <<<"$manifest" ||
    fail "manifest does not declare system DPI awareness (<dpiAware>true</dpiAware>)"
  grep -q 'Microsoft.Windows.Common-Controls' <<<"$manifest" ||
    fail "manifest does not depend on Common Controls 6"
fi

bytes=$(stat -c %s "$exe")
echo "$exe: $bytes bytes ($((bytes / 1024)) KB, at most $max_bytes bytes allowed)"
[ "$bytes" -le "$max_bytes" ] || fail "$bytes bytes is more than $max_bytes"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed for $exe" >&2
  exit 1
fi
echo "OK: hardening, GUI subsystem, manifest, system DLLs only ($(echo $dlls)), size"
