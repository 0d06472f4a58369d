#!/usr/bin/env bash
# The installer packages of vynpack build --msi as Windows Installer (Wine's msiexec) meets them,
# in the Wine session that scripts/wine-env.sh started:
#   installer_test.sh per-user SOURCE_DIR BUILD_DIR
#     installs a per-user x86-64 package silently and checks the program, both shortcuts, the
#     registry and the entry among the installed programs; starts the program through its Start
#     menu shortcut and sees its main form; refuses ALLUSERS=1; upgrades to a newer version in
#     place; refuses the older one again; replaces the same version built again; repairs a
#     damaged installation from the same package; uninstalls, and finds nothing left.
#   installer_test.sh per-machine SOURCE_DIR BUILD_DIR
#     the same for all users: an x86-64 package in Program Files (started from its shortcut
#     there), and an x86 one in Program Files (x86), each installed and uninstalled; and
#     vynpack.exe, which finds no wixl on Windows, refusing --msi with what it needs.
# The packages are built by the Linux vynpack of the native tree (wixl runs on Linux); exits 77
# (skipped) when the native tree has no vynpack.
set -uo pipefail

mode=${1:?mode}
source_dir=${2:?source folder}
build_dir=${3:?build folder}
wine=/usr/lib/wine/wine64
vynpack=$source_dir/build/native/tools/vynpack/vynpack
export WINEDEBUG=-all
# Wine's menu builder would copy each shortcut into the host's desktop menus.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

[ -x "$vynpack" ] || { echo "skipped: no Linux vynpack at $vynpack (build the native tree)"; exit 77; }

tmp=$(mktemp -d)
app_pid=
installed=()  # packages to remove should the test stop half-way
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  local package
  for package in "${installed[@]}"; do "$wine" msiexec /x "$(winpath "$package")" /qn >/dev/null 2>&1; done
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
winpath() { local p; p=$(readlink -f "$1"); printf 'Z:%s' "${p//\//\\}"; }
unixpath() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
say() { echo "installer: $*"; }

[ -n "${DISPLAY:-}" ] || fail "no X display: start Wine with scripts/wine-env.sh first"
[ -n "${WINEPREFIX:-}" ] || fail "no WINEPREFIX: start Wine with scripts/wine-env.sh first"

runtime=$build_dir/src/app/vynrt.exe
runtime32=$build_dir/tests/pe-resources/fixtures/fixture-i686.pe  # an x86 image with the runtime's resources
cp -r "$source_dir/examples/sample/assets" "$tmp/assets"

# Writes a project: a window with the sample's movie, named by the arguments.
project() {  # file, title, manufacturer, version, installer-object, build-stamp
  cat >"$1" <<EOF
{"applicationTitle": "$2", "companyName": "$3", "productVersion": "$4", "fileDescription": "vyn installer test",
 "icon": "assets/tray.ico", "installer": $5, "globalVariables": {"build": "$6"},
 "forms": [{"name": "main", "title": "$2", "width": 320, "height": 240, "visibleAtStart": true,
            "altF4Closes": true, "popupStyle": false, "movie": "assets/main.swf"}]}
EOF
}

build() {  # project, output, [runtime]
  "$vynpack" build "$1" --msi --runtime "${3:-$runtime}" -o "$2" >"$tmp/build.txt" 2>&1 ||
    fail "vynpack build --msi $1: $(cat "$tmp/build.txt")"
}

# msiexec silently, with a log; gives its exit code.
msiexec() {  # /i|/x package [properties...]
  local action=$1 package=$2
  shift 2
  "$wine" msiexec "$action" "$(winpath "$package")" /qn /l*v "$(winpath "$tmp")\\msiexec.log" "$@" >/dev/null 2>&1
}

# A registry key exported as UTF-8 text; empty when the key does not exist.
registry() {  # key
  rm -f "$tmp/export.reg"
  "$wine" reg export "$1" "$(winpath "$tmp")\\export.reg" /y >/dev/null 2>&1 || return 0
  # Keys and values only: the file's header and blank lines are there whether or not a key is.
  iconv -f UTF-16 -t UTF-8 "$tmp/export.reg" | tr -d '\r' | grep -v -e '^$' -e '^Windows Registry Editor'
}

