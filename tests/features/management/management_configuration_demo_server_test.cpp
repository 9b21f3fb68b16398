// The branch selector, the company configuration and the channel connections over the fake
// server: which branches a director sees and what a choice moves, which configuration cards each
// grant gives and when a tap still opens one, and how each channel state reads.

#include "features/dashboard/kpi/kpi_reward_live.h"
#include "features/dashboard/kpi/kpi_reward_texts.h"
#include "features/management/configuration/management_channel_connections.h"
#include "features/management/configuration/management_company_configuration.h"
#include "features/management/management_branch_selector_state.h"
#include "management_demo.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/style/app_icons.h"
#include "support/qml_harness.h"

#include <boost/json/parse.hpp>

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

using Card = CompanyConfigurationCards::Card;

// Lets a list of cards be a column of test data, which is stored by meta type. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(QList<Card>)

namespace {

// Relative to the ERP root: ManagementDemo::erp() makes the full path from it, and requests()
// takes it as it is.
const QString kBranchContext = QStringLiteral("/branch-context");

// Starts a state the way QML would: the container first, then the inputs, and componentComplete()
// last, when the inputs are in place. The host is its parent, but the returned pointer owns it;
// deleting a child takes it off its parent, so it is not deleted twice. Declare the demo before
// the state, so that the state goes first.
template <class State>
std::unique_ptr<State> startState(ManagementDemo &d, std::function<void(State &)> inputs = {})
{
    auto state = std::make_unique<State>(&d.host);
    state->setContainer(d.handle.get());
    if (inputs)
        inputs(*state);
    state->componentComplete();
    return state;
}

// The catalogue the ERP answers from now on, with these capabilities.
void grantCatalog(ManagementDemo &d, const QStringList &capabilities)
{
    // A capability that is not listed is absent from the answer, not false: {"branch_kpi_targets"}
    // gives an object with that single key.
    json::object caps;
    for (const QString &key : capabilities)
        caps[key.toStdString()] = true;
    d.server->backend().on("GET", ManagementDemo::erp(QString()),
                           Response::json(json::object{{"ok", true},
                                                       {"data", json::object{{"modules", json::array{"officers"}},
                                                                             {"capabilities", std::move(caps)}}}}));
}

// Takes attendance away as a source of cards, so that a test can tell what the catalogue or the
// KPI owner gives by itself.
void refuseAttendanceSettings(ManagementDemo &d)
{
    d.server->backend().on("GET", QStringLiteral("/api/erp-mobile/v1/attendance/smart/settings"),
                           Response::json(json::object{{"ok", false}, {"message", "Không có quyền."}}, 403));
}

// Sets the two KPI rights separately, since manage_targets without manage is a case of its own.
// Call it before the state starts, or its first read gets the sample's answer.
void kpiCapabilities(ManagementDemo &d, bool manage, bool manageTargets)
{
    d.server->backend().on("GET", QStringLiteral("/api/v1/kpi/rewards"), [manage, manageTargets](const RecordedRequest &) {
        return Response::json(json::object{{"scope", "workspace"},
                                           {"capabilities", json::object{{"manage", manage}, {"manage_targets", manageTargets}}},
                                           {"summary", json::object{}}});
    });
}

// Sets the channel status through the fake server's control route, by a real request. An empty
// object leaves the sample's status in place. QVERIFY returns without a value when it fails, so
// this helper has to be void.
void setChannels(ManagementDemo &d, const json::object &answer)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(d.server->backend().url(QStringLiteral("/__control/management-channels")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = manager.post(request, QByteArray::fromStdString(json::serialize(answer)));
    // The reply belongs to the local manager, so the function must not return before the answer is
    // in.
    QVERIFY(pumpUntil([&] { return reply->isFinished(); }));
    reply->deleteLater();
}

std::unique_ptr<ManagementBranchSelectorState> selector(ManagementDemo &d)
{
    return startState<ManagementBranchSelectorState>(d, [&d](ManagementBranchSelectorState &s) {
        s.setSession(QVariant::fromValue(d.session));
    });
}

// Returns without waiting, so a test can wait for the exact cards or body it expects. The KPI
// query is an input beside the session because one of the cards depends on the KPI owner's answer.
std::unique_ptr<CompanyConfigurationState> hub(ManagementDemo &d)
{
    return startState<CompanyConfigurationState>(d, [&d](CompanyConfigurationState &s) {
        s.setSession(QVariant::fromValue(d.session));
        s.setKpiQuery(QVariant::fromValue(currentKpiRewardQuery()));
    });
}

// True for any outcome other than loading, failures and locks included, so callers still check
// which body they got.
bool settled(CompanyConfigurationState &state)
{
    return pumpUntil([&] { return state.body() != CompanyConfigurationState::Body::Loading; });
}

// Unlike hub(), this waits until the state has left loading. The body it ended in is for the
// caller to check.
std::unique_ptr<ManagementChannelConnectionsState> channels(ManagementDemo &d)
{
    auto state = startState<ManagementChannelConnectionsState>(d, [&d](ManagementChannelConnectionsState &s) {
        s.setSession(QVariant::fromValue(d.session));
    });
    pumpUntil([&] { return state->body() != ManagementChannelConnectionsState::Body::Loading; });
    return state;
}

// Writes the selection straight to the provider, past the selector. That allows an id the server
// does not list, such as 99, and a change made while a page is open.
void selectBranch(ManagementDemo &d, qint64 id, bool primary)
{
    d.g.container->read(managementBranchSelectionProvider.notifier())
        ->select(d.session, ManagementBranchChoice{id, QStringLiteral("Chi nhánh"), primary});
}

} // namespace

// Tests that need the server build their own ManagementDemo, so broken answers, grants and request
// counts do not carry over from one to the next. Most override the server's answers first, then
// start the state and wait for its result, because the first read happens when the state starts.
class ManagementConfigurationDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // The selector.

