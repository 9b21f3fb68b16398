// A customer's sites over the fake server: the form's limits and messages, all six keys sent, the
// two switches, each write's outcome, an add whose answer was lost, and the two final locks.

#include "features/management/customers/customer_sites_state.h"
#include "management_demo.h"
#include "runtime/app_lifecycle.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Drives CustomerSitesState, and the editor it hands out, against the demo server. A Sites signs
// in, names the customer, completes the state and waits for the list; a refused sign-in leaves
// state null. The tests fill in and save an editor or answer the hide question, then let settle()
// wait until neither a read nor a write is running, and compare the list with the recorded
// requests. Several tests change access, connection, branch or account beneath the open page to
// see what it still allows.
struct Sites {
    ManagementDemo d;
    std::unique_ptr<CustomerSitesState> state;

    Sites(const QString &login, qint64 customer = 201)
    {
        if (!d.signIn(login))
            return;
        state = std::make_unique<CustomerSitesState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setCustomerId(customer);
        state->setCustomerTitle(QStringLiteral("Công ty TNHH Điện tử Sao Mai"));
        // Called by hand in place of a QML engine, once the container, session, customer and title
        // are set.
        state->componentComplete();
        settle();
    }
    ~Sites()
    {
        // Released early so that the events of its teardown are handled before the demo is
        // destroyed.
        state.reset();
        pumpEvents();
    }
    // A write can be followed by a reload, so waiting for busy() alone could return before the new
    // list has arrived.
    bool settle() { return pumpUntil([this] { return !state->loading() && !state->busy(); }); }
    // Built from the state's own customer, so the request checks follow whichever id the test
    // opened. The state must exist.
    QString path() const { return QStringLiteral("/companies/%1/sites").arg(state->customerId()); }
    qsizetype reads() const { return d.requests(path(), "GET").size(); }
    QStringList names() const
    {
        QStringList out;
        // The list is absent while the page is offline or locked; the names are then simply empty.
        if (state->sites()) {
            for (const ManagementCustomerSite &site : state->sites()->sites)
                out.push_back(site.name());
        }
        return out;
    }
    // The editor is the one the state holds at that moment. The state lets go of it after a
    // successful save, so the pointer is for use up to that save.
    CustomerSiteEditor *openAdd()
    {
        state->add();
        return state->editor();
    }
    void type(CustomerSiteEditor *editor, const QString &key, const QString &text) { editor->field(key)->setText(text); }
};

} // namespace

class CustomerSitesDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and data row. The lifecycle outlives the fixtures, so it is put back to
    // resumed for the test that follows.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void theListShowsEachSiteWithItsFilledLines()
    {
        Sites s(QStringLiteral("quantri"));
        QVERIFY(s.state);
        QCOMPARE(s.state->body(), CustomerSitesState::Body::List);
        QVERIFY(s.state->canEdit());
        const QVariantList rows = s.state->siteRows();
        QCOMPARE(rows.size(), 3);
        const QVariantMap first = rows.at(0).toMap();
        QCOMPARE(first.value("state").toString(), QStringLiteral("Đang hoạt động"));
        QVERIFY(first.value("primary").toBool());
        // This site has all five fields besides its name filled in, so it shows the full set of
        // lines, each as label and value, in their order.
        QCOMPARE(first.value("lines").toStringList(),
                 QStringList({QStringLiteral("Địa chỉ đầy đủ: Số 8 Đại lộ Hữu Nghị, KCN VSIP 1, Thuận An"),
                              QStringLiteral("Tỉnh / thành phố: Bình Dương"), QStringLiteral("Người liên hệ: Chị Hạnh"),
                              QStringLiteral("Số điện thoại liên hệ: 0274 3765 888"), QStringLiteral("Ghi chú: Ca ngày vào cổng số 2.")}));
        // Empty optional fields make no line.
        QCOMPARE(rows.at(1).toMap().value("lines").toStringList().size(), 2);
        QCOMPARE(rows.at(2).toMap().value("state").toString(), QStringLiteral("Tạm dừng"));
    }

    void theMandatoryFieldsSayWhatIsMissing()
    {
        Sites s(QStringLiteral("quantri"));
        QVERIFY(s.state);
        CustomerSiteEditor *editor = s.openAdd();
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("Thêm địa điểm"));
        // Three spaces instead of nothing: a name of blanks has to count as missing.
        s.type(editor, QStringLiteral("site_name"), QStringLiteral("   "));
        s.d.server->backend().clearRequests();
        editor->save();
        // One save reports both missing fields together, and leaves the optional province without
        // an error.
        QCOMPARE(editor->field(QStringLiteral("site_name"))->error(), QStringLiteral("Cần nhập tên địa điểm."));
        QCOMPARE(editor->field(QStringLiteral("full_address"))->error(), QStringLiteral("Cần nhập địa chỉ đầy đủ."));
        QVERIFY(editor->field(QStringLiteral("province"))->error().isEmpty());
        // The same editor stays open with what was typed, and nothing is posted.
        QCOMPARE(s.state->editor(), editor);
        QVERIFY(s.d.requests(s.path(), "POST").isEmpty());
        const QVariantList fields = editor->fields();
        QCOMPARE(fields.size(), 6);
        // Counted from 0, field 4 is the phone number with its limit of 32 and its phone flag, and
        // field 5 is the notes with three lines.
        QCOMPARE(fields.at(4).toMap().value("limit").toInt(), 32);
        QVERIFY(fields.at(4).toMap().value("phone").toBool());
        QCOMPARE(fields.at(5).toMap().value("lines").toInt(), 3);
    }

    void anAddSendsAllSixKeys()
    {
        Sites s(QStringLiteral("quantri"));
        QVERIFY(s.state);
        CustomerSiteEditor *editor = s.openAdd();
        // The blanks around the name are there to be trimmed; the body must carry it without them.
        s.type(editor, QStringLiteral("site_name"), QStringLiteral("  Kho Bàu Bàng "));
        s.type(editor, QStringLiteral("full_address"), QStringLiteral("KCN Bàu Bàng"));
        editor->save();
        QVERIFY(s.settle());
        const QList<RecordedRequest> posts = s.d.requests(s.path(), "POST");
        QCOMPARE(posts.size(), 1);
        const boost::json::object body = demo::DemoServer::body(posts.first());
        // Four of the six fields were left untouched. Asking for a string under each key rules out
        // both a missing key and a null, so an empty field has to travel as an empty string.
        for (const char *key : {"site_name", "full_address", "province", "contact_name", "contact_phone", "notes"})
            QVERIFY2(body.contains(key) && body.at(key).is_string(), key);
        QCOMPARE(demo::DemoServer::text(body, "site_name"), QStringLiteral("Kho Bàu Bàng"));
        QCOMPARE(demo::DemoServer::text(body, "notes"), QString());
        // The switches were not touched either, so these are the values a new site starts with:
        // active, and not the default.
        QVERIFY(body.at("is_active").as_bool());
        QVERIFY(!body.at("is_default").as_bool());
        QVERIFY(!s.state->editor());
        QVERIFY(s.names().contains(QStringLiteral("Kho Bàu Bàng")));
    }

    void pausingASiteTakesItsDefaultAway()
    {
        Sites s(QStringLiteral("quantri"));
        QVERIFY(s.state);
        s.state->editSite(0);
        CustomerSiteEditor *editor = s.state->editor();
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("Sửa địa điểm"));
        // The starting point matters: the site is both active and the default, so there is a
        // default to lose.
        QVERIFY(editor->active() && editor->primary());
        // Pausing clears the default at once, and it cannot be set while the site is paused.
        editor->setActive(false);
        QVERIFY(!editor->primary());
        editor->setPrimary(true);
        QVERIFY(!editor->primary());
        // Becoming active again does not bring the default back. The save therefore sends
        // is_active true and is_default false, although the site was opened with both true.
        editor->setActive(true);
        QVERIFY(!editor->primary());
        editor->save();
        QVERIFY(s.settle());
        const boost::json::object body = demo::DemoServer::body(s.d.requests(s.path() + QStringLiteral("/3001"), "PATCH").first());
        QVERIFY(body.at("is_active").as_bool());
        QVERIFY(!body.at("is_default").as_bool());
        // An edit also sends the fingerprint of the site it started from. Its value comes from the
        // server, so the test checks its length alone.
        QCOMPARE(body.at("expected_fingerprint").as_string().size(), 64u);
    }

    void anAddWhoseAnswerWasLostReloadsWithTheStoredSite()
    {
        Sites s(QStringLiteral("quantri"));
        QVERIFY(s.state);
        const qsizetype before = s.reads();
        // The server stores the site but the client gets an error, so the client cannot tell
        // whether the add took effect.
        s.d.breakNext("site-lose");
        CustomerSiteEditor *editor = s.openAdd();
        s.type(editor, QStringLiteral("site_name"), QStringLiteral("Kho Bàu Bàng"));
        s.type(editor, QStringLiteral("full_address"), QStringLiteral("KCN Bàu Bàng"));
        editor->save();
        QVERIFY(s.settle());
        QCOMPARE(s.d.snackBars.text(), QStringLiteral("Máy chủ gặp lỗi."));
        // The state settles the doubt with one reload. Finding the name exactly once shows that
        // the site was stored and that the add was not repeated.
        QCOMPARE(s.reads(), before + 1);
        QCOMPARE(s.names().count(QStringLiteral("Kho Bàu Bàng")), 1);
        QVERIFY(!s.state->busy());
    }

    void writeOutcomes_data()
    {
        QTest::addColumn<QString>("rule");
        // invalidated expects the access revision to move, and reloaded expects at least one more
        // read of the list.
        QTest::addColumn<bool>("invalidated");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("conflict reloads") << "site-conflict" << false << true;
        QTest::newRow("denial moves the revision, which reloads") << "site-forbidden" << true << true;
        // The plain case for comparison: no refusal is armed, and a save that succeeds brings no
        // further read.
        QTest::newRow("none") << "" << false << false;
    }

    void writeOutcomes()
    {
        QFETCH(QString, rule);
        QFETCH(bool, invalidated);
        QFETCH(bool, reloaded);
        Sites s(QStringLiteral("quantri"));
        QVERIFY(s.state);
        if (!rule.isEmpty())
            s.d.breakNext(rule.toUtf8().constData());
        // Both values are taken before the save, so that what follows can be put down to it.
        const qint64 revision = s.d.revision();
        const qsizetype before = s.reads();
        s.state->editSite(1);
        QVERIFY(s.state->editor());
        s.state->editor()->save();
        QVERIFY(s.settle());
        QCOMPARE(s.d.revision() != revision, invalidated);
        // Asks for more reads, not for an exact number, so the rows do not depend on how many
        // reads a reload takes.
        QCOMPARE(s.reads() > before, reloaded);
        // Whatever the outcome, the page ends on its list and is ready for the next write.
        QCOMPARE(s.state->body(), CustomerSitesState::Body::List);
        QVERIFY(!s.state->busy());
    }

    void hidingAsksFirstAndRefusesOnceAccessMoved()
    {
        Sites s(QStringLiteral("quantri"));
        QVERIFY(s.state);
        s.state->hideSite(1);
        QVERIFY(s.state->hideOpen());
        QVERIFY(s.state->hideAllowed());
        // Access moves while the question is open, so the permission it was asked under no longer
        // holds.
        s.d.invalidateAccess();
        QVERIFY(pumpUntil([&] { return !s.state->hideAllowed(); }));
        // Lets any reload caused by the change finish first, so the answer below is refused for
        // the old question and not because the page is busy.
        QVERIFY(s.settle());
        s.state->answerHide(true);
        QVERIFY(s.settle());
        QVERIFY(s.d.requests(s.path() + QStringLiteral("/3002"), "DELETE").isEmpty());
        // Asking again puts the question under the new access, and the same answer now sends
        // exactly one DELETE.
        s.state->hideSite(1);
        s.state->answerHide(true);
        QVERIFY(s.settle());
        QCOMPARE(s.d.requests(s.path() + QStringLiteral("/3002"), "DELETE").size(), 1);
        QVERIFY(!s.names().contains(QStringLiteral("Kho Sóng Thần")));
    }

    void anOpenEditorTurnsIntoTheNoticeOnAReturnToTheWindow()
    {
        Sites s(QStringLiteral("quantri"));
        QVERIFY(s.state);
        s.state->editSite(0);
        CustomerSiteEditor *editor = s.state->editor();
        QVERIFY(editor->allowed());
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        // The editor is not taken away on the return. The same object stays and turns to not
        // allowed, so the pointer taken above is still good.
        QVERIFY(pumpUntil([&] { return !editor->allowed(); }));
        // Saving from that notice must send no PATCH.
        editor->save();
        QVERIFY(s.settle());
        QVERIFY(s.d.requests(s.path() + QStringLiteral("/3001"), "PATCH").isEmpty());
    }

    void goingOfflineDropsTheListAndComingBackReloads()
    {
        Sites s(QStringLiteral("quantri"));
        QVERIFY(s.state);
        s.d.g.connectivity->set(false);
        // Waits for the list itself to be dropped as well as for the offline body, so no old sites
        // are kept behind it.
        QVERIFY(pumpUntil([&] { return s.state->body() == CustomerSitesState::Body::Offline && !s.state->sites(); }));
        // Counted while offline, so the single extra read at the end belongs to the reconnection.
        const qsizetype before = s.reads();
        s.d.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return s.state->body() == CustomerSitesState::Body::List; }));
        QCOMPARE(s.reads(), before + 1);
    }

    void aBranchChangeLocksThePageForGood()
    {
        Sites s(QStringLiteral("giamdoc"));
        QVERIFY(s.state);
        // The branch is changed through the shared provider and not through the state, as another
        // part of the application would do it.
        const auto selection = s.d.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(s.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QVERIFY(pumpUntil([&] { return s.state->body() == CustomerSitesState::Body::BranchChanged && !s.state->sites(); }));
        // Clearing the choice does not unlock the page. No change is expected, so there is nothing
        // to wait for, and the pending events are just run before the check.
        selection->select(s.d.session, std::nullopt);
        pumpEvents();
        QCOMPARE(s.state->body(), CustomerSitesState::Body::BranchChanged);
        QVERIFY(!s.state->sites());
    }

    void anotherAccountLocksThePageForGood()
    {
        Sites s(QStringLiteral("giamdoc"));
        QVERIFY(s.state);
        // Signs in over the running session within the same demo, so the page sees the account
        // change beneath it.
        QVERIFY(s.d.signIn(QStringLiteral("quantri")));
        QVERIFY(pumpUntil([&] { return s.state->body() == CustomerSitesState::Body::SessionChanged; }));
        // The first account signing in again must not reopen the page.
        QVERIFY(s.d.signIn(QStringLiteral("giamdoc")));
        pumpEvents();
        QCOMPARE(s.state->body(), CustomerSitesState::Body::SessionChanged);
    }
};

QTEST_MAIN(CustomerSitesDemoServerTest)
#include "customer_sites_demo_server_test.moc"
