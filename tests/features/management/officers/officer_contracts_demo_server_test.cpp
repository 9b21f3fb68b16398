// An officer's labour contracts over the fake server: officer 101's 23 contracts in pages of 10,
// answers that each break one rule, the officer record read again on a refresh, a branch switched
// while a page is read, the detail, and the form: its checks, the record re-read before the send,
// a lost answer repeated with the same nonce and stored once, and the refusals that end it.

#include "features/management/officers/officer_contracts_state.h"
#include "../management_demo.h"
#include "shared/widgets/panels/panels.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Officer 101 only. Tests on officers 102 and 103 must not count requests with it.
const QString kPath = QStringLiteral("/officers/101/contracts");

// Reads the full record, which also carries the contract rights that the states are built from.
ManagementItem officerRecord(ManagementDemo &d, qint64 id)
{
    return waitForTask(d.api()->itemDetail(d.session, ManagementModule::officers, id));
}

// The next management answers break `rule`, a refusal answering with `status`.
void breakWith(ManagementDemo &d, const char *rule, int status)
{
    // Goes to the server's control path through a manager of its own, not through the client under
    // test.
    QNetworkAccessManager manager;
    QNetworkRequest request(d.server->backend().url(QStringLiteral("/__control/management")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // The count is fixed at 1: one answer is refused and the repeat that follows is answered
    // normally. This is what lets refusedCreations save again.
    QNetworkReply *reply = manager.post(
        request, QByteArray::fromStdString(boost::json::serialize(boost::json::object{{"break", rule}, {"count", 1}, {"status", status}})));
    // A failed QVERIFY marks the test as failed but returns from this helper only; the calling
    // test runs on.
    QVERIFY(pumpUntil([&] { return reply->isFinished(); }));
    reply->deleteLater();
}

// Puts the session on another branch. Selecting std::nullopt takes the choice back, which the lock
// tests do to show that a lock stays.
void selectAdditionalBranch(ManagementDemo &d)
{
    d.g.container->read(managementBranchSelectionProvider.notifier())
        ->select(d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
}

// A contracts list over its own demo, driven through its state without QML. The constructor signs
// in, reads the officer's record and waits for the first page; state stays null when one of the
// steps before it fails, so the tests check it first.
struct List {
    ManagementDemo d;
    std::unique_ptr<OfficerContractsState> state;

    explicit List(qint64 officer = 101, const QString &login = QStringLiteral("quantri"), const char *rule = nullptr)
    {
        if (!d.signIn(login))
            return;
        const ManagementItem record = officerRecord(d, officer);
        // A record with another id than the one asked for leaves state null.
        if (record.id != officer)
            return;
        // Set between reading the record and building the state, so the rule meets the first
        // contracts page and not the record.
        if (rule)
            d.breakNext(rule);
        state = std::make_unique<OfficerContractsState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setRecord(record);
        state->componentComplete();
        settle();
    }
    ~List()
    {
        // The state is built on d.host, so it goes first and its remaining events run while the
        // demo still exists.
        state.reset();
        pumpEvents();
    }
    bool settle() { return pumpUntil([this] { return !state->loading(); }); }
    // The index must lie within rows(): at() does not accept one past the end. A missing key gives
    // an empty string.
    QString row(int index, const char *key) const { return state->rows().at(index).toMap().value(QString::fromLatin1(key)).toString(); }
    // Empty when the state holds no failure, as value() then gives a default PanelError.
    QString failureText() const { return state->failureValue().value<widgets::PanelError>().message; }
};

// The contract form over its own demo, for officer 101. Tests type into the fields, call save() to
// press the button and answer the confirmation, and then look at result, message() and the
// recorded POSTs.
struct Editor {
    ManagementDemo d;
    std::unique_ptr<OfficerContractEditorState> state;
    // Set by the finished signal. It stays empty as long as the form has not closed itself with a
    // value.
    std::optional<QVariant> result;

    // breakableReader is for the one test that makes the client fail in the middle of a save
    // through readerBroken.
    explicit Editor(const QString &login = QStringLiteral("quantri"), bool breakableReader = false) : d(breakableReader)
    {
        if (!d.signIn(login))
            return;
        const ManagementItem record = officerRecord(d, 101);
        if (!record.officerContractAccess)
            return;
        state = std::make_unique<OfficerContractEditorState>(&d.host);
        // Connected before componentComplete(), so that no early finish is missed.
        QObject::connect(state.get(), &OfficerContractEditorState::finished, [this](const QVariant &value) { result = value; });
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setAccess(*record.officerContractAccess);
        state->componentComplete();
        pumpEvents();
    }
    ~Editor()
    {
        state.reset();
        pumpEvents();
    }
    // Writes to the field object directly and so works on a locked form too, which the lost-answer
    // test makes use of.
    void type(const char *key, const QString &text) { state->field(QString::fromLatin1(key))->setText(text); }
    // Presses "Lưu hợp đồng" and answers the confirmation.
    bool save(const QVariant &answer = true)
    {
        // Measured against the depth before the call, so the helper can be used again for a
        // repeat.
        const qsizetype before = d.navigator.depth();
        state->save();
        // False when no confirmation appears, for instance because a check refused the form. Tests
        // that expect such a refusal call state->save() themselves and do not wait here.
        if (!pumpUntil([&] { return d.navigator.depth() == before + 1; }))
            return false;
        d.navigator.pop(answer);
        // True means that the attempt is over, not that the contract was stored; result tells
        // that.
        return pumpUntil([this] { return !state->saving(); });
    }
    QList<RecordedRequest> posts() const { return d.requests(kPath, "POST"); }
    // Counts what the server holds by reading page after page until hasMore is false: 23 contracts
    // are 10 + 10 + 3. It sends GETs only, so posts() is not changed by it.
    qsizetype stored()
    {
        qsizetype count = 0;
        for (qint64 page = 1;; ++page) {
            const ManagementOfficerContracts contracts = waitForTask(d.api()->officerContracts(d.session, 101, std::nullopt, page));
            count += contracts.contracts.size();
            if (!contracts.hasMore)
                return count;
        }
    }
};

} // namespace

// The tests share no state: each builds its own List or Editor with a demo inside, so a broken
// answer, a switched branch or a stored contract does not reach the next one.
class OfficerContractsDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void pagesOfTenNewestFirst()
    {
        List l;
        QVERIFY(l.state);
        QCOMPARE(l.state->body(), OfficerContractsState::Body::List);
        QCOMPARE(l.state->officerTitle(), QStringLiteral("Trần Thị Mai"));
        QVERIFY(l.state->canAdd());
        QCOMPARE(l.state->rows().size(), 10);
        QCOMPARE(l.row(0, "title"), QStringLiteral("Hợp đồng lao động không xác định thời hạn"));
        QCOMPARE(l.state->pageText(), QStringLiteral("Trang 1"));
        QVERIFY(l.state->pagerShown());
        QVERIFY(!l.state->previousEnabled());
        QVERIFY(l.state->nextEnabled());
        l.state->nextPage();
        QVERIFY(l.settle());
        QCOMPARE(l.state->pageText(), QStringLiteral("Trang 2"));
        QVERIFY(l.state->previousEnabled());
        l.state->nextPage();
        QVERIFY(l.settle());
        // 23 contracts leave 3 for the third page, and with them hasMore ends: next is off.
        QCOMPARE(l.state->rows().size(), 3);
        QVERIFY(!l.state->nextEnabled());
        // The third contract ever stored carries nothing but an empty type.
        QCOMPARE(l.row(0, "title"), QStringLiteral("Hợp đồng lao động"));
        QCOMPARE(l.row(0, "subtitle"), QString());
        // The oldest contract is the last row. Number, effective date, expiry and status stand on
        // a line each, in this order.
        QCOMPARE(l.row(2, "subtitle"), QStringLiteral("Số hợp đồng HĐLĐ-2026/001\nHiệu lực từ 01/01/2026\nHết hạn 28/01/2027\nĐang hiệu lực"));
        const QList<RecordedRequest> gets = l.d.requests(kPath, "GET");
        QCOMPARE(gets.constLast().queryValue(QStringLiteral("page")), QStringLiteral("3"));
        l.state->previousPage();
        QVERIFY(l.settle());
        QCOMPARE(l.state->pageText(), QStringLiteral("Trang 2"));
    }

    // Having no contracts and having no right to add are separate: officer 102 has an empty list
    // and may add, officer 103 has two contracts and may not.
    void anOfficerWithoutContractsAndOneThatMayOnlyRead()
    {
        List none(102);
        QVERIFY(none.state);
        // No contracts is still Body::List, not a failure.
        QCOMPARE(none.state->body(), OfficerContractsState::Body::List);
        QVERIFY(none.state->rows().isEmpty());
        QVERIFY(!none.state->pagerShown());
        QVERIFY(none.state->canAdd());
        List reader(103);
        QVERIFY(reader.state);
        QCOMPARE(reader.state->rows().size(), 2);
        QVERIFY(!reader.state->canAdd());
        // A value the contract lacks takes its whole line with it: neither number nor status
        // leaves a gap here.
        QCOMPARE(reader.row(0, "subtitle"), QStringLiteral("Hiệu lực từ 01/04/2026\nHết hạn 31/05/2026"));
    }

    // Two messages for two levels: a fault in the page as a whole, such as its number, has_more or
    // a repeated id, gives the first, and a fault inside one contract gives the second.
    void refusedPages_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("ERP trả về hợp đồng lao động chưa hợp lệ.");
        const QString mismatch = QStringLiteral("ERP trả về hợp đồng lao động không khớp.");
        QTest::newRow("another page") << "contracts-page" << invalid;
        QTest::newRow("has_more no boolean") << "contracts-more" << invalid;
        QTest::newRow("a repeated id") << "contracts-repeat" << invalid;
        QTest::newRow("a type that is no text") << "contracts-type" << mismatch;
        QTest::newRow("an id of 0") << "contracts-id" << mismatch;
    }

    void refusedPages()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        // The rule is used up inside the constructor, so the temporary bytes behind constData()
        // live long enough.
        List l(101, QStringLiteral("quantri"), rule.toUtf8().constData());
        QVERIFY(l.state);
        QCOMPARE(l.state->body(), OfficerContractsState::Body::Failed);
        QCOMPARE(l.failureText(), message);
        // One bad contract refuses the page as a whole; the good rows beside it are not shown.
        QVERIFY(l.state->rows().isEmpty());
        // "Thử lại" reads the record and the page again.
        l.d.server->backend().clearRequests();
        l.state->refresh();
        QVERIFY(l.settle());
        QCOMPARE(l.state->body(), OfficerContractsState::Body::List);
        QCOMPARE(l.d.requests(QStringLiteral("/officers/101"), "GET").size(), 1);
    }

    // Two rights are lost in turn. Without the right to add, the list stays and canAdd() goes;
    // without the right to view, the refresh ends in a failure with status 403.
    void aRefreshReadsTheRecordsRightsAgain()
    {
        List l;
        QVERIFY(l.state);
        l.d.breakNext("contract-right");
        l.state->refresh();
        QVERIFY(l.settle());
        QCOMPARE(l.state->body(), OfficerContractsState::Body::List);
        QVERIFY(!l.state->canAdd());
        l.d.breakNext("contract-view");
        l.state->refresh();
        QVERIFY(l.settle());
        QCOMPARE(l.state->body(), OfficerContractsState::Body::Failed);
        QCOMPARE(l.failureText(), QStringLiteral("Quyền xem hợp đồng lao động đã thay đổi."));
        QCOMPARE(l.state->failureValue().value<widgets::PanelError>().statusCode, std::optional<int>(403));
    }

    void aMovedAccessRevisionReloadsWithARecheck()
    {
        List l;
        QVERIFY(l.state);
        l.state->nextPage();
        QVERIFY(l.settle());
        // Belongs to the page drawn before the move. open() takes it along with the row, so a
        // click on an old card can be told from one on the current page.
        const quint64 serial = l.state->pageSerial();
        l.d.server->backend().clearRequests();
        l.d.invalidateAccess();
        // A card drawn before the move opens nothing.
        l.state->open(0, serial);
        QCOMPARE(l.d.navigator.depth(), 0);
        // Waits for the record read, the end of loading and the list together; the list alone is
        // also there before the reload begins.
        QVERIFY(pumpUntil([&] {
            return l.d.requests(QStringLiteral("/officers/101"), "GET").size() == 1 && !l.state->loading()
                && l.state->body() == OfficerContractsState::Body::List;
        }));
        // The reload keeps the page that was open.
        QCOMPARE(l.state->pageText(), QStringLiteral("Trang 2"));
        l.state->open(0, l.state->pageSerial());
        QCOMPARE(l.d.navigator.depth(), 1);
        const QVariantMap entry = l.d.navigator.entry(0);
        QCOMPARE(entry.value(QStringLiteral("name")).toString(), QStringLiteral("management/officer-contract"));
        const auto key = entry.value(QStringLiteral("properties")).toMap().value(QStringLiteral("key")).value<OfficerContractKey>();
        QCOMPARE(key.profileId, 101);
        // The key is stamped with the revision after the move; the detail closes when the revision
        // moves on from it.
        QCOMPARE(key.revision, l.d.revision());
        QCOMPARE(key.branchId, std::optional<qint64>());
    }

    void aBranchSwitchedWhileAPageIsReadLocksTheListForGood()
    {
        List l(101, QStringLiteral("giamdoc"));
        QVERIFY(l.state);
        // Keeps page 2 unanswered, so the branch changes while the read is under way.
        const std::shared_ptr<DeferredResponse> held = l.d.server->backend().hold("GET", ManagementDemo::erp(kPath));
        l.state->nextPage();
        QVERIFY(held->waitForRequest());
        selectAdditionalBranch(l.d);
        QVERIFY(pumpUntil([&] { return l.state->revoked(); }));
        // A well-formed answer for the page that was asked for: if it is ignored, the reason is
        // the lock and not its content.
        held->respond(Response::json(boost::json::object{
            {"ok", true}, {"data", boost::json::object{{"items", boost::json::array()}, {"page", 2}, {"has_more", false}}}}));
        pumpEvents();
        QCOMPARE(l.state->body(), OfficerContractsState::Body::Revoked);
        QVERIFY(!l.state->page());
        // Going back to the first branch and refreshing must both leave the list revoked.
        l.d.g.container->read(managementBranchSelectionProvider.notifier())->select(l.d.session, std::nullopt);
        l.state->refresh();
        pumpEvents();
        QCOMPARE(l.state->body(), OfficerContractsState::Body::Revoked);
        QVERIFY(!l.state->canAdd());
    }

    // A new sign-in ends the list as a branch switch does: the rows of the earlier account are
    // gone.
    void anotherAccountRevokesTheList()
    {
        List l(101, QStringLiteral("giamdoc"));
        QVERIFY(l.state);
        QVERIFY(l.d.signIn(QStringLiteral("quantri")));
        QVERIFY(pumpUntil([&] { return l.state->revoked(); }));
        QVERIFY(l.state->rows().isEmpty());
    }

    void theDetailOfOneContract()
    {
        List l;
        QVERIFY(l.state);
        const qint64 id = l.state->page()->contracts.first().id;
        OfficerContractDetailState detail(&l.d.host);
        detail.setContainer(l.d.handle.get());
        detail.setSession(l.d.session);
        // Filled by position: no branch, the contract, the officer, the access revision.
        detail.setKey({std::nullopt, id, 101, l.d.revision()});
        detail.componentComplete();
        QVERIFY(pumpUntil([&] { return !detail.loading(); }));
        QCOMPARE(detail.body(), OfficerContractDetailState::Body::Shown);
        QCOMPARE(detail.contractTitle(), QStringLiteral("Hợp đồng lao động không xác định thời hạn"));
        QCOMPARE(detail.lines().size(), 3);
        // Another contract in the answer.
        l.d.breakNext("contract-detail-other");
        // The rule is set first and then the connection is cut, so the read made on reconnecting
        // meets the broken answer. That read starts by itself, without a call to retry().
        l.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return detail.body() == OfficerContractDetailState::Body::Offline; }));
        l.d.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return detail.body() == OfficerContractDetailState::Body::Failed; }));
        QCOMPARE(detail.failureValue().value<widgets::PanelError>().message, QStringLiteral("ERP trả về hợp đồng lao động không khớp."));
        detail.retry();
        // The rule broke one answer, so the retry gets the right contract.
        QVERIFY(pumpUntil([&] { return detail.body() == OfficerContractDetailState::Body::Shown; }));
        l.d.invalidateAccess();
        // The key still names the old revision. Unlike the list, the detail does not reload under
        // the new one: it closes and clears its lines.
        QVERIFY(pumpUntil([&] { return detail.body() == OfficerContractDetailState::Body::NotAllowed; }));
        QVERIFY(detail.lines().isEmpty());
    }

    // Closed on the switch and still closed when the first branch is selected again.
    void aBranchSwitchClosesTheDetailForGood()
    {
        List l(101, QStringLiteral("giamdoc"));
        QVERIFY(l.state);
        OfficerContractDetailState detail(&l.d.host);
        detail.setContainer(l.d.handle.get());
        detail.setSession(l.d.session);
        detail.setKey({std::nullopt, l.state->page()->contracts.first().id, 101, l.d.revision()});
        detail.componentComplete();
        QVERIFY(pumpUntil([&] { return detail.body() == OfficerContractDetailState::Body::Shown; }));
        selectAdditionalBranch(l.d);
        QVERIFY(pumpUntil([&] { return detail.closed(); }));
        l.d.g.container->read(managementBranchSelectionProvider.notifier())->select(l.d.session, std::nullopt);
        pumpEvents();
        QCOMPARE(detail.body(), OfficerContractDetailState::Body::NotAllowed);
    }

    // An empty message marks a row that is expected to be saved, and sentEffective is compared for
    // those rows only. 31/02/2025 has the right shape but no such day exists; 02/03 to 01/03 is
    // one day too early, while the same day twice is accepted.
    void theFormsChecks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("effective");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sentEffective");
        QTest::newRow("a one-digit day") << "Thử việc" << "1/2/2025" << "" << "Ngày hiệu lực phải theo DD/MM/YYYY." << "";
        QTest::newRow("no such day") << "Thử việc" << "" << "31/02/2025" << "Ngày hết hạn phải theo DD/MM/YYYY." << "";
        QTest::newRow("expiry before") << "Thử việc" << "02/03/2025" << "01/03/2025" << "Ngày hết hạn phải từ ngày hiệu lực trở đi." << "";
        QTest::newRow("the same day") << "Thử việc" << "01/03/2025" << "01/03/2025" << "" << "2025-03-01";
        QTest::newRow("a day sent as the wire's") << " Thử việc " << "01/02/2025" << "" << "" << "2025-02-01";
    }

    void theFormsChecks()
    {
        QFETCH(QString, type);
        QFETCH(QString, effective);
        QFETCH(QString, expiry);
        QFETCH(QString, message);
        QFETCH(QString, sentEffective);
        Editor e;
        QVERIFY(e.state);
        e.type("contract_type", type);
        e.type("effective_date", effective);
        e.type("expiry_date", expiry);
        // The refused rows call state->save() directly: no confirmation comes, and the helper
        // would wait for one in vain.
        if (!message.isEmpty()) {
            e.state->save();
            pumpEvents();
            QCOMPARE(e.state->message(), message);
            QCOMPARE(e.d.navigator.depth(), 0);
            QVERIFY(!e.state->saving());
            return;
        }
        QVERIFY(e.save());
        QCOMPARE(e.result, std::optional<QVariant>(true));
        const boost::json::object body = e.posts().constLast().json()->as_object();
        // The last row types the type with a space on either side, and it is sent without them.
        QCOMPARE(demo::DemoServer::text(body, "contract_type"), QStringLiteral("Thử việc"));
        QCOMPARE(demo::DemoServer::text(body, "effective_date"), sentEffective);
        // A field left empty is left out of the request, not sent as an empty text.
        QVERIFY(!body.contains("contract_no"));
        // 64 lowercase hex digits, that is 32 bytes.
        QVERIFY(QRegularExpression(QStringLiteral("^[a-f0-9]{64}$")).match(demo::DemoServer::text(body, "submission_nonce")).hasMatch());
        QCOMPARE(demo::DemoServer::text(body, "expected_revision").size(), 64);
    }

    // Spaces alone count as empty. The error stands at the field itself, while the date checks use
    // the message of the form.
    void aTypeIsRequired()
    {
        Editor e;
        QVERIFY(e.state);
        e.type("contract_type", QStringLiteral("   "));
        e.state->save();
        pumpEvents();
        QCOMPARE(e.state->field(QStringLiteral("contract_type"))->error(), QStringLiteral("Hãy nhập loại hợp đồng."));
        QCOMPARE(e.d.navigator.depth(), 0);
    }

    void aLostAnswerIsRepeatedWithTheSameNonceAndStoredOnce()
    {
        Editor e;
        QVERIFY(e.state);
        // Counted before the rule is set, as the difference at the end has to come from this
        // submission alone.
        const qsizetype before = e.stored();
        e.type("contract_type", QStringLiteral("Hợp đồng mùa vụ"));
        e.type("contract_note", QStringLiteral("Theo mùa cao điểm"));
        e.d.breakNext("contract-lost");
        // True although the answer was lost: the helper reports the end of the attempt. The repeat
        // below asks for confirmation again.
        QVERIFY(e.save());
        QCOMPARE(e.state->message(), QStringLiteral("Máy chủ ERP đang bận."));
        QVERIFY(!e.state->fieldsEnabled());
        QVERIFY(e.state->pending());
        // The nonce exists only while a submission is pending, which the line above has checked.
        const QString nonce = *e.state->nonce();
        // What is typed now is not what the repeat sends.
        e.type("contract_type", QStringLiteral("Khác"));
        QVERIFY(e.save());
        QCOMPARE(e.result, std::optional<QVariant>(true));
        const QList<RecordedRequest> posts = e.posts();
        QCOMPARE(posts.size(), 2);
        for (const RecordedRequest &post : posts) {
            const boost::json::object body = post.json()->as_object();
            QCOMPARE(demo::DemoServer::text(body, "submission_nonce"), nonce);
            QCOMPARE(demo::DemoServer::text(body, "contract_type"), QStringLiteral("Hợp đồng mùa vụ"));
        }
        // Two POSTs but one more contract: the shared nonce lets the server know the repeat.
        QCOMPARE(e.stored(), before + 1);
    }

    // A 403, 404 or 409 ends the form. A 422 leaves it open for a correction, with nothing
    // pending. After a 503 it is not known whether the contract was stored, so the submission is
    // kept for a repeat.
    void refusedCreations_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("discarded");
        QTest::addColumn<bool>("pendingKept");
        QTest::newRow("403") << 403 << true << false;
        QTest::newRow("404") << 404 << true << false;
        QTest::newRow("409") << 409 << true << false;
        QTest::newRow("422") << 422 << false << false;
        QTest::newRow("503") << 503 << false << true;
    }

    void refusedCreations()
    {
        QFETCH(int, status);
        QFETCH(bool, discarded);
        QFETCH(bool, pendingKept);
        Editor e;
        QVERIFY(e.state);
        // Taken first to see whether the refusal also moves the access revision, which it does
        // exactly when the form is discarded.
        const qint64 revision = e.d.revision();
        e.type("contract_type", QStringLiteral("Hợp đồng mùa vụ"));
        breakWith(e.d, "contract-status", status);
        QVERIFY(e.save());
        const QString message = QStringLiteral("ERP từ chối hợp đồng lao động (%1).").arg(status);
        QCOMPARE(e.state->message(), message);
        QCOMPARE(e.state->closed(), discarded);
        QCOMPARE(!e.state->allowed(), discarded);
        QCOMPARE(e.d.revision() != revision, discarded);
        QCOMPARE(e.state->pending().has_value(), pendingKept);
        QCOMPARE(e.state->nonce().has_value(), pendingKept);
        // Follows the pending submission only. A discarded form also gives true here, so closed()
        // or allowed() has to be asked as well.
        QCOMPARE(e.state->fieldsEnabled(), !pendingKept);
        // What was typed is wiped with a discarded form and kept in the other cases.
        QCOMPARE(e.state->field(QStringLiteral("contract_type"))->text(), discarded ? QString() : QStringLiteral("Hợp đồng mùa vụ"));
        if (discarded) {
            QCOMPARE(e.state->lockedText(), message);
            return;
        }
        const QString first = demo::DemoServer::text(e.posts().constLast().json()->as_object(), "submission_nonce");
        QVERIFY(e.save());
        QCOMPARE(e.result, std::optional<QVariant>(true));
        const QString second = demo::DemoServer::text(e.posts().constLast().json()->as_object(), "submission_nonce");
        // After a 503 the same nonce goes out again, so a contract already stored is not stored
        // twice. After a 422 the second save is a new submission with a new nonce.
        QCOMPARE(first == second, pendingKept);
    }

    void aSendThatFailsWithAnythingElseKeepsTheSubmission()
    {
        Editor e(QStringLiteral("quantri"), true);
        QVERIFY(e.state);
        e.type("contract_type", QStringLiteral("Hợp đồng mùa vụ"));
        // Not the helper, because the client has to break between the opening of the confirmation
        // and its answer.
        e.state->save();
        QVERIFY(pumpUntil([&] { return e.d.navigator.depth() == 1; }));
        *e.d.readerBroken = true;
        e.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return !e.state->saving(); }));
        // An unexpected error is not taken for a refusal: the form stays open with a message, and
        // saving again succeeds once the client works.
        QVERIFY(!e.state->closed());
        QVERIFY(!e.state->message().isEmpty());
        *e.d.readerBroken = false;
        QVERIFY(e.save());
        QCOMPARE(e.result, std::optional<QVariant>(true));
    }

    // Both rules change the officer's record, not the answer to the POST: the first takes the
    // right to add, the second the revision the form was opened with.
    void theRecordReadBeforeTheSend_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        QTest::newRow("the right gone") << "contract-right" << "Quyền thêm hợp đồng lao động đã thay đổi.";
        QTest::newRow("the record changed") << "contract-revision" << "Hồ sơ đã thay đổi. Hãy mở lại danh sách hợp đồng.";
    }

    void theRecordReadBeforeTheSend()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        Editor e;
        QVERIFY(e.state);
        const qint64 revision = e.d.revision();
        e.type("contract_type", QStringLiteral("Hợp đồng mùa vụ"));
        e.d.breakNext(rule.toUtf8().constData());
        // True here shows that the confirmation was still asked; the refusal comes from the
        // record, and so no POST is sent.
        QVERIFY(e.save());
        QVERIFY(e.posts().isEmpty());
        QVERIFY(e.state->closed());
        QCOMPARE(e.state->lockedText(), message);
        // The access revision moves as well, as it does after a 403, 404 or 409 from the server.
        QVERIFY(e.d.revision() != revision);
    }

    void aDismissedConfirmationSendsNothing()
    {
        Editor e;
        QVERIFY(e.state);
        e.type("contract_type", QStringLiteral("Hợp đồng mùa vụ"));
        // Answers the confirmation with false. No submission becomes pending, so the fields stay
        // open and the form does not finish.
        QVERIFY(e.save(false));
        QVERIFY(e.posts().isEmpty());
        QVERIFY(e.state->fieldsEnabled());
        QVERIFY(!e.result);
    }

    void aRevisionMovedWhileTheConfirmationIsOpenSendsNothing()
    {
        Editor e;
        QVERIFY(e.state);
        e.type("contract_type", QStringLiteral("Hợp đồng mùa vụ"));
        // Pressed without the helper, since the revision has to move while the confirmation is
        // still open.
        e.state->save();
        QVERIFY(pumpUntil([&] { return e.d.navigator.depth() == 1; }));
        QVERIFY(e.state->allowed());
        e.d.invalidateAccess();
        QVERIFY(pumpUntil([&] { return !e.state->allowed(); }));
        // The yes comes too late: the form is no longer allowed, so it closes, wipes its fields
        // and sends nothing.
        e.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return !e.state->saving(); }));
        QVERIFY(e.posts().isEmpty());
        QVERIFY(e.state->closed());
        QCOMPARE(e.state->field(QStringLiteral("contract_type"))->text(), QString());
        QCOMPARE(e.state->lockedText(), QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ."));
    }

    // The typed number is wiped at the switch, and returning to the first branch does not make the
    // form usable again.
    void aBranchSwitchDiscardsTheForm()
    {
        Editor e(QStringLiteral("giamdoc"));
        QVERIFY(e.state);
        e.type("contract_no", QStringLiteral("HĐ-77"));
        selectAdditionalBranch(e.d);
        QVERIFY(pumpUntil([&] { return e.state->closed(); }));
        QCOMPARE(e.state->field(QStringLiteral("contract_no"))->text(), QString());
        e.d.g.container->read(managementBranchSelectionProvider.notifier())->select(e.d.session, std::nullopt);
        pumpEvents();
        QVERIFY(!e.state->allowed());
    }
};

QTEST_MAIN(OfficerContractsDemoServerTest)
#include "officer_contracts_demo_server_test.moc"