# The values of the uninstall entries whose DisplayName is NAME, one entry a line:
# "DisplayVersion|Publisher|InstallLocation".
uninstall_entries() {  # name
  registry 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' | awk -v name="\"DisplayName\"=\"$1\"" '
    /^\[/ { if (found) print version "|" publisher "|" location; found = 0; version = publisher = location = "" }
    $0 == name { found = 1 }
    function text(line, key) { line = substr(line, length(key) + 5); return substr(line, 1, length(line) - 1) }
    /^"DisplayVersion"=/ { version = text($0, "DisplayVersion") }
    /^"Publisher"=/ { publisher = text($0, "Publisher") }
    /^"InstallLocation"=/ { location = text($0, "InstallLocation") }
    END { if (found) print version "|" publisher "|" location }'
}

# GUIDs as Windows Installer keys them in the registry ("packed").
packed() { python3 -c 'import sys; g = sys.argv[1].strip("{}").replace("-", ""); print(g[7::-1] + g[11:7:-1] + g[15:11:-1] + "".join(g[i + 1] + g[i] for i in range(16, 32, 2)))' "$1"; }

property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v p="$2" '$1 == p { print $2 }'; }

# Everything by which an installation could be found again: the package's codes (product,
# upgrade, components) as they are and packed, and its names.
traces_of() {  # package
  local code
  property "$1" ProductCode
  property "$1" UpgradeCode
  for code in $(property "$1" ProductCode) $(property "$1" UpgradeCode) \
              $(msiinfo export "$1" Component | tr -d '\r' | awk -F'\t' 'NR > 3 { print $2 }'); do
    packed "$code"
  done
}

# What the installer may touch, listed: the folders it installs into and the system's records.
snapshot() {  # output
  local folder
  {
    for folder in "$local_programs" "$start_menu" "$common_start_menu" "$desktop" "$public_desktop" \
                  "$program_files" "$program_files_x86" "$installer_cache" "$icon_cache"; do
      [ -d "$folder" ] && find "$folder" -print
    done
    registry 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
    registry 'HKLM\Software\Microsoft\Windows\CurrentVersion\Installer'
    registry 'HKCU\Software\Microsoft\Installer'
    registry 'HKLM\Software\Classes\Installer'
    registry "HKCU\\Software\\$manufacturer"
    registry "HKLM\\Software\\$manufacturer"
    registry "HKLM\\Software\\WOW6432Node\\$manufacturer"
  } | sort >"$1"
}

# Nothing of the package is left: the folders hold what they held before, and no record names it.
expect_nothing_left() {  # package, snapshot-before
  local trace
  snapshot "$tmp/after.txt"
  # Wine makes the installer's record keys, its package cache and the user's icon cache on first
  # use and keeps them, empty; they name nothing.
  local containers='\\(Installer|UpgradeCodes|UserData|S-1-5-[0-9-]+|Components|Products|Features|Patches)\]$'
  comparable() { grep -Ev "$containers" "$1" | grep -vxF -e "$installer_cache" -e "$icon_cache"; }
  if ! diff <(comparable "$2") <(comparable "$tmp/after.txt") >"$tmp/left.txt"; then
    fail "the uninstall left something: $(head -c 1500 "$tmp/left.txt")"
  fi
  for trace in $(traces_of "$1"); do
    grep -qiF "$trace" "$tmp/after.txt" && fail "the uninstall left a record of $trace: $(grep -iF "$trace" "$tmp/after.txt" | head -3)"
  done
  return 0
}

