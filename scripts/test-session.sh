#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own Xvfb display, its own D-Bus session bus and
# an unlocked gnome-keyring, with throw-away HOME and XDG folders. Nothing touches the real user's session.
set -euo pipefail

if [ "${PARLAVOX_IN_SESSION:-}" != "1" ]; then
    work=$(mktemp -d /tmp/parlavox-session-XXXXXX)
    chmod 700 "$work"
    mkdir -m 700 "$work/home" "$work/runtime" "$work/config" "$work/data" "$work/cache"
    displayfile="$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    cleanup() {
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        rm -rf "$work"
    }
    trap cleanup EXIT
    for _ in $(seq 1 100); do
        [ -s "$displayfile" ] && break
        sleep 0.05
    done
    [ -s "$displayfile" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    status=0
    env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY \
        DISPLAY=":$(head -n1 "$displayfile")" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
        XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
        GDK_BACKEND=x11 GDK_DEBUG=gl-disable GSK_RENDERER=cairo GTK_A11Y=none NO_AT_BRIDGE=1 \
        GSETTINGS_BACKEND=memory PARLAVOX_IN_SESSION=1 \
        dbus-run-session -- "$0" "$@" || status=$?
    exit $status
fi

# Inside the private bus: start the keyring with a known password and an unlocked login collection.
printf 'parlavox-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring_pid=$!
trap 'kill "$keyring_pid" 2>/dev/null || true; wait "$keyring_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
    if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true; then
        break
    fi
    sleep 0.05
done
status=0
"$@" || status=$?
exit $status
