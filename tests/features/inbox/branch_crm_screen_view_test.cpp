// The branch CRM screen offscreen over the fake backend: the inbox fed by the branch client, the
// closed panel while the scope is away and a fresh list when it returns, nothing asked while the
// screen is not active, and the fanpage button of the Lead section only.

#include "core/branch_crm/branch_crm_fixture.h"
#include "core/branch_crm/branch_crm_variant.h"
#include "core/management/management_branch_selection.h"
#include "support/page_host.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// The wrapper page forwards its own root properties to the screen. scope is required and has no
// default, so a load has to supply it, while section and active fall back to "inbox" and true.
const HostedPage kView{.page = R"(BranchCrmScreen {
    scope: root.scope
    section: root.section
    active: root.active
})",
                       .imports = {"Vudar.Inbox"},
                       .frame = {"required property var scope", "property string section: \"inbox\"", "property bool active: true"}};

// Members are destroyed in reverse order: the QML harness goes first, then the container handle,
// then the graph whose container the handle was built on. Keep this declaration order when adding
// members.
struct ScreenView {
    BranchDirectorGraph g;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<QmlHarness> h;

    ScreenView()
    {
        // Registered before anything is loaded, so the first list read already has its answer. The
        // id "501" comes back in the item name conversationTile_501 that the tests look for.
        g.backend.on("GET", api(QStringLiteral("/conversations")),
                     Response::json(branchAnswer(json::array{json::object{{"id", "501"}, {"contact_name", "Nguyễn Văn Tâm"},
                                                                          {"last_message_at", "2026-01-01T08:00:00Z"}}})));
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
        h = std::make_unique<QmlHarness>(QSize(420, 720));
    }
    // The scope is taken from the graph at the moment of the call, so a test that changes
    // capabilities must let them settle first. The handle is passed as a plain pointer and stays
    // owned by this struct.
    bool load(bool active = true, const QString &section = QStringLiteral("inbox"))
    {
        return loadHostedPage(*h, handle.get(), kView,
                              {{QStringLiteral("scope"), branchCrmScopeToVariant(g.scope())},
                               {QStringLiteral("section"), section},
                               {QStringLiteral("active"), active}});
    }
    QQuickItem *find(const QString &name) const { return h->find<QQuickItem>(name); }
    qsizetype listReads() const { return g.backend.requestsTo(api(QStringLiteral("/conversations")), "GET").size(); }
};

} // namespace

