#!/bin/sh
# Runs a test with a silent audio input and output of its own: a private PulseAudio server with a
# null source and a null sink, in a fresh runtime directory that is removed afterwards, so the
# developer's own sound server is never touched. Without PulseAudio the test runs as it is (and
# skips what needs a microphone).
set -e
if ! command -v pulseaudio >/dev/null 2>&1 || ! command -v pactl >/dev/null 2>&1; then
    exec "$@"
fi
dir="$(mktemp -d)"
export HOME="$dir/home"
export XDG_RUNTIME_DIR="$dir/runtime"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
pulseaudio --daemonize=no --exit-idle-time=-1 --use-pid-file=no -n \
    --load="module-native-protocol-unix" \
    --load="module-null-source source_name=silent_input" \
    --load="module-null-sink sink_name=silent_output" \
    --log-target=stderr --log-level=error 2>"$dir/pulseaudio.log" &
server=$!
tries=0
until pactl info >/dev/null 2>&1 || [ "$tries" -ge 200 ]; do
    tries=$((tries + 1))
    sleep 0.05
done
pactl info >/dev/null 2>&1 || { echo "with_silent_audio.sh: the sound server did not start:" >&2; cat "$dir/pulseaudio.log" >&2; }
# GStreamer's warnings and errors, shown only when the test fails.
export GST_DEBUG="${GST_DEBUG:-2}" GST_DEBUG_NO_COLOR=1 GST_DEBUG_FILE="$dir/gstreamer.log"
status=0
"$@" || status=$?
if [ "$status" -ne 0 ]; then
    for log in pulseaudio gstreamer; do
        [ -s "$dir/$log.log" ] || continue
        echo "with_silent_audio.sh: $log.log:" >&2
        tail -n 200 "$dir/$log.log" >&2
    done
fi
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
rm -rf "$dir" 2>/dev/null || true
exit $status
