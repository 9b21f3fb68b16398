#!/usr/bin/env bash
# The awaited-condition check: it names every refused form, on one line or several, and lets the
# forms that store the awaited value first, or await inside a call's arguments, pass.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check_awaits"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

cat >"$dir/refused.cpp" <<'CPP'
QCoro::Task<int> refused()
{
    if (co_await a())
        co_return 1;
    if (ready
        && co_await a())
        co_return 2;
    const bool either = ready || co_await a();
    const int picked = ready ? co_await a() : 0;
    while (!(co_await a())) {
    }
    do {
    } while (co_await a());
    co_return ready && f(co_await a());
}
CPP

cat >"$dir/allowed.cpp" <<'CPP'
QCoro::Task<int> allowed(Items &&items)
{
    const bool value = co_await a();
    if (value)
        co_return 1;
    auto &&held = co_await a();
    co_await f(ready ? 1 : 2);
    co_await f(ready && other);
    for (auto &item : co_await list()) {
    }
    g(ready && other, co_await a());
    co_await f([&] { return ready || other; });
    // if (co_await a())
    const char *text = "if (ready || co_await a())";
    const char *raw = R"(while (co_await a()))";
    co_return held;
}
CPP

status=0
output="$("$check" "$dir/refused.cpp" "$dir/allowed.cpp" 2>/dev/null)" || status=$?
if [ "$status" -ne 1 ]; then
    echo "expected exit status 1, got $status"
    exit 1
fi
found="$(printf '%s\n' "$output" | sed -E 's/^.*refused\.cpp:([0-9]+): .*$/\1/' | tr '\n' ' ')"
expected="3 6 8 9 10 13 14 "
if [ "$found" != "$expected" ]; then
    echo "expected lines: $expected"
    echo "found: $found"
    printf '%s\n' "$output"
    exit 1
fi
"$check" "$dir/allowed.cpp"