# Starts the installed program through its shortcut (as the shell does: start returns once the
# program runs), waits for its main form, and closes it as a user would.
start_and_close() {  # shortcut (Windows path), image name, title
  local trace=$tmp/player.txt shown=
  rm -f "$trace"
  VYN_PLAYER_TRACE="$(winpath "$tmp")\\player.txt" "$wine" start "$1" >/dev/null 2>&1 ||
    fail "the shortcut $1 does not start"
  for _ in $(seq 300); do
    if xwininfo -root -tree 2>/dev/null | grep -qF "\"$3\"" && grep -q MovieHeader "$trace" 2>/dev/null; then
      shown=1
      break
    fi
    sleep 0.1
  done
  [ -n "$shown" ] || fail "the main form \"$3\" of $2 did not show, or its movie did not load"
  "$wine" taskkill /im "$2" >/dev/null 2>&1
  for _ in $(seq 300); do
    xwininfo -root -tree 2>/dev/null | grep -qF "\"$3\"" || return 0
    sleep 0.1
  done
  fail "$2 did not end when it was closed"
}

# The last msiexec stopped at its launch conditions, whose messages say why. (Wine's msiexec
# shows them in its interface but does not log them; the package's table holds them.)
refused_by_launch_condition() {
  grep -aq 'LaunchConditions. Return value 1' "$tmp/msiexec.log" && fail "the launch conditions let it pass"
  grep -aq 'LaunchConditions. Return value' "$tmp/msiexec.log" || fail "the launch conditions were not evaluated"
  grep -aq 'InstallFiles' "$tmp/msiexec.log" && fail "files were installed after the launch conditions"
  return 0
}

same_file() { cmp -s "$1" "$2" || fail "$3"; }

# The places, as this prefix has them.
profile=$(unixpath 'C:\users\'"$("$wine" cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')")
local_programs=$profile/AppData/Local/Programs
start_menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
desktop=$profile/Desktop
icon_cache=$profile/AppData/Roaming/Microsoft/Installer
common_start_menu="$(unixpath 'C:\ProgramData')/Microsoft/Windows/Start Menu/Programs"
public_desktop=$(unixpath 'C:\users\Public\Desktop')
program_files=$(unixpath 'C:\Program Files')
program_files_x86=$(unixpath 'C:\Program Files (x86)')
installer_cache=$(unixpath 'C:\windows\Installer')
[ -d "$profile" ] || fail "no user profile in the prefix ($profile)"

