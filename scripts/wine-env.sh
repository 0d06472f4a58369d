# Sourced by the scripts that run Windows programs: starts a private X server (unless DISPLAY is
# already usable), prepares the Wine prefix once, and keeps one wineserver alive so that each Wine
# process starts in a fraction of a second instead of seconds.
wine_env_start() {
  local prefix=$1
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    local n
    for n in $(seq 90 120); do
      [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      VYN_XVFB_PID=$!
      export DISPLAY=":$n"
      break
    done
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  mkdir -p "$prefix"
  if [ ! -f "$prefix/system.reg" ]; then
    timeout 300 /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  fi
  /usr/lib/wine/wineserver -p >/dev/null 2>&1
  # The first program of a Wine session starts its background services (winedevice and the
  # like). Started from a test, they would inherit the test runner's output pipe and keep it
  # open long after the test ended; started here, they hold nothing of anyone's.
  /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 </dev/null
  xdpyinfo >/dev/null 2>&1
}

wine_env_stop() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  if [ -n "${VYN_XVFB_PID:-}" ]; then kill "$VYN_XVFB_PID" 2>/dev/null || true; unset VYN_XVFB_PID; fi
}
