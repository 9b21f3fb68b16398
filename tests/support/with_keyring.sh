#!/bin/sh
# Runs a command (a test, or the demo on a machine without a keyring) against a real, unlocked secret
# service inside the caller's D-Bus session (started under dbus-run-session). Everything the keyring
# writes lives in a fresh HOME that is removed afterwards, so a developer's own keyring is never touched.
set -e
HOME="$(mktemp -d)"
export HOME
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
# A runtime directory of our own: the shared one of the test tree would let two keyrings
# started in parallel fight over the same control socket.
export XDG_RUNTIME_DIR="$HOME/runtime"
mkdir -p "$XDG_DATA_HOME/keyrings" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The password is read up to the newline: an empty line creates and unlocks a "login" keyring
# with an empty password (empty input would leave it locked and ask a prompter for one).
eval "$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
# The daemon answers before it owns its bus name; a client that came first would have D-Bus start
# a second daemon without the unlocked keyring, and its writes would fail.
secrets_on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
tries=0
until secrets_on_bus || [ "$tries" -ge 200 ]; do
    tries=$((tries + 1))
    sleep 0.05
done
status=0
if secrets_on_bus; then
    "$@" || status=$?
else
    echo "with_keyring.sh: the secret service did not appear on the session bus" >&2
    status=1
fi
# The daemon leaves with the D-Bus session; it prints no pid when only secrets run.
if [ -n "${GNOME_KEYRING_PID:-}" ]; then
    kill "$GNOME_KEYRING_PID" 2>/dev/null || true
fi
rm -rf "$HOME" 2>/dev/null || true
exit $status