    void aDirectorOfTwoBranchesSeesThePrimaryUntilAChoice()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("giamdoc")));
        auto s = selector(d);
        QVERIFY(pumpUntil([&] { return s->shown(); }));
        QCOMPARE(s->names(), (QStringList{QStringLiteral("Chi nhánh Bình Dương"), QStringLiteral("Chi nhánh Thủ Đức")}));
        // No choice was made yet, so the primary branch is the current one.
        QCOMPARE(s->currentIndex(), 0);
        // A second host of the same session asks nothing again.
        auto other = selector(d);
        QVERIFY(pumpUntil([&] { return other->shown(); }));
        QCOMPARE(d.requests(kBranchContext, "GET").size(), 1);
        s->choose(1);
        // The choice lives in the shared container, not in the selector, so the other host follows
        // it.
        QVERIFY(pumpUntil([&] { return s->currentIndex() == 1 && other->currentIndex() == 1; }));
    }

    void theSelectorShowsNothing_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("requests");
        // The last column counts the branch requests made before the connection is set to online
        // again.
        QTest::newRow("one branch") << "giamdoc" << "one-branch" << false << 1;
        QTest::newRow("403") << "giamdoc" << "branch-denied" << false << 1;
        QTest::newRow("offline") << "giamdoc" << "" << true << 0;
        QTest::newRow("not a director") << "quantri" << "" << false << 0;
    }
    void theSelectorShowsNothing()
    {
        QFETCH(QString, login);
        QFETCH(QString, rule);
        QFETCH(bool, offline);
        QFETCH(int, requests);
        ManagementDemo d;
        QVERIFY(d.signIn(login));
        if (!rule.isEmpty())
            d.breakNext(rule.toLatin1().constData());
        // Set before the selector starts, so that the offline row has no chance to send its first
        // request.
        d.g.connectivity->set(!offline);
        pumpEvents();
        auto s = selector(d);
        // With 0 expected this holds at once. The pump after it gives an unwanted request time to
        // show up.
        QVERIFY(pumpUntil([&] { return d.requests(kBranchContext, "GET").size() == requests; }));
        pumpEvents();
        QVERIFY(!s->shown());
        // No retry from the selector.
        d.g.connectivity->set(true);
        pumpEvents();
        // Offline, the read was only put off, so coming back sends the first one. The other rows
        // have had their answer or never needed one: the 403 row stays at one request and does not
        // try again.
        if (offline)
            QVERIFY(pumpUntil([&] { return d.requests(kBranchContext, "GET").size() == 1; }));
        pumpEvents();
        QCOMPARE(d.requests(kBranchContext, "GET").size(), offline ? 1 : requests);
    }

    void aStaleSelectionShowsNoBranch()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("giamdoc")));
        selectBranch(d, 99, false);
        auto s = selector(d);
        QVERIFY(pumpUntil([&] { return s->shown(); }));
        // The server lists branches 3 and 4. A stored choice of 99 matches neither, so the
        // selector is shown with nothing selected and does not fall back to the primary, which
        // would name a branch that is not the one in force.
        QCOMPARE(s->currentIndex(), -1);
    }

    void onlyAChangeOfTheAdditionalBranchMovesTheRevision()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("giamdoc")));
        auto s = selector(d);
        QVERIFY(pumpUntil([&] { return s->shown(); }));
        auto revision = d.g.container->read(managementAccessRevisionProvider.notifier());
        // The revision makes open pages read again, so it should move only when the branch really
        // changes. The counts are compared right after each call, without pumping, since the move
        // happens within choose().
        const qint64 before = revision->invalidations();
        s->choose(0); // the primary, as before
        // No choice and the primary are the same thing here, so choosing the primary first moves
        // nothing.
        QCOMPARE(revision->invalidations(), before);
        s->choose(1);
        QCOMPARE(revision->invalidations(), before + 1);
        s->choose(1);
        QCOMPARE(revision->invalidations(), before + 1);
        s->choose(0);
        // Leaving the additional branch is a change too. The count goes from before + 1 to before
        // + 2.
        QCOMPARE(revision->invalidations(), before + 2);
        s->choose(7); // no such entry
        QCOMPARE(revision->invalidations(), before + 2);
    }

    // Branch names are the server's text: shown as they are, never read as markup.
    void theDropDownShowsNamesAsTheyAreAndAHintForAStaleChoice()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("giamdoc")));
        // Two branches, because the selector stays hidden for a single one. The answer has to be
        // in place before the QML below is loaded.
        d.server->backend().on(
            "GET", ManagementDemo::erp(kBranchContext),
            Response::json(json::object{
                {"ok", true},
                {"data", json::object{{"branches", json::array{json::object{{"id", 3}, {"name", "<b>Bình Dương</b>"}, {"primary", true}},
                                                               json::object{{"id", 4}, {"name", "Thủ Đức"}, {"primary", false}}}}}}}));
        QmlHarness h{QSize(480, 320)};
        QVERIFY2(h.loadInline(R"(
import QtQuick
import Vudar.Widgets
import Vudar.Management
Item {
    required property ContainerHandle container
    width: 480; height: 320
    ManagementBranchSelector { width: parent.width; container: parent.container; insets: 12 }
})",
                              {{QStringLiteral("container"), QVariant::fromValue(d.handle.get())}}),
                 qPrintable(h.errors()));
        QObject *combo = h.findObject(QStringLiteral("managementBranchCombo"));
        QVERIFY(combo);
        QVERIFY(pumpUntil([&] { return combo->property("count").toInt() == 2; }));
        QCOMPARE(combo->property("displayText").toString(), QStringLiteral("<b>Bình Dương</b>"));
        QObject *field = combo->property("contentItem").value<QObject *>();
        QVERIFY(field);
        // A text field, which has no markup to read.
        QVERIFY(field->inherits("QQuickTextInput"));
        // A choice that is not in the list brings up the hint text, which asks for a choice,
        // instead of a blank field or the name shown before.
        selectBranch(d, 99, false);
        QVERIFY(pumpUntil([&] { return combo->property("displayText").toString() == QStringLiteral("Chọn chi nhánh"); }));
        // Checked at the end once more, so that QML errors raised by the change of selection count
        // as well.
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }

    // The configuration page.

    void theCardsFollowTheGrants_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("catalog");
        QTest::addColumn<bool>("attendance");
        QTest::addColumn<int>("kpi"); // 0 none, 1 manage_targets only, 2 manage, -1 as the sample answers
        QTest::addColumn<QList<Card>>("cards");
        const QStringList all{"organization_branches", "organization_departments", "organization_departments_workspace",
                              "branch_kpi_targets", "branch_reward_rules"};
        // The admin with every right sees the complete set, in the order the page shows it. The
        // order is part of the comparison.
        QTest::newRow("admin, everything")
            << "quantri" << all << true << 2
            << QList<Card>{Card::Branches, Card::Departments, Card::WorkspaceDepartments, Card::Attendance,
                           Card::KpiTargets, Card::RewardRules, Card::KpiReward};
        QTest::newRow("admin, shared departments only")
            << "quantri" << QStringList{"organization_departments_workspace"} << false << 0
            << QList<Card>{Card::WorkspaceDepartments};
        // The right to manage targets is enough for the KPI card, without the wider manage right
        // and with an empty catalogue.
        QTest::newRow("admin, KPI targets right only")
            << "quantri" << QStringList{} << false << 1 << QList<Card>{Card::KpiReward};
        QTest::newRow("admin, attendance only") << "quantri" << QStringList{} << true << 0 << QList<Card>{Card::Attendance};
        // The director's own KPI screen holds the reward rules.
        QTest::newRow("director, everything")
            << "giamdoc" << all << false << -1 << QList<Card>{Card::Departments, Card::KpiTargets, Card::KpiReward};
        // Without rights from the KPI owner the reward rules get a card of their own in place of
        // the KPI card. Branches and shared departments stay away from a director even though the
        // catalogue grants them.
        QTest::newRow("director, no KPI owner")
            << "giamdoc" << all << false << 0 << QList<Card>{Card::Departments, Card::KpiTargets, Card::RewardRules};
    }
    void theCardsFollowTheGrants()
    {
        QFETCH(QString, login);
        QFETCH(QStringList, catalog);
        QFETCH(bool, attendance);
        QFETCH(int, kpi);
        QFETCH(QList<Card>, cards);
        ManagementDemo d;
        QVERIFY(d.signIn(login));
        grantCatalog(d, catalog);
        if (!attendance)
            refuseAttendanceSettings(d);
        // 2 gives both rights, 1 gives only manage_targets and 0 gives neither. With -1 nothing is
        // overridden and the sample's answer stands.
        if (kpi >= 0)
            kpiCapabilities(d, kpi == 2, kpi >= 1);
        auto h = hub(d);
        // The sources answer one after another, so the cards may pass through partial lists; the
        // wait is for the final one. On failure the message prints the cards that were there
        // instead.
        const bool same = pumpUntil([&] { return h->cards()->cards() == cards; });
        QVERIFY2(same, qPrintable(QDebug::toString(h->cards()->cards())));
        QCOMPARE(h->body(), CompanyConfigurationState::Body::Cards);
        // The subtitle only serves to tell the two department cards apart. The admin with
        // everything has both, so row 1 reads "Theo chi nhánh"; a director has just one and gets
        // no subtitle.
        if (cards.contains(Card::Departments)) {
            const int row = int(cards.indexOf(Card::Departments));
            QCOMPARE(h->cards()->data(h->cards()->index(row), CompanyConfigurationCards::SubtitleRole).toString(),
                     cards.contains(Card::WorkspaceDepartments) ? QStringLiteral("Theo chi nhánh") : QString());
        }
    }

    void everyCardHasATitleAndAnIcon()
    {
        CompanyConfigurationCards model;
        QList<Card> all;
        // Walks the enum by number up to KpiReward. A card declared after it would not be covered
        // until this bound is moved.
        for (int card = 0; card <= int(Card::KpiReward); ++card)
            all.push_back(Card(card));
        model.setCards(all, true, 1);
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            QVERIFY(!widgets::AppIcons::svg(model.data(index, CompanyConfigurationCards::IconRole).toString()).isEmpty());
            // The attendance card draws its own.
            QCOMPARE(model.data(index, CompanyConfigurationCards::TitleRole).toString().isEmpty(), all.at(row) == Card::Attendance);
        }
    }

    void nothingVerifiedLocksThePage()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        // All three sources have to refuse: the catalogue, the attendance settings and the KPI
        // owner. Any one of them granting something would give a card, and the page would show
        // cards instead of this lock.
        grantCatalog(d, {});
        refuseAttendanceSettings(d);
        kpiCapabilities(d, false, false);
        auto h = hub(d);
        QVERIFY(pumpUntil([&] { return h->body() == CompanyConfigurationState::Body::Unverified; }));
    }

    void aFailedCatalogueOffersItsReload()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        d.server->backend().on("GET", ManagementDemo::erp(QString()),
                               Response::json(json::object{{"ok", false}, {"message", "ERP đang bận."}}, 500));
        // With the other two sources refused, the reload card is the only one left to show.
        refuseAttendanceSettings(d);
        kpiCapabilities(d, false, false);
        auto h = hub(d);
        QVERIFY(pumpUntil([&] { return h->cards()->cards() == QList<Card>{Card::ReloadCatalog}; }));
        const int before = int(d.requests(QString(), "GET").size());
        // The good answer has to be in place before the tap, because the tap itself starts the
        // read.
        grantCatalog(d, {"branch_kpi_targets"});
        QVERIFY(h->open(int(Card::ReloadCatalog), h->cards()->stamp()));
        QVERIFY(pumpUntil([&] { return h->cards()->cards() == QList<Card>{Card::KpiTargets}; }));
        QCOMPARE(d.requests(QString(), "GET").size(), before + 1);
        // The reload card acts within the page. open() reports success, one more catalogue request
        // is made, and no route is pushed.
        QCOMPARE(d.navigator.depth(), 0);
    }

    void aCardOfAnOlderCatalogueOpensNothing()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        grantCatalog(d, {"branch_kpi_targets"});
        auto h = hub(d);
        QVERIFY(pumpUntil([&] { return h->cards()->cards().contains(Card::KpiTargets); }));
        // The stamp tells which catalogue a card was drawn from. A tap passes it back, so a card
        // from an earlier catalogue can be recognised even when the new one looks the same.
        const quint64 old = h->cards()->stamp();
        // The same grants read again: a new catalogue all the same.
        d.invalidateAccess();
        // The cards are equal before and after, so they cannot show that the new read is done; the
        // changed stamp does. The body is checked too, since the page may pass through loading.
        QVERIFY(pumpUntil([&] { return h->cards()->stamp() != old && h->body() == CompanyConfigurationState::Body::Cards; }));
        // Refused at once, with nothing pushed. The same card opens two lines below with the
        // current stamp.
        QVERIFY(!h->open(int(Card::KpiTargets), old));
        QCOMPARE(d.navigator.depth(), 0);
        QVERIFY(h->open(int(Card::KpiTargets), h->cards()->stamp()));
        QVERIFY(pumpUntil([&] { return d.navigator.depth() == 1; }));
    }

    void aBranchSwitchLocksThePageForGood()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("giamdoc")));
        auto h = hub(d);
        QVERIFY(settled(*h));
        QCOMPARE(h->body(), CompanyConfigurationState::Body::Cards);
        const quint64 stamp = h->cards()->stamp();
        selectBranch(d, 4, false);
        QVERIFY(pumpUntil([&] { return h->body() == CompanyConfigurationState::Body::SessionChanged; }));
        // Branch 3 is the primary the page was opened in. Going back to it does not bring the page
        // back: once locked, it stays locked.
        selectBranch(d, 3, true);
        pumpEvents();
        QCOMPARE(h->body(), CompanyConfigurationState::Body::SessionChanged);
        // The stamp was taken while the cards were on show, so the refusal covers a tap on a card
        // drawn before the switch.
        QVERIFY(!h->open(int(Card::KpiTargets), stamp));
        QCOMPARE(d.navigator.depth(), 0);
    }

    void offlineThePageWaitsAndOpensNothing()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        grantCatalog(d, {"branch_kpi_targets"});
        auto h = hub(d);
        QVERIFY(pumpUntil([&] { return h->cards()->cards().contains(Card::KpiTargets); }));
        const quint64 stamp = h->cards()->stamp();
        d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return h->body() == CompanyConfigurationState::Body::Offline; }));
        // The card was there a moment ago and its stamp comes from that catalogue, but without a
        // connection the tap is refused.
        QVERIFY(!h->open(int(Card::KpiTargets), stamp));
        d.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return h->body() == CompanyConfigurationState::Body::Cards
                                       && h->cards()->cards().contains(Card::KpiTargets); }));
        // The tap refused while offline is dropped, not kept for later: the cards are back and
        // still nothing has been pushed.
        QCOMPARE(d.navigator.depth(), 0);
    }

    void theKpiCardOpensTheConfigurationScreen()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        auto h = hub(d);
        QVERIFY(pumpUntil([&] { return h->cards()->cards().contains(Card::KpiReward); }));
        QVERIFY(h->open(int(Card::KpiReward), h->cards()->stamp()));
        QVERIFY(pumpUntil([&] { return d.navigator.depth() == 1; }));
        const QVariantMap route = d.navigator.entry(0);
        QCOMPARE(route.value(QStringLiteral("name")).toString(), QStringLiteral("kpi/rewards"));
        // The property is what makes the KPI screen open for configuration, so the route name
        // alone would not be enough to check.
        QCOMPARE(route.value(QStringLiteral("properties")).toMap().value(QStringLiteral("configuration")).toBool(), true);
    }

    // The entry on the home.

    void theEntryShowsForAKpiTargetsRightAlone()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        refuseAttendanceSettings(d);
        // The catalogue keeps the sample's answer. That alone does not show the entry, as the test
        // without a grant proves with the same account, so here it is the KPI targets right that
        // does.
        kpiCapabilities(d, false, true);
        auto entry = startState<ManagementCompanyConfigurationEntryState>(d, [&d](ManagementCompanyConfigurationEntryState &s) {
            s.setSession(QVariant::fromValue(d.session));
        });
        QVERIFY(pumpUntil([&] { return entry->shown(); }));
        d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return !entry->shown(); }));
    }

    // With an additional branch the KPI owner of the home branch offers nothing.
    void theEntryIgnoresTheKpiOwnerInAnAdditionalBranch()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("giamdoc")));
        refuseAttendanceSettings(d);
        auto entry = startState<ManagementCompanyConfigurationEntryState>(d, [&d](ManagementCompanyConfigurationEntryState &s) {
            s.setSession(QVariant::fromValue(d.session));
        });
        // Attendance is refused, so the entry rests on the sample's KPI answer. It has to be seen
        // first, or its absence after the switch would prove nothing.
        QVERIFY(pumpUntil([&] { return entry->shown(); }));
        selectBranch(d, 4, false);
        QVERIFY(pumpUntil([&] { return !entry->shown(); }));
    }

    void theEntryShowsNothingWithoutAGrant()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        refuseAttendanceSettings(d);
        kpiCapabilities(d, false, false);
        auto entry = startState<ManagementCompanyConfigurationEntryState>(d, [&d](ManagementCompanyConfigurationEntryState &s) {
            s.setSession(QVariant::fromValue(d.session));
        });
        // An entry that has not asked yet is hidden as well. Waiting for the KPI request makes
        // sure the check below comes after the question was put.
        pumpUntil([&] { return !d.server->backend().requestsTo(QStringLiteral("/api/v1/kpi/rewards")).isEmpty(); });
        pumpEvents();
        QVERIFY(!entry->shown());
        // The reward rules right is handed in from outside and not read by the entry, so it shows
        // at once, without pumping events.
        entry->setRewardRules(true);
        QVERIFY(entry->shown());
    }

    // The channel connections.

    void statusWordsAreComparedExactly_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        // Several words share a text, such as disabled and suspended. The last three rows are near
        // misses: a capital letter, a leading space and an empty word match nothing and read as
        // unknown.
        const std::pair<const char *, const char *> rows[] = {
            {"connected", "Đã kết nối"},       {"verified", "Đã xác minh"},      {"active", "Đang hoạt động"},
            {"pending", "Đang chờ xác minh"},  {"disabled", "Đã tạm dừng"},      {"suspended", "Đã tạm dừng"},
            {"expired", "Đã hết hạn"},         {"unverified", "Chưa xác minh"},  {"disconnected", "Mất kết nối"},
            {"offline", "Mất kết nối"},        {"unconfigured", "Chưa cấu hình"}, {"not_configured", "Chưa cấu hình"},
            {"error", "Kênh đang gặp lỗi"},    {"Connected", "Chưa xác định"},   {" connected", "Chưa xác định"},
            {"", "Chưa xác định"}};
        // A row needs a name, so the empty word is given one. The texts are UTF-8 and have to be
        // decoded as such.
        for (const auto &[word, text] : rows)
            QTest::newRow(*word ? word : "empty") << QString::fromUtf8(word) << QString::fromUtf8(text);
    }
    void statusWordsAreComparedExactly()
    {
        QFETCH(QString, word);
        QFETCH(QString, text);
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        // The same word goes to both channels. The empty display name keeps the official account
        // to its status line, and connected is false because true would win over the word.
        setChannels(d, json::object{{"checked_at", "2027-01-01T02:30:00Z"},
                                    {"oa", json::object{{"display_name", ""}, {"status", word.toStdString()}}},
                                    {"personal", json::object{{"connected", false}, {"status", word.toStdString()}}}});
        auto c = channels(d);
        QCOMPARE(c->body(), ManagementChannelConnectionsState::Body::Status);
        QCOMPARE(c->officialAccountLines(), text);
        QCOMPARE(c->personalLine(), text);
    }

    void theCardsRead_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("oa");
        QTest::addColumn<QString>("personal");
        QTest::newRow("sample") << "" << "Đã xác minh\nTuyển dụng Vudar\nXác minh lúc 20/12/2026 15:15" << "Đang chờ xác minh";
        // A missing official account counts as not configured, while a missing personal channel is
        // merely unknown.
        QTest::newRow("both absent") << R"({"checked_at": "2027-01-01T02:30:00Z"})" << "Chưa cấu hình" << "Chưa xác định";
        QTest::newRow("connected wins over the word")
            << R"({"checked_at": "2027-01-01T02:30:00Z", "personal": {"connected": true, "status": "offline"}})"
            << "Chưa cấu hình" << "Đã kết nối";
        // A name made of a single space counts as no name, and without a verification time that
        // line is left out too. Only the status line remains.
        QTest::newRow("suspended, no name, no check")
            << R"({"checked_at": "2027-01-01T02:30:00Z", "oa": {"display_name": " ", "status": "suspended"}})"
            << "Đã tạm dừng" << "Chưa xác định";
    }
    void theCardsRead()
    {
        QFETCH(QString, answer);
        QFETCH(QString, oa);
        QFETCH(QString, personal);
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        setChannels(d, answer.isEmpty() ? json::object{} : json::parse(answer.toStdString()).as_object());
        auto c = channels(d);
        QCOMPARE(c->body(), ManagementChannelConnectionsState::Body::Status);
        // The server sends 02:30 UTC and the page shows 09:30, seven hours ahead. The sample
        // carries the same time, so the check holds for every row.
        QCOMPARE(c->checkedLine(), QStringLiteral("Đã kiểm tra lúc 01/01/2027 09:30"));
        QCOMPARE(c->officialAccountLines(), oa);
        QCOMPARE(c->personalLine(), personal);
    }

    void failuresOfTheStatus_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("body");
        QTest::addColumn<QString>("message");
        // 403 and 404 both read as a denial with no message to check. A server error shows the
        // server's own text, and an answer that cannot be read shows a fixed one.
        QTest::newRow("403") << "forbidden" << int(ManagementChannelConnectionsState::Body::Denied) << "";
        QTest::newRow("404") << "missing" << int(ManagementChannelConnectionsState::Body::Denied) << "";
        QTest::newRow("500") << "failing" << int(ManagementChannelConnectionsState::Body::Failed) << "ERP đang bận, hãy thử lại.";
        QTest::newRow("malformed") << "channels-malformed" << int(ManagementChannelConnectionsState::Body::Failed)
                                   << "ERP trả về trạng thái kết nối không hợp lệ.";
    }
    void failuresOfTheStatus()
    {
        QFETCH(QString, rule);
        QFETCH(int, body);
        QFETCH(QString, message);
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        // The rule is set before the state starts, so that its first status read meets it.
        d.breakNext(rule.toLatin1().constData());
        auto c = channels(d);
        QCOMPARE(int(c->body()), body);
        if (!message.isEmpty())
            QCOMPARE(c->error().value<widgets::PanelError>().message, message);
        // The retry asks for the catalogue and the status again.
        c->refresh();
        QVERIFY(pumpUntil([&] { return c->body() == ManagementChannelConnectionsState::Body::Status; }));
        // The failed read and the retry make two. A third would mean that the page also asks on
        // its own.
        QCOMPARE(d.requests(QStringLiteral("/channel-connections"), "GET").size(), 2);
    }

    void aMoveOfTheAccessRevisionAsksAgain()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        auto c = channels(d);
        QCOMPARE(c->body(), ManagementChannelConnectionsState::Body::Status);
        setChannels(d, json::object{{"checked_at", "2027-01-01T03:00:00Z"}});
        d.invalidateAccess();
        // The body was Status before the move, so it cannot prove a new read by itself. The
        // sample's account is verified, and only the new answer, which has no account in it, gives
        // this text.
        QVERIFY(pumpUntil([&] { return c->body() == ManagementChannelConnectionsState::Body::Status
                                       && c->officialAccountLines() == QStringLiteral("Chưa cấu hình"); }));
        QCOMPARE(d.requests(QStringLiteral("/channel-connections"), "GET").size(), 2);
    }

    void aCatalogueWithoutChannelsAsksNoStatus()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        grantCatalog(d, {"branch_kpi_targets"});
        auto c = channels(d);
        // The catalogue decides first: without the right to the channels the page is denied and
        // the status is never requested.
        QCOMPARE(c->body(), ManagementChannelConnectionsState::Body::Denied);
        QVERIFY(d.requests(QStringLiteral("/channel-connections"), "GET").isEmpty());
    }

    void aDirectorOrOfflineAsksNothing()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("giamdoc")));
        auto c = channels(d);
        // Channel connections are not for a director, and the page ends in the same body as after
        // a change of session.
        QCOMPARE(c->body(), ManagementChannelConnectionsState::Body::SessionChanged);
        // A second demo with its own server, so the requests counted at the end belong to the
        // offline admin alone.
        ManagementDemo admin;
        QVERIFY(admin.signIn(QStringLiteral("quantri")));
        // The connection is cut after the sign-in, which needs it, and before the state starts, so
        // the page has nothing loaded to fall back on.
        admin.g.connectivity->set(false);
        pumpEvents();
        auto offline = channels(admin);
        QCOMPARE(offline->body(), ManagementChannelConnectionsState::Body::Offline);
        QVERIFY(admin.requests(QStringLiteral("/channel-connections"), "GET").isEmpty());
    }
};

// Creates the application object before the tests run; pumping events and loading QML both depend
// on it.
QTEST_MAIN(ManagementConfigurationDemoServerTest)
#include "management_configuration_demo_server_test.moc"
