#!/usr/bin/env bash
# Checks a shipped Windows program as it is: ASLR and DEP, its subsystem, the embedded manifest,
# the version, the icon, system DLLs only (a static build), exactly the pinned imports, and its
# size.
# Usage: check_windows_binary.sh [--subsystem gui|console] [--imports FILE] [--version X.Y]
#                                [--icon] program.exe
#        check_windows_binary.sh --print-imports program.exe   (writes the list to pin)
# OBJDUMP overrides the objdump used.
set -uo pipefail

usage="usage: check_windows_binary.sh [--subsystem gui|console] [--imports FILE] [--version X.Y] [--icon] program.exe"
subsystem=gui
imports_file=
version=
want_icon=0
print_imports=0
while [ $# -gt 1 ]; do
  case $1 in
    --subsystem) subsystem=$2; shift 2 ;;
    --imports) imports_file=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --icon) want_icon=1; shift ;;
    --print-imports) print_imports=1; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
exe=${1:?$usage}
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

# "dll function" per imported function, DLL names in lower case (the loader ignores case), sorted.
imports=$(awk '/^[[:space:]]*DLL Name: / { dll = tolower($3); next }
               /^[[:space:]]*$/          { dll = ""; next }
               dll != "" && /^\t[0-9a-f]+\t/ { print dll, $3 }' <<<"$headers" | LC_ALL=C sort)
if [ "$print_imports" -eq 1 ]; then
  printf '%s\n' "$imports"
  exit 0
fi

# The flag names objdump prints, one per line, under DllCharacteristics.
flags=$(awk '/^DllCharacteristics/ { inside = 1; next }
             inside && /^\t/      { print $1; next }
             inside               { exit }' <<<"$headers")
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
  grep -qx "$flag" <<<"$flags" || fail "DllCharacteristics lacks $flag (has: $(echo $flags))"
done

case $subsystem in
  gui) subsystem_line='^Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)' ;;
  console) subsystem_line='^Subsystem[[:space:]]+00000003[[:space:]]+\(Windows CUI\)' ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
grep -qE "$subsystem_line" <<<"$headers" ||
  fail "subsystem is not Windows $subsystem: $(grep -E '^Subsystem' <<<"$headers")"

# Builds from the same source are identical: no link time stamp.
grep -qE '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970' <<<"$headers" ||
  fail "the PE header carries a time stamp: $(grep -E '^Time/Date' <<<"$headers")"

dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ -n "$dlls" ] || fail "no imported DLL found"
system_dll='^(kernel32|user32|gdi32|shell32|comctl32|msvcrt|api-ms-win-crt-[a-z0-9-]+)\.dll$'
while read -r dll; do
  [ -z "$dll" ] && continue
  grep -qiE "$system_dll" <<<"$dll" || fail "imports $dll, which is not a system DLL"
done <<<"$dlls"

# Every import is one that Windows 7 SP1 has; a new one must be checked and pinned on purpose.
if [ -n "$imports_file" ]; then
  if [ ! -f "$imports_file" ]; then
    fail "no pinned import list $imports_file; write it with: $0 --print-imports $exe > $imports_file"
  elif ! difference=$(diff -u --label "pinned: $imports_file" --label "built: $exe" \
                        <(grep -v '^#' "$imports_file") <(printf '%s\n' "$imports")); then
    fail "the imports differ from the pinned list (+ is new in the build):"$'\n'"$difference"$'\n'"Check every new function's minimum Windows version (Windows 7 SP1 must have it), then update the list: $0 --print-imports $exe"
  fi
fi