case "$mode" in
per-user)
  # Names with characters that Windows-1252 holds beyond ASCII, and that wixl would expand.
  name='Setup Test $(env.HOME)'
  manufacturer='vyn Tést & Co'
  image="$name.exe"
  installer='{"desktopShortcut": true}'
  project "$tmp/v1.json" "$name" "$manufacturer" 1.0.0.0 "$installer" one
  project "$tmp/v2.json" "$name" "$manufacturer" 2.0.0.0 "$installer" two
  project "$tmp/v2b.json" "$name" "$manufacturer" 2.0.0.0 "$installer" two-rebuilt
  for v in v1 v2 v2b; do
    build "$tmp/$v.json" "$tmp/$v.msi"
    "$vynpack" build "$tmp/$v.json" --runtime "$runtime" -o "$tmp/$v.exe" >/dev/null 2>&1 || fail "vynpack build $v"
  done
  cmp -s "$tmp/v2.exe" "$tmp/v2b.exe" && fail "the rebuilt version 2 should differ from the first build"

  snapshot "$tmp/before.txt"
  program="$local_programs/$manufacturer/$name/$image"
  links=("$start_menu/$name.lnk" "$desktop/$name.lnk")

  msiexec /i "$tmp/v1.msi" || fail "installing version 1 failed: $(tail -5 "$tmp/msiexec.log" | tr -d '\r')"
  installed+=("$tmp/v1.msi")
  same_file "$program" "$tmp/v1.exe" "version 1 is not installed at $program"
  for link in "${links[@]}"; do [ -f "$link" ] || fail "no shortcut $link"; done
  entries=$(uninstall_entries "$name")
  [ "$entries" = "1.0.0.0|$manufacturer|C:\\\\users\\\\${profile##*/}\\\\AppData\\\\Local\\\\Programs\\\\$manufacturer\\\\$name\\\\" ] ||
    fail "the entry among the installed programs is not version 1 of $manufacturer at its folder: '$entries'"
  products=$(registry 'HKCU\Software\Microsoft\Installer\Products')
  grep -qF "\"ProductName\"=\"$name\"" <<<"$products" || fail "the product is not published for the user"
  icon=$(sed -n 's/^"ProductIcon"="\(.*\)"$/\1/p' <<<"$products" | sed 's/\\\\/\\/g' | head -1)
  [ -n "$icon" ] || fail "the installed program has no icon in the list of installed programs"
  [ "$(head -c 4 "$(unixpath "$icon")" | od -An -tx1 | tr -d ' ')" = 00000100 ] ||
    fail "the installed programs' icon $icon is no icon file"
  registry "HKCU\\Software\\$manufacturer\\$name" | grep -qF '"InstallFolder"=' || fail "no InstallFolder value"
  start_and_close "C:\\users\\${profile##*/}\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\$name.lnk" \
    "$image" "$name"
  say "version 1 installed for the user; started from its Start menu shortcut"

  msiexec /i "$tmp/v1.msi" ALLUSERS=1 && fail "the per-user package installed for all users"
  refused_by_launch_condition

  msiexec /i "$tmp/v2.msi" || fail "upgrading to version 2 failed: $(tail -5 "$tmp/msiexec.log" | tr -d '\r')"
  installed+=("$tmp/v2.msi")
  same_file "$program" "$tmp/v2.exe" "version 2 did not replace version 1 in place"
  [ "$(uninstall_entries "$name" | cut -d'|' -f1)" = 2.0.0.0 ] ||
    fail "after the upgrade the installed programs list: '$(uninstall_entries "$name")'"
  say "version 2 replaced version 1"

  msiexec /i "$tmp/v1.msi" && fail "version 1 installed over version 2"
  refused_by_launch_condition
  grep -qF "VYN_NEWER_VERSION_FOUND = $(property "$tmp/v2.msi" ProductCode)" "$tmp/msiexec.log" ||
    fail "the downgrade was refused without finding version 2"
  same_file "$program" "$tmp/v2.exe" "the refused downgrade changed the installed program"
  [ "$(uninstall_entries "$name" | cut -d'|' -f1)" = 2.0.0.0 ] || fail "the refused downgrade changed the entry"
  say "version 1 refused over version 2"

  msiexec /i "$tmp/v2b.msi" || fail "the rebuilt version 2 did not install: $(tail -5 "$tmp/msiexec.log" | tr -d '\r')"
  installed+=("$tmp/v2b.msi")
  same_file "$program" "$tmp/v2b.exe" "the rebuilt version 2 did not replace the first build"
  [ "$(uninstall_entries "$name" | wc -l)" = 1 ] || fail "two builds of version 2 are installed side by side"

  rm -f "$program" "${links[0]}"
  msiexec /i "$tmp/v2b.msi" || fail "installing the same package again failed"
  same_file "$program" "$tmp/v2b.exe" "installing the same package again did not repair the program"
  [ -f "${links[0]}" ] || fail "installing the same package again did not repair the Start menu shortcut"
  say "the same version again replaced, the same package again repaired"

  msiexec /x "$tmp/v2b.msi" || fail "uninstalling failed: $(tail -5 "$tmp/msiexec.log" | tr -d '\r')"
  installed=()
  for package in v1 v2 v2b; do expect_nothing_left "$tmp/$package.msi" "$tmp/before.txt"; done
  say "uninstalled; nothing left"
  ;;

