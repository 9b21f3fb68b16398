// The viewer's identity-card form in real QML, offscreen, over the fake server's sample data: each
// side of an officer's and a worker's card read and shown, the picture dropped while the window is
// away (minimised or another window active) and read again on the return, dropped on a change of
// session, branch or access and offline, and the answers it refuses.

#include "core/management/management_branch_selection.h"
#include "features/documents/attachment_view_state.h"
#include "features/documents/identity_card_view_route.h"
#include "features/management/management_demo.h"
#include "runtime/app_lifecycle.h"
#include "shared/widgets/panels/panels.h"
#include "support/page_host.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

using Body = AttachmentViewState::Body;

// Everything one test needs: the demo backend with its session, and the QML window. The demo is
// declared before the harness, so the harness is destroyed first and its page goes away while the
// container it was given still exists. Keep that order.
struct Card {
    ManagementDemo d;
    QmlHarness h{QSize(900, 700)};

    // Signing in comes first and the && stops there on failure, so a page is not loaded without a
    // signed-in user. The hosted page gets the demo's container handle, the same state the tests
    // change later.
    bool load(const QString &login)
    {
        return d.signIn(login) && loadHostedPage(h, d.handle.get());
    }
    rt::Navigator *navigator() const { return hostNavigator(h); }
    // Searches again on each pass, because a pushed page is built while events are pumped. The
    // check is repeated after the wait, since the wait may have run out on an item that is missing
    // or still hidden; the result is then null. Asking for something that should be absent
    // therefore costs the full wait.
    QObject *shown(const QString &name)
    {
        QObject *item = nullptr;
        pumpUntil([&] {
            auto *quick = qobject_cast<QQuickItem *>(item = h.findObject(name));
            return quick && quick->isVisible();
        });
        auto *quick = qobject_cast<QQuickItem *>(item);
        return quick && quick->isVisible() ? item : nullptr;
    }
    // A title that is not on screen gives an empty string, so compare it with real text and not
    // with an empty one.
    QString title() { return shown(QStringLiteral("attachmentViewTitle")) ? shown(QStringLiteral("attachmentViewTitle"))->property("text").toString() : QString(); }
    // Reads the record through the API with the current session, so it needs the network and a
    // signed-in user. A record without identity data becomes a default identity, not an error;
    // eachSideIsReadAndShown compares the id to notice that.
    ManagementOfficerIdentity officer(qint64 id)
    {
        const ManagementItem item = waitForTask(d.api()->itemDetail(d.session, ManagementModule::officers, id));
        return item.officerIdentity.value_or(ManagementOfficerIdentity{});
    }
    ManagementOfficerIdentity worker(qint64 id)
    {
        // The worker's detail arrives as raw JSON and is parsed here, while an officer's item
        // already carries its identity. Both end up as the same type, so open() needs only the
        // isWorker flag to tell them apart.
        const boost::json::object record = waitForTask(d.api()->workerDetail(d.session, id));
        return ManagementOfficerIdentity::parseWorker(record).value_or(ManagementOfficerIdentity{});
    }
    // Pushed as the openers push it: through the route, without a container of its own.
    AttachmentViewState *open(const ManagementOfficerIdentity &identity, ManagementIdentitySide side, bool isWorker)
    {
        navigator()->push(identityCardViewRoute(d.session, identity, side, isWorker));
        // Waits for the page before reading its state object. The result is null if the page does
        // not appear or the property holds another type, so each caller checks it before use.
        QObject *page = shown(QStringLiteral("managementAttachmentView"));
        return page ? page->property("pageState").value<AttachmentViewState *>() : nullptr;
    }
    // Must match the address the viewer asks for, because the download counts are looked up by it.
    // For example, path(true, 701, "front") gives /api/erp-mobile/v1/workers/701/identity/front.
    static QString path(bool isWorker, qint64 id, const char *side)
    {
        return isWorker ? QStringLiteral("/api/erp-mobile/v1/workers/%1/identity/%2").arg(id).arg(QLatin1StringView(side))
                        : QStringLiteral("/api/erp-mobile/v1/management/officers/%1/identity/%2").arg(id).arg(QLatin1StringView(side));
    }
    // Counts every GET recorded at the path since the demo started, whatever its answer was. The
    // count only grows: 1 after opening, 2 after one reload.
    int downloads(const QString &at) const { return int(d.server->backend().requestsTo(at, "GET").size()); }
};