# Resources: "id address size" of the first resource of the given type (hex, as objdump gives).
resource() {
  awk -v want="$1" '
    /^[0-9a-f]+   Entry: ID:/     { type = $4; sub(",", "", type) }
    /^[0-9a-f]+     Entry: ID:/   { name = $4; sub(",", "", name) }
    /Leaf: Addr:/ && type == want {
      addr = $4; size = $6; sub(",", "", addr); sub(",", "", size)
      print name, addr, size; exit
    }' <<<"$headers"
}
# Resource ids of the given type, one per line.
resource_ids() {
  awk -v want="$1" '
    /^[0-9a-f]+   Entry: ID:/   { type = $4; sub(",", "", type) }
    /^[0-9a-f]+     Entry: ID:/ && type == want { name = $4; sub(",", "", name); print name }' <<<"$headers"
}
image_base=$(awk '/^ImageBase/ { print $2; exit }' <<<"$headers")
sections=$("$objdump" -h "$exe")
# The file offset of an address: the position of its section in the file + distance into it.
file_offset() {
  local address=$1 _ name size vma file
  while read -r _ name size vma _ file _; do
    case $name in .*) ;; *) continue ;; esac
    local start=$((16#$vma - 16#$image_base))
    if [ $((address)) -ge "$start" ] && [ $((address)) -lt $((start + 16#$size)) ]; then
      echo $((16#$file + address - start))
      return 0
    fi
  done <<<"$sections"
  return 1
}
# The bytes of a resource as decimal numbers, one per line.
resource_bytes() {
  local offset
  offset=$(file_offset "$1") || return 1
  tail -c +$((offset + 1)) "$exe" | head -c $(($2)) | od -An -v -tu1 | tr -s ' ' '\n' | sed '/^$/d'
}
resource_text() {
  local offset
  offset=$(file_offset "$1") || return 1
  tail -c +$((offset + 1)) "$exe" | head -c $(($2)) | tr -d '\0'
}
# The same for UTF-16 text; each NUL (a string's end) becomes a space.
resource_utf16() {
  local offset
  offset=$(file_offset "$1") || return 1
  tail -c +$((offset + 1)) "$exe" | head -c $(($2)) | iconv -c -f UTF-16LE -t UTF-8 |
    tr '\0' ' ' | LC_ALL=C tr -c '[:print:]' ' '
}

# The manifest is resource type 24 (RT_MANIFEST), id 1.
read -r manifest_id manifest_rva manifest_size < <(resource 0x000018)
manifest=
if [ -z "${manifest_rva:-}" ]; then
  fail "no manifest resource (RT_MANIFEST) embedded"
else
  [ "$manifest_id" = 0x000001 ] || fail "manifest has id $manifest_id, the loader reads id 1"
  manifest=$(resource_text "$manifest_rva" "$manifest_size") ||
    fail "manifest address $manifest_rva lies in no section"
fi
if [ -n "$manifest" ]; then
  grep -qE 'requestedExecutionLevel[^>]*level="asInvoker"' <<<"$manifest" ||
    fail "manifest does not request asInvoker"
  # A window draws itself; a console program's window is the console's.
  if [ "$subsystem" = gui ]; then
    grep -qE '<dpiAware[^>]*>[[:space:]]*true[[:space:]]*</dpiAware>' <<<"$manifest" ||
      fail "manifest does not declare system DPI awareness (<dpiAware>true</dpiAware>)"
    grep -q 'Microsoft.Windows.Common-Controls' <<<"$manifest" ||
      fail "manifest does not depend on Common Controls 6"
  fi
  if [ -n "$version" ]; then
    # The program's own identity: the first assemblyIdentity, four parts.
    quad=$version
    while [ "$(tr -cd . <<<"$quad" | wc -c)" -lt 3 ]; do quad=$quad.0; done
    identity=$(grep -o '<assemblyIdentity[^>]*>' <<<"$manifest" | head -n 1)
    grep -q "version=\"$quad\"" <<<"$identity" ||
      fail "manifest's assemblyIdentity does not carry version $quad: $identity"
  fi
fi

# The version resource (type 16, RT_VERSION): its strings are UTF-16.
if [ -n "$version" ]; then
  read -r _ version_rva version_size < <(resource 0x000010)
  if [ -z "${version_rva:-}" ]; then
    fail "no version resource (RT_VERSION) embedded"
  else
    version_text=$(resource_utf16 "$version_rva" "$version_size")
    for key in FileVersion ProductVersion; do
      grep -qE "$key *$version( |$)" <<<"$version_text" ||
        fail "version resource's $key is not $version: $(grep -oE "$key *[^ ]*" <<<"$version_text")"
    done
  fi
fi

# The application icon: the first icon group (type 14, RT_GROUP_ICON) has id 1, and every size
# it lists is there as an icon (type 3, RT_ICON).
if [ "$want_icon" -eq 1 ]; then
  read -r group_id group_rva group_size < <(resource 0x00000e)
  if [ -z "${group_rva:-}" ]; then
    fail "no icon group (RT_GROUP_ICON) embedded"
  else
    [ "$group_id" = 0x000001 ] || fail "the first icon group has id $group_id, not 1"
    mapfile -t group < <(resource_bytes "$group_rva" "$group_size")
    icons=$(resource_ids 0x000003)
    count=$((group[4] + 256 * group[5]))
    sizes=()
    for ((i = 0; i < count; i++)); do
      entry=$((6 + 14 * i))
      width=${group[entry]}
      [ "$width" -eq 0 ] && width=256
      sizes+=("$width")
      id=$(printf '0x%06x' $((group[entry + 12] + 256 * group[entry + 13])))
      grep -qx "$id" <<<"$icons" || fail "the icon group names icon $id, which is not embedded"
    done
    expected_sizes="16 20 24 32 40 48 64 256"
    [ "$(printf '%s\n' "${sizes[@]}" | sort -n | xargs)" = "$expected_sizes" ] ||
      fail "the icon has the sizes ${sizes[*]}, expected $expected_sizes"
  fi
fi

bytes=$(stat -c %s "$exe")
echo "$exe: $bytes bytes ($((bytes / 1024)) KB, at most $max_bytes bytes allowed)"
[ "$bytes" -le "$max_bytes" ] || fail "$bytes bytes is more than $max_bytes"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed for $exe" >&2
  exit 1
fi
echo "OK: hardening, $subsystem subsystem, manifest, no time stamp, system DLLs only ($(echo $dlls))${imports_file:+, the $(wc -l <<<"$imports") pinned imports}${version:+, version $version}$([ "$want_icon" -eq 1 ] && echo ", icon ${sizes[*]}"), size"