// Each test function builds its own ScreenView, so canned answers and recorded requests do not
// carry over between tests. A slot ending in _data supplies the rows for the slot of the same
// name.
class BranchCrmScreenViewTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after every test row, failed ones included, so the process-wide lifecycle
    // instance is reported as resumed before the next one starts.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void branchInboxClosesAndComesBack()
    {
        ScreenView v;
        QVERIFY2(v.load(), qPrintable(v.h->errors()));
        QTRY_VERIFY(v.find(QStringLiteral("conversationTile_501")));
        const RecordedRequest sent = v.g.backend.requestsTo(api(QStringLiteral("/conversations"))).last();
        QCOMPARE(sent.header("X-VUR-Branch-Crm-Scope"), QByteArray("12"));
        QCOMPARE(sent.queryValue(QStringLiteral("scope")), QStringLiteral("assigned"));

        v.g.connectivity->set(false);
        QTRY_VERIFY(v.find(QStringLiteral("branchCrmClosed"))->isVisible());
        QTRY_VERIFY(!v.find(QStringLiteral("conversationTile_501")));
        // Counted once the tile is gone, so the later comparison proves a new request: with one
        // read so far, the returning list must bring the total to at least two. A tile redrawn
        // from kept data would not pass.
        const qsizetype reads = v.listReads();
        v.g.connectivity->set(true);
        QTRY_VERIFY(v.find(QStringLiteral("conversationTile_501")));
        QVERIFY(!v.find(QStringLiteral("branchCrmClosed"))->isVisible());
        QVERIFY(v.listReads() > reads);
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    // The lists' first pages belong to the scope they were asked in: after a switch of branch the
    // closing list asks nothing of the new branch.
    void aSwitchOfBranchAsksNothingOfTheNewOne_data()
    {
        QTest::addColumn<QString>("section");
        // The path whose requests are checked. The "leads" row uses the section value "vudar",
        // which is also its path.
        QTest::addColumn<QString>("path");
        QTest::newRow("inbox") << "inbox" << "/conversations";
        QTest::newRow("leads") << "vudar" << "/vudar";
    }
    void aSwitchOfBranchAsksNothingOfTheNewOne()
    {
        QFETCH(QString, section);
        QFETCH(QString, path);
        ScreenView v;
        v.g.backend.on("GET", api(QStringLiteral("/vudar")),
                       Response::json(branchAnswer(json::array{json::object{{"id", "77"}, {"display_name", "Lan"}}})));
        QVERIFY2(v.load(true, section), qPrintable(v.h->errors()));
        // Waiting for the first row guarantees that the old branch's list was really asked and
        // shown; otherwise the header loop below could pass over an empty list of requests.
        QTRY_VERIFY(v.find(section == u"inbox" ? QStringLiteral("conversationTile_501") : QStringLiteral("lead_77")));
        const auto selection = v.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(v.g.session, ManagementBranchChoice{44, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QTRY_VERIFY(v.find(QStringLiteral("branchCrmClosed")) && v.find(QStringLiteral("branchCrmClosed"))->isVisible());
        // Gives a late page request time to be recorded before the headers are checked.
        pumpEvents(10);
        // Goes through every recorded request, the first load included: all must carry branch 12,
        // and a single one sent for branch 44 fails the test.
        for (const RecordedRequest &r : v.g.backend.requestsTo(api(path), "GET"))
            QCOMPARE(r.header("X-VUR-Branch-Crm-Scope"), QByteArray("12"));
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }

    void inactiveAsksNothing()
    {
        ScreenView v;
        // Drops whatever the set-up recorded, so the expected count of 0 covers the load alone.
        v.g.backend.clearRequests();
        QVERIFY2(v.load(false), qPrintable(v.h->errors()));
        // An absence cannot be waited for with QTRY, so pending events are run first to give an
        // unwanted read its chance to happen.
        pumpEvents();
        QTest::qWait(0);
        QCOMPARE(v.listReads(), 0);
        QVERIFY(!v.find(QStringLiteral("inboxScreen")));
    }

    void fanpageButtonInTheLeadSectionOnly_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("shown");
        QTest::newRow("lead section with the right") << "vudar" << true << true;
        QTest::newRow("lead section without it") << "vudar" << false << false;
        // The right is granted here, so only the section can be what hides the button.
        QTest::newRow("inbox section") << "inbox" << true << false;
    }

    void fanpageButtonInTheLeadSectionOnly()
    {
        QFETCH(QString, section);
        QFETCH(bool, right);
        QFETCH(bool, shown);
        json::object capabilities = branchDirectorCapabilities();
        // Starts from the director's full set and overwrites one entry, so the rows differ in this
        // right alone.
        capabilities["branch_crm_manage_page_staff"] = right;
        ScreenView v;
        // The new answer must be in place before the provider is invalidated, or the refetch could
        // still get the old one.
        v.g.answerCapabilities(capabilities);
        v.g.container->invalidate(mobileCapabilitiesProvider);
        waitForSettled(*v.g.container, mobileCapabilitiesProvider);
        // The load reads the scope, so it has to be present again after the capabilities were
        // refetched.
        QTRY_VERIFY(v.g.container->read(branchCrmScopeProvider).has_value());
        QVERIFY2(v.load(true, section), qPrintable(v.h->errors()));
        QTest::qWait(0);
        pumpEvents();
        QQuickItem *button = v.find(QStringLiteral("branchPageStaffButton"));
        // A button that was never created and one that is hidden both count as not shown.
        QCOMPARE(button && button->isVisible(), shown);
    }

    // The branch's leads through the leads screen; a lead opens in the sheet as the branch detail
    // of that lead, and the list closes with the scope like the inbox.
    void branchLeadsOpenInTheSheet()
    {
        ScreenView v;
        // The same object serves the list and the detail answer, so both describe lead 77.
        const json::object lead{{"id", "77"},         {"display_name", "Lan"},        {"stage_key", "new"},
                                {"phone", "0912345678"}, {"stage_conversation_id", 900}, {"updated_at", "2026-01-01T08:00:00Z"}};
        v.g.backend.on("GET", api(QStringLiteral("/vudar")), Response::json(branchAnswer(json::array{lead})));
        v.g.backend.on("GET", api(QStringLiteral("/vudar/77")),
                       Response::json(branchAnswer(lead, {{"can_open_conversion", true},
                                                          {"stages", json::array{json::object{{"stage_key", "new"}, {"stage_name", "Mới"}}}}})));
        QVERIFY2(v.load(true, QStringLiteral("vudar")), qPrintable(v.h->errors()));
        QTRY_VERIFY(v.find(QStringLiteral("lead_77")));
        QCOMPARE(v.g.backend.requestsTo(api(QStringLiteral("/vudar")), "GET").last().header("X-VUR-Branch-Crm-Scope"),
                 QByteArray("12"));

        QObject *leads = v.find(QStringLiteral("branchCrmLeads"))->property("screenState").value<QObject *>();
        // The method is called by name, so the argument types must match its signature; a wrong
        // name or type makes invokeMethod return false and fails here.
        QVERIFY(QMetaObject::invokeMethod(leads, "openLead", Q_ARG(QString, QStringLiteral("77")),
                                          Q_ARG(QObject *, v.find(QStringLiteral("lead_77")))));
        QTRY_VERIFY(v.find(QStringLiteral("branchCrmLeadSheet")));
        QTRY_VERIFY(v.find(QStringLiteral("branchLeadConversion")) && v.find(QStringLiteral("branchLeadConversion"))->isVisible());
        QCOMPARE(v.find(QStringLiteral("branchLeadConversion"))->property("text").toString(), QStringLiteral("Chuyển đổi Lead"));
        // The sheet's own frame carries the title.
        QVERIFY(!v.find(QStringLiteral("branchDetailHeading"))->isVisible());

        v.g.connectivity->set(false);
        QTRY_VERIFY(!v.find(QStringLiteral("lead_77")));
        // Searched from the sheet downwards, because the screen has a closed panel of the same
        // name for its list.
        QTRY_VERIFY(v.find(QStringLiteral("branchCrmLeadSheet"))->findChild<QQuickItem *>(QStringLiteral("branchCrmClosed"))->isVisible());
        QVERIFY2(v.h->errors().isEmpty(), qPrintable(v.h->errors()));
    }
};

// The class with Q_OBJECT lives in this .cpp file, so its generated moc code has to be included
// after it.
QTEST_MAIN(BranchCrmScreenViewTest)
#include "branch_crm_screen_view_test.moc"
