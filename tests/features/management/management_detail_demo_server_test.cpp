// The record detail over the fake server's detail records: which buttons each record offers, the
// one save step's outcomes, the dialogs that turn to a notice once the access moved, the vendor
// approval's password, the session latch and a support request going offline.

#include "core/management/support_detail_refresh.h"
#include "core/network/api_failure.h"
#include "features/documents/management_file_upload_state.h"
#include "features/management/detail/management_detail_state.h"
#include "features/management/management_pages.h"
#include "features/management/management_design.h"
#include "management_demo.h"
#include "runtime/app_lifecycle.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Drives the management record detail against the fake server and checks what it shows, what it
// sends and when it reads again. A Detail signs in, configures a ManagementDetailState the way a
// page would and waits for its first read, leaving `state` null if any of that fails, which is why
// the tests check it before use. Actions then run through the state, prompts are answered by
// popping the navigator with a result, and the outcome is read from three places: the state
// itself, the `changes` counter and the requests the server recorded. Work is asynchronous, so a
// check normally follows a wait on a condition.
struct Detail {
    // Declared first so that it is destroyed last: the page and the state below use its host,
    // container handle and navigator.
    ManagementDemo d;
    QObject page;
    std::optional<rt::RouteId> route;
    std::unique_ptr<ManagementDetailState> state;
    // Counts the calls of the onChanged callback, which is how the detail tells its list that
    // something was modified.
    int changes = 0;

    // With `onRoute` the detail stands on a route of its own, which the pages it opens cover.
    Detail(const QString &login, ManagementModule module, qint64 id,
           ManagementOfficerSection section = ManagementOfficerSection::profile, bool onRoute = false)
    {
        // The state is created on `page`, so its host lookup has to climb from there; as a child
        // of d.host it can reach the link that ManagementDemo attached.
        page.setParent(&d.host);
        if (!d.signIn(login))
            return;
        // Here the page gets a link of its own with the id of the pushed route, so the state can
        // tell whether its route is on top or covered. The navigator then starts at depth 1
        // instead of 0.
        if (onRoute) {
            rt::HostLink *link = rt::HostLink::attach(&page);
            link->setNavigator(&d.navigator);
            route = d.navigator.pushPage(QStringLiteral("qrc:/qt/qml/Vudar/Management/ManagementDetailPage.qml"));
            link->setRouteId(*route);
        }
        state = std::make_unique<ManagementDetailState>(&page);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setModule(module);
        state->setRecordId(id);
        state->setInitialSection(int(section));
        state->setOnChanged([this] { ++changes; });
        // Comes after the setters, in the order QML uses: properties are assigned first, then
        // completion is signalled. The first read needs the container, session, module and record
        // id to be in place.
        state->componentComplete();
        // A first read that doesn't finish in time ends like a failed sign-in, with a null state,
        // so one QVERIFY(t.state) in the test covers both.
        if (!settle())
            state.reset();
    }
    ~Detail()
    {
        // The state must go while the handle and navigator in `d` are alive. The page is then
        // detached from the host, and the pump lets pending events finish before the members are
        // destroyed.
        state.reset();
        page.setParent(nullptr);
        pumpEvents();
    }
    // Covers both reads and writes, because a write may be followed by a reload. It holds as soon
    // as neither is running, so it says nothing about work that has yet to start.
    bool settle() { return pumpUntil([this] { return !state->loading() && !state->busy(); }); }
    QString path() const
    {
        // Gives the path below the management prefix, a module segment plus the id, for example
        // "/…/9201". ManagementDemo::requests adds the prefix, and tests append "/status" or
        // "/assignee" for the sub-resources.
        return QStringLiteral("/") + managementModuleSegment(state->module()) + u'/' + QString::number(state->recordId());
    }
    QStringList actionKeys() const
    {
        // Keeps the order of shownActions(), so comparing the result with a list checks the order
        // of the buttons as well as their presence.
        QStringList keys;
        for (const ManagementDetailAction &action : state->shownActions())
            keys.push_back(action.key);
        return keys;
    }
    QString label(const QString &key) const
    {
        for (const ManagementDetailAction &action : state->shownActions()) {
            if (action.key == key)
                return action.label;
        }
        return {};
    }
    // The question the detail put on the navigator.
    ManagementDetailPrompt *awaitPrompt()
    {
        // A prompt is one more navigator entry. With a route of its own the detail already
        // occupies the first, so the prompt makes the depth 2; without one it makes it 1. A
        // timeout gives null.
        const int depth = route ? 2 : 1;
        return pumpUntil([this, depth] { return d.navigator.depth() == depth && state->prompt(); }) ? state->prompt() : nullptr;
    }
};

// What an officer tab shows, one line a piece: "tile:" with the tap's key (or "-"), title and
// subtitle; "field:", "offboard:", "number:", "view:" and "replace:".
QStringList tabLines(const ManagementDetailState &state)
{
    // Flattens the tab into strings so a table row can name lines that must or must not appear.
    // The offboarding notice comes first, then the identity card, the officer tiles, the account
    // tiles and the fields.
    QStringList lines;
    const auto tiles = [&lines](const QVariantList &rows) {
        for (const QVariant &row : rows) {
            const QVariantMap tile = row.toMap();
            // A tile without a key can't be opened and is written with "-". That separates a plain
            // notice such as "tile:-|Chờ khóa do nghỉ việc|…" from a tile that can be tapped, even
            // if the titles are the same.
            const QString key = tile.value(QStringLiteral("key")).toString();
            lines.push_back(QStringLiteral("tile:") + (key.isEmpty() ? QStringLiteral("-") : key) + u'|'
                            + tile.value(QStringLiteral("title")).toString() + u'|' + tile.value(QStringLiteral("subtitle")).toString());
        }
    };
    // An invalid QVariant means the tab has no such block, so nothing is added. The identity card
    // below follows the same rule.
    if (const QVariant lock = state.offboard(); lock.isValid())
        lines.push_back(QStringLiteral("offboard:") + lock.toMap().value(QStringLiteral("title")).toString() + u'|'
                        + lock.toMap().value(QStringLiteral("subtitle")).toString());
    if (const QVariant card = state.identityCard(); card.isValid()) {
        const QVariantMap map = card.toMap();
        lines.push_back(QStringLiteral("number:") + map.value(QStringLiteral("maskedNumber")).toString());
        for (const QVariant &side : map.value(QStringLiteral("viewSides")).toList())
            lines.push_back(QStringLiteral("view:") + side.toMap().value(QStringLiteral("label")).toString());
        for (const QVariant &side : map.value(QStringLiteral("replaceSides")).toList())
            lines.push_back(QStringLiteral("replace:") + side.toMap().value(QStringLiteral("label")).toString());
    }
    tiles(state.officerTiles());
    tiles(state.accountTiles());
    for (const QVariant &row : state.fields())
        lines.push_back(QStringLiteral("field:") + row.toMap().value(QStringLiteral("label")).toString() + u'='
                        + row.toMap().value(QStringLiteral("value")).toString());
    return lines;
}

