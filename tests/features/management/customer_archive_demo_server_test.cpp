// The customer archive over the fake server: the search text always sent and read after a pause,
// the revision fixed at opening, the restore's refusals, and the new last page after a restore.

#include "features/management/customers/customer_archive_state.h"
#include "management_demo.h"
#include "runtime/app_lifecycle.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Drives CustomerArchiveState against the demo server and compares what the state shows with the
// requests the server recorded. An Archive signs in, sets up the state, completes it and waits for
// the first load. A refused sign-in leaves state null, so the tests check it before anything else.
// Actions then go through the state, while the tests step the clock, drop the connection or arm a
// refusal through the ManagementDemo, and settle() or pumpUntil() runs the event loop until the
// result is in.
struct Archive {
    ManagementDemo d;
    std::unique_ptr<CustomerArchiveState> state;

    explicit Archive(const QString &login, CustomerArchiveScope scope = {})
    {
        if (!d.signIn(login))
            return;
        state = std::make_unique<CustomerArchiveState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setScope(scope);
        // No QML engine builds the state here, so completion is signalled by hand, after the
        // container, session and scope it works from are in place.
        state->componentComplete();
        settle();
    }
    ~Archive()
    {
        // Members are destroyed after this body, so releasing the state here lets the events left
        // by its teardown run while the demo's container and server still exist.
        state.reset();
        pumpEvents();
    }
    bool settle()
    {
        // A restore ends with a fresh read, so both have to be over. Results count only while the
        // body is Content: a page that went offline or lost its scope is settled whatever its
        // results say, and waiting on them could run into the timeout.
        return pumpUntil([this] {
            return !state->restoring()
                && (state->body() != CustomerArchiveState::Body::Content || state->results() != CustomerArchiveState::Results::Loading);
        });
    }
    QList<RecordedRequest> gets() const { return d.requests(QStringLiteral("/companies/archived"), "GET"); }
    // Looks for the key itself, so a q sent with an empty value counts as present. Comparing the
    // value with an empty string would not prove that the key was sent.
    bool hasQ(const RecordedRequest &r) const
    {
        const QList<std::pair<QString, QString>> items = r.queryItems();
        return std::any_of(items.cbegin(), items.cend(), [](const auto &item) { return item.first == u"q"; });
    }
    // Takes a row of the current page through the whole confirmation. A QVERIFY that fails in here
    // marks the test as failed but returns from this helper alone, so the calling test still runs
    // its remaining lines.
    void restore(int row)
    {
        state->restore(row);
        QVERIFY(state->confirmOpen());
        state->answerRestore(true);
        QVERIFY(settle());
    }
};

} // namespace

class CustomerArchiveDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after each test and each data row. The lifecycle is one object for the
    // whole process, so a test that stopped after reporting hidden would otherwise hand that state
    // to the next one.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void theSearchIsAlwaysSentAndWaitsForThePause()
    {
        Archive a(QStringLiteral("quantri"));
        QVERIFY(a.state);
        QCOMPARE(a.state->results(), CustomerArchiveState::Results::Rows);
        QVERIFY(a.hasQ(a.gets().first()));
        QCOMPARE(a.gets().first().queryValue(QStringLiteral("q")), QString());
        QCOMPARE(a.state->pageText(), QStringLiteral("Trang 1/2"));
        // The customer without a branch cannot be restored.
        QVERIFY(!a.state->rows().at(0).toMap().value("restoreEnabled").toBool());
        QVERIFY(a.state->rows().at(1).toMap().value("restoreEnabled").toBool());
        // The flag on the row is more than display: asking for the restore directly opens no
        // confirmation either.
        a.state->restore(0);
        QVERIFY(!a.state->confirmOpen());

        // From here the recorded requests belong to the search alone, so the counts below need no
        // offset.
        a.d.server->backend().clearRequests();
        a.state->setSearchText(QStringLiteral(" Gỗ Trường"));
        QCOMPARE(a.state->results(), CustomerArchiveState::Results::Loading);
        // The demo's clock is stepped by hand. One millisecond short of searchPause nothing may
        // have been sent, and pumping the events shows that no request was waiting in the queue.
        // The last millisecond completes the pause and lets the single request out.
        a.d.clock->advance(CustomerArchiveState::searchPause - std::chrono::milliseconds(1));
        pumpEvents();
        QVERIFY(a.gets().isEmpty());
        a.d.clock->advance(std::chrono::milliseconds(1));
        QVERIFY(a.settle());
        QCOMPARE(a.gets().size(), 1);
        // The leading space typed above is gone from the value sent.
        QCOMPARE(a.gets().first().queryValue(QStringLiteral("q")), QStringLiteral("Gỗ Trường"));
        QCOMPARE(a.gets().first().queryValue(QStringLiteral("page")), QStringLiteral("1"));
        QCOMPARE(a.state->rows().size(), 4);
        QVERIFY(!a.state->pagerShown());
    }

    void aReturnToTheWindowEndsThePage()
    {
        Archive a(QStringLiteral("quantri"));
        QVERIFY(a.state);
        // Hidden followed by resumed stands for leaving the window and coming back to it.
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        QVERIFY(pumpUntil([&] { return a.state->body() == CustomerArchiveState::Body::ScopeLost; }));
        pumpEvents();
        QVERIFY(!a.state->page());
        // The lost scope is final for this page: with the record cleared, neither a retry nor a
        // page change may produce a read.
        a.d.server->backend().clearRequests();
        a.state->retry();
        a.state->nextPage();
        pumpEvents();
        QVERIFY(a.gets().isEmpty());
        QCOMPARE(a.state->body(), CustomerArchiveState::Body::ScopeLost);
    }

    void restoreRefusals_data()
    {
        // rule names the refusal the server is told to give and count how many requests it meets.
        // ended says whether the page loses its scope; message is compared only in the rows where
        // the page stays open.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("message");
        // The client refreshes the session once on a 401 and repeats: both attempts refused.
        QTest::newRow("401") << "restore-unauthorized" << 2 << true << QString();
        QTest::newRow("403") << "restore-forbidden" << 1 << true << QString();
        QTest::newRow("404") << "restore-gone" << 1 << false << QStringLiteral("Hồ sơ đã thay đổi. Danh sách sẽ được làm mới.");
    }

    void restoreRefusals()
    {
        QFETCH(QString, rule);
        QFETCH(int, count);
        QFETCH(bool, ended);
        QFETCH(QString, message);
        Archive a(QStringLiteral("quantri"));
        QVERIFY(a.state);
        // Read before the restore, because the test is whether the refusal moves it: the 401 and
        // 403 rows expect a new revision, the 404 row the same one.
        const qint64 revision = a.d.revision();
        // Armed after the opening load. The temporary byte array lives until the end of this
        // statement, so the pointer is valid for the length of the call.
        a.d.breakNext(rule.toUtf8().constData(), count);
        const qsizetype before = a.gets().size();
        // Row 1 is used because row 0 cannot be restored and would open no confirmation.
        a.restore(1);
        QCOMPARE(a.state->scopeLost(), ended);
        QCOMPARE(a.d.revision() != revision, ended);
        if (ended) {
            QCOMPARE(a.state->body(), CustomerArchiveState::Body::ScopeLost);
            QVERIFY(!a.state->page());
        } else {
            QCOMPARE(a.d.snackBars.text(), message);
            // A record that is gone leaves the page usable: the list is read once more and ends
            // with rows, not with an error.
            QCOMPARE(a.gets().size(), before + 1);
            QCOMPARE(a.state->results(), CustomerArchiveState::Results::Rows);
        }
    }

    void restoringTheOnlyCustomerOfTheLastPageReadsTheNewLastPage()
    {
        Archive a(QStringLiteral("quantri"));
        QVERIFY(a.state);
        a.state->nextPage();
        QVERIFY(a.settle());
        QCOMPARE(a.state->pageText(), QStringLiteral("Trang 2/2"));
        QCOMPARE(a.state->rows().size(), 1);
        a.d.server->backend().clearRequests();
        a.restore(0);
        QCOMPARE(a.d.snackBars.text(), QStringLiteral("Đã khôi phục khách hàng."));
        const QList<RecordedRequest> gets = a.gets();
        // Page 2 held a single row. After the restore it is read again, turns out to be past the
        // end, and page 1 is read in its place. The 20 rows there now fit on one page, which is
        // why the pager goes away.
        QCOMPARE(gets.size(), 2);
        QCOMPARE(gets[0].queryValue(QStringLiteral("page")), QStringLiteral("2"));
        QCOMPARE(gets[1].queryValue(QStringLiteral("page")), QStringLiteral("1"));
        QCOMPARE(a.state->page()->page, 1);
        QCOMPARE(a.state->rows().size(), 20);
        QVERIFY(!a.state->pagerShown());
    }

    void theConfirmationRefusesOnceTheConnectionDrops()
    {
        Archive a(QStringLiteral("quantri"));
        QVERIFY(a.state);
        a.state->restore(1);
        QVERIFY(a.state->confirmAllowed());
        QVERIFY(a.state->confirmText().endsWith(QStringLiteral(" sẽ xuất hiện lại trong danh sách khách hàng.")));
        a.d.g.connectivity->set(false);
        // The confirmation is not closed by the drop: it stays with a different text and no longer
        // allows the restore.
        QVERIFY(pumpUntil([&] { return !a.state->confirmAllowed(); }));
        QCOMPARE(a.state->confirmText(), QStringLiteral("Quyền hoặc kết nối đã thay đổi."));
        // Even a positive answer must send nothing once the confirmation is refused.
        a.state->answerRestore(true);
        pumpEvents();
        QVERIFY(a.d.requests(QStringLiteral("/companies/1201/restore"), "POST").isEmpty());
        QCOMPARE(a.state->body(), CustomerArchiveState::Body::Offline);
        a.d.g.connectivity->set(true);
        // The rows return on reconnecting, without a call to retry().
        QVERIFY(pumpUntil([&] { return a.state->results() == CustomerArchiveState::Results::Rows; }));
    }

    void aDirectorSeesTheBranchOnly()
    {
        // This account opens the archive with a scope of 3, while the other tests leave the scope
        // at its default and get two pages of customers.
        Archive a(QStringLiteral("giamdoc"), CustomerArchiveScope{3});
        QVERIFY(a.state);
        QCOMPARE(a.state->results(), CustomerArchiveState::Results::Rows);
        QCOMPARE(a.state->rows().size(), 10);
    }
};

QTEST_MAIN(CustomerArchiveDemoServerTest)
#include "customer_archive_demo_server_test.moc"
