// Synchronous providers: dependencies, the timing rules, listeners, overrides, failures,
// select and disposal.

#include "runtime/provider.h"
#include "support/provider_test_support.h"

#include <QTest>

#include <memory>

namespace rt = vudar::rt;
using vudar::testing::makeTestContainer;
using vudar::testing::pumpEvents;

namespace {

// Records builds and disposals in the order they happen. Tests clear it after their set-up so that
// the comparison covers just the step under test.
QStringList g_log;
bool g_failing = false;

// A value the tests change from outside.
template <typename T>
using Input = vudar::testing::Input<T>;

const rt::NotifierProvider<Input<int>> counterProvider{[] { return std::make_shared<Input<int>>(1); }};

// The dispose callback captures the value by copy, so it logs the number of the build it belongs
// to even when a newer build has already run.
const rt::Provider<int> doubledProvider{[](rt::Ref &ref) {
    const int value = ref.watch(counterProvider) * 2;
    g_log << QStringLiteral("build doubled %1").arg(value);
    ref.onDispose([value] { g_log << QStringLiteral("dispose doubled %1").arg(value); });
    return value;
}};

// The end of the chain counter, doubled, label: a counter of 1 gives 2 and then "#2".
const rt::Provider<QString> labelProvider{[](rt::Ref &ref) {
    const auto label = QStringLiteral("#%1").arg(ref.watch(doubledProvider));
    g_log << QStringLiteral("build label %1").arg(label);
    ref.onDispose([label] { g_log << QStringLiteral("dispose label %1").arg(label); });
    return label;
}};

const rt::NotifierProvider<Input<QString>> stageProvider{[] { return std::make_shared<Input<QString>>(QStringLiteral("nháp")); }};

// Fails to build while g_failing is set; set() mends it by hand.
class Repairable : public rt::ProviderNotifier<QString> {
public:
    // Sets the state directly without running build(), so it gives the provider a value even while
    // build() would still throw.
    void set(QString value) { setState(std::move(value)); }

protected:
    // Watches the counter, so changing the counter with g_failing set is how a test provokes a
    // failing rebuild.
    QString build(rt::Ref &ref) override
    {
        const int counter = ref.watch(counterProvider);
        if (g_failing)
            throw rt::StateError(QStringLiteral("hỏng"));
        return QString::number(counter);
    }
};
const rt::NotifierProvider<Repairable> repairableProvider;

// Stands between the counter and the label to filter changes: 1 and 3 both give 1, so the label
// has no reason to rebuild.
const rt::Provider<int> parityProvider{[](rt::Ref &ref) { return ref.watch(counterProvider) % 2; }};
const rt::Provider<QString> parityLabelProvider{[](rt::Ref &ref) {
    g_log << QStringLiteral("build parity label");
    return ref.watch(parityProvider) ? QStringLiteral("odd") : QStringLiteral("even");
}};

// Logs before it can throw, so failed attempts show in g_log as well and a silent retry would be
// noticed.
const rt::Provider<int> fragileProvider{[](rt::Ref &ref) {
    g_log << QStringLiteral("build fragile");
    const int value = ref.watch(counterProvider);
    if (g_failing)
        throw rt::StateError(QStringLiteral("broken"));
    return value;
}};

struct Profile {
    QString name;
    int age = 0;
    friend bool operator==(const Profile &, const Profile &) = default;
};
const rt::NotifierProvider<Input<Profile>> profileProvider{[] {
    return std::make_shared<Input<Profile>>(Profile{QStringLiteral("An"), 30});
}};
// Depends on the name alone. A birthday from 30 to 31 leaves the greeting as it is, a new name
// rebuilds it.
const rt::Provider<QString> greetingProvider{[](rt::Ref &ref) {
    g_log << QStringLiteral("build greeting");
    return QStringLiteral("Chào %1").arg(ref.watch(profileProvider.select(&Profile::name)));
}};

// Seams of the kind start-up and tests override.
struct Config {
    QString host;
};
const rt::Provider<Config> configProvider{[](rt::Ref &) { return Config{QStringLiteral("default.invalid")}; }};
const rt::Provider<std::function<QString(QString)>> dialerProvider{[](rt::Ref &) {
    return std::function<QString(QString)>([](QString n) { return QStringLiteral("real:") + n; });
}};
// Combines both seams in one string: "default.invalid" and the dialer's "real:1" give
// "default.invalid/real:1".
const rt::Provider<QString> endpointProvider{[](rt::Ref &ref) {
    return ref.watch(configProvider).host + QLatin1Char('/') + ref.watch(dialerProvider)(QStringLiteral("1"));
}};

// Declared ahead of its body because the two providers refer to each other: loopAProvider needs
// the function, and the function needs loopBProvider, which is defined later.
int buildLoopA(rt::Ref &ref);
const rt::Provider<int> loopAProvider{buildLoopA};
const rt::Provider<int> loopBProvider{[](rt::Ref &ref) { return ref.watch(loopAProvider) + 1; }};
int buildLoopA(rt::Ref &ref)
{
    return ref.watch(loopBProvider) + 1;
}

// Values with the three notions of "changed".
struct Record {
    int id;
    friend bool operator==(const Record &, const Record &) = default;
};
// Held through a shared_ptr, whose comparison looks at the address, so two Things with the same id
// are still different values.
struct Thing {
    int id;
};
// Has no operator==, so setting it counts as a change even when the contents are the same.
struct Opaque {
    int id;
};
const rt::NotifierProvider<Input<Record>> recordProvider{[] { return std::make_shared<Input<Record>>(Record{1}); }};
const rt::NotifierProvider<Input<std::shared_ptr<Thing>>> thingProvider{
    [] { return std::make_shared<Input<std::shared_ptr<Thing>>>(std::make_shared<Thing>(Thing{1})); }};
const rt::NotifierProvider<Input<Opaque>> opaqueProvider{[] { return std::make_shared<Input<Opaque>>(Opaque{1}); }};

// Logs when it loses its last observer and when it regains one.
const rt::Provider<int> observedProvider = rt::Provider<int>([](rt::Ref &ref) {
    // Runs when the last observer leaves, which is before the provider itself is disposed at the
    // end of the turn; a new observer in between calls the resume hook instead.
    ref.onCancel([] { g_log << QStringLiteral("cancel"); });
    ref.onResume([] { g_log << QStringLiteral("resume"); });
    return 7;
}).autoDispose();
// Also disposed when unobserved. That is what releases its hold on observedProvider once its own
// listener is gone.
const rt::Provider<int> observerProvider = rt::Provider<int>([](rt::Ref &ref) { return ref.watch(observedProvider); }).autoDispose();

} // namespace

class ProviderContainerTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        g_log.clear();
        g_failing = false;
    }

    // Three changes in one turn, to 2, 3 and 5, lead to a single rebuild with the last value: 5
    // doubled is 10, and the listener hears "#10" without "#4" or "#6".
    void changeRebuildsChainOncePerBatchInDependencyOrder()
    {
        auto c = makeTestContainer();
        QStringList seen;
        auto sub = c.listen(labelProvider, [&](const QString &next) { seen << next; });
        QCOMPARE(c.read(labelProvider), QStringLiteral("#2"));
        g_log.clear();

        auto counter = c.read(counterProvider.notifier());
        counter->set(2);
        counter->set(3);
        counter->set(5);
        QVERIFY(seen.isEmpty()); // dependents rebuild at the end of the turn, not per change
        pumpEvents();

        QCOMPARE(seen, QStringList{QStringLiteral("#10")});
        // Each rebuilt once, dependencies first; the old values go after their replacements
        // were built, dependents first.
        QCOMPARE(g_log, (QStringList{QStringLiteral("build doubled 10"), QStringLiteral("build label #10"),
                                     QStringLiteral("dispose label #2"), QStringLiteral("dispose doubled 2")}));
    }

    // Reading a provider whose input has changed rebuilds the chain on the spot: 4 doubled gives
    // "#8" with no event loop turn between.
    void readPullsCurrentValueBeforeTheTurnEnds()
    {
        auto c = makeTestContainer();
        QCOMPARE(c.read(labelProvider), QStringLiteral("#2"));
        c.read(counterProvider.notifier())->set(4);
        QCOMPARE(c.read(labelProvider), QStringLiteral("#8"));
        g_log.clear();
        pumpEvents();
        QVERIFY(g_log.isEmpty()); // nothing left to rebuild
    }

    // From 1 to 3 the parity is computed again but stays 1, so the label is neither rebuilt nor
    // reported. From 3 to 4 it turns 0 and the label follows.
    void equalValueStopsPropagation()
    {
        auto c = makeTestContainer();
        int notified = 0;
        auto sub = c.listen(parityLabelProvider, [&](const QString &) { ++notified; });
        g_log.clear();
        auto counter = c.read(counterProvider.notifier());

        counter->set(3); // parity still odd
        pumpEvents();
        QCOMPARE(g_log.size(), 0);
        QCOMPARE(notified, 0);

        counter->set(4);
        pumpEvents();
        QCOMPARE(g_log.size(), 1);
        QCOMPARE(notified, 1);
        QCOMPARE(c.read(parityLabelProvider), QStringLiteral("even"));
    }

    void changeIsJudgedByEqualityOrIdentity_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("sameValue");
        QTest::addColumn<int>("notifications");
        QTest::newRow("record, equal") << "record" << true << 0;
        QTest::newRow("record, different") << "record" << false << 1;
        QTest::newRow("object, same pointer") << "object" << true << 0;
        QTest::newRow("object, new pointer with equal fields") << "object" << false << 1;
        // The same contents still notify, as there is nothing to compare them with.
        QTest::newRow("type without ==") << "opaque" << true << 1;
    }
    void changeIsJudgedByEqualityOrIdentity()
    {
        QFETCH(QString, kind);
        QFETCH(bool, sameValue);
        QFETCH(int, notifications);
        auto c = makeTestContainer();
        int count = 0;
        // Generic, because the three providers it listens to have different value types.
        auto onChange = [&](const auto &) { ++count; };
        // Declared outside the branches: a subscription ends when it is destroyed, so one local to
        // a branch would be gone before the count is checked.
        rt::Subscription sub;
        if (kind == QLatin1String("record")) {
            sub = c.listen(recordProvider, onChange);
            c.read(recordProvider.notifier())->set(Record{sameValue ? 1 : 2});
        } else if (kind == QLatin1String("object")) {
            sub = c.listen(thingProvider, onChange);
            auto current = c.read(thingProvider);
            // A copy has equal fields but a new address, which counts as a change for a pointer.
            c.read(thingProvider.notifier())->set(sameValue ? current : std::make_shared<Thing>(*current));
        } else {
            sub = c.listen(opaqueProvider, onChange);
            c.read(opaqueProvider.notifier())->set(Opaque{1});
        }
        // Nothing is pumped first: listeners placed directly on a notifier provider are told
        // inside set(). Derived providers, by contrast, wait for the end of the turn.
        QCOMPARE(count, notifications);
    }

    void listenGivesPreviousAndNext_data()
    {
        QTest::addColumn<bool>("fireImmediately");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("on change only") << false << QStringList{"2>4", "4>6"};
        // The two adjacent literals join into one string: a dash for "no previous value", then
        // ">2" for the first value.
        QTest::newRow("fire immediately") << true << QStringList{"-" ">2", "2>4", "4>6"};
    }
    void listenGivesPreviousAndNext()
    {
        QFETCH(bool, fireImmediately);
        QFETCH(QStringList, calls);
        auto c = makeTestContainer();
        QStringList seen;
        auto sub = c.listen(
            doubledProvider,
            [&](const std::optional<int> &previous, const int &next) {
                seen << (previous ? QString::number(*previous) : QStringLiteral("-")) + QLatin1Char('>')
                        + QString::number(next);
            },
            {.fireImmediately = fireImmediately});
        auto counter = c.read(counterProvider.notifier());
        counter->set(2);
        pumpEvents();
        counter->set(3);
        pumpEvents();
        // Cancelled before the counter moves to 4, so "6>8" must not turn up in the list.
        sub.cancel();
        counter->set(4);
        pumpEvents();
        QCOMPARE(seen, calls);
    }

    // A listener that changes the value it is told about: every listener hears every change in
    // order, each with the value it was told last as the previous one.
    void aChangeMadeWhileListenersAreToldIsHeardAfterwards()
    {
        auto c = makeTestContainer();
        auto stage = c.read(stageProvider.notifier());
        QStringList heard;
        auto note = [&heard](const QString &who, const std::optional<QString> &previous, const QString &next) {
            heard << who + QStringLiteral(": ") + previous.value_or(QStringLiteral("-")) + QStringLiteral(" > ") + next;
        };
        // Sets a new value from inside its own notification. If that were delivered at once, b
        // would hear the second change before the first; it is held back until both listeners have
        // heard the current one.
        auto first = c.listen(stageProvider, [&](const std::optional<QString> &previous, const QString &next) {
            note(QStringLiteral("a"), previous, next);
            if (next == QStringLiteral("mới"))
                stage->set(QStringLiteral("đang xử lý"));
            else if (next == QStringLiteral("đang xử lý"))
                stage->set(QStringLiteral("xong"));
            QCOMPARE(c.read(stageProvider), stage->state()); // reads see the newest value at once
        });
        auto second = c.listen(stageProvider, [&](const std::optional<QString> &previous, const QString &next) {
            note(QStringLiteral("b"), previous, next);
        });
        stage->set(QStringLiteral("mới"));
        // All six calls happen before the outer set() returns, in rounds of a and then b, and each
        // round starts from the value of the round before.
        QCOMPARE(heard, (QStringList{"a: nháp > mới", "b: nháp > mới", "a: mới > đang xử lý", "b: mới > đang xử lý",
                                     "a: đang xử lý > xong", "b: đang xử lý > xong"}));
        QCOMPARE(c.read(stageProvider), QStringLiteral("xong"));

        // The same when the change being told is a failure.
        heard.clear();
        auto repairable = c.read(repairableProvider.notifier());
        auto mender = c.listen(repairableProvider, [&](const std::optional<QString> &previous, const QString &next) {
            note(QStringLiteral("a"), previous, next);
        }, {.onError = [&](std::exception_ptr) {
            heard << QStringLiteral("a: lỗi");
            repairable->set(QStringLiteral("đã sửa"));
        }});
        auto watcher = c.listen(repairableProvider, [&](const std::optional<QString> &previous, const QString &next) {
            note(QStringLiteral("b"), previous, next);
        }, {.onError = [&](std::exception_ptr) { heard << QStringLiteral("b: lỗi"); }});
        // Set before the counter changes, so that the rebuild triggered by the change is the one
        // that fails.
        g_failing = true;
        c.read(counterProvider.notifier())->set(2);
        pumpEvents();
        g_failing = false;
        // The previous value is empty after the mend, because what both listeners were told last
        // was a failure and not a value.
        QCOMPARE(heard, (QStringList{"a: lỗi", "b: lỗi", "a: - > đã sửa", "b: - > đã sửa"}));
    }

    void invalidateRebuildsSoonWhenObservedElseOnRead()
    {
        auto c = makeTestContainer();
        auto sub = c.listen(labelProvider, [](const QString &) {});
        // Builds the provider once without a listener, so the test has an unobserved provider to
        // invalidate beside the observed chain.
        QCOMPARE(c.read(parityLabelProvider), QStringLiteral("odd"));
        g_log.clear();

        c.invalidate(doubledProvider);
        c.invalidate(parityLabelProvider);
        QVERIFY(g_log.isEmpty()); // marked, not rebuilt yet
        pumpEvents();
        // The listened chain rebuilt (the label's input did not change, so the label stayed);
        // the unobserved provider waits for a read.
        QCOMPARE(g_log, (QStringList{QStringLiteral("build doubled 2"), QStringLiteral("dispose doubled 2")}));
        QCOMPARE(c.read(parityLabelProvider), QStringLiteral("odd"));
        QCOMPARE(g_log.last(), QStringLiteral("build parity label"));

        // refresh rebuilds at once and gives the new value.
        g_log.clear();
        // Rebuilds although the result is again "#2": a refresh does not depend on any input
        // having changed.
        QCOMPARE(c.refresh(labelProvider), QStringLiteral("#2"));
        QCOMPARE(g_log.first(), QStringLiteral("build label #2"));
    }

    void overridesReplaceValuesAndBuilds()
    {
        // Overrides belong to this one container. The plain container below uses the same global
        // providers and still gets their own builds.
        auto c = makeTestContainer({
            rt::overrideWithValue(configProvider, Config{QStringLiteral("test.invalid")}),
            rt::overrideWith(dialerProvider,
                             [](rt::Ref &) { return std::function<QString(QString)>([](QString n) { return "fake:" + n; }); }),
        });
        QCOMPARE(c.read(endpointProvider), QStringLiteral("test.invalid/fake:1"));
        auto plain = makeTestContainer();
        QCOMPARE(plain.read(endpointProvider), QStringLiteral("default.invalid/real:1"));
    }

    void failedBuildKeepsItsErrorUntilInvalidated()
    {
        auto c = makeTestContainer();
        QCOMPARE(c.retryPolicy(), rt::RetryPolicy::noAutomaticRetry);
        g_failing = true;
        int errors = 0;
        auto sub = c.listen(fragileProvider, [](int) {}, {.onError = [&](std::exception_ptr) { ++errors; }});
        // A failed build leaves its error in place of a value, and reading the provider throws it
        // again.
        QVERIFY_THROWS_EXCEPTION(rt::StateError, c.read(fragileProvider));

        g_failing = false; // the cause is gone, but nothing retries on its own
        g_log.clear();
        pumpEvents();
        QVERIFY(g_log.isEmpty());
        QVERIFY_THROWS_EXCEPTION(rt::StateError, c.read(fragileProvider));

        c.invalidate(fragileProvider);
        pumpEvents();
        QCOMPARE(c.read(fragileProvider), 1);

        // A change of what it watches also rebuilds it; the failure reaches the listener.
        g_failing = true;
        c.read(counterProvider.notifier())->set(2);
        pumpEvents();
        // The first failure, made when listening began, is not counted, since the listener did not
        // ask to be called immediately. The later change from a value to a failure is.
        QCOMPARE(errors, 1);
        QVERIFY_THROWS_EXCEPTION(rt::StateError, c.read(fragileProvider));
    }

    void selectHearsOnlyTheSelectedField()
    {
        auto c = makeTestContainer();
        QStringList names;
        // Listens to one field: the step from age 30 to 31 with the name unchanged is filtered
        // out, and both previous and next are names, not profiles.
        auto sub = c.listen(profileProvider.select(&Profile::name),
                            [&](const std::optional<QString> &previous, const QString &next) {
                                names << previous.value_or(QStringLiteral("-")) + QLatin1Char('>') + next;
                            });
        QCOMPARE(c.read(greetingProvider), QStringLiteral("Chào An"));
        auto greetingSub = c.listen(greetingProvider, [](const QString &) {});
        g_log.clear();
        auto profile = c.read(profileProvider.notifier());

        profile->set(Profile{QStringLiteral("An"), 31});
        pumpEvents();
        QVERIFY(g_log.isEmpty());
        QVERIFY(names.isEmpty());

        profile->set(Profile{QStringLiteral("Bình"), 31});
        pumpEvents();
        QCOMPARE(g_log, QStringList{QStringLiteral("build greeting")});
        QCOMPARE(names, QStringList{QStringLiteral("An>Bình")});
        QCOMPARE(c.read(greetingProvider), QStringLiteral("Chào Bình"));
    }

    // loopA watches loopB, which watches loopA while it is still building. The container reports
    // this as an error instead of recursing without end.
    void circularDependencyFails()
    {
        auto c = makeTestContainer();
        QVERIFY_THROWS_EXCEPTION(rt::StateError, c.read(loopAProvider));
    }

    void disposeRunsDependentsFirstAndEndsTheContainer()
    {
        {
            auto c = makeTestContainer();
            QCOMPARE(c.read(labelProvider), QStringLiteral("#2"));
            g_log.clear();
            c.dispose();
            // The reverse of the build order, so a dependent can still rely on what it watches
            // while it cleans up.
            QCOMPARE(g_log, (QStringList{QStringLiteral("dispose label #2"), QStringLiteral("dispose doubled 2")}));
            QVERIFY_THROWS_EXCEPTION(rt::StateError, c.read(labelProvider));
        }
        // Destroying the container disposes likewise.
        {
            auto c = makeTestContainer();
            c.read(labelProvider);
            // Cleared as the last step inside the scope, so what the log holds afterwards comes
            // from the container's destruction.
            g_log.clear();
        }
        QCOMPARE(g_log, (QStringList{QStringLiteral("dispose label #2"), QStringLiteral("dispose doubled 2")}));
    }

    // Listeners and dependents count alike; the first observer resumes nothing, and one that
    // comes back in the same turn resumes the provider and keeps it.
    void cancelAndResumeFollowTheObservers()
    {
        auto c = makeTestContainer();
        auto first = c.listen(observedProvider, [](int) {});
        // Observes observedProvider indirectly, through the dependent. It now has two observers,
        // so cancelling the first one logs nothing.
        auto second = c.listen(observerProvider, [](int) {});
        first.cancel();
        QVERIFY(g_log.isEmpty());
        second.cancel();
        pumpEvents(); // the dependent goes at the end of the turn, and the provider with it
        QCOMPARE(g_log, QStringList{QStringLiteral("cancel")});
        QVERIFY(!c.exists(observedProvider));

        g_log.clear();
        // The provider is built anew here, and its first observer does not log "resume".
        auto third = c.listen(observedProvider, [](int) {});
        third.cancel();
        QCOMPARE(g_log, QStringList{QStringLiteral("cancel")});
        // Arrives before the end of the turn, when the unobserved provider would be disposed, and
        // so saves it: it still exists after the pump.
        auto fourth = c.listen(observedProvider, [](int) {});
        QCOMPARE(g_log, (QStringList{QStringLiteral("cancel"), QStringLiteral("resume")}));
        pumpEvents();
        QVERIFY(c.exists(observedProvider));
    }
};

QTEST_GUILESS_MAIN(ProviderContainerTest)
#include "provider_container_test.moc"
