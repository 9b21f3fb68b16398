// The fanpage permission screen offscreen over the fake backend: the fanpage list, a fanpage's
// staff in pages, a grant after its confirmation under the revision shown, the search limits,
// the closed panel when the authority goes, and who has an authority at all.

#include "core/branch_crm/branch_page_staff.h"
#include "core/branch_crm/branch_crm_variant.h"
#include "core/branch_crm/branch_crm_fixture.h"
#include "features/inbox/fanpage_staff/branch_page_staff_screen_state.h"
#include "support/page_host.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Names the component to host and the one required property it takes. The names in frame and
// handed must match the key that load() passes, "scope"; a required property left without a value
// stops QML from creating the component.
const HostedPage kView{.page = "BranchPageStaffScreen {}",
                       .imports = {"Vudar.Inbox"},
                       .frame = {"required property var scope"},
                       .handed = {"scope"}};

// Writes n in hex, padded on the left with zeros to 64 characters, so revision(1) is 63 zeros and
// a 1. Different small numbers give different strings of equal length, which lets a test tell the
// revision shown from the one after a change.
QString revision(int n)
{
    return QString::number(n, 16).rightJustified(64, u'0');
}

// The name is built from the id, so member 120 is "Nhân viên 120". The dialog check in
// grantAfterConfirmation relies on that to prove that the right row was opened.
json::object memberRow(qint64 id, bool canReply, bool canManage, int rev)
{
    return json::object{{"id", id}, {"name", QStringLiteral("Nhân viên %1").arg(id).toStdString()}, {"can_reply", canReply},
                        {"can_manage", canManage}, {"revision", revision(rev).toStdString()}};
}

// Holds the graph, the container handle and the QML window for one test. Members are destroyed in
// reverse order, so the window and its screen go before the handle they were given, and the handle
// before the graph. The PATCH handler captures this, so the object must stay where it was built.
struct StaffView {
    BranchDirectorGraph g;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<QmlHarness> h;
    QList<json::object> patches;

    StaffView()
    {
        g.backend.on("GET", api(QStringLiteral("/crm/page-staff")),
                     Response::json(branchAnswer(json::array{json::object{{"id", 8}, {"name", "Trang Quận 1"}},
                                                             json::object{{"id", 9}, {"name", "Trang Thủ Đức"}}})));
        // Answers 25 members in two pages: page 1 has ids 100 to 119, page 2 has 120 to 124. The
        // page number comes from the query; a request without one would read as page 0 and get
        // five rows starting at id 80.
        g.backend.on("GET", api(QStringLiteral("/crm/page-staff/8")), [](const RecordedRequest &r) {
            const int page = r.queryValue(QStringLiteral("page")).toInt();
            json::array rows;
            const int count = page == 1 ? 20 : 5;
            // Even rows may reply and odd ones may not. Row 1 of a page is the one whose right
            // can't be managed, which on page 1 is member 101. All rows carry revision 1.
            for (int i = 0; i < count; ++i)
                rows.push_back(memberRow(100 + (page - 1) * 20 + i, i % 2 == 0, i != 1, 1));
            return Response::json(branchAnswer(rows, {{"page_id", 8}, {"page", page}, {"per_page", 20}, {"total", 25},
                                                      {"total_pages", 2}}));
        });
        // Keeps each body for the test to inspect and answers with the requested right under
        // revision 2. The list handler above doesn't change, so a later read still returns the
        // member as before.
        g.backend.on("PATCH", api(QStringLiteral("/crm/page-staff/8")), [this](const RecordedRequest &r) {
            const json::object body = r.json()->as_object();
            patches.append(body);
            return Response::json(
                branchAnswer(memberRow(body.at("user_id").as_int64(), body.at("can_reply").as_bool(), true, 2), {{"page_id", 8}}));
        });
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
        h = std::make_unique<QmlHarness>(QSize(420, 720));
    }
    // Returns false when the page can't be hosted; the tests then print the harness errors.
    // Backend handlers or holds that the first request should meet have to be set before this
    // call.
    bool load()
    {
        return loadHostedPage(*h, handle.get(), kView, {{QStringLiteral("scope"), branchCrmScopeToVariant(g.scope())}});
    }
    QQuickItem *find(const QString &name) const { return h->find<QQuickItem>(name); }
    inbox::BranchPageStaffScreenState *state() const
    {
        return h->rootItem()->findChild<inbox::BranchPageStaffScreenState *>();
    }
    // Sends a real mouse press and release to the centre of the item in window coordinates, so the
    // item must be on screen and not covered. The pointer is used unchecked: wait for find() to
    // return the item first.
    void click(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(h->window(), Qt::LeftButton, {}, centre.toPoint());
    }
};

} // namespace

class BranchPageStaffViewTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, and after each data row. The lifecycle is one shared instance
    // for the whole process, so it is put back to resumed to keep one test's state from reaching
    // the next.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    // Walks the whole path: choose a fanpage, turn to page 2, press a member's button, accept the
    // dialog, then check the PATCH body and the reread.
    void grantAfterConfirmation()
    {
        StaffView v;
        QVERIFY2(v.load(), qPrintable(v.h->errors()));
        QTRY_VERIFY(v.find(QStringLiteral("pageStaffPage_0")));
        v.click(v.find(QStringLiteral("pageStaffPage_0")));
        QTRY_VERIFY(v.find(QStringLiteral("pageStaffMember_0")));
        QCOMPARE(v.find(QStringLiteral("pageStaffPageName"))->property("text").toString(), QStringLiteral("Trang Quận 1"));
        QVERIFY(v.find(QStringLiteral("pageStaffPager"))->isVisible());
        QVERIFY(!v.find(QStringLiteral("pageStaffPrevious"))->isEnabled());
        // A member whose right the user may not change has no button.
        QVERIFY(!v.find(QStringLiteral("pageStaffGrant_1"))->isVisible());

        v.click(v.find(QStringLiteral("pageStaffNext")));
        QTRY_COMPARE(v.state()->pageNumber(), 2);
        // 25 members at 20 per page leave five on page 2, so index 4 is its last row. The page
        // number is awaited first because page 1 has a row 4 too.
        QTRY_VERIFY(v.find(QStringLiteral("pageStaffMember_4")));
        QVERIFY(!v.find(QStringLiteral("pageStaffNext"))->isEnabled());
        QVERIFY(v.find(QStringLiteral("pageStaffPrevious"))->isEnabled());
        QCOMPARE(v.g.backend.requestsTo(api(QStringLiteral("/crm/page-staff/8"))).last().queryValue("page"), QStringLiteral("2"));

        // Row 0 of page 2 (member 120) may reply: revoking it sends the revision shown.
        v.click(v.find(QStringLiteral("pageStaffGrant_0")));
        QTRY_VERIFY(v.find(QStringLiteral("pageStaffConfirm")));
        // Member 120 is row 0 of its page, an even row that may reply, so the dialog asks about
        // taking the right away rather than giving it.
        QCOMPARE(v.find(QStringLiteral("appDialogTitle"))->property("text").toString(), QStringLiteral("Thu quyền trả lời?"));
        QCOMPARE(v.find(QStringLiteral("appDialogText"))->property("text").toString(),
                 QStringLiteral("Nhân viên 120 · Trang Quận 1"));
        // Counted before accepting, because turning pages has already caused several reads. The
        // reread is then checked as a difference of one.
        const qsizetype reads = v.g.backend.requestsTo(api(QStringLiteral("/crm/page-staff/8")), "GET").size();
        v.click(v.find(QStringLiteral("appDialogAccept")));
        QTRY_COMPARE(v.patches.size(), 1);
        QCOMPARE(v.patches.first().at("user_id").as_int64(), 120);
        QCOMPARE(v.patches.first().at("can_reply").as_bool(), false);
        // The revision sent is the one the row was read with, 1, not the 2 that the answer to the
        // PATCH brings.
        QCOMPARE(QString::fromStdString(std::string(v.patches.first().at("expected_revision").as_string())), revision(1));
        // The page is read again after the change.
        QTRY_COMPARE(v.g.backend.requestsTo(api(QStringLiteral("/crm/page-staff/8")), "GET").size(), reads + 1);
        QTRY_VERIFY(!v.state()->busy());
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // The search is sent up to 240 bytes of UTF-8; 241 is refused and the previous search kept.
    void searchLimit()
    {
        StaffView v;
        QVERIFY2(v.load(), qPrintable(v.h->errors()));
        QTRY_VERIFY(v.find(QStringLiteral("pageStaffPage_0")));
        v.state()->openPage(0);
        QTRY_COMPARE(v.state()->staffStatus(), QStringLiteral("ready"));
        const QString eighty(80, QChar(0x1EEF)); // "ữ", three bytes each
        QVERIFY(v.state()->submitSearch(eighty));
        // Opening the fanpage has already made a request to this path without the search, so the
        // check retries until the last request carries it.
        QTRY_COMPARE(v.g.backend.requestsTo(api(QStringLiteral("/crm/page-staff/8"))).last().queryValue("q"), eighty);
        QTRY_COMPARE(v.state()->staffStatus(), QStringLiteral("ready"));
        // With its trailing blank the text is 242 bytes, and 241 without it. Both are over 240, so
        // it is refused whether or not blanks are trimmed first.
        QVERIFY(!v.state()->submitSearch(eighty + u'a' + u' '));
        QCOMPARE(v.state()->search(), eighty);
        // Another fanpage starts without a search.
        v.state()->choosePageAgain();
        // openPage takes a row index, so the fanpage list has to be ready again before row 0 can
        // be opened.
        QTRY_COMPARE(v.state()->pagesStatus(), QStringLiteral("ready"));
        v.state()->openPage(0);
        QCOMPARE(v.state()->search(), QString());
    }

    // Going offline takes the director's authority: the screen closes for good.
    void closesWhenTheAuthorityGoes()
    {
        StaffView v;
        // Held before loading, since loading sends this request. It is then still unanswered when
        // the connection goes, which lets the test check that the screen abandons it.
        auto held = v.g.backend.hold("GET", api(QStringLiteral("/crm/page-staff")));
        QVERIFY2(v.load(), qPrintable(v.h->errors()));
        QVERIFY(held->waitForRequest());
        v.g.connectivity->set(false);
        QTRY_VERIFY(v.find(QStringLiteral("branchCrmClosed"))->isVisible());
        QVERIFY(held->waitForAbandon());
        v.g.connectivity->set(true);
        // Lets queued events run after the connection returns, so a screen that reopened by itself
        // would have the chance to do so before the checks below.
        QTest::qWait(0);
        QTRY_VERIFY(v.state()->closed());
        QVERIFY(v.find(QStringLiteral("branchCrmClosed"))->isVisible());
    }

    void authority_data()
    {
        QTest::addColumn<QString>("roleCode");
        QTest::addColumn<bool>("manageAutoDistribution");
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<bool>("granted");
        // The director's capabilities come from the fixture, whose branch is 12; branch 13 shows
        // that a director has no authority elsewhere. The manager row shows that the right to
        // manage distribution isn't enough without the admin role code.
        QTest::newRow("director, own branch") << "branch_director" << false << qint64(12) << true;
        QTest::newRow("director, another branch") << "branch_director" << false << qint64(13) << false;
        QTest::newRow("admin with the right, any branch") << "admin" << true << qint64(77) << true;
        QTest::newRow("admin without it") << "admin" << false << qint64(77) << false;
        QTest::newRow("manager with the right") << "manager" << true << qint64(77) << false;
    }

    void authority()
    {
        QFETCH(QString, roleCode);
        QFETCH(bool, manageAutoDistribution);
        QFETCH(qint64, branch);
        QFETCH(bool, granted);
        GraphFixture g;
        // Other roles start from an empty object, so the two keys set below are all they have. The
        // director starts from the fixture's full answer, where the branch comes from.
        json::object capabilities = roleCode == u"branch_director" ? branchDirectorCapabilities() : json::object{};
        capabilities["role_code"] = roleCode.toStdString();
        capabilities["manage_auto_distribution"] = manageAutoDistribution;
        g.answerCapabilities(capabilities);
        // The plain role is "admin" in all rows and the role code alone varies, so a decision
        // based on the plain role would grant the manager and fail.
        TestUser user{.id = QStringLiteral("7"), .role = QStringLiteral("admin"), .roleCode = roleCode};
        const AuthSessionPtr session = g.signIn(user);
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        // Authority depends on the capabilities, so they have settled by now. The subscription is
        // held until the end of the test, which keeps the provider listened to while events are
        // pumped and the value is read.
        auto keep = g.container->listen(erpPageStaffAuthorityProvider(branch), [](const auto &) {});
        pumpEvents();
        const std::optional<BranchCrmScope> authority = g.container->read(erpPageStaffAuthorityProvider(branch));
        QCOMPARE(authority.has_value(), granted);
        if (authority) {
            QCOMPARE(authority->branchId, branch);
            QCOMPARE(authority->principal, session->principalNamespace());
        }
    }
};

QTEST_MAIN(BranchPageStaffViewTest)
#include "branch_page_staff_view_test.moc"
