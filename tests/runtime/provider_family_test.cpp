// Families (one provider per key, keys by value) and automatic disposal.

#include "runtime/provider.h"
#include "support/provider_test_support.h"
#include "support/wait_for_task.h"

#include <QTest>

namespace rt = vudar::rt;
using vudar::testing::makeTestContainer;
using vudar::testing::pumpEvents;
using vudar::testing::waitForTask;

namespace {

// Builds and disposals of the providers below, in the order they ran. The tests mostly compare the
// whole list, so a single extra or missing build fails them. It is global because the build
// functions and dispose callbacks have no other link to the running test.
QStringList g_log;

// Equality covers both fields and the hash mixes the same two, so equal keys hash alike. A new
// field would join the defaulted equality by itself but would have to be added to qHash by hand.
struct FeedKey {
    QString search;
    int days = 0;
    friend bool operator==(const FeedKey &, const FeedKey &) = default;
    friend size_t qHash(const FeedKey &key, size_t seed = 0) { return qHashMulti(seed, key.search, key.days); }
};

// The ref and key are taken by value because a coroutine can outlive the call that started it, and
// its frame then holds its own copies. The body never awaits, so it runs straight through to
// co_return.
QCoro::Task<QString> buildFeed(rt::Ref ref, FeedKey key)
{
    const auto name = QStringLiteral("%1/%2").arg(key.search).arg(key.days);
    g_log << QStringLiteral("build feed ") + name;
    // The name is captured by copy, since the callback runs after this coroutine's locals are
    // gone.
    ref.onDispose([name] { g_log << QStringLiteral("dispose feed ") + name; });
    co_return QStringLiteral("items for ") + name;
}
const auto feedProvider = rt::FutureProvider<QString>::family<FeedKey>(buildFeed).autoDispose();

QString buildSummary(rt::Ref &ref, int days)
{
    g_log << QStringLiteral("build summary %1").arg(days);
    ref.onDispose([days] { g_log << QStringLiteral("dispose summary %1").arg(days); });
    return QStringLiteral("summary %1").arg(days);
}
const auto summaryProvider = rt::Provider<QString>::family<int>(buildSummary).autoDispose();
// Same build function without autoDispose. Its log lines read the same as those of summaryProvider
// for an equal key, so a test that uses both can tell them apart only by how often a line occurs.
const auto keptSummaryProvider = rt::Provider<QString>::family<int>(buildSummary);

const auto headlineProvider = rt::Provider<QString>{[](rt::Ref &ref) {
    g_log << QStringLiteral("build headline");
    ref.onDispose([] { g_log << QStringLiteral("dispose headline"); });
    // Watching makes the headline a dependent of member 7 and keeps that member alive while the
    // headline lives.
    return ref.watch(summaryProvider(7)).toUpper();
}}.autoDispose();

} // namespace

class ProviderFamilyTest : public QObject {
    Q_OBJECT

private slots:
    void init() { g_log.clear(); }

    void equalKeysAreOneMember()
    {
        auto c = makeTestContainer();
        const FeedKey first{QStringLiteral("lan"), 7};
        const FeedKey same{QStringLiteral("lan"), 7};
        // readFuture holds the auto-disposed member while it is awaited.
        QCOMPARE(waitForTask(c.readFuture(feedProvider(first))), QStringLiteral("items for lan/7"));
        auto keep = c.listen(feedProvider(same), [](const auto &) {});
        QCOMPARE(c.read(feedProvider(same)).value(), QStringLiteral("items for lan/7"));
        // Another number of days is another key, hence a second build. The value can be read
        // without waiting because buildFeed never suspends.
        QCOMPARE(c.read(feedProvider({QStringLiteral("lan"), 30})).value(), QStringLiteral("items for lan/30"));
        QCOMPARE(g_log, (QStringList{QStringLiteral("build feed lan/7"), QStringLiteral("build feed lan/30")}));
        QVERIFY(c.exists(feedProvider(first)));
    }

