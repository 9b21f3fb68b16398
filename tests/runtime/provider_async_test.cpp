// Future and stream providers: AsyncValue states, refresh and reload, superseded builds,
// failures without retry, and builds that await other providers.

#include "runtime/provider.h"
#include "runtime/shared.h"
#include "support/provider_test_support.h"
#include "support/wait_for_task.h"

#include <QTest>

#include <memory>
#include <stdexcept>

namespace rt = vudar::rt;
using vudar::testing::makeTestContainer;
using vudar::testing::pumpEvents;
using vudar::testing::waitForTask;

namespace {

// Shared by the builds below and emptied by init() before each test.
QStringList g_log;
// One gate per build of gatedProvider, in build order; the test opens them.
std::vector<rt::Completer<int>> g_gates;
// Runs parallel to g_gates: index n in both belongs to build n.
std::vector<rt::CancelToken> g_tokens;

template <typename T>
using Input = vudar::testing::Input<T>;

const rt::NotifierProvider<Input<int>> baseProvider{[] { return std::make_shared<Input<int>>(100); }};

// Takes `Ref &` on purpose: the container keeps that Ref alive until the task finishes.
QCoro::Task<int> buildGated(rt::Ref &ref)
{
    const int base = ref.watch(baseProvider);
    rt::Completer<int> gate;
    // Copies of a completer share one state, so completing g_gates[n] from the test resumes the
    // build that waits on its local copy.
    g_gates.push_back(gate);
    g_tokens.push_back(ref.cancelToken());
    const int value = co_await gate.shared();
    // A newer build may have started during the wait. The value returned in that case is dropped
    // by the container, so -1 reaches no listener.
    if (!ref.mounted()) {
        g_log << QStringLiteral("superseded build saw it was not mounted");
        co_return -1;
    }
    co_return base + value;
}
const rt::FutureProvider<int> gatedProvider{buildGated};

// Takes the Ref by value, so the coroutine frame holds its own copy across the wait.
QCoro::Task<QString> buildReport(rt::Ref ref)
{
    // Waits for the value and also records a dependency, so a rebuild of gatedProvider restarts
    // the report.
    const int value = co_await ref.watchFuture(gatedProvider);
    co_return QStringLiteral("report %1").arg(value);
}
const rt::FutureProvider<QString> reportProvider{buildReport};

// Spells a state out as its kind, then any value, error and flags. These can occur together: a
// refresh after a failure reads "loading 101 'mất mạng' refreshing", with both the old value and
// the old error still there.
QString describe(const rt::AsyncValue<int> &v)
{
    QString text = v.isLoading() ? QStringLiteral("loading") : v.hasError() ? QStringLiteral("error") : QStringLiteral("data");
    if (v.valueOrNull())
        text += QStringLiteral(" %1").arg(*v.valueOrNull());
    if (v.hasError())
        text += QStringLiteral(" '%1'").arg(v.errorMessage());
    if (v.isRefreshing())
        text += QStringLiteral(" refreshing");
    if (v.isReloading())
        text += QStringLiteral(" reloading");
    return text;
}

// A source of values that providers build over.
struct Monitor {
    rt::Broadcast<bool> changes;
};
const rt::Provider<std::shared_ptr<Monitor>> monitorProvider{[](rt::Ref &) { return std::make_shared<Monitor>(); }};
// Watching the monitor ties this provider to it: replacing the monitor rebuilds the stream, and
// the new build follows the new source.
const rt::StreamProvider<bool> onlineProvider{[](rt::Ref &ref, rt::StreamSink<bool> sink) {
    auto monitor = ref.watch(monitorProvider);
    sink.follow(monitor->changes);
}};

} // namespace

class ProviderAsyncTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this before each test and each data row. Without it, g_gates[0] would be a build
    // from an earlier row.
    void init()
    {
        g_log.clear();
        g_gates.clear();
        g_tokens.clear();
    }

    void futureGoesFromLoadingToDataOrError_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("states");
        // The base of 100 plus the 5 given to the gate makes 105.
        QTest::newRow("data") << false << QStringList{"loading", "data 105"};
        QTest::newRow("error") << true << QStringList{"loading", "error 'Không tải được'"};
    }
    void futureGoesFromLoadingToDataOrError()
    {
        QFETCH(bool, fails);
        QFETCH(QStringList, states);
        auto c = makeTestContainer();
        QStringList seen;
        auto sub = c.listen(gatedProvider, [&](const rt::AsyncValue<int> &v) { seen << describe(v); },
                            {.fireImmediately = true});
        // Listening has already started the build, before any event loop turn, so its gate is
        // there to open.
        QCOMPARE(g_gates.size(), 1u);
        if (fails)
            g_gates[0].completeError(rt::StateError(QStringLiteral("Không tải được")));
        else
            g_gates[0].complete(5);
        pumpEvents();
        QCOMPARE(seen, states);
    }

    // What a screen shows for each kind of failure; one that is no exception at all gets the
    // neutral text.
    void errorMessageOfEachKindOfFailure_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("ours") << std::make_exception_ptr(rt::StateError(QStringLiteral("Không tải được")))
                              << QStringLiteral("Không tải được");
        QTest::newRow("standard") << std::make_exception_ptr(std::runtime_error("bad reply")) << QStringLiteral("bad reply");
        QTest::newRow("not an exception") << std::make_exception_ptr(42)
                                          << QStringLiteral("Đã xảy ra lỗi không xác định.");
    }
    void errorMessageOfEachKindOfFailure()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, message);
        QCOMPARE(rt::AsyncValue<int>::error(error).errorMessage(), message);
        // A state without an error gives an empty message, so callers may ask without checking
        // first.
        QCOMPARE(rt::AsyncValue<int>::data(1).errorMessage(), QString());
    }

    // Both causes keep 101 while the new build runs, but differ in what when() picks. After an
    // invalidation the old data stays on show; after a change in a watched provider the state also
    // counts as reloading, and the loading branch is taken.
    void reloadingKeepsThePreviousValue_data()
    {
        QTest::addColumn<bool>("causedByDependency");
        QTest::addColumn<QString>("whileLoading");
        QTest::addColumn<QString>("shown");
        QTest::newRow("invalidated") << false << "loading 101 refreshing" << "data";
        QTest::newRow("watched provider changed") << true << "loading 101 refreshing reloading" << "loading";
    }
    void reloadingKeepsThePreviousValue()
    {
        QFETCH(bool, causedByDependency);
        QFETCH(QString, whileLoading);
        QFETCH(QString, shown);
        auto c = makeTestContainer();
        auto sub = c.listen(gatedProvider, [](const auto &) {});
        g_gates[0].complete(1);
        pumpEvents();

        if (causedByDependency)
            c.read(baseProvider.notifier())->set(200);
        else
            c.invalidate(gatedProvider);
        pumpEvents();
        const auto state = c.read(gatedProvider);
        QCOMPARE(describe(state), whileLoading);
        QCOMPARE(state.when([](int) { return QStringLiteral("data"); }, [](auto) { return QStringLiteral("error"); },
                            [] { return QStringLiteral("loading"); }),
                 shown);

        // One cause, one new build: the second gate belongs to it.
        QCOMPARE(g_gates.size(), 2u);
        g_gates[1].complete(2);
        pumpEvents();
        // The rebuilt provider reads the base afresh: 200 + 2 after the change, 100 + 2 after a
        // plain invalidation.
        QCOMPARE(describe(c.read(gatedProvider)), causedByDependency ? QStringLiteral("data 202") : QStringLiteral("data 102"));
    }

    void refreshAwaitsTheNewValue()
    {
        auto c = makeTestContainer();
        QCOMPARE(describe(c.read(gatedProvider)), QStringLiteral("loading"));
        g_gates[0].complete(1);
        QCOMPARE(waitForTask(c.readFuture(gatedProvider)), 101);

        auto refreshed = c.refresh(gatedProvider);
        QCOMPARE(describe(c.read(gatedProvider)), QStringLiteral("loading 101 refreshing")); // rebuilt at once
        g_gates[1].complete(9);
        QCOMPARE(waitForTask(std::move(refreshed)), 109);

        // The third build. Its failure is thrown to whoever awaits the task that refresh returned.
        auto failing = c.refresh(gatedProvider);
        g_gates[2].completeError(rt::StateError(QStringLiteral("hỏng")));
        QVERIFY_THROWS_EXCEPTION(rt::StateError, waitForTask(std::move(failing)));
    }

    // Two builds overlap and finish in reverse order; the result of the newer one must stand.
    void supersededBuildIsDroppedAndCancelled()
    {
        auto c = makeTestContainer();
        QStringList seen;
        auto sub = c.listen(gatedProvider, [&](const rt::AsyncValue<int> &v) { seen << describe(v); });
        c.invalidate(gatedProvider);
        pumpEvents();
        QCOMPARE(g_gates.size(), 2u);
        // The older build's token is cancelled as soon as a newer build replaces it, while the
        // older one is still waiting at its gate.
        QVERIFY(g_tokens[0].isCancelled());
        QVERIFY(!g_tokens[1].isCancelled());

        g_gates[1].complete(2);
        pumpEvents();
        g_gates[0].complete(1); // the loser finishes last
        pumpEvents();
        QCOMPARE(describe(c.read(gatedProvider)), QStringLiteral("data 102"));
        // Neither the restart, which went from loading to loading, nor the loser's late result
        // reached the listener.
        QCOMPARE(seen, QStringList{QStringLiteral("data 102")});
        QCOMPARE(g_log, QStringList{QStringLiteral("superseded build saw it was not mounted")});
    }

    void failedFutureIsNotRetriedAndKeepsThePreviousValue()
    {
        auto c = makeTestContainer();
        auto sub = c.listen(gatedProvider, [](const auto &) {});
        g_gates[0].complete(1);
        pumpEvents();
        c.invalidate(gatedProvider);
        pumpEvents();
        g_gates[1].completeError(rt::StateError(QStringLiteral("mất mạng")));
        pumpEvents(5);

        const auto state = c.read(gatedProvider);
        // The failure keeps the last good value beside it. valueOrNull() still gives 101, while
        // value() throws the error, as checked below.
        QCOMPARE(describe(state), QStringLiteral("error 101 'mất mạng'"));
        QVERIFY(state.errorIs<rt::StateError>());
        QVERIFY_THROWS_EXCEPTION(rt::StateError, state.value());
        // An automatic retry would have added a third gate.
        QCOMPARE(g_gates.size(), 2u); // nothing retried on its own

        c.invalidate(gatedProvider);
        pumpEvents();
        QCOMPARE(describe(c.read(gatedProvider)), QStringLiteral("loading 101 'mất mạng' refreshing"));
        g_gates[2].complete(3);
        pumpEvents();
        QCOMPARE(describe(c.read(gatedProvider)), QStringLiteral("data 103"));
    }

    void buildAwaitingAnotherProviderFollowsIt()
    {
        auto c = makeTestContainer();
        QStringList seen;
        auto sub = c.listen(reportProvider, [&](const rt::AsyncValue<QString> &v) {
            seen << (v.isLoading() ? QStringLiteral("loading") : v.value());
        });
        g_gates[0].complete(1);
        pumpEvents();
        QCOMPARE(seen, QStringList{QStringLiteral("report 101")});

        // The awaited provider rebuilds: the report loads again and follows the new value.
        c.read(baseProvider.notifier())->set(200);
        pumpEvents();
        // Changing the base rebuilt gatedProvider once; the report's own rebuild waits on that
        // same build instead of starting another.
        QCOMPARE(g_gates.size(), 2u);
        g_gates[1].complete(1);
        pumpEvents();
        // The second report is 200 from the changed base plus 1 from the gate.
        QCOMPARE(seen, (QStringList{QStringLiteral("report 101"), QStringLiteral("loading"), QStringLiteral("report 201")}));
    }

    void streamHasNoValueUntilItsSourceSpeaks()
    {
        auto c = makeTestContainer();
        QStringList seen;
        auto sub = c.listen(onlineProvider, [&](const rt::AsyncValue<bool> &v) {
            seen << (v.isLoading() ? QStringLiteral("loading") : v.value() ? QStringLiteral("online") : QStringLiteral("offline"));
        });
        const auto initial = c.read(onlineProvider);
        QVERIFY(initial.isLoading() && !initial.hasValue()); // unknown: the caller decides

        auto monitor = c.read(monitorProvider);
        monitor->changes.add(true);
        monitor->changes.add(true); // equal: not a change
        monitor->changes.add(false);
        // Compared without pumping events: the values reach the listener inside add().
        QCOMPARE(seen, (QStringList{QStringLiteral("online"), QStringLiteral("offline")}));

        // A new source: loading with the previous value, the old source let go.
        c.invalidate(monitorProvider);
        pumpEvents();
        const auto reloading = c.read(onlineProvider);
        // The monitor is a watched provider, so its replacement counts as reloading, and the last
        // value, false, is carried along.
        QVERIFY(reloading.isReloading());
        QCOMPARE(*reloading.valueOrNull(), false);
        // The local pointer keeps the old monitor alive after its provider has moved on, so its
        // listeners can still be inspected.
        QVERIFY(!monitor->changes.hasListeners());
        // Sent to the abandoned source, so it must leave no trace; the one "online" added to the
        // list comes from the new monitor.
        monitor->changes.add(true);
        c.read(monitorProvider)->changes.add(true);
        QCOMPARE(seen, (QStringList{QStringLiteral("online"), QStringLiteral("offline"), QStringLiteral("loading"),
                                    QStringLiteral("online")}));
    }
};

QTEST_GUILESS_MAIN(ProviderAsyncTest)
#include "provider_async_test.moc"
