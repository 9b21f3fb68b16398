#!/usr/bin/env bash
# The await check: it names every refused form (an awaited condition, a temporary that GCC 12
# destroys twice, a ?: beside an await), on one line or several, and lets the forms that name the value or the
# temporary first, or await inside a call's arguments, pass.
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
    co_await f([&] { return ready ? 1 : 2; });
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

cat >"$dir/temporaries.cpp" <<'CPP'
QCoro::Task<> temporaries(QPointer<State> self)
{
    co_await send(path, [self](qint64 sent) { self->progress(sent); });
    co_await send(path,
                  [=] { return self; });
    co_await query(Query{7, name});
    sink([self] {}, co_await a());
    co_return co_await send(path, {name, 1});
    const auto progress = [self](qint64 sent) { self->progress(sent); };
    co_await send(path, progress);
    const Query named{7, name};
    co_await query(named);
    co_await send(path, [&](qint64 sent) { total += sent; });
    co_await send(path, [this, &total] { ++total; });
    co_await send(path, []() { return 1; }, {});
    co_await values[index];
    const auto later = [self]() -> QCoro::Task<> { co_await a(); };
    run([self]() -> QCoro::Task<> {
        co_await a();
    });
    co_await a();
    keep([self] { return self; });
    if (ready)
        co_await Gate{this};
    for (const auto &item : co_await list()) {
        keep([self] { return self; });
    }
    try {
        co_await a();
    } catch (...) {
    }
    co_await mark(id, note ? QStringLiteral("unknown") : QStringLiteral("failed"));
}
CPP

status=0
output="$("$check" "$dir/temporaries.cpp" 2>/dev/null)" || status=$?
found="$(printf '%s\n' "$output" | sed -E 's/^.*temporaries\.cpp:([0-9]+): .*$/\1/' | tr '\n' ' ')"
expected="3 4 6 7 8 24 32 "
if [ "$status" -ne 1 ] || [ "$found" != "$expected" ]; then
    echo "temporaries: expected status 1 and lines $expected, got status $status and lines $found"
    printf '%s\n' "$output"
    exit 1
fi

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