per-machine)
  # vynpack.exe has no wixl on Windows unless one is installed: it says what it needs, and writes nothing.
  (unset WIXL; "$wine" "$build_dir/tools/vynpack/vynpack.exe" build "$(winpath "$source_dir/examples/sample/project.json")" \
    --msi --runtime "$(winpath "$runtime")" -o "$(winpath "$tmp")\\windows.msi" >"$tmp/windows.txt" 2>&1) &&
    fail "vynpack.exe built an installer without wixl"
  grep -q 'built by wixl from msitools, and there is no wixl on the PATH' "$tmp/windows.txt" ||
    fail "vynpack.exe did not say what it needs: $(cat "$tmp/windows.txt")"
  ls "$tmp"/windows.msi* >/dev/null 2>&1 && fail "vynpack.exe left a file behind"

  name='Setup Machine Test'
  manufacturer='vyn Machine Test'
  image="$name.exe"
  installer='{"perMachine": true}'
  project "$tmp/m64.json" "$name" "$manufacturer" 1.0.0.0 "$installer" x64
  project "$tmp/m32.json" "$name" "$manufacturer" 1.0.0.0 "$installer" x86
  build "$tmp/m64.json" "$tmp/m64.msi"
  build "$tmp/m32.json" "$tmp/m32.msi" "$runtime32"
  "$vynpack" build "$tmp/m64.json" --runtime "$runtime" -o "$tmp/m64.exe" >/dev/null 2>&1 || fail "vynpack build"
  "$vynpack" build "$tmp/m32.json" --runtime "$runtime32" -o "$tmp/m32.exe" >/dev/null 2>&1 || fail "vynpack build"
  snapshot "$tmp/before.txt"

  msiexec /i "$tmp/m64.msi" || fail "installing for all users failed: $(tail -5 "$tmp/msiexec.log" | tr -d '\r')"
  installed+=("$tmp/m64.msi")
  same_file "$program_files/$manufacturer/$name/$image" "$tmp/m64.exe" "the program is not in Program Files"
  # The Start menu folder as this installation resolved it: Windows gives a per-machine
  # installation the menu of all users; Wine 8 gives every installation the user's own.
  grep -aq '^Property(S): ALLUSERS = 1' "$tmp/msiexec.log" || fail "the installation was not for all users"
  menu=$(sed -n 's/^Property(S): ProgramMenuFolder = \(.*\)\\\r\{0,1\}$/\1/p' "$tmp/msiexec.log" | head -1)
  [ -n "$menu" ] || fail "the log names no ProgramMenuFolder"
  [ -f "$(unixpath "$menu")/$name.lnk" ] || fail "no shortcut in the Start menu ($menu)"
  [ "$(uninstall_entries "$name" | cut -d'|' -f1,2)" = "1.0.0.0|$manufacturer" ] ||
    fail "the installed programs list: '$(uninstall_entries "$name")'"
  registry "HKLM\\Software\\$manufacturer\\$name" | grep -qF '"InstallFolder"=' || fail "no InstallFolder value for the machine"
  start_and_close "$menu\\$name.lnk" "$image" "$name"
  msiexec /x "$tmp/m64.msi" || fail "uninstalling failed"
  installed=()
  expect_nothing_left "$tmp/m64.msi" "$tmp/before.txt"
  say "x86-64: installed in Program Files, started from its Start menu shortcut, uninstalled, nothing left"

  # An x86 package keeps to the 32-bit places of a 64-bit Windows.
  msiexec /i "$tmp/m32.msi" || fail "installing the x86 package failed: $(tail -5 "$tmp/msiexec.log" | tr -d '\r')"
  installed+=("$tmp/m32.msi")
  same_file "$program_files_x86/$manufacturer/$name/$image" "$tmp/m32.exe" "the x86 program is not in Program Files (x86)"
  registry "HKLM\\Software\\WOW6432Node\\$manufacturer\\$name" | grep -qF '"InstallFolder"=' ||
    fail "the x86 package's values are not in the 32-bit view of the registry"
  msiexec /x "$tmp/m32.msi" || fail "uninstalling the x86 package failed"
  installed=()
  expect_nothing_left "$tmp/m32.msi" "$tmp/before.txt"
  say "x86: installed in Program Files (x86), uninstalled, nothing left"
  ;;

*) fail "unknown mode $mode" ;;
esac
