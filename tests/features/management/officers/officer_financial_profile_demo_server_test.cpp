// An officer's bank and social-insurance profile over the fake server: the read-only rows, the
// form's checks, new numbers emptied before the request leaves, a confirmed save, the refusals
// that keep or wipe the form, and the form wiped when the device, the session or the access
// revision moves.

#include "features/management/officers/officer_financial_profile_state.h"
#include "../management_demo.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Belongs to officer 101, the default of Finance. patches() filters on this path, so writes to
// another officer would not show up in it.
const QString kPath = QStringLiteral("/officers/101/financial-profile");

// Arms one rule on the fake server through its control endpoint. It has to run after sign-in and
// before the save it is meant to hit. The count of 1 spends the rule on one request, which is why
// refusedSaves can save again without clearing anything.
void breakWith(ManagementDemo &d, const char *rule, int status)
{
    // The manager owns its replies, so the wait below has to end before this function returns;
    // leaving earlier would destroy the request in flight and the rule might not be armed.
    QNetworkAccessManager manager;
    QNetworkRequest request(d.server->backend().url(QStringLiteral("/__control/management")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = manager.post(
        request, QByteArray::fromStdString(boost::json::serialize(boost::json::object{{"break", rule}, {"count", 1}, {"status", status}})));
    // A failed QVERIFY in a helper marks the test as failed but returns from the helper alone; the
    // calling test carries on.
    QVERIFY(pumpUntil([&] { return reply->isFinished(); }));
    reply->deleteLater();
}

// One signed-in app with one financial-profile page on top of it. A constructor cannot report
// failure to QtTest, so a failed set-up leaves state null, and the tests check f.state before
// anything else. The signal handler captures this, so the object must stay where it was built.
struct Finance {
    ManagementDemo d;
    std::unique_ptr<OfficerFinancialProfileState> state;
    // Stays empty until the page emits finished, so an empty value after a save means the page did
    // not close with an answer.
    std::optional<QVariant> result;

    // breakableReader is handed to ManagementDemo and is needed by the test that switches the
    // reader off through readerBroken.
    explicit Finance(qint64 officer = 101, bool online = true, bool breakableReader = false) : d(breakableReader)
    {
        // Sign-in and the record read both need the server, so they run while still connected; the
        // wanted online state is applied later, in open().
        if (!d.signIn(QStringLiteral("quantri")))
            return;
        const ManagementItem record = waitForTask(d.api()->itemDetail(d.session, ManagementModule::officers, officer));
        if (!record.officerFinancialProfile)
            return;
        open(*record.officerFinancialProfile, online);
    }
    // Builds the page in the order QML would: properties first, then componentComplete(). It can
    // be called again with an altered profile, which replaces the previous page but leaves result
    // as it was.
    void open(const ManagementOfficerFinancialProfile &profile, bool online = true)
    {
        // Connectivity is set and its events are run before the page exists, so an offline page
        // starts offline and does not see a change after opening.
        d.g.connectivity->set(online);
        pumpEvents();
        state = std::make_unique<OfficerFinancialProfileState>(&d.host);
        QObject::connect(state.get(), &OfficerFinancialProfileState::finished, [this](const QVariant &value) { result = value; });
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setProfile(profile);
        state->componentComplete();
        pumpEvents();
    }
    // The page goes first and its pending events run while the container, the navigator and the
    // server in d are still alive.
    ~Finance()
    {
        state.reset();
        pumpEvents();
    }
    widgets::FormField *field(const char *key) const { return state->field(QString::fromLatin1(key)); }
    // Finds one row across the sections by its key. An unknown key gives an empty map, so a
    // missing row reads as an empty string or 0 in the comparisons and does not crash.
    QVariantMap entry(const char *key) const
    {
        for (const QVariant &section : state->sections()) {
            for (const QVariant &f : section.toMap().value(QStringLiteral("fields")).toList()) {
                if (f.toMap().value(QStringLiteral("key")).toString() == QLatin1StringView(key))
                    return f.toMap();
            }
        }
        return {};
    }
    // Runs one whole round: save, wait for the confirmation, answer it, wait until the page is
    // idle. True means the round ended, not that the server accepted it; result, discarded() and
    // message() tell that. It is false when the form's own checks stop the save, because no dialog
    // opens.
    bool save(const QVariant &answer = true)
    {
        state->save();
        // Counts entries and does not look at names, so the navigator must be empty when save() is
        // called.
        if (!pumpUntil([&] { return d.navigator.depth() == 1; }))
            return false;
        d.navigator.pop(answer);
        return pumpUntil([this] { return !state->busy(); });
    }
    QList<RecordedRequest> patches() const { return d.requests(kPath, "PATCH"); }
};

} // namespace

class OfficerFinancialProfileDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void aProfileWithoutTheRightToEditIsReadOnly()
    {
        // The same account can edit officer 101 in the next test, so the read-only state here
        // follows from the officer's record.
        Finance f(104);
        QVERIFY(f.state);
        QVERIFY(!f.state->editable());
        QCOMPARE(f.state->body(), OfficerFinancialProfileState::Body::Form);
        QCOMPARE(f.entry("bank_account_number").value(QStringLiteral("value")).toString(), QStringLiteral("••••••••6789"));
        // The read-only label has no "mới"; the editable form adds it because its field takes a
        // replacement number.
        QCOMPARE(f.entry("bank_account_number").value(QStringLiteral("label")).toString(), QStringLiteral("Số tài khoản"));
        QCOMPARE(f.entry("social_insurance_joined_at").value(QStringLiteral("value")).toString(), QStringLiteral("01/02/2024"));
        const QVariantList sections = f.state->sections();
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections[0].toMap().value(QStringLiteral("heading")).toString(), QStringLiteral("Ngân hàng"));
        QCOMPARE(sections[1].toMap().value(QStringLiteral("fields")).toList().size(), 3);
        // Nothing to save on a read-only page.
        f.state->save();
        pumpEvents();
        QCOMPARE(f.d.navigator.depth(), 0);

        ManagementOfficerFinancialProfile empty;
        empty.id = 104;
        // bank_name is present but empty, while social_insurance_number is absent from the map.
        // Both have to show the same placeholder.
        empty.values.insert(QStringLiteral("bank_name"), QString());
        Finance g(104);
        QVERIFY(g.state);
        // Replaces the page built from the server's record with one built from the hand-made
        // profile.
        g.open(empty);
        QCOMPARE(g.entry("bank_name").value(QStringLiteral("value")).toString(), QStringLiteral("Chưa có thông tin"));
        QCOMPARE(g.entry("social_insurance_number").value(QStringLiteral("value")).toString(), QStringLiteral("Chưa có thông tin"));
    }

    void theEditableForm()
    {
        Finance f;
        QVERIFY(f.state);
        QVERIFY(f.state->editable());
        QCOMPARE(f.entry("bank_account_number").value(QStringLiteral("label")).toString(), QStringLiteral("Số tài khoản mới"));
        // The stored number is known only in masked form, so it goes into the hint and the field
        // starts empty. Putting the mask in the field would risk sending the dots back as a
        // number.
        QCOMPARE(f.entry("bank_account_number").value(QStringLiteral("hint")).toString(),
                 QStringLiteral("••••••••6789 · Để trống để giữ số hiện tại"));
        QCOMPARE(f.field("bank_account_number")->text(), QString());
        QCOMPARE(f.field("bank_name")->text(), QStringLiteral("Vietcombank"));
        QCOMPARE(f.field("social_insurance_joined_at")->text(), QStringLiteral("01/02/2024"));
        // The empty number fields must not count as a change; otherwise an untouched form would
        // open the confirmation.
        f.state->save();
        pumpEvents();
        QCOMPARE(f.state->message(), QStringLiteral("Chưa có thay đổi để lưu."));
        QCOMPARE(f.d.navigator.depth(), 0);
    }

    // A row with a message is refused by the form itself; a row without one is saved, and sent is
    // the date expected in the request.
    void theChanges_data()
    {
        QTest::addColumn<QString>("joined");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sent");
        QTest::newRow("a one-digit day") << "1/2/2020" << "Ngày tham gia BHXH phải theo DD/MM/YYYY." << "";
        // The digits fit the pattern, but February has no 30th, so the check has to know the
        // calendar as well as the form.
        QTest::newRow("no such day") << "30/02/2020" << "Ngày tham gia BHXH phải theo DD/MM/YYYY." << "";
        // Day first: 01/02/2020 is 1 February and goes out as 2020-02-01. Swapping day and month
        // would give 2020-01-02.
        QTest::newRow("a day") << "01/02/2020" << "" << "2020-02-01";
        // An emptied date is a real change: the key is sent with an empty string, unlike an
        // emptied number, which means "keep".
        QTest::newRow("cleared") << "" << "" << "";
    }

    void theChanges()
    {
        QFETCH(QString, joined);
        QFETCH(QString, message);
        QFETCH(QString, sent);
        Finance f;
        QVERIFY(f.state);
        f.field("social_insurance_joined_at")->setText(joined);
        if (!message.isEmpty()) {
            f.state->save();
            pumpEvents();
            QCOMPARE(f.state->message(), message);
            QCOMPARE(f.d.navigator.depth(), 0);
            return;
        }
        QVERIFY(f.save());
        QCOMPARE(f.result, std::optional<QVariant>(true));
        // Copied out, because patches() returns a temporary list that is gone after this
        // statement.
        const boost::json::object body = f.patches().constLast().json()->as_object();
        QCOMPARE(demo::DemoServer::text(body, "social_insurance_joined_at"), sent);
        // For the cleared row the expected text is empty, so this check makes sure the key itself
        // is in the body.
        QVERIFY(body.contains("social_insurance_joined_at"));
        // A number left empty keeps the stored one.
        QVERIFY(!body.contains("bank_account_number"));
        QVERIFY(!body.contains("bank_name"));
        // The save names the version it was based on, as a 64-character fingerprint;
        // aStaleProfileIsRefusedByTheServer shows what a wrong one leads to.
        QCOMPARE(demo::DemoServer::text(body, "expected_fingerprint").size(), 64);
    }

    void aNewNumberLeavesTheFormBeforeTheRequest()
    {
        Finance f;
        QVERIFY(f.state);
        // The outer spaces are trimmed before sending, while the dashes inside the number are
        // kept.
        f.field("bank_account_number")->setText(QStringLiteral(" 0071-0012-3456 "));
        // The hold is placed before the confirmation, so the request is caught on its way and the
        // form can be examined while no answer has come.
        const std::shared_ptr<DeferredResponse> held = f.d.server->backend().hold("PATCH", ManagementDemo::erp(kPath));
        f.state->save();
        QVERIFY(pumpUntil([&] { return f.d.navigator.depth() == 1; }));
        f.d.navigator.pop(true);
        QVERIFY(held->waitForRequest());
        // The field is already empty although the held request still carries the number, so
        // clearing does not wait for the answer.
        QCOMPARE(f.field("bank_account_number")->text(), QString());
        QVERIFY(f.state->busy());
        QCOMPARE(demo::DemoServer::text(held->request()->json()->as_object(), "bank_account_number"), QStringLiteral("0071-0012-3456"));
        // Read while the answer is still held, so the change checked at the end can be put down to
        // the 502.
        const qint64 revision = f.d.revision();
        held->respond(demo::DemoServer::failure(502, "gateway", QStringLiteral("Cổng ERP lỗi.")));
        QVERIFY(pumpUntil([&] { return !f.state->busy(); }));
        // The outcome is unknown: the form is wiped and the record read again.
        QVERIFY(f.state->discarded());
        QCOMPARE(f.state->body(), OfficerFinancialProfileState::Body::Locked);
        QCOMPARE(f.state->lockedText(), QStringLiteral("Chưa xác nhận được thông tin đã lưu. Hãy mở lại hồ sơ."));
        QCOMPARE(f.field("bank_name")->text(), QString());
        QVERIFY(f.d.revision() != revision);
    }

    void aConfirmedSaveOfANumber()
    {
        Finance f;
        QVERIFY(f.state);
        f.field("social_insurance_number")->setText(QStringLiteral("7901234567"));
        // Clearing a plain text field is a change of its own and must reach the server as an empty
        // string.
        f.field("bank_branch")->setText(QString());
        QVERIFY(f.save());
        QCOMPARE(f.result, std::optional<QVariant>(true));
        const boost::json::object body = f.patches().constLast().json()->as_object();
        QCOMPARE(demo::DemoServer::text(body, "social_insurance_number"), QStringLiteral("7901234567"));
        // at() throws when the key is missing, and is_string() rules out null, so only a present,
        // empty string passes.
        QVERIFY(body.at("bank_branch").is_string() && body.at("bank_branch").as_string().empty());
    }

    // The text and the wiping are separate columns because one does not follow from the other: 418
    // and 500 share a message, yet 418 keeps the form and 500 wipes it.
    void refusedSaves_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("discarded");
        QTest::newRow("400") << "finance-status" << 400 << "Thông tin ngân hàng hoặc BHXH chưa hợp lệ." << false;
        QTest::newRow("422") << "finance-status" << 422 << "Thông tin ngân hàng hoặc BHXH chưa hợp lệ." << false;
        QTest::newRow("418") << "finance-status" << 418 << "Chưa xác nhận được thông tin đã lưu. Hãy mở lại hồ sơ." << false;
        QTest::newRow("401") << "finance-status" << 401 << "Quyền sửa thông tin ngân hàng và BHXH đã thay đổi." << true;
        QTest::newRow("403") << "finance-status" << 403 << "Quyền sửa thông tin ngân hàng và BHXH đã thay đổi." << true;
        QTest::newRow("404") << "finance-status" << 404 << "Quyền sửa thông tin ngân hàng và BHXH đã thay đổi." << true;
        QTest::newRow("409") << "finance-status" << 409 << "Hồ sơ đã thay đổi. Hãy mở lại trước khi lưu." << true;
        QTest::newRow("500") << "finance-status" << 500 << "Chưa xác nhận được thông tin đã lưu. Hãy mở lại hồ sơ." << true;
        QTest::newRow("no echo") << "finance-echo" << 0 << "Chưa xác nhận được thông tin đã lưu. Hãy mở lại hồ sơ." << true;
    }

    void refusedSaves()
    {
        QFETCH(QString, rule);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, discarded);
        Finance f;
        QVERIFY(f.state);
        // Taken before the save, to compare with the access revision after it.
        const qint64 revision = f.d.revision();
        f.field("bank_account_number")->setText(QStringLiteral("0071001234567"));
        f.field("bank_name")->setText(QStringLiteral("ACB"));
        breakWith(f.d, rule.toUtf8().constData(), status);
        QVERIFY(f.save());
        QVERIFY(!f.result);
        QCOMPARE(f.state->discarded(), discarded);
        // The access revision moves exactly when the form is wiped: a 409 changes it, a 400 leaves
        // it alone.
        QCOMPARE(f.d.revision() != revision, discarded);
        // The number is gone in both outcomes; the kept form differs by still holding the other
        // fields.
        QCOMPARE(f.field("bank_account_number")->text(), QString());
        if (discarded) {
            QCOMPARE(f.state->lockedText(), message);
            QCOMPARE(f.field("bank_name")->text(), QString());
            return;
        }
        QCOMPARE(f.state->message(), message);
        QCOMPARE(f.field("bank_name")->text(), QStringLiteral("ACB"));
        // The number that went must be typed again.
        f.state->save();
        pumpEvents();
        QCOMPARE(f.state->message(), QStringLiteral("Hãy nhập lại số mới để xác nhận thay đổi."));
        QCOMPARE(f.d.navigator.depth(), 0);
        // Typing the same number again is enough. The rule was spent on the first request, so this
        // save goes through.
        f.field("bank_account_number")->setText(QStringLiteral("0071001234567"));
        QVERIFY(f.save());
        QCOMPARE(f.result, std::optional<QVariant>(true));
    }

    void aSaveThatFailsWithAnythingElseEndsAsUnconfirmed()
    {
        // The third argument makes the reader breakable; the flag set further down depends on it.
        Finance f(101, true, true);
        QVERIFY(f.state);
        f.field("bank_name")->setText(QStringLiteral("ACB"));
        f.state->save();
        // The reader is broken only once the confirmation is open, so that sign-in, the record
        // read and the form's checks all work and the failure falls on the save itself.
        QVERIFY(pumpUntil([&] { return f.d.navigator.depth() == 1; }));
        *f.d.readerBroken = true;
        f.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return !f.state->busy(); }));
        QVERIFY(f.state->discarded());
        QCOMPARE(f.state->lockedText(), QStringLiteral("Chưa xác nhận được thông tin đã lưu. Hãy mở lại hồ sơ."));
    }

    void aStoredTextLongerThanItsLimitIsShownWhole()
    {
        Finance f;
        QVERIFY(f.state);
        // An own copy, which matters because open() destroys the page it was taken from.
        ManagementOfficerFinancialProfile profile = f.state->profileValue().value<ManagementOfficerFinancialProfile>();
        profile.values.insert(QStringLiteral("social_insurance_status"), QString(60, u'x'));
        f.open(profile);
        QCOMPARE(f.field("social_insurance_status")->text().size(), 60);
        // The limit grows to fit the stored text, here 60 characters, so the field does not cut
        // it; bank_name holds a short text and keeps its limit of 190.
        QCOMPARE(f.entry("social_insurance_status").value(QStringLiteral("limit")).toInt(), 60);
        QCOMPARE(f.entry("bank_name").value(QStringLiteral("limit")).toInt(), 190);
    }

    void aStaleProfileIsRefusedByTheServer()
    {
        Finance f;
        QVERIFY(f.state);
        ManagementOfficerFinancialProfile stale = f.state->profileValue().value<ManagementOfficerFinancialProfile>();
        // The length is that of a real fingerprint but the value matches no stored record, so the
        // refusal comes from the server's comparison and no rule has to be armed.
        stale.financialRevision = QString(64, u'a');
        f.open(stale);
        f.field("bank_name")->setText(QStringLiteral("ACB"));
        QVERIFY(f.save());
        QVERIFY(f.state->discarded());
        QCOMPARE(f.state->lockedText(), QStringLiteral("Hồ sơ đã thay đổi. Hãy mở lại trước khi lưu."));
    }

    void openedOfflineShowsTheNoticeAndReadsTheRecordAgain()
    {
        // The record is read online and the connection is cut before the page is built.
        Finance f(101, false);
        QVERIFY(f.state);
        QCOMPARE(f.state->body(), OfficerFinancialProfileState::Body::Offline);
        QCOMPARE(f.state->lockedText(), QStringLiteral("Kết nối Internet rồi mở lại thông tin ngân hàng và BHXH."));
        QCOMPARE(f.field("bank_name")->text(), QString());
        // The offline page itself asks for a fresh read. Waiting for that before reconnecting
        // shows the request did not come from the connection's return.
        QVERIFY(pumpUntil([&] { return f.d.g.container->read(managementAccessRevisionProvider.notifier())->invalidations() > 0; }));
        f.d.g.connectivity->set(true);
        // Coming back online does not revive the page: it moves from the offline notice to the
        // locked one and has to be opened again.
        QVERIFY(pumpUntil([&] { return f.state->body() == OfficerFinancialProfileState::Body::Locked; }));
        QCOMPARE(f.state->lockedText(), QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ."));
    }

    void whatWipesTheForm_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("offline") << "offline";
        QTest::newRow("access revision") << "revision";
        QTest::newRow("another account") << "account";
    }

    void whatWipesTheForm()
    {
        QFETCH(QString, what);
        Finance f;
        QVERIFY(f.state);
        // An unsaved number is typed first, so the test can see that what the user entered is
        // wiped along with the stored values.
        f.field("bank_account_number")->setText(QStringLiteral("0071001234567"));
        if (what == u"offline")
            f.d.g.connectivity->set(false);
        else if (what == u"revision")
            f.d.invalidateAccess();
        else
            QVERIFY(f.d.signIn(QStringLiteral("giamdoc")));
        QVERIFY(pumpUntil([&] { return f.state->discarded(); }));
        QCOMPARE(f.field("bank_account_number")->text(), QString());
        QCOMPARE(f.field("bank_name")->text(), QString());
        // A wiped form must ignore save(): no confirmation opens and no request leaves.
        f.state->save();
        pumpEvents();
        QCOMPARE(f.d.navigator.depth(), 0);
        QVERIFY(f.patches().isEmpty());
    }

    void aRevisionMovedWhileTheConfirmationIsOpenSendsNothing()
    {
        Finance f;
        QVERIFY(f.state);
        f.field("bank_name")->setText(QStringLiteral("ACB"));
        f.state->save();
        QVERIFY(pumpUntil([&] { return f.d.navigator.depth() == 1; }));
        // Shows that the page was still allowed with the dialog open, so the loss below comes from
        // the moved revision.
        QVERIFY(f.state->allowed());
        f.d.invalidateAccess();
        QVERIFY(pumpUntil([&] { return !f.state->allowed(); }));
        // The user still answers yes. The page has to check access again after the answer, or the
        // write would go out under rights that have changed.
        f.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return !f.state->busy(); }));
        QVERIFY(f.patches().isEmpty());
        QVERIFY(!f.result);
    }
};

// The class with Q_OBJECT lives in this .cpp, so its generated moc code is included here; without
// it the meta-object is missing at link time.
QTEST_MAIN(OfficerFinancialProfileDemoServerTest)
#include "officer_financial_profile_demo_server_test.moc"
