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
  local wine=/usr/lib/wine/wine64
  [ -f "$prefix/system.reg" ] || wine_prefix_init "$prefix"
  /usr/lib/wine/wineserver -p >/dev/null 2>&1
  # The first program of a Wine session starts its background services (winedevice and the
  # like), and the first one that touches the desktop starts the desktop process. Wine gives every
  # process it starts the Unix standard error of the process that started it, whatever Windows
  # handles it was given: started from a test, they would hold the test runner's output pipe, and
  # the runner waits for the end of that output long after the test ended. Started here, they
  # hold nothing of anyone's.
  $wine cmd /c exit >/dev/null 2>&1 </dev/null
  # The desktop process ends one second after the last program that uses the desktop has gone,
  # and the next program that needs it starts it again. So that no test ever starts it, the
  # session keeps a user of the desktop for its whole life: a command interpreter reading its
  # commands from a named pipe (opened for reading and writing, so that it never reads an end),
  # which starts the desktop itself and then waits; wine_env_stop ends it.
  VYN_DESKTOP_KEEPER=$prefix.desktop-keeper
  rm -f "$VYN_DESKTOP_KEEPER" "$VYN_DESKTOP_KEEPER.ready"
  if mkfifo "$VYN_DESKTOP_KEEPER"; then
    $wine cmd /q <>"$VYN_DESKTOP_KEEPER" >/dev/null 2>&1 &
    local ready="Z:${VYN_DESKTOP_KEEPER//\//\\}.ready"
    echo "rundll32.exe user32.dll,GetDesktopWindow & echo.>\"$ready\"" >"$VYN_DESKTOP_KEEPER"
    for _ in $(seq 300); do [ -e "$VYN_DESKTOP_KEEPER.ready" ] && break; sleep 0.1; done
  fi
  $wine rundll32.exe user32.dll,GetDesktopWindow >/dev/null 2>&1 </dev/null
  xdpyinfo >/dev/null 2>&1
}

# Makes a 64-bit Wine prefix with the project's settings (the i686 tree's runner makes its own
# prefix with it too).
wine_prefix_init() {
  local prefix=$1 wine=/usr/lib/wine/wine64
  mkdir -p "$prefix"
  WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64 \
    timeout 300 $wine wineboot --init >/dev/null 2>&1 </dev/null
  # A window manager-less X server: Wine must not wait for one to map and unmap windows (each
  # hide would wait two seconds), and DirectDraw must not draw through GL (it blacks out the
  # window it was set up for and costs a second per process).
  WINEPREFIX=$prefix WINEDEBUG=-all $wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
  WINEPREFIX=$prefix WINEDEBUG=-all $wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d no3d /f >/dev/null 2>&1 </dev/null
  # Let wineboot's server end, so that the next one persists.
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -w
}

wine_env_stop() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  if [ -n "${VYN_DESKTOP_KEEPER:-}" ]; then
    rm -f "$VYN_DESKTOP_KEEPER" "$VYN_DESKTOP_KEEPER.ready"
    unset VYN_DESKTOP_KEEPER
  fi
  if [ -n "${VYN_XVFB_PID:-}" ]; then kill "$VYN_XVFB_PID" 2>/dev/null || true; unset VYN_XVFB_PID; fi
}