// Returns at once if a picture is already up. After a change that should replace the picture, wait
// for something else first, such as the download count, or the old picture will satisfy it.
bool showsPicture(AttachmentViewState *viewer)
{
    return pumpUntil([&] { return viewer->body() == Body::Image; });
}

} // namespace

class AttachmentIdentityCardTest : public QObject {
    Q_OBJECT

private slots:
    // The lifecycle object is shared by the whole process, so a test that leaves the window hidden
    // or inactive would affect the next one. QtTest calls this after every test and data row, also
    // when a check has failed and returned early.
    void cleanup()
    {
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        rt::AppLifecycle::instance().reportWindowActive(true);
    }

    // The side travels as an int and is cast back in the test. An officer's back is left out
    // because officer 101 has none stored; answersOfTheWrongShapeAreRefused covers that case.
    void eachSideIsReadAndShown_data()
    {
        QTest::addColumn<bool>("isWorker");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("title");
        QTest::newRow("an officer's front") << false << qint64(101) << int(ManagementIdentitySide::front) << "CCCD mặt trước";
        QTest::newRow("a worker's front") << true << qint64(701) << int(ManagementIdentitySide::front) << "CCCD mặt trước";
        QTest::newRow("a worker's back") << true << qint64(701) << int(ManagementIdentitySide::back) << "CCCD mặt sau";
    }

    void eachSideIsReadAndShown()
    {
        QFETCH(bool, isWorker);
        QFETCH(qint64, id);
        QFETCH(int, side);
        QFETCH(QString, title);
        Card c;
        QVERIFY(c.load(QStringLiteral("quantri")));
        const ManagementOfficerIdentity identity = isWorker ? c.worker(id) : c.officer(id);
        QCOMPARE(identity.id, id);
        AttachmentViewState *viewer = c.open(identity, ManagementIdentitySide(side), isWorker);
        QVERIFY(viewer);
        QVERIFY(showsPicture(viewer));
        QCOMPARE(viewer->imageSize(), QSize(856, 540));
        // The identity form leaves the owner id at 0, even though the card belongs to record 101
        // or 701.
        QCOMPARE(viewer->ownerId(), 0);
        QCOMPARE(c.title(), title);
        QVERIFY(c.shown(QStringLiteral("attachmentViewImage")));
        const QString at = Card::path(isWorker, id, side == int(ManagementIdentitySide::front) ? "front" : "back");
        const QList<RecordedRequest> reads = c.d.server->backend().requestsTo(at, "GET");
        QCOMPARE(reads.size(), 1);
        // Only a worker's read carries this header. A header that was not sent compares equal to
        // the empty array, so the officer row proves its absence.
        QCOMPARE(reads.first().header("X-ZOZ-Worker-Identity-Preview"), isWorker ? QByteArray("foreground-v1") : QByteArray());
        QVERIFY2(c.h.errors().isEmpty(), qPrintable(c.h.errors()));
    }

