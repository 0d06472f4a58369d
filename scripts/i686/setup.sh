#!/usr/bin/env bash
# Makes this machine run 32-bit Windows programs: Debian's 32-bit Wine (wine32:i386, the version
# of the installed wine64) started through qemu's i386 user-mode emulator, registered for i386 ELF
# programs with binfmt_misc. The kernel here gives processes no 32-bit code segment, so the
# 32-bit Wine loader cannot run by itself.
#
# The emulator is built from Debian trixie's qemu source package (bookworm's qemu 7.2 cannot start
# Wine), with only the i386 user-mode target and the patch beside this script, which gives Wine
# the right trap number of a fault (without it every access violation in 32-bit code is reported
# as an illegal instruction). Trixie is reached through a private apt configuration under
# /var/lib/vyn-i686: nothing is added to the system's own sources, so what bookworm installs
# does not change. Idempotent and quiet; about a second when everything is in place.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
patch=$here/qemu-i386-trapno.patch
state=/var/lib/vyn-i686
emulator=$state/qemu-i386
# Debian's qemu keeps argv[0] of the emulated program (binfmt flag P) when the name it is started
# under ends in -binfmt-P.
interpreter=$state/qemu-i386-binfmt-P
binfmt=/proc/sys/fs/binfmt_misc
entry=vyn-i386
export DEBIAN_FRONTEND=noninteractive

note() { echo "i686 setup: $*"; }
quietly() {  # runs a command, shows its output only when it fails
  local out
  if ! out=$("$@" 2>&1); then
    echo "$out" | tail -n 40 >&2
    echo "i686 setup: failed: $*" >&2
    return 1
  fi
}
# apt and dpkg are shared with whatever else runs on the machine: wait for their lock.
apt_get() {
  local i
  for i in $(seq 60); do
    if quietly apt-get -o DPkg::Lock::Timeout=120 "$@"; then return 0; fi
    fuser /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock >/dev/null 2>&1 || return 1
    sleep 5
  done
  return 1
}

# --- Debian's 32-bit Wine, exactly the installed wine64's version -------------------------------
wine_version=$(dpkg-query -W -f='${Version}' wine64 2>/dev/null) || {
  echo "i686 setup: wine64 is not installed (scripts/setup.sh installs it first)" >&2; exit 1; }
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  note "adding the i386 architecture"
  dpkg --add-architecture i386
  need_update=1
fi
if [ "$(dpkg-query -W -f='${Status} ${Version}' wine32:i386 2>/dev/null)" != "install ok installed $wine_version" ]; then
  note "installing wine32:i386 $wine_version"
  if [ -n "${need_update:-}" ] || ! apt-cache show "wine32:i386=$wine_version" >/dev/null 2>&1; then
    apt_get update -qq
  fi
  apt_get install -y -qq --no-install-recommends "wine32:i386=$wine_version" "libwine:i386=$wine_version"
fi

# --- the emulator -------------------------------------------------------------------------------
# The stamp names the source package and the patch it was built with; either changing rebuilds.
want_stamp="qemu $(sha256sum "$patch" | cut -d' ' -f1)"
have_stamp=$(cat "$state/qemu.stamp" 2>/dev/null || true)
if [ ! -x "$emulator" ] || [ "${have_stamp#* }" != "$want_stamp" ] || [ "${have_stamp%% *}" = "" ]; then
  note "building the i386 emulator from trixie's qemu (a few minutes)"
  # Build tools from bookworm; glib's static libraries make a static emulator, which works in any
  # mount namespace and needs nothing of the system at run time.
  build_deps=(build-essential dpkg-dev pkg-config ninja-build python3 python3-venv libglib2.0-dev)
  missing=()
  for p in "${build_deps[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
  fi

  # A private apt configuration for trixie: its own source list, package lists and cache, the
  # system's dpkg status. Used only to fetch the qemu source package and trixie's meson (qemu 10
  # needs meson 1.5; bookworm has 1.0), which is unpacked into the build folder, not installed.
  mkdir -p "$state/apt/lists/partial" "$state/apt/cache/archives/partial" "$state/apt/etc/parts"
  cat > "$state/apt/etc/trixie.sources" <<'EOF'
Types: deb deb-src
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Architectures: amd64
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_trixie=(-o Dir::Etc::SourceList="$state/apt/etc/trixie.sources"
              -o Dir::Etc::SourceParts="$state/apt/etc/parts" -o Dir::Etc::Preferences=/dev/null
              -o Dir::Etc::PreferencesParts="$state/apt/etc/parts"
              -o Dir::State::Lists="$state/apt/lists" -o Dir::Cache="$state/apt/cache")
  apt_get "${apt_trixie[@]}" update -qq

  work=$state/build
  rm -rf "$work"
  mkdir -p "$work"
  cd "$work"
  apt_get "${apt_trixie[@]}" source --download-only qemu
  apt_get "${apt_trixie[@]}" download meson
  quietly dpkg-source --no-check -x qemu_*.dsc qemu
  quietly dpkg-deb -x meson_*.deb meson-root
  source_version=$(sed -n 's/^Version: //p' qemu_*.dsc | head -n 1)

  cd qemu
  quietly patch -p1 -i "$patch"
  export PATH=$work/meson-root/usr/bin:/usr/sbin:/usr/bin:/sbin:/bin
  export PYTHONPATH=$work/meson-root/usr/lib/python3/dist-packages
  quietly ./configure --python=/usr/bin/python3 \
    --target-list=i386-linux-user --static --disable-system --disable-tools --disable-docs \
    --disable-werror --disable-plugins --disable-debug-info --disable-download --disable-install-blobs
  quietly ninja -C build -j"$(nproc)" qemu-i386
  install -m 0755 build/qemu-i386 "$emulator.new"
  mv -f "$emulator.new" "$emulator"
  cd /
  rm -rf "$work" "$state/apt"
  echo "$source_version $want_stamp" > "$state/qemu.stamp"
fi
ln -sfn qemu-i386 "$interpreter"

# --- binfmt_misc: i386 ELF programs run through the emulator ------------------------------------
# The entry is lost at a reboot, so it is made each time. F opens the interpreter now, so that
# it is found in any mount namespace; P keeps the program's argv[0].
mountpoint -q "$binfmt" || mount -t binfmt_misc binfmt_misc "$binfmt"
if [ -e "$binfmt/$entry" ] && ! grep -qx "interpreter $interpreter" "$binfmt/$entry"; then
  echo -1 > "$binfmt/$entry"  # ours, but naming another emulator
fi
if [ ! -e "$binfmt/$entry" ]; then
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":$entry:M::$magic:$mask:$interpreter:PF" > "$binfmt/register"
fi
grep -qx enabled "$binfmt/$entry" || echo 1 > "$binfmt/$entry"
