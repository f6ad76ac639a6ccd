# Sourced by the test and demo scripts: a throw-away Wine prefix, one
# wineserver kept alive for the whole run, and an X server for windows.
# wine_env_start sets WINEPREFIX and DISPLAY; wine_env_stop ends both
# cleanly (wineserver -k writes the registry back; SIGKILL would lose it).

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

wine_env_start() {
  WINE_RUN_DIR=$(mktemp -d /tmp/updater-run.XXXXXX)
  export WINE_RUN_DIR
  export WINEPREFIX=$WINE_RUN_DIR/prefix
  if [ -z "${DISPLAY:-}" ] || [ -n "${UPDATER_OWN_XSERVER:-}" ]; then
    local n
    for n in $(seq 90 120); do
      [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break
    done
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$WINE_RUN_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
  # The first command creates the prefix (wineboot runs by itself; running it
  # again as well would leave two services.exe and stall every COM user).
  wine winepath 'c:\' >/dev/null 2>&1
  wineserver -w
  # No window manager under Xvfb: without this each closing window waits ~3 s.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -p &
  WINESERVER_PID=$!
  trap wine_env_stop EXIT
}

wine_env_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  [ -n "${WINESERVER_PID:-}" ] && wait "$WINESERVER_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "${WINE_RUN_DIR:-}" ] && [ -z "${UPDATER_KEEP_RUN_DIR:-}" ] && rm -rf "$WINE_RUN_DIR"
  WINEPREFIX= XVFB_PID= WINE_RUN_DIR= WINESERVER_PID=
}