    // Minimised, hidden or behind another active window, the card is neither shown nor held.
    void theWindowGoingAwayDropsThePicture_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("another window is active") << false;
        QTest::newRow("minimised") << true;
    }

    void theWindowGoingAwayDropsThePicture()
    {
        QFETCH(bool, minimise);
        Card c;
        QVERIFY(c.load(QStringLiteral("quantri")));
        AttachmentViewState *viewer = c.open(c.worker(701), ManagementIdentitySide::front, true);
        QVERIFY(viewer);
        QVERIFY(showsPicture(viewer));
        const QString at = Card::path(true, 701, "front");
        // The lifecycle has two separate inputs, the application state and the window's activity.
        // Each row changes just one, so either alone must be enough to hide the card, and undoing
        // that one must bring it back.
        rt::AppLifecycle &lifecycle = rt::AppLifecycle::instance();
        if (minimise)
            lifecycle.report(rt::AppLifecycleState::hidden);
        else
            lifecycle.reportWindowActive(false);
        // Compared without pumping events first: the picture has to be gone by the time the
        // lifecycle call returns. Waiting here instead would let a late drop pass.
        QCOMPARE(viewer->body(), Body::Hidden);
        QVERIFY(viewer->image().isNull());
        // The title falls back to the neutral text too, so it does not say that an identity card
        // is open.
        QCOMPARE(c.title(), QStringLiteral("Xem tệp"));
        // Looks the item up directly, because shown() would wait in vain for a hidden item. The
        // item still exists in the page and is merely invisible.
        QVERIFY(!qobject_cast<QQuickItem *>(c.h.findObject(QStringLiteral("attachmentViewImage")))->isVisible());
        // Pumping gives a read started by mistake the chance to reach the server before the count
        // is checked.
        pumpEvents();
        QCOMPARE(c.downloads(at), 1);
        if (minimise)
            lifecycle.report(rt::AppLifecycleState::resumed);
        else
            lifecycle.reportWindowActive(true);
        QVERIFY(showsPicture(viewer));
        QCOMPARE(c.title(), QStringLiteral("CCCD mặt trước"));
        pumpEvents();
        // One read for the opening and one for the return. The pump before it would reveal a
        // third.
        QCOMPARE(c.downloads(at), 2);
    }

    // A read still under way when the window goes away is dropped; the return reads the side again.
    void anAnswerAfterTheWindowWentAwayIsDropped()
    {
        Card c;
        QVERIFY(c.load(QStringLiteral("quantri")));
        const ManagementOfficerIdentity identity = c.worker(701);
        // Set after the worker's record has been read and just before the page opens, so that the
        // rule meets the picture's read.
        c.d.breakNext("card-late");
        AttachmentViewState *viewer = c.open(identity, ManagementIdentitySide::front, true);
        QVERIFY(viewer);
        const QString at = Card::path(true, 701, "front");
        // The request must have reached the server before the window goes away; otherwise the test
        // would cover a read that had not begun. The Loading check then shows that its answer has
        // not been used yet.
        QVERIFY(pumpUntil([&] { return c.downloads(at) == 1; }));
        QCOMPARE(viewer->body(), Body::Loading);
        rt::AppLifecycle::instance().reportWindowActive(false);
        pumpEvents();
        QCOMPARE(viewer->body(), Body::Hidden);
        QVERIFY(viewer->image().isNull());
        rt::AppLifecycle::instance().reportWindowActive(true);
        QVERIFY(showsPicture(viewer));
        // The first read cannot supply the picture shown after the return, so a second request is
        // required.
        QCOMPARE(c.downloads(at), 2);
    }

    void goingOfflineDropsThePictureUntilTheNetworkReturns()
    {
        Card c;
        QVERIFY(c.load(QStringLiteral("quantri")));
        AttachmentViewState *viewer = c.open(c.officer(101), ManagementIdentitySide::front, false);
        QVERIFY(viewer);
        QVERIFY(showsPicture(viewer));
        c.d.g.connectivity->set(false);
        // State and picture are awaited together, since an Offline body that still held the image
        // would not be enough.
        QVERIFY(pumpUntil([&] { return viewer->body() == Body::Offline && viewer->image().isNull(); }));
        QVERIFY(c.shown(QStringLiteral("attachmentViewOffline")));
        QCOMPARE(viewer->offlineText(), QStringLiteral("Kết nối mạng để kiểm tra lại quyền xem ảnh CCCD."));
        QCOMPARE(c.title(), QStringLiteral("Xem tệp"));
        c.d.g.connectivity->set(true);
        QVERIFY(showsPicture(viewer));
        // The network's return starts the second read without any action by the user.
        QCOMPARE(c.downloads(Card::path(false, 101, "front")), 2);
    }

    void openedOfflineReadsNothing()
    {
        Card c;
        QVERIFY(c.load(QStringLiteral("quantri")));
        // Has to come before the network is cut, because the record itself is read through the
        // API.
        const ManagementOfficerIdentity identity = c.worker(701);
        c.d.g.connectivity->set(false);
        AttachmentViewState *viewer = c.open(identity, ManagementIdentitySide::front, true);
        QVERIFY(viewer);
        QCOMPARE(viewer->body(), Body::Offline);
        // A read that was merely postponed would show up here, before the count of 0 is checked.
        pumpEvents();
        QCOMPARE(c.downloads(Card::path(true, 701, "front")), 0);
    }

    void anotherSessionLocksThePicture()
    {
        Card c;
        QVERIFY(c.load(QStringLiteral("quantri")));
        AttachmentViewState *viewer = c.open(c.worker(701), ManagementIdentitySide::front, true);
        QVERIFY(viewer);
        QVERIFY(showsPicture(viewer));
        // Signs another user in while the page stays open. The page was pushed with the earlier
        // session, so it has to lock instead of reading the card again for the new user, and the
        // count stays at 1.
        QVERIFY(c.d.signIn(QStringLiteral("giamdoc")));
        QVERIFY(pumpUntil([&] { return viewer->body() == Body::Locked; }));
        QVERIFY(viewer->image().isNull());
        QVERIFY(c.shown(QStringLiteral("attachmentViewLocked")));
        pumpEvents();
        QCOMPARE(c.downloads(Card::path(true, 701, "front")), 1);
    }

    // An explicit invalidation reads the side again; another branch does too, and there the
    // ERP's client refuses a file that is not the branch's.
    void aChangeOfAccessOrBranchDropsThePicture()
    {
        Card c;
        QVERIFY(c.load(QStringLiteral("giamdoc")));
        AttachmentViewState *viewer = c.open(c.worker(701), ManagementIdentitySide::front, true);
        QVERIFY(viewer);
        QVERIFY(showsPicture(viewer));
        const QString at = Card::path(true, 701, "front");
        c.d.invalidateAccess();
        // The count is awaited before the picture, because the body may still be Image from the
        // first read.
        QVERIFY(pumpUntil([&] { return c.downloads(at) == 2; }));
        QVERIFY(showsPicture(viewer));

        c.d.g.container->read(managementBranchSelectionProvider.notifier())
            ->select(c.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QVERIFY(pumpUntil([&] { return viewer->body() == Body::Failed; }));
        QVERIFY(viewer->image().isNull());
        QCOMPARE(widgets::Panels::errorText(viewer->error()), QStringLiteral("Tệp này chưa khả dụng tại chi nhánh được chọn."));
        // Still 2, from the opening and the invalidation: the other branch's refusal happens
        // before a request goes out.
        QCOMPARE(c.downloads(at), 2);
    }

    // An empty rule leaves the server's answer as it is. The reads column tells where the refusal
    // happens: 1 means a request was made and its answer refused, 0 means that no request was
    // sent.
    void answersOfTheWrongShapeAreRefused_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("isWorker");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("reads");
        const int front = int(ManagementIdentitySide::front);
        QTest::newRow("bytes that are no picture") << QByteArray("card-picture") << true << qint64(701) << front
                                                   << "Không thể đọc nội dung của tệp này." << 1;
        QTest::newRow("a picture over 24,000,000 pixels") << QByteArray("card-huge") << false << qint64(101) << front
                                                          << "Ảnh quá lớn để xem trước." << 1;
        // An officer's missing side is refused without a request, while a worker's missing side
        // below costs one. The user sees the same message in both cases.
        QTest::newRow("an officer's side that is not stored") << QByteArray() << false << qint64(101)
                                                              << int(ManagementIdentitySide::back) << "Ảnh giấy tờ không khả dụng." << 0;
        QTest::newRow("a worker's side that is not stored") << QByteArray() << true << qint64(702)
                                                            << int(ManagementIdentitySide::back) << "Ảnh giấy tờ không khả dụng." << 1;
    }

    void answersOfTheWrongShapeAreRefused()
    {
        QFETCH(QByteArray, rule);
        QFETCH(bool, isWorker);
        QFETCH(qint64, id);
        QFETCH(int, side);
        QFETCH(QString, message);
        QFETCH(int, reads);
        Card c;
        QVERIFY(c.load(QStringLiteral("quantri")));
        const ManagementOfficerIdentity identity = isWorker ? c.worker(id) : c.officer(id);
        // The rule is set after the identity has been read, so it applies to the opening of the
        // viewer.
        if (!rule.isEmpty())
            c.d.breakNext(rule.constData());
        AttachmentViewState *viewer = c.open(identity, ManagementIdentitySide(side), isWorker);
        QVERIFY(viewer);
        QVERIFY(pumpUntil([&] { return viewer->body() == Body::Failed; }));
        QCOMPARE(widgets::Panels::errorText(viewer->error()), message);
        QVERIFY(viewer->image().isNull());
        QVERIFY(c.shown(QStringLiteral("attachmentViewError")));
        QCOMPARE(c.downloads(Card::path(isWorker, id, side == int(ManagementIdentitySide::front) ? "front" : "back")), reads);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it; without
// that the program would not link.
QTEST_MAIN(AttachmentIdentityCardTest)
#include "attachment_identity_card_test.moc"
