#!/bin/sh
# Runs a test against a real, unlocked secret service inside the caller's D-Bus session.
set -e
export HOME="$(mktemp -d)"
mkdir -p "$HOME/.local/share/keyrings"
export XDG_DATA_HOME="$HOME/.local/share"
eval "$(printf '' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
status=0
"$@" || status=$?
kill "$GNOME_KEYRING_PID" 2>/dev/null || true
rm -rf "$HOME"
exit $status