ManagementDetailState::Action failingWith(const ApiFailure &failure)
{
    // The API argument goes unused, so no request is sent. The co_return after the throw is not
    // reached, but it makes the lambda a coroutine, and the failure therefore surfaces when the
    // task is awaited, as it would for a real write.
    return [failure](ErpManagementApiPtr) -> QCoro::Task<> {
        failure.rethrow();
        co_return;
    };
}

} // namespace

// Apart from the lifecycle singleton, the slots share no state: each one builds its own server and
// container, so a deletion or status change in one doesn't alter the records another one reads.
class ManagementDetailDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // The lifecycle is one object for the whole process. Qt Test runs this after each test
    // function and data row, so a test that stops while the app is reported hidden doesn't leave
    // the next ones in the background.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void eachRecordOffersWhatItAllows_data()
    {
        // The module travels as an int and is cast back in the test, which spares the enum a
        // metatype registration. `actions` is compared in order, and deleteShown is separate
        // because deletion isn't one of the action buttons.
        QTest::addColumn<int>("moduleIndex");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("deleteShown");
        QTest::addColumn<QString>("onOffLabel");
        using M = ManagementModule;
        QTest::newRow("customer") << int(M::companies) << qint64(9201)
                                  << QStringList{"edit", "customerActive", "logo", "recordStatus"} << true << "Tạm khóa";
        // With the active flag null the record offers no on/off button, since there is no known
        // state to switch from; editing, the logo and the record status remain.
        QTest::newRow("customer with active null") << int(M::companies) << qint64(9202) << QStringList{"edit", "logo", "recordStatus"}
                                                   << true << "";
        // Without a fingerprint nothing that writes is offered, neither an action nor the
        // deletion, though the record itself is still shown.
        QTest::newRow("customer without fingerprint") << int(M::companies) << qint64(9203) << QStringList{} << false << "";
        QTest::newRow("legal entity") << int(M::legalEntities) << qint64(9301) << QStringList{"edit", "legalStatus", "logo"} << true
                                      << "Tạm khóa";
        // Same idea as the null flag: a status that is neither active nor inactive has no opposite
        // to switch to, so legalStatus is missing while edit and logo stay.
        QTest::newRow("legal entity neither active nor inactive") << int(M::legalEntities) << qint64(9302)
                                                                  << QStringList{"edit", "logo"} << true << "";
        QTest::newRow("inactive legal entity") << int(M::legalEntities) << qint64(9303) << QStringList{"edit", "legalStatus", "logo"}
                                               << true << "Bật pháp nhân";
        QTest::newRow("contract") << int(M::contracts) << qint64(9401) << QStringList{"edit"} << true << "";
        // Editing needs values to start from. Without them the edit button goes, but deletion
        // stays, so the two are decided independently.
        QTest::newRow("contract with empty edit values") << int(M::contracts) << qint64(9402) << QStringList{} << true << "";
        // The two support rows differ in the side the user is on. The operator can change status,
        // classification and assignee and may delete; the requester can reply and close, and has
        // no deletion.
        QTest::newRow("support, operator side") << int(M::support) << qint64(9601)
                                                << QStringList{"reply", "attach", "supportStatus", "classify", "assign"} << true << "";
        QTest::newRow("support, requester side") << int(M::support) << qint64(9602) << QStringList{"reply", "requesterClose"}
                                                 << false << "";
        QTest::newRow("officer") << int(M::officers) << qint64(9101) << QStringList{"edit", "recordStatus"} << true << "";
    }

    void eachRecordOffersWhatItAllows()
    {
        QFETCH(int, moduleIndex);
        const ManagementModule module = ManagementModule(moduleIndex);
        QFETCH(qint64, id);
        QFETCH(QStringList, actions);
        QFETCH(bool, deleteShown);
        QFETCH(QString, onOffLabel);
        Detail t(QStringLiteral("quantri"), module, id);
        QVERIFY(t.state);
                QCOMPARE(t.state->body(), ManagementDetailState::Body::Record);
        QCOMPARE(t.actionKeys(), actions);
        // actions() and shownActions() are separate accessors and must agree on whether there is
        // anything to offer.
        QCOMPARE(t.state->actions().isEmpty(), actions.isEmpty());
        QCOMPARE(t.state->deleteShown(), deleteShown);
        // The on/off action has a different key per module: legalStatus for legal entities and
        // customerActive for customers. For the inactive entity 9303 the lookup is legalStatus and
        // the label must be the enabling one, "Bật pháp nhân".
        if (!onOffLabel.isEmpty())
            QCOMPARE(t.label(module == ManagementModule::legalEntities ? QStringLiteral("legalStatus") : QStringLiteral("customerActive")), onOffLabel);
        // The label is the verb plus the module's noun, so this checks that the button names the
        // same kind of record the detail shows.
        if (actions.contains(QStringLiteral("edit")))
            QCOMPARE(t.label(QStringLiteral("edit")), QStringLiteral("Sửa ") + recordNoun(module));
    }

    void theDocumentScopeAndLinksFollowTheRecord()
    {
        Detail customer(QStringLiteral("quantri"), ManagementModule::companies, 9201);
        QVERIFY(customer.state);
        QCOMPARE(customer.state->documentsLabel(), QStringLiteral("Tài liệu hợp đồng"));
        QVERIFY(customer.state->sitesShown());
        QVERIFY(customer.state->needsShown());
        QVERIFY(customer.state->logoShown());
        // The customer detail has no route of its own here, so the sites page becomes entry 0 and
        // its properties can be read from there.
        customer.state->openSites();
        QVERIFY(pumpUntil([&] { return customer.d.navigator.depth() == 1; }));
        // The customer's own sites page.
        QCOMPARE(customer.d.navigator.entry(0).value(QStringLiteral("properties")).toMap().value(QStringLiteral("customerId")).toLongLong(), 9201);
        // Closes the sites page and lets the detail take in its return before the second Detail is
        // built.
        customer.d.navigator.pop();
        pumpEvents();

        Detail officer(QStringLiteral("quantri"), ManagementModule::officers, 9102, ManagementOfficerSection::account);
        QVERIFY(officer.state);
        QVERIFY(officer.state->fields().isEmpty());
        QVERIFY(officer.state->actions().isEmpty());
        // The section changes on the spot: the checks that follow need no pump and no new read,
        // because the tabs are views of one loaded record.
        officer.state->selectSection(int(ManagementOfficerSection::profile));
        QVERIFY(officer.state->noFieldsShown());
        QCOMPARE(officer.actionKeys(), (QStringList{"edit", "recordStatus"}));
        officer.state->selectSection(int(ManagementOfficerSection::documents));
        QVERIFY(officer.state->noDocumentsShown());
        QVERIFY(officer.state->actions().isEmpty());
    }

    void saveChangeOutcomes_data()
    {
        // Each row pairs a server rule with four effects: the status to expect, whether the list
        // is told, whether the detail reads again and whether the access revision moves.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("reloaded");
        QTest::addColumn<bool>("invalidated");
        QTest::newRow("success") << "" << 0 << 1 << true << false;
        // A denial means the rights held by the client are out of date, so the revision is raised
        // and the record read again. The list isn't told, as nothing was stored.
        QTest::newRow("403") << "forbidden" << 403 << 0 << true << true;
        // A conflict means the record changed elsewhere: the detail reads the current version,
        // while the access rights stay valid.
        QTest::newRow("409") << "conflict" << 409 << 0 << true << false;
        // A plain server error says nothing about the record or the rights, so the detail keeps
        // what it has and just shows the message.
        QTest::newRow("500") << "error" << 500 << 0 << false << false;
    }

    // The legal entity's status: a failure the write keeps as it is.
    void saveChangeOutcomes()
    {
        QFETCH(QString, rule);
        QFETCH(int, status);
        QFETCH(int, changes);
        QFETCH(bool, reloaded);
        QFETCH(bool, invalidated);
        Detail t(QStringLiteral("quantri"), ManagementModule::legalEntities, 9301);
        QVERIFY(t.state);
        if (!rule.isEmpty())
            t.d.breakNext(rule.toLatin1().constData());
        // The counters are taken right before the write, and later checks look for growth and not
        // for a fixed number, so reads made while opening the detail don't matter.
        const int reads = t.state->reads();
        const qint64 revision = t.d.revision();
        const AuthSessionPtr session = t.d.session;
        // Copied, because the reload after the write may replace the item the state holds while
        // the write is still using it.
        const ManagementItem item = *t.state->item();
        // The write comes with the access revision it was started under. That lets the state
        // recognise a result that arrives after the access has moved.
        t.state->saveChange([session, item](ErpManagementApiPtr api) { return api->changeLegalStatus(session, item, false); },
                            t.state->accessRevision());
        // Must hold before any event is processed. If busy were set later, settle() could be
        // satisfied before the write had begun.
        QVERIFY(t.state->busy());
        QVERIFY(t.settle());
        QCOMPARE(t.changes, changes);
        QCOMPARE(t.state->reads() > reads, reloaded);
        QCOMPARE(t.d.revision() > revision, invalidated);
        QCOMPARE(t.d.snackBars.showing(), status != 0);
        // Exactly one PATCH in each row, the failing ones included: the detail doesn't repeat a
        // write by itself.
        QCOMPARE(t.d.requests(t.path() + QStringLiteral("/status"), "PATCH").size(), 1);
        // After a success the shown status comes from the reload, so "inactive" proves both that
        // the server stored the change and that the detail took it over.
        if (status == 0)
            QCOMPARE(t.state->item()->status, QStringLiteral("inactive"));
    }

    void anUnconfirmedWriteRefreshesTheListAndTheRecord_data()
    {
        // "Unverified" failures leave open whether the server stored the change. For the kinds
        // listed first the detail therefore treats the data as possibly changed: it tells the list
        // and reads the record again.
        QTest::addColumn<int>("kind");
        QTest::newRow("officer status") << int(ApiFailure::Kind::managementOfficerStatusUnverified);
        QTest::newRow("support edit") << int(ApiFailure::Kind::managementSupportEditUnverified);
        QTest::newRow("support close") << int(ApiFailure::Kind::managementSupportCloseUnverified);
        QTest::newRow("customer status") << int(ApiFailure::Kind::managementCustomerStatusUnverified);
        QTest::newRow("legal status") << int(ApiFailure::Kind::managementLegalStatusUnverified);
        QTest::newRow("deletion") << int(ApiFailure::Kind::managementDeletionUnverified);
        // Not one of them: shown, nothing more.
        QTest::newRow("customer save") << int(ApiFailure::Kind::managementCustomerSaveUnverified);
    }

    void anUnconfirmedWriteRefreshesTheListAndTheRecord()
    {
        QFETCH(int, kind);
        // One customer record serves for all kinds. The write fails before it reaches the API, so
        // the kind of failure is what matters and not the module it would normally belong to.
        Detail t(QStringLiteral("quantri"), ManagementModule::companies, 9201);
        QVERIFY(t.state);
        std::optional<ApiFailure> failure;
        // The table carries the kind as an int, and this turns it back into a failure object. The
        // default branch stands for the customer save, the row that must not refresh; a new kind
        // added to the table needs a case here.
        switch (ApiFailure::Kind(kind)) {
        case ApiFailure::Kind::managementOfficerStatusUnverified: failure = ManagementOfficerStatusUnverified(); break;
        case ApiFailure::Kind::managementSupportEditUnverified: failure = ManagementSupportEditUnverified(); break;
        case ApiFailure::Kind::managementSupportCloseUnverified: failure = ManagementSupportCloseUnverified(); break;
        case ApiFailure::Kind::managementCustomerStatusUnverified: failure = ManagementCustomerStatusUnverified(); break;
        case ApiFailure::Kind::managementLegalStatusUnverified: failure = ManagementLegalStatusUnverified(); break;
        case ApiFailure::Kind::managementDeletionUnverified: failure = ManagementDeletionUnverified(); break;
        default: failure = ManagementCustomerSaveUnverified(); break;
        }
        const bool refreshed = ApiFailure::Kind(kind) != ApiFailure::Kind::managementCustomerSaveUnverified;
        const int reads = t.state->reads();
        t.state->saveChange(failingWith(*failure), t.state->accessRevision());
        QVERIFY(t.settle());
        // The message appears for each kind, refreshed or not, so the user learns that the outcome
        // is unconfirmed.
        QCOMPARE(t.d.snackBars.text(), failure->message());
        QCOMPARE(t.changes, refreshed ? 1 : 0);
        QCOMPARE(t.state->reads() > reads, refreshed);
    }

    // A write that breaks in some other way ends as the write's own failure, not as an escape.
    void aWriteThatFailsOtherwiseEndsItsBusyState()
    {
        Detail t(QStringLiteral("quantri"), ManagementModule::companies, 9201);
        QVERIFY(t.state);
        const int reads = t.state->reads();
        // An exception that is no ApiFailure must not escape from the state. It is shown as an
        // invalid response, and as nothing points to a stored change, there is no reload and no
        // word to the list.
        t.state->saveChange([](ErpManagementApiPtr) -> QCoro::Task<> {
            throw std::runtime_error("hỏng");
            co_return;
        },
                            t.state->accessRevision());
        // Waits for busy alone: if the exception got past the state, the flag would stay set and
        // this would time out.
        QVERIFY(pumpUntil([&] { return !t.state->busy(); }));
        QCOMPARE(t.d.snackBars.text(), ApiFailure::invalidResponse().message());
        QCOMPARE(t.changes, 0);
        QCOMPARE(t.state->reads(), reads);
    }

    void aWriteDoneAfterABranchSwitchIsDropped()
    {
        Detail t(QStringLiteral("giamdoc"), ManagementModule::companies, 9201);
        QVERIFY(t.state);
        const AuthSessionPtr session = t.d.session;
        const ManagementItem item = *t.state->item();
        t.state->saveChange([session, item](ErpManagementApiPtr api) { return api->setCustomerActive(session, item, false); },
                            t.state->accessRevision());
        // The branch is switched with no event processing in between, so the answer to the write
        // can't have been handled yet. When it does arrive, the revision it was started under is
        // no longer the current one.
        t.d.g.container->read(managementBranchSelectionProvider.notifier())
            ->select(session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        // Two waits for two pieces of work: first the write ends, then the read that the branch
        // switch itself causes.
        QVERIFY(pumpUntil([&] { return !t.state->busy(); }));
        QVERIFY(t.settle());
        // Stored, but nothing of it reaches the page or the list.
        QCOMPARE(t.d.requests(t.path() + QStringLiteral("/status"), "PATCH").size(), 1);
        QCOMPARE(t.changes, 0);
        QVERIFY(!t.d.snackBars.showing());
        // The page itself reads again under the new revision, for the new branch.
        const QList<RecordedRequest> gets = t.d.requests(t.path(), "GET");
        // The last GET has to carry the id of the branch just selected, 4. A read still using the
        // old branch would show data the page is no longer meant to display.
        QCOMPARE(gets.last().header("X-ZOZ-Management-Branch"), QByteArray("4"));
    }

    void aConfirmationTurnsToANoticeOnceTheAccessMoved()
    {
        Detail t(QStringLiteral("quantri"), ManagementModule::companies, 9201);
        QVERIFY(t.state);
        t.state->runAction(QStringLiteral("customerActive"));
        ManagementDetailPrompt *prompt = t.awaitPrompt();
        QVERIFY(prompt);
        QCOMPARE(prompt->title(), QStringLiteral("Tạm khóa khách hàng?"));
        QVERIFY(prompt->allowed());
        // Attached before the access moves, so the signal can't be missed.
        QSignalSpy moved(prompt, &ManagementDetailPrompt::changed);
        t.d.invalidateAccess();
        // The view hears of it, so its buttons change with it.
        QVERIFY(pumpUntil([&] { return moved.count() > 0 && !prompt->allowed(); }));
        QCOMPARE(prompt->blockedText(), QStringLiteral("Quyền hoặc dữ liệu đã thay đổi. Hãy mở lại chi tiết."));
        // With the access moved, confirm() refuses, so a view that passes its result on to the
        // navigator closes the dialog with a no.
        QVERIFY(!prompt->confirm());
        // Even a forced yes sends nothing.
        t.d.navigator.pop(true);
        // The popped "true" skips the dialog's own check. That nothing is sent shows that the
        // state checks the revision again after the dialog has closed.
        QVERIFY(t.settle());
        QVERIFY(t.d.requests(t.path() + QStringLiteral("/status"), "PATCH").isEmpty());
        QCOMPARE(t.changes, 0);
    }

    void aConfirmedSoftDeleteTellsTheList()
    {
        Detail t(QStringLiteral("quantri"), ManagementModule::officers, 9101);
        QVERIFY(t.state);
        QCOMPARE(t.state->deleteLabel(), QStringLiteral("Xóa mềm hồ sơ"));
        // Deletion runs through the menu and not through runAction, in line with deleteShown being
        // separate from the action list.
        t.state->openMenuEntry(QStringLiteral("delete"));
        ManagementDetailPrompt *prompt = t.awaitPrompt();
        QVERIFY(prompt);
        QCOMPARE(prompt->title(), QStringLiteral("Xóa mềm hồ sơ?"));
        QCOMPARE(prompt->message(), QStringLiteral("Thao tác này sẽ xóa mềm hồ sơ nhân sự khỏi danh sách và giữ lại lịch sử."));
        QCOMPARE(prompt->confirmLabel(), QStringLiteral("Xóa mềm hồ sơ"));
        // The result of confirm() is what the navigator returns to the waiting state, so the
        // prompt's own check decides whether the deletion goes ahead.
        t.d.navigator.pop(prompt->confirm());
        QVERIFY(pumpUntil([&] { return t.changes == 1; }));
        QCOMPARE(t.d.requests(t.path(), "DELETE").size(), 1);
    }

    void cancellingTheResignationSendsNothing()
    {
        Detail t(QStringLiteral("quantri"), ManagementModule::officers, 9101);
        QVERIFY(t.state);
        t.state->runAction(QStringLiteral("recordStatus"));
        ManagementDetailPrompt *sheet = t.awaitPrompt();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("Đổi trạng thái hồ sơ nhân sự"));
        QCOMPARE(sheet->options().size(), 2);
        // The sheet offers two states. Index 1 is the one that needs a second dialog, so choosing
        // it must not send anything yet.
        t.d.navigator.pop(sheet->choose(1));
        // The resignation dialog replaces the sheet; closing it cancels.
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 1 && !t.state->prompt(); }));
        // Popping without a value is the same as dismissing the dialog, and the state has to read
        // a missing result as a cancel.
        t.d.navigator.pop();
        QVERIFY(t.settle());
        // One more round of events gives a request sent by mistake the chance to reach the server
        // before the list is checked.
        pumpEvents();
        QVERIFY(t.d.requests(t.path() + QStringLiteral("/status"), "PATCH").isEmpty());
        QVERIFY(!t.state->busy());
    }

    void theVendorApprovalChecksItsFormAndWipesThePassword()
    {
        Detail t(QStringLiteral("quantri"), ManagementModule::officers, 9101);
        QVERIFY(t.state);
        QVERIFY(t.state->vendorShown());
        t.state->approveVendor();
        ManagementDetailPrompt *form = t.awaitPrompt();
        QVERIFY(form);
        QVERIFY(form->passwordShown());
        QCOMPARE(form->lines(), (QStringList{"Nguyễn Thu Hà", "Tên đề nghị: Nguyễn Thu Hà", "Tổ chức: Nhân Lực Sao Việt"}));
        // Blanks alone don't count as a reason. Both fields are checked in one attempt, so the
        // user sees the two errors together.
        form->reason()->setText(QStringLiteral("   "));
        QVERIFY(!form->confirm());
        QCOMPARE(form->reason()->error(), QStringLiteral("Nhập lý do duyệt."));
        QCOMPARE(form->password()->error(), QStringLiteral("Nhập mật khẩu xác nhận."));
        form->reason()->setText(QString(501, u'x'));
        QVERIFY(!form->confirm());
        form->reason()->setText(QStringLiteral("Đủ hồ sơ pháp lý"));
        // The password comes from the server's own data, so the form is filled with the value the
        // server will compare against and the test needs no copy of it.
        const demo::DemoUser *admin = t.d.server->data().userByLogin(QStringLiteral("quantri"));
        form->password()->setText(admin->password);
        QVERIFY(form->confirm());
        // The state may delete the prompt once the navigator returns, so it is watched through a
        // QPointer. If it still exists later, its password field must have been cleared.
        QPointer<ManagementDetailPrompt> kept(form);
        t.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return t.changes == 1; }));
        QVERIFY(t.settle());
        if (kept)
            QVERIFY(kept->password()->text().isEmpty());
        const QList<RecordedRequest> posts = t.d.requests(t.path(), "POST");
        // One POST in total: the refused confirmations above sent nothing, and the accepted one
        // was sent once.
        QCOMPARE(posts.size(), 1);
        // The approval button disappears after the reload, as the record no longer has anything to
        // approve.
        QVERIFY(!t.state->vendorShown());
    }

    void anOpenRequestRereadsItselfInPlaceOnEachTick()
    {
        Detail t(QStringLiteral("quantri"), ManagementModule::support, 9601);
        QVERIFY(t.state);
        const ManagementItem item = *t.state->item();
        // The assignee is changed through the API, past the detail, so the state can't know of it
        // until a tick makes it read.
        waitForTask(t.d.api()->assignSupport(t.d.session, item, 102));
        const int reads = t.state->reads();
        const auto tick = [&] { t.d.g.container->read(supportDetailRefreshProvider.notifier())->tick(); };
        tick();
        QVERIFY(pumpUntil([&] { return t.state->item()->assigneeId == 102; }));
        // reads() stays the same although a GET was sent: a tick updates the item in place and
        // isn't counted as a full load, so the page doesn't fall back to its loading view.
        QCOMPARE(t.state->reads(), reads);
        QCOMPARE(t.d.requests(t.path(), "GET").last().header("X-VUR-Client"), QByteArray("duv-idida"));

        // In the background nothing is asked.
        const qsizetype gets = t.d.requests(t.path(), "GET").size();
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        tick();
        pumpEvents();
        QCOMPARE(t.d.requests(t.path(), "GET").size(), gets);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        QVERIFY(t.settle());

        // A failure other than a denial leaves the page as it is.
        t.d.breakNext("error");
        tick();
        // Requires at least two GETs beyond the count taken before hiding, one for the return to
        // the foreground and one for this tick: with 3 counted, 5 must have arrived. The in-flight
        // check makes sure the failed answer has also been handled, not just requested.
        QVERIFY(pumpUntil([&] { return t.d.requests(t.path(), "GET").size() > gets + 1 && t.state->supportReadsInFlight() == 0; }));
        QCOMPARE(t.state->body(), ManagementDetailState::Body::Record);

        // A denied one blocks it until the user reads again.
        t.d.breakNext("gone");
        tick();
        QVERIFY(pumpUntil([&] { return t.state->body() == ManagementDetailState::Body::Blocked; }));
        // Even the current revision isn't enough here: a blocked detail refuses use whatever the
        // access says.
        QVERIFY(!t.state->canUseDetail(t.state->accessRevision()));
        // The rule was set for one answer, so this read succeeds. It shows that a block ends
        // through the user's own reload.
        t.state->reload();
        QVERIFY(pumpUntil([&] { return t.state->body() == ManagementDetailState::Body::Record; }));
    }

    void theRequesterClosesAndTheOperatorAssigns()
    {
        Detail requester(QStringLiteral("quantri"), ManagementModule::support, 9602);
        QVERIFY(requester.state);
        QVERIFY(requester.state->requesterShown());
        QVERIFY(!requester.state->notesShown());
        requester.state->runAction(QStringLiteral("requesterClose"));
        ManagementDetailPrompt *confirm = requester.awaitPrompt();
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), QStringLiteral("Đóng yêu cầu hỗ trợ?"));
        QCOMPARE(confirm->confirmLabel(), QStringLiteral("Đóng yêu cầu"));
        requester.d.navigator.pop(confirm->confirm());
        QVERIFY(pumpUntil([&] { return requester.changes == 1; }));
        QVERIFY(requester.settle());
        // The status comes from the reload after closing: for the requester a closed request reads
        // "done".
        QCOMPARE(requester.state->item()->status, QStringLiteral("done"));

        Detail operatorSide(QStringLiteral("quantri"), ManagementModule::support, 9601);
        QVERIFY(operatorSide.state);
        operatorSide.state->runAction(QStringLiteral("classify"));
        ManagementDetailPrompt *form = operatorSide.awaitPrompt();
        QVERIFY(form);
        // The form opens on the record's present values, category 0 and priority 1. Saving stays
        // disabled until one differs, so choosing priority 0 is what enables it.
        QCOMPARE(form->categoryIndex(), 0);
        QCOMPARE(form->priorityIndex(), 1);
        QVERIFY(!form->saveEnabled());
        form->choosePriority(0);
        QVERIFY(form->saveEnabled());
        operatorSide.d.navigator.pop(form->confirm());
        QVERIFY(pumpUntil([&] { return operatorSide.changes == 1; }));
        QVERIFY(operatorSide.settle());
        // Index 0 of the priorities must arrive at the server as "normal", which ties the position
        // in the form to the stored value.
        QCOMPARE(operatorSide.state->item()->supportClassification->priority, QStringLiteral("normal"));
        // Reset so that the wait for changes == 1 further down refers to the assignment and isn't
        // satisfied by the classification just saved.
        operatorSide.changes = 0;
        QVERIFY(operatorSide.state);
        QVERIFY(operatorSide.state->markReadShown());
        QVERIFY(operatorSide.state->addNoteShown());
        operatorSide.state->runAction(QStringLiteral("assign"));
        ManagementDetailPrompt *sheet = operatorSide.awaitPrompt();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("Phân công hỗ trợ"));
        QCOMPARE(sheet->options().size(), 1);
        operatorSide.d.navigator.pop(sheet->choose(0));
        QVERIFY(pumpUntil([&] { return operatorSide.changes == 1; }));
        const QList<RecordedRequest> patches = operatorSide.d.requests(operatorSide.path() + QStringLiteral("/assignee"), "PATCH");
        QCOMPARE(patches.size(), 1);
        // Checks the body and not just the call: the single option on the sheet stands for user
        // 102, and that id has to be sent as a number.
        QCOMPARE(boost::json::parse(patches[0].body.toStdString()).at("assigned_user_id").as_int64(), 102);
    }

    void aCoveredDetailReadsAgainOnceItIsOnTop()
    {
        // Needs a route of its own: without one the state couldn't tell that the sites page lies
        // above it.
        Detail t(QStringLiteral("quantri"), ManagementModule::companies, 9201, ManagementOfficerSection::profile, true);
        QVERIFY(t.state);
        t.state->openSites();
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 2; }));
        const int reads = t.state->reads();
        t.d.invalidateAccess();
        pumpEvents();
        // While covered, the detail notes that the access moved but doesn't read, as nobody is
        // looking at it. The read is put off until the page above is closed.
        QCOMPARE(t.state->reads(), reads);
        // Guarded as they open: nothing opens under the old revision.
        t.d.navigator.pop();
        QVERIFY(pumpUntil([&] { return t.state->reads() > reads; }));
        QVERIFY(t.settle());
        // The state must have taken over the new revision with the read. Otherwise its actions
        // would go on being refused as outdated.
        QCOMPARE(t.state->accessRevision(), t.d.revision());
    }

    void aConfirmedDeleteClosesTheDetail()
    {
        Detail t(QStringLiteral("quantri"), ManagementModule::contracts, 9401, ManagementOfficerSection::profile, true);
        QVERIFY(t.state);
        t.state->openMenuEntry(QStringLiteral("delete"));
        ManagementDetailPrompt *prompt = t.awaitPrompt();
        QVERIFY(prompt);
        QCOMPARE(prompt->title(), QStringLiteral("Xóa hợp đồng?"));
        t.d.navigator.pop(prompt->confirm());
        // Depth 0 means two entries are gone, the prompt and the detail's own route. The list is
        // told once, although the detail that tells it is closing.
        QVERIFY(pumpUntil([&] { return t.changes == 1 && t.d.navigator.depth() == 0; }));
        QCOMPARE(t.d.requests(t.path(), "DELETE").size(), 1);
    }

    void aChangedAccountEndsThePageForGood()
    {
        Detail t(QStringLiteral("giamdoc"), ManagementModule::contracts, 9401);
        QVERIFY(t.state);
        // Signs another account in on the same container. The state keeps the session it was given
        // at the start and compares the signed-in account with that.
        QVERIFY(t.d.signIn(QStringLiteral("quantri")));
        QVERIFY(pumpUntil([&] { return t.state->body() == ManagementDetailState::Body::SessionChanged; }));
        QVERIFY(!t.state->canUseDetail(t.d.revision()));
        // The first account coming back doesn't revive the page: once a change was seen it stays
        // ended, and the user has to open the record anew.
        QVERIFY(t.d.signIn(QStringLiteral("giamdoc")));
        pumpEvents();
        QCOMPARE(t.state->body(), ManagementDetailState::Body::SessionChanged);
    }

    void aSupportRequestIsReadOnlyOnline()
    {
        Detail t(QStringLiteral("quantri"), ManagementModule::support, 9601);
        QVERIFY(t.state);
        const qint64 revision = t.d.revision();
        t.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return t.state->body() == ManagementDetailState::Body::Offline; }));
        // Losing the connection raises the access revision, so writes and dialogs begun while
        // online count as outdated too.
        QVERIFY(t.d.revision() > revision);
        QVERIFY(!t.state->refreshEnabled());
        const int reads = t.state->reads();
        t.state->reload();
        // Checked without pumping, since reload() has to turn the call down at once while offline.
        QCOMPARE(t.state->reads(), reads);
        t.d.g.connectivity->set(true);
        // The connection alone brings the record back; the detail reads again without a call to
        // reload().
        QVERIFY(pumpUntil([&] { return t.state->reads() > reads && t.state->body() == ManagementDetailState::Body::Record; }));
    }

    void eachOfficerTabShowsWhatTheRecordHolds_data()
    {
        // `shown` lines must appear and `absent` lines must not; other lines are ignored. A row
        // can therefore concentrate on one rule of a record that holds much more.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("section");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        using S = ManagementOfficerSection;
        const QString none = QStringLiteral("tile:-|Chưa có thao tác tài khoản khả dụng cho hồ sơ này.|");
        QTest::newRow("no account block") << qint64(9102) << int(S::account) << QStringList{none} << QStringList{};
        QTest::newRow("every account block")
            << qint64(9103) << int(S::account)
            << QStringList{"tile:-|Hoạt động gần đây|Đăng nhập lần cuối 08:15 01/01/2027\nHoạt động lần cuối 09:45 01/01/2027",
                           "tile:accountRole|Vai trò tài khoản liên kết|Chuyên viên tuyển dụng",
                           "tile:accountStatus|Trạng thái tài khoản liên kết|Đang hoạt động",
                           "tile:-|Chờ khóa do nghỉ việc|Ngày hiệu lực 01/02/2027",
                           "tile:companyScope|Phạm vi công ty|",
                           "tile:-|Bảo mật và đăng nhập|baopq\nCần đổi mật khẩu tạm thời trên ERP"}
            << QStringList{none};
        // The tile is still there, but without a key: if the current role is the only choice,
        // there is nothing to change and so no screen to open.
        QTest::newRow("a role whose only choice is current")
            << qint64(9104) << int(S::account) << QStringList{"tile:-|Vai trò tài khoản liên kết|Chuyên viên tuyển dụng"}
            << QStringList{"tile:accountRole|Vai trò tài khoản liên kết|Chuyên viên tuyển dụng"};
        // Once the lock has taken effect, its notice shows and the account status tile with its
        // key is gone, so the status can't be changed from here.
        QTest::newRow("an applied lock, account tab")
            << qint64(9104) << int(S::account) << QStringList{"tile:-|Đã khóa do nghỉ việc|Ngày hiệu lực 15/12/2026"}
            << QStringList{"tile:accountStatus|Trạng thái tài khoản liên kết|Đã khóa"};
        QTest::newRow("an applied lock, profile tab")
            << qint64(9104) << int(S::profile) << QStringList{"offboard:Đã khóa do nghỉ việc|Ngày hiệu lực 15/12/2026"} << QStringList{};
        // For a vendor the start date is labelled as the start of the cooperation and gets a
        // placeholder text if it is missing. The absent lines make sure that the profile type
        // isn't listed and the code doesn't keep its raw label.
        QTest::newRow("a vendor without start date")
            << qint64(9104) << int(S::profile) << QStringList{"field:Mã nhân sự=VD-0104", "field:Ngày bắt đầu hợp tác=Chưa cập nhật"}
            << QStringList{"field:Loại hồ sơ=Vendor", "field:Mã=VD-0104"};
        // The record has no fields to tell its type by, so the subtitle has to be enough for the
        // vendor's start date line to appear.
        QTest::newRow("a vendor by its subtitle, without fields")
            << qint64(9105) << int(S::profile) << QStringList{"field:Ngày bắt đầu hợp tác=Chưa cập nhật"} << QStringList{};
        QTest::newRow("an employee keeps its start date")
            << qint64(9103) << int(S::profile) << QStringList{"field:Mã nhân sự=NS-0103", "field:Ngày vào làm=01/03/2025"}
            << QStringList{"field:Loại hồ sơ=Nhân viên", "field:Ngày bắt đầu hợp tác=Chưa cập nhật"};
        // Officer 9103 has a front image and no back image. The front can be viewed and replaced;
        // the back can just be added, which shows in the verb: "Thay" replaces and "Thêm" adds.
        QTest::newRow("the identity card labels")
            << qint64(9103) << int(S::documents)
            << QStringList{"view:Mặt trước", "replace:Thay ảnh mặt trước", "replace:Thêm ảnh mặt sau",
                           "tile:contracts|Hợp đồng lao động|"}
            << QStringList{"view:Mặt sau"};
        // The number of masked places is kept: eight asterisks become eight dots here and five
        // become five in the next row, with the last four digits readable.
        QTest::newRow("eight asterisks") << qint64(9103) << int(S::documents) << QStringList{"number:••••••••1234"} << QStringList{};
        QTest::newRow("five asterisks and only a back side to add")
            << qint64(9104) << int(S::documents) << QStringList{"number:•••••4321", "replace:Thêm ảnh mặt sau"}
            << QStringList{"replace:Thêm ảnh mặt trước", "replace:Thay ảnh mặt sau"};
        QTest::newRow("an attendance id and a schedule")
            << qint64(9103) << int(S::profile)
            << QStringList{"tile:attendance|Xem chấm công theo ngày|", "tile:schedule|Lịch làm việc nhân sự|"} << QStringList{};
        // An attendance id of 0 is treated like a missing one, as the next row shows with 9102:
        // neither leads to the attendance tile.
        QTest::newRow("attendance id 0") << qint64(9104) << int(S::profile) << QStringList{}
                                         << QStringList{"tile:attendance|Xem chấm công theo ngày|"};
        QTest::newRow("attendance id missing") << qint64(9102) << int(S::profile) << QStringList{}
                                               << QStringList{"tile:attendance|Xem chấm công theo ngày|"};
        QTest::newRow("a bank profile") << qint64(9103) << int(S::bank) << QStringList{"tile:bank|Tài khoản ngân hàng|"} << QStringList{};
        QTest::newRow("no bank permission") << qint64(9104) << int(S::bank)
                                            << QStringList{"tile:-|Chưa có quyền xem thông tin ngân hàng.|"} << QStringList{};
    }

    void eachOfficerTabShowsWhatTheRecordHolds()
    {
        QFETCH(qint64, id);
        QFETCH(int, section);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        Detail t(QStringLiteral("quantri"), ManagementModule::officers, id, ManagementOfficerSection(section));
        QVERIFY(t.state);
        QCOMPARE(t.state->body(), ManagementDetailState::Body::Record);
        // Taken once, so all the lines are checked against the same picture of the tab.
        const QStringList lines = tabLines(*t.state);
        for (const QString &line : shown) {
            QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" not in ") + lines.join(u'/')));
        }
        for (const QString &line : absent)
            QVERIFY2(!lines.contains(line), qPrintable(line));
        // The notice that no account action is available has to stand alone. Next to any other
        // tile it would contradict what the tab shows.
        if (shown.contains(QStringLiteral("tile:-|Chưa có thao tác tài khoản khả dụng cho hồ sơ này.|")))
            QCOMPARE(lines.size(), 1);
        // The profile says it has nothing only for an employee without fields.
        if (section == int(ManagementOfficerSection::profile))
            QCOMPARE(t.state->noFieldsShown(), id == 9102);
    }

    void theAccountCardKeepsItsOrder()
    {
        Detail t(QStringLiteral("quantri"), ManagementModule::officers, 9103, ManagementOfficerSection::account);
        QVERIFY(t.state);
        QStringList keys;
        QVariantList menu;
        // Collects the titles in display order and picks out the tile that has a menu. The later
        // comparisons are on whole lists, so a moved or additional tile fails the test.
        for (const QVariant &row : t.state->accountTiles()) {
            keys.push_back(row.toMap().value(QStringLiteral("title")).toString());
            if (!row.toMap().value(QStringLiteral("menu")).toList().isEmpty())
                menu = row.toMap().value(QStringLiteral("menu")).toList();
        }
        QCOMPARE(keys, (QStringList{"Hoạt động gần đây", "Vai trò tài khoản liên kết", "Trạng thái tài khoản liên kết",
                                    "Chờ khóa do nghỉ việc", "Phạm vi công ty", "Bảo mật và đăng nhập"}));
        QStringList entries;
        for (const QVariant &entry : menu)
            entries.push_back(entry.toMap().value(QStringLiteral("label")).toString());
        QCOMPARE(entries, (QStringList{"Sửa thông tin đăng nhập", "Đặt lại mật khẩu", "Đăng xuất tất cả thiết bị"}));
        // The profile comes back at its top, with the offboarding above the fields.
        t.state->selectSection(int(ManagementOfficerSection::profile));
        QVERIFY(t.state->offboard().isValid());
        QVERIFY(t.state->accountTiles().isEmpty());
        // The key is made of the record id and the section, with 0 for the profile. It changes
        // with the tab, which lets the view start the new one at its top.
        QCOMPARE(t.state->bodyKey(), QStringLiteral("9103/0"));
    }

    void eachTileOpensItsScreen_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("route");
        using S = ManagementOfficerSection;
        QTest::newRow("schedule") << int(S::profile) << "schedule" << "management/officer-schedule";
        QTest::newRow("attendance") << int(S::profile) << "attendance" << "management/officer-attendance";
        QTest::newRow("contracts") << int(S::documents) << "contracts" << "management/officer-contracts";
        // Role, status, password and sessions open the same account screen, so the route name
        // alone doesn't tell these four tiles apart.
        QTest::newRow("role") << int(S::account) << "accountRole" << "management/officer-account";
        QTest::newRow("status") << int(S::account) << "accountStatus" << "management/officer-account";
        QTest::newRow("company scope") << int(S::account) << "companyScope" << "management/officer-company-scope";
        QTest::newRow("login identity") << int(S::account) << "loginIdentity" << "management/officer-login-identity";
        QTest::newRow("password") << int(S::account) << "password" << "management/officer-account";
        QTest::newRow("sessions") << int(S::account) << "sessions" << "management/officer-account";
        QTest::newRow("bank") << int(S::bank) << "bank" << "management/officer-financial-profile";
    }

    void eachTileOpensItsScreen()
    {
        QFETCH(int, section);
        QFETCH(QString, key);
        QFETCH(QString, route);
        Detail t(QStringLiteral("quantri"), ManagementModule::officers, 9103, ManagementOfficerSection(section));
        QVERIFY(t.state);
        t.state->openOfficerTile(key);
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 1; }));
        QCOMPARE(t.d.navigator.entry(0).value(QStringLiteral("name")).toString(), route);
        if (key == u"attendance") {
            const QVariantMap properties = t.d.navigator.entry(0).value(QStringLiteral("properties")).toMap();
            // The attendance screen gets the officer's attendance id, 5301, and not the record id
            // 9103. The work date is the day of the management clock, which the demo starts on 1
            // January 2027.
            QCOMPARE(properties.value(QStringLiteral("target")).toMap(),
                     (QVariantMap{{QStringLiteral("employeeId"), QStringLiteral("5301")}, {QStringLiteral("workDate"), QStringLiteral("2027-01-01")}}));
            QCOMPARE(properties.value(QStringLiteral("allowDateChange")), QVariant(true));
        }
        // Closing the screen makes the detail read again, so that read is awaited before the
        // Detail is torn down.
        t.d.navigator.pop();
        QVERIFY(t.settle());
    }

    void theIdentityCardOpensTheViewerEditorAndUpload()
    {
        Detail t(QStringLiteral("quantri"), ManagementModule::officers, 9103, ManagementOfficerSection::documents);
        QVERIFY(t.state);
        // There is no back image, so the call must have no effect. Pumping first means a page
        // opened late would still be noticed at the depth check.
        t.state->viewIdentitySide(int(ManagementIdentitySide::back));
        pumpEvents();
        QCOMPARE(t.d.navigator.depth(), 0);
        t.state->viewIdentitySide(int(ManagementIdentitySide::front));
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 1; }));
        QCOMPARE(t.d.navigator.entry(0).value(QStringLiteral("name")).toString(), QStringLiteral("documents/identity-card"));
        t.d.navigator.pop();
        t.state->editIdentity();
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 1; }));
        QCOMPARE(t.d.navigator.entry(0).value(QStringLiteral("name")).toString(), QStringLiteral("management/officer-identity"));
        t.d.navigator.pop();
        // The return from the editor triggers a reload. It has to end before the next step,
        // because the upload options are built from the loaded record.
        QVERIFY(t.settle());
        t.state->replaceIdentitySide(int(ManagementIdentitySide::back));
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 1; }));
        QCOMPARE(t.d.navigator.entry(0).value(QStringLiteral("name")).toString(), QStringLiteral("management/upload"));
        const ManagementFileUploadOptions options = t.d.navigator.entry(0)
                                                        .value(QStringLiteral("properties"))
                                                        .toMap()
                                                        .value(QStringLiteral("options"))
                                                        .value<ManagementFileUploadOptions>();
        QCOMPARE(options.recordId, qint64(9103));
        QCOMPARE(options.module, ManagementModule::officers);
        // The limit for an identity image is 5 * 1024 * 1024 = 5242880 bytes.
        QCOMPARE(options.maxBytes, qint64(5 * 1024 * 1024));
        QVERIFY(options.identitySide == std::optional(ManagementIdentitySide::back));
        // The upload carries the fingerprint of the record as it was read, so that the server can
        // recognise an image meant for an older version.
        QVERIFY(options.expectedFingerprint == std::optional(QString(64, u'e')));
        t.d.navigator.pop();
        QVERIFY(t.settle());
    }

    void aReturnReloadsAndOnlyAChangeTellsTheList_data()
    {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<int>("changes");
        // Three ways to come back from a screen: with true, with false and with no value at all,
        // as when the user just closes it. Just the first counts as a change.
        QTest::newRow("changed") << QVariant(true) << 1;
        QTest::newRow("unchanged") << QVariant(false) << 0;
        QTest::newRow("closed") << QVariant() << 0;
    }

    void aReturnReloadsAndOnlyAChangeTellsTheList()
    {
        QFETCH(QVariant, result);
        QFETCH(int, changes);
        Detail t(QStringLiteral("quantri"), ManagementModule::officers, 9103, ManagementOfficerSection::account);
        QVERIFY(t.state);
        const int reads = t.state->reads();
        t.state->openOfficerTile(QStringLiteral("accountStatus"));
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 1; }));
        // Opening the screen costs no read; the reload belongs to the return.
        QCOMPARE(t.state->reads(), reads);
        t.d.navigator.pop(result);
        // Exactly one more read, whatever the result was: the screen may have shown newer data
        // even if nothing was saved there. A second reload would fail the comparison.
        QVERIFY(pumpUntil([&] { return t.state->reads() == reads + 1; }));
        QVERIFY(t.settle());
        QCOMPARE(t.changes, changes);
        // The reload keeps the tab the user was on and doesn't go back to the profile.
        QCOMPARE(t.state->section(), ManagementOfficerSection::account);
    }

    void aStaleDetailOpensNothing_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("a block of another record") << "record";
        QTest::newRow("the access moved while covered") << "revision";
        QTest::newRow("another account signed in") << "session";
    }

    void aStaleDetailOpensNothing()
    {
        QFETCH(QString, cause);
        // On a route of its own, so depth 1 is the detail itself and anything above that was
        // opened by it.
        Detail t(QStringLiteral("quantri"), ManagementModule::officers, 9103, ManagementOfficerSection::account, true);
        QVERIFY(t.state);
        int depth = 1;
        if (cause == u"record") {
            // The action names record 9104 while the detail shows 9103. Such a call can come from
            // a block drawn for the previous record, and it must not open a page for the wrong
            // officer.
            t.state->openOfficerProfileAction(9104, [] { return managementPlaceholderRoute(QStringLiteral("Khác"), QStringLiteral("other")); });
        } else {
            if (cause == u"revision") {
                // Pushed directly on the navigator to cover the detail, so the expected depth
                // becomes 2. The access then moves while the detail can't read again.
                t.d.navigator.pushPage(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/PlaceholderScreen.qml"));
                depth = 2;
                t.d.invalidateAccess();
            } else {
                QVERIFY(t.d.signIn(QStringLiteral("giamdoc")));
                QVERIFY(pumpUntil([&] { return t.state->body() == ManagementDetailState::Body::SessionChanged; }));
            }
            pumpEvents();
            // Three entry points are tried on the outdated detail: the account screen, the company
            // scope and the identity editor. Each has its own way to a page, so each needs the
            // guard.
            t.state->openOfficerTile(QStringLiteral("accountStatus"));
            t.state->openOfficerTile(QStringLiteral("companyScope"));
            t.state->editIdentity();
        }
        pumpEvents();
        QCOMPARE(t.d.navigator.depth(), depth);
        QCOMPARE(t.changes, 0);
    }

    // Other modules read whatever the connection says.
    void aCustomerReadsOffline()
    {
        // Works without Detail, because that one makes its first read while online. Here the
        // connection has to be gone before the state is even created.
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        d.g.connectivity->set(false);
        pumpEvents();
        // Declared after `d`, so it is destroyed first, while the container handle and host it
        // uses still exist.
        ManagementDetailState state(&d.host);
        state.setContainer(d.handle.get());
        state.setSession(d.session);
        state.setModule(ManagementModule::companies);
        state.setRecordId(9201);
        state.componentComplete();
        // Waits for an item and not just for the end of loading, since a refused read would also
        // end the loading but leave nothing to show.
        QVERIFY(pumpUntil([&] { return !state.loading() && state.item(); }));
    }
};

// Generates main(), which runs the slots above with a Qt application object in place. The class
// has Q_OBJECT in a .cpp, so its moc output has to be included after the class, as done below.
QTEST_MAIN(ManagementDetailDemoServerTest)
#include "management_detail_demo_server_test.moc"