    void autoDisposedMemberGoesAtTheEndOfTheTurn()
    {
        auto c = makeTestContainer();
        auto sub = c.listen(summaryProvider(1), [](const QString &) {});
        sub.cancel();
        // Watched again within the same turn: kept.
        sub = c.listen(summaryProvider(1), [](const QString &) {});
        pumpEvents();
        // One build and no disposal: the new listener arrived before pumpEvents let the turn end,
        // so the first cancel had no effect on the member.
        QCOMPARE(g_log, QStringList{QStringLiteral("build summary 1")});
        QVERIFY(c.exists(summaryProvider(1)));

        sub.cancel();
        QVERIFY(c.exists(summaryProvider(1))); // not before the turn ends
        pumpEvents();
        QVERIFY(!c.exists(summaryProvider(1)));
        QCOMPARE(g_log.last(), QStringLiteral("dispose summary 1"));

        // A later read builds it afresh (and, unwatched, it goes again).
        QCOMPARE(c.read(summaryProvider(1)), QStringLiteral("summary 1"));
        pumpEvents();
        QCOMPARE(g_log, (QStringList{QStringLiteral("build summary 1"), QStringLiteral("dispose summary 1"),
                                     QStringLiteral("build summary 1"), QStringLiteral("dispose summary 1")}));
    }

    void releasingADependentReleasesWhatOnlyItWatched()
    {
        auto c = makeTestContainer();
        auto sub = c.listen(headlineProvider, [](const QString &) {});
        QCOMPARE(c.read(headlineProvider), QStringLiteral("SUMMARY 7"));
        // Drops the build lines, so that the comparison below sees only what the cancel causes.
        g_log.clear();
        sub.cancel();
        pumpEvents();
        // The dependent goes first. That removes the last watcher of summary 7, which follows
        // within the same pumpEvents.
        QCOMPARE(g_log, (QStringList{QStringLiteral("dispose headline"), QStringLiteral("dispose summary 7")}));
        QVERIFY(!c.exists(summaryProvider(7)));
    }

    void keptFamilyMemberOutlivesItsWatchers()
    {
        auto c = makeTestContainer();
        {
            // The subscription lives only in this inner scope, so nothing watches the member by
            // the time events are pumped.
            auto sub = c.listen(keptSummaryProvider(3), [](const QString &) {});
        }
        pumpEvents();
        QVERIFY(c.exists(keptSummaryProvider(3)));
        QCOMPARE(g_log, QStringList{QStringLiteral("build summary 3")});
    }

    void invalidatingAFamilyRebuildsEveryMember()
    {
        auto c = makeTestContainer();
        auto a = c.listen(keptSummaryProvider(1), [](const QString &) {});
        auto b = c.listen(keptSummaryProvider(2), [](const QString &) {});
        // Has the same key as the first kept member but belongs to another family. Were it rebuilt
        // too, the log would hold "build summary 1" twice.
        auto other = c.listen(summaryProvider(1), [](const QString &) {});
        g_log.clear();
        c.invalidate(keptSummaryProvider);
        pumpEvents();
        // The order in which members are rebuilt is not part of what is checked, so the lines are
        // sorted; the "build" lines come before the "dispose" ones.
        g_log.sort();
        QCOMPARE(g_log, (QStringList{QStringLiteral("build summary 1"), QStringLiteral("build summary 2"),
                                     QStringLiteral("dispose summary 1"), QStringLiteral("dispose summary 2")}));
    }

    void familyOverrideReplacesEveryMembersBuild()
    {
        auto c = makeTestContainer(
            {rt::overrideWith(keptSummaryProvider, [](rt::Ref &, int days) { return QStringLiteral("fake %1").arg(days); })});
        // The replacement build receives the member's key, here 5, just as the family's own build
        // would.
        QCOMPARE(c.read(keptSummaryProvider(5)), QStringLiteral("fake 5"));
        QCOMPARE(c.read(summaryProvider(5)), QStringLiteral("summary 5")); // another family is untouched
    }
};

QTEST_GUILESS_MAIN(ProviderFamilyTest)
#include "provider_family_test.moc"
