#!/bin/sh
# Runs a test against a real, unlocked secret service inside the caller's D-Bus session
# (ctest starts it under dbus-run-session). Everything the keyring writes lives in a fresh HOME
# that is removed afterwards, so a developer's own keyring is never touched.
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
status=0
"$@" || status=$?
# The daemon leaves with the D-Bus session; it prints no pid when only secrets run.
if [ -n "${GNOME_KEYRING_PID:-}" ]; then
    kill "$GNOME_KEYRING_PID" 2>/dev/null || true
fi
rm -rf "$HOME" 2>/dev/null || true
exit $status
