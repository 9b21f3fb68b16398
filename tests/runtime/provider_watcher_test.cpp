// ProviderWatcher: how a screen's state object watches providers.

#include "runtime/provider.h"
#include "support/provider_test_support.h"

#include <QRegularExpression>
#include <QTest>

namespace rt = vudar::rt;
using vudar::testing::makeTestContainer;
using vudar::testing::pumpEvents;

namespace {

// Written by badgeProvider's build and dispose callbacks and emptied by init() before each test,
// so an expected list holds that test's entries alone.
QStringList g_log;

template <typename T>
using Input = vudar::testing::Input<T>;

const rt::NotifierProvider<Input<int>> pageProvider{[] { return std::make_shared<Input<int>>(1); }};
const rt::NotifierProvider<Input<bool>> showBadgeProvider{[] { return std::make_shared<Input<bool>>(true); }};

struct Filter {
    QString search;
    int page = 1;
    friend bool operator==(const Filter &, const Filter &) = default;
};
const rt::NotifierProvider<Input<Filter>> filterProvider{[] { return std::make_shared<Input<Filter>>(Filter{}); }};

// Fails while the page is 2.
const rt::Provider<int> pickyProvider{[](rt::Ref &ref) {
    // The page is watched before the throw, so a failed build still depends on it: going from page
    // 2 to 3 builds again and gives 3.
    const int page = ref.watch(pageProvider);
    if (page == 2)
        throw rt::StateError(QStringLiteral("trang 2 hỏng"));
    return page;
}};

// One provider per page number, dropped once nobody watches it. The log shows when that happens,
// and the value tells pages apart: page 3 gives 30.
const auto badgeProvider = rt::Provider<int>::family<int>([](rt::Ref &ref, int page) {
    g_log << QStringLiteral("build badge %1").arg(page);
    ref.onDispose([page] { g_log << QStringLiteral("dispose badge %1").arg(page); });
    return page * 10;
}).autoDispose();

// What a screen's state object does: fields recomputed from the providers it watches.
struct ScreenState {
    explicit ScreenState(rt::ProviderContainer &container)
        : watcher(container, [this](rt::ProviderWatcher &w) {
              page = w.watch(pageProvider);
              // badgeProvider is watched only while the flag is true, and for the page just read.
              // A run that sees false watches no badge, which is what lets the earlier one be
              // disposed.
              badge = w.watch(showBadgeProvider) ? w.watch(badgeProvider(page)) : 0;
              // Registered again by each run, so the watcher has to drop the listener of the run
              // before, or one change would be noted several times.
              w.listen(pageProvider, [this](const std::optional<int> &previous, const int &next) {
                  pageChanges << QStringLiteral("%1>%2").arg(previous.value_or(0)).arg(next);
              });
          })
    {
        // The first run happens inside start(): the tests read badge as 10 right after
        // construction, without pumping events.
        watcher.start();
    }
    int page = 0;
    int badge = 0;
    QStringList pageChanges;
    // Declared last, so it is built after the fields its callbacks write to and destroyed before
    // them.
    rt::ProviderWatcher watcher;
};

} // namespace

class ProviderWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void init() { g_log.clear(); }

    void runsAgainOncePerTurnAfterChanges()
    {
        auto c = makeTestContainer();
        ScreenState screen(c);
        QCOMPARE(screen.badge, 10);
        auto page = c.read(pageProvider.notifier());
        page->set(2);
        page->set(3);
        c.read(showBadgeProvider.notifier())->set(true); // unchanged
        // The run is queued, not done inside set(), so the field still holds the value of the
        // first run.
        QCOMPARE(screen.page, 1);
        pumpEvents();
        // One run from start() and one for both page changes together. The second sees page 3 and
        // never page 2.
        QCOMPARE(screen.watcher.runCount(), 2);
        QCOMPARE(screen.page, 3);
        QCOMPARE(screen.badge, 30);
    }

    void whatARunNoLongerWatchesIsLetGo()
    {
        auto c = makeTestContainer();
        ScreenState screen(c);
        screen.watcher.rebuild(); // watched again by the next run: kept
        pumpEvents();
        QCOMPARE(g_log, QStringList{QStringLiteral("build badge 1")});

        c.read(showBadgeProvider.notifier())->set(false);
        pumpEvents();
        QCOMPARE(screen.badge, 0);
        QCOMPARE(g_log, (QStringList{QStringLiteral("build badge 1"), QStringLiteral("dispose badge 1")}));
    }

    void listenOfARunIsReplacedByTheNext()
    {
        auto c = makeTestContainer();
        ScreenState screen(c);
        screen.watcher.rebuild();
        // With start() this makes three runs, each calling listen. Had the old listeners stayed,
        // "1>2" would appear three times.
        screen.watcher.rebuild();
        c.read(pageProvider.notifier())->set(2);
        pumpEvents();
        c.read(pageProvider.notifier())->set(4);
        pumpEvents();
        QCOMPARE(screen.pageChanges, (QStringList{QStringLiteral("1>2"), QStringLiteral("2>4")}));
    }

    void selectRunsOnlyWhenThatFieldChanges()
    {
        auto c = makeTestContainer();
        QString search;
        rt::ProviderWatcher watcher(c, [&](rt::ProviderWatcher &w) { search = w.watch(filterProvider.select(&Filter::search)); });
        watcher.start();
        auto filter = c.read(filterProvider.notifier());
        // Only page differs from the initial Filter, so the selected search compares equal and the
        // count stays at 1.
        filter->set(Filter{QString(), 2});
        pumpEvents();
        QCOMPARE(watcher.runCount(), 1);
        filter->set(Filter{QStringLiteral("lan"), 2});
        pumpEvents();
        QCOMPARE(watcher.runCount(), 2);
        QCOMPARE(search, QStringLiteral("lan"));
    }

    // A run that fails on its own turn has no caller to hand the failure to: it is logged, and
    // what the previous run watched stays watched until a run succeeds.
    void aFailedRunIsLoggedAndLetsNothingGo()
    {
        auto c = makeTestContainer();
        int picked = 0;
        rt::ProviderWatcher watcher(c, [&](rt::ProviderWatcher &w) {
            picked = w.watch(pickyProvider);
            // Not reached when the line above throws. The failed run therefore never watches the
            // badge, and a log without a dispose entry shows that the previous run's watch was
            // kept.
            w.watch(badgeProvider(1));
        });
        watcher.start();
        auto page = c.read(pageProvider.notifier());
        page->set(2);
        // Has to be set before the events are pumped. QTest also fails the test if the message
        // never comes, so this line checks the logging too.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("trang 2 hỏng"));
        pumpEvents();
        // A failed run counts as well: start() plus the failure make 2.
        QCOMPARE(watcher.runCount(), 2);
        QCOMPARE(g_log, QStringList{QStringLiteral("build badge 1")});

        page->set(3);
        pumpEvents();
        QCOMPARE(watcher.runCount(), 3);
        QCOMPARE(picked, 3);
        QCOMPARE(g_log, QStringList{QStringLiteral("build badge 1")});
    }

    void stoppedWatcherHearsNothingAndLetsGo()
    {
        auto c = makeTestContainer();
        ScreenState screen(c);
        // The listener hears this at once while the new run waits for the event loop, so stop()
        // comes between the two.
        c.read(pageProvider.notifier())->set(2);
        screen.watcher.stop(); // also drops the run already queued
        pumpEvents();
        QCOMPARE(screen.watcher.runCount(), 1);
        QCOMPARE(screen.pageChanges, QStringList{QStringLiteral("1>2")}); // heard before stop
        QVERIFY(!c.exists(badgeProvider(1)));
    }
};

QTEST_GUILESS_MAIN(ProviderWatcherTest)
#include "provider_watcher_test.moc"
