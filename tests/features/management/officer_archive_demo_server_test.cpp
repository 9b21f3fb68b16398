// The officer archive over the fake server's 45 archived officers: pages of 20, a page past the
// end answered with the last one, an archive of no pages shown as it is, refused answers, a
// restore confirmed, dismissed, unconfirmed or in conflict, and the screen closed for good.

#include "features/management/officers/officer_archive_state.h"
#include "management_demo.h"
#include "runtime/app_lifecycle.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Drives the archive's state without QML. state stays null when the sign-in fails, which is why
// the tests begin by checking it.
struct Archive {
    ManagementDemo d;
    std::unique_ptr<OfficerArchiveState> state;

    explicit Archive(const char *rule = nullptr)
    {
        if (!d.signIn(QStringLiteral("quantri")))
            return;
        // Set before the state exists, so the rule meets the first read of the archive.
        if (rule)
            d.breakNext(rule);
        state = std::make_unique<OfficerArchiveState>(&d.host);
        // The state is set up the way the QML engine would do it: properties first, then
        // componentComplete(), which starts the first read. The constructor returns once that read
        // has settled.
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->componentComplete();
        settle();
    }
    // Destroys the state and drains the event loop while the server and the navigator in d are
    // still alive.
    ~Archive()
    {
        state.reset();
        pumpEvents();
    }
    // False means that a load or a restore was still running when the wait ran out.
    bool settle() { return pumpUntil([this] { return !state->loading() && !state->restoring(); }); }
    // The tests count these to tell a reload from a page that was merely kept.
    QList<RecordedRequest> gets() const { return d.requests(QStringLiteral("/officers"), "GET"); }
    QString title(int row) const { return state->rows().at(row).toMap().value(QStringLiteral("title")).toString(); }
    // Presses "Khôi phục" on a row and answers the confirmation.
    bool restore(int row, const QVariant &answer)
    {
        // The serial of the page goes along with the row, since the same row number means another
        // officer after a reload.
        state->restore(row, state->pageSerial());
        if (!pumpUntil([this] { return d.navigator.depth() == 1; }))
            return false;
        // The confirmation must name the officer of that row. If it does not, the helper gives up
        // before answering, so nothing is restored by mistake.
        const QVariantMap dialog = d.navigator.entry(0).value(QStringLiteral("properties")).toMap();
        if (dialog.value(QStringLiteral("text")).toString() != title(row) + QStringLiteral(" sẽ xuất hiện lại trong Nhân sự 360°."))
            return false;
        d.navigator.pop(answer);
        // Lets the code waiting for the answer resume and send its request. Without this, settle()
        // could find the state idle before the restore had begun.
        pumpEvents();
        return settle();
    }
};

} // namespace

class OfficerArchiveDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void pagesOfTwenty()
    {
        Archive a;
        QVERIFY(a.state);
        for (int page = 1; page <= 3; ++page) {
            QCOMPARE(a.state->body(), OfficerArchiveState::Body::List);
            QCOMPARE(a.state->pageText(), QStringLiteral("Trang %1/3").arg(page));
            // 45 officers in pages of 20 give 20, 20 and 5.
            QCOMPARE(a.state->rows().size(), page < 3 ? 20 : 5);
            QCOMPARE(a.state->previousEnabled(), page > 1);
            QCOMPARE(a.state->nextEnabled(), page < 3);
            // Also called on page 3, where there is no next page; the state must still settle.
            a.state->nextPage();
            QVERIFY(a.settle());
        }
        const RecordedRequest first = a.gets().first();
        QCOMPARE(first.queryValue(QStringLiteral("officer_archived")), QStringLiteral("1"));
        QCOMPARE(first.queryValue(QStringLiteral("per_page")), QStringLiteral("20"));
        QVERIFY(a.state->pagerShown());
    }

    void aPagePastTheEndLoadsTheLastOne()
    {
        Archive a;
        QVERIFY(a.state);
        // Forgets the first read, so the counts below belong to load(5) alone.
        a.d.server->backend().clearRequests();
        a.state->load(5);
        QVERIFY(a.settle());
        QCOMPARE(a.state->pageText(), QStringLiteral("Trang 3/3"));
        const QList<RecordedRequest> gets = a.gets();
        // Page 5 is asked for as given. Its answer tells that there are 3 pages, so a second read
        // fetches page 3.
        QCOMPARE(gets.size(), 2);
        QCOMPARE(gets[0].queryValue(QStringLiteral("page")), QStringLiteral("5"));
        QCOMPARE(gets[1].queryValue(QStringLiteral("page")), QStringLiteral("3"));
    }

    void anArchiveOfNoPagesIsShownAsItIs()
    {
        Archive a("archive-empty");
        QVERIFY(a.state);
        QCOMPARE(a.state->body(), OfficerArchiveState::Body::Empty);
        QCOMPARE(a.state->message(), QStringLiteral("Chưa có hồ sơ đã lưu trữ."));
        // Not followed by a read of "page 0".
        pumpEvents();
        // Page 1 lies past a last page of 0, much as page 5 lay past 3 in the test above, but here
        // it must not lead to a second read.
        QCOMPARE(a.gets().size(), 1);
        QVERIFY(!a.state->pagerShown());
        QVERIFY(a.state->refreshEnabled());
    }

    // Each rule spoils one part of the list's answer. Such an answer is refused as a whole, with
    // one message for the four cases.
    void refusedAnswers_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::newRow("an active item") << "archive-status";
        QTest::newRow("version 0") << "archive-version";
        QTest::newRow("archive off") << "archive-unavailable";
        QTest::newRow("another page") << "archive-page";
    }

    void refusedAnswers()
    {
        QFETCH(QString, rule);
        // The converted bytes live until the end of this statement, long enough for the
        // constructor, which is the only user of the pointer.
        Archive a(rule.toUtf8().constData());
        QVERIFY(a.state);
        QCOMPARE(a.state->body(), OfficerArchiveState::Body::Empty);
        QCOMPARE(a.state->message(), QStringLiteral("ERP chưa xác nhận danh sách hồ sơ lưu trữ."));
        // A refused answer is not a loss of access: the screen stays usable, and the refresh below
        // gets a good answer because the rule spoiled just one.
        QVERIFY(!a.state->closed());
        a.state->refresh();
        QVERIFY(a.settle());
        QCOMPARE(a.state->body(), OfficerArchiveState::Body::List);
    }

    void aRestoreIsConfirmedAndReloads()
    {
        Archive a;
        QVERIFY(a.state);
        const QString first = a.title(0);
        QVERIFY(a.restore(0, true));
        QCOMPARE(a.d.snackBars.text(), QStringLiteral("Đã khôi phục hồ sơ."));
        QCOMPARE(a.d.requests(QStringLiteral("/officers/801"), "POST").size(), 1);
        // The restore sends the version the row was read with, here 2, so the server can tell when
        // the officer has changed since.
        QCOMPARE(a.d.requests(QStringLiteral("/officers/801"), "POST").constLast().json()->as_object().at("expected_version"),
                 boost::json::value(2));
        // Another officer in the first row and a second GET show that the list was read again
        // after the restore.
        QVERIFY(a.title(0) != first);
        QCOMPARE(a.gets().size(), 2);
    }

    void aDismissedConfirmationRestoresNothing()
    {
        Archive a;
        QVERIFY(a.state);
        // An empty answer is a dialog closed without a choice, and false is a refusal. Neither may
        // send a POST.
        QVERIFY(a.restore(0, QVariant()));
        QVERIFY(a.restore(0, false));
        QVERIFY(a.d.requests(QStringLiteral("/officers/801"), "POST").isEmpty());
        QVERIFY(!a.state->restoring());
    }

    // reads counts the GETs including the first one. An unconfirmed restore stays at 1 and keeps
    // the page, while a conflict makes it 2, because the version held by the row is out of date.
    void restoreFailures_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("reads");
        QTest::newRow("unconfirmed") << "officer-restore-unconfirmed" << QStringLiteral("ERP chưa xác nhận hồ sơ đã được khôi phục.") << 1;
        QTest::newRow("409") << "officer-restore-conflict" << QStringLiteral("Hồ sơ đã thay đổi. Hãy tải lại danh sách.") << 2;
    }

    void restoreFailures()
    {
        QFETCH(QString, rule);
        QFETCH(QString, snack);
        QFETCH(int, reads);
        Archive a;
        QVERIFY(a.state);
        // Set after the first page is in, so that the rule meets the restore and not the list.
        a.d.breakNext(rule.toUtf8().constData());
        QVERIFY(a.restore(0, true));
        QCOMPARE(a.d.snackBars.text(), snack);
        QCOMPARE(a.gets().size(), reads);
        QCOMPARE(a.state->body(), OfficerArchiveState::Body::List);
    }

    void aRefusedRestoreClosesForGood()
    {
        Archive a;
        QVERIFY(a.state);
        a.d.breakNext("officer-restore-forbidden");
        QVERIFY(a.restore(0, true));
        // Unlike the failures above, a refusal for lack of rights drops the list and cannot be
        // refreshed away.
        QCOMPARE(a.state->body(), OfficerArchiveState::Body::Closed);
        QCOMPARE(a.state->message(), QStringLiteral("Quyền truy cập đã thay đổi."));
        QVERIFY(!a.state->refreshEnabled());
    }

    // An invalidation, and on purpose a mere return to the window too: either moves the revision.
    void aMovedRevisionClosesForGood_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::newRow("an invalidation") << false;
        QTest::newRow("a return to the window") << true;
    }
    void aMovedRevisionClosesForGood()
    {
        QFETCH(bool, resume);
        Archive a;
        QVERIFY(a.state);
        if (resume) {
            rt::AppLifecycle::instance().report(rt::AppLifecycleState::paused);
            rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        } else {
            a.d.invalidateAccess();
        }
        QVERIFY(pumpUntil([&] { return a.state->closed(); }));
        QCOMPARE(a.state->message(), QStringLiteral("Quyền truy cập đã thay đổi."));
        // Refreshing a closed screen must do nothing: the GET count stays at the 1 made on
        // opening.
        a.state->refresh();
        pumpEvents();
        QCOMPARE(a.gets().size(), 1);
    }

    void offlineKeepsThePage()
    {
        Archive a;
        QVERIFY(a.state);
        a.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return a.state->body() == OfficerArchiveState::Body::Offline; }));
        QCOMPARE(a.state->message(), QStringLiteral("Chưa có kết nối."));
        QVERIFY(!a.state->refreshEnabled());
        a.d.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return a.state->body() == OfficerArchiveState::Body::List; }));
        // The rows come back from memory when the connection returns, with no second GET.
        QCOMPARE(a.gets().size(), 1);
    }
};

QTEST_MAIN(OfficerArchiveDemoServerTest)
#include "officer_archive_demo_server_test.moc"
