// Writes on an officer record beside the account: each refuses bad input before sending, and an
// answer that does not show the saved change is an unconfirmed failure.

#include "core/management/management_fixture.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Runs the officer write calls against a scripted backend and compares each outcome as text:
// "<ok>" when the call completes, otherwise the failure's message. The tests then check how many
// requests reached the backend and often what the last body held, so a refusal made locally can be
// told from one made after an answer. Each slot, and each data row, builds its own fixture, so
// counts start at zero and no queued answer is left over from another case. The two revision
// constants carry the central rule for profile saves: a changed value needs a changed revision in
// the answer.
const QString revision(64, u'a');
// Must differ from revision, because an answer that repeats the old revision does not confirm a
// changed value. It is a std::string so that it can go straight into the JSON answers.
const std::string freshRevision(64, 'b');
// Lower case matters here: the same length in capitals is refused by contractChecks before
// anything is sent.
const QString nonce(64, u'c');

// The profile as the caller last read it, and the base a change is judged against. The rows that
// keep the same revision depend on bank_name being "Ngân hàng A" here.
ManagementOfficerFinancialProfile profile()
{
    ManagementOfficerFinancialProfile p;
    p.id = 12;
    p.values = {{QStringLiteral("bank_name"), QStringLiteral("Ngân hàng A")}, {QStringLiteral("bank_branch"), QStringLiteral("Quận 1")}};
    // The account number is present only as a mask, so a save can be confirmed only by its tail:
    // 0123456789 must come back as ********6789.
    p.masked = {{QStringLiteral("bank_account_number"), QStringLiteral("********6789")}};
    p.financialRevision = revision;
    return p;
}

// The officer record a profile save answers with.
json::object profileAnswer(json::object block, std::string fingerprint = freshRevision)
{
    // The id agrees with profile() and both permissions stay granted, so only the block and the
    // fingerprint decide whether a save counts as confirmed.
    return json::object{{"id", 12},
                        {"permissions", json::object{{"can_view_officer_financial_profile", true},
                                                     {"can_edit_officer_financial_profile", true}}},
                        {"financial_revision", fingerprint},
                        {"officer_financial_profile", std::move(block)}};
}

using Changes = QMap<QString, QString>;

} // namespace

// Qt Test runs each private slot as a test. A slot with a matching _data slot runs once for each
// row that slot adds. The class has no fields, so tests do not depend on their order.
class ManagementOfficerWritesTest : public QObject {
    Q_OBJECT

private slots:
    // Queued answers are used up in order, so the two queue calls must stay in the same order as
    // the two restore calls they serve.
    void restore()
    {
        ManagementFixture f;
        ManagementItem archived;
        archived.id = 12;
        archived.status = QStringLiteral("active");
        archived.expectedVersion = 4;
        // The status in the record decides this without the server: an active officer cannot be
        // restored, and the caller is told to reload the archived list.
        QCOMPARE(outcomeOf(f.api->restoreOfficer(f.session, archived)), QStringLiteral("Hãy tải lại danh sách hồ sơ lưu trữ."));
        QCOMPARE(f.backend.requestCount(), 0);

        archived.status = QStringLiteral("archived");
        const QString path = f.management(QStringLiteral("/officers/12"));
        // This answer says restored but names officer 13 when 12 was asked for. The flag alone is
        // not enough; the id must match too, as it does in the next answer.
        f.backend.queue("POST", path, Response::json(f.envelope({{"id", 13}, {"restored", true}})));
        f.backend.queue("POST", path, Response::json(f.envelope({{"id", 12}, {"restored", true}})));
        QCOMPARE(outcomeOf(f.api->restoreOfficer(f.session, archived)), QStringLiteral("ERP chưa xác nhận hồ sơ đã được khôi phục."));
        QCOMPARE(outcomeOf(f.api->restoreOfficer(f.session, archived)), QStringLiteral("<ok>"));
        // The version sent is the one held in the record, 4, and not a value taken from an earlier
        // answer.
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("expected_version"), json::value(4));
    }

    // The sent column decides both the expected message and the expected request count. All
    // refusals share one message, so the row name is what tells which rule failed.
    void contractChecks_data()
    {
        QTest::addColumn<Changes>("fields");
        QTest::addColumn<QString>("nonce");
        QTest::addColumn<bool>("sent");
        const QString type = QStringLiteral("contract_type");
        // A contract may end on the day it starts. Together with the row that runs from 2 March
        // back to 1 March, this fixes the rule: only an end before the start is refused.
        QTest::newRow("same start and end") << Changes{{type, QStringLiteral("Xác định thời hạn")},
                                                       {QStringLiteral("effective_date"), QStringLiteral("2025-03-01")},
                                                       {QStringLiteral("expiry_date"), QStringLiteral("2025-03-01")}}
                                            << nonce << true;
        // The text has the right date format, but the day is not in the calendar, so checking the
        // pattern alone would let it through.
        QTest::newRow("30th of February") << Changes{{type, QStringLiteral("A")}, {QStringLiteral("effective_date"), QStringLiteral("2025-02-30")}}
                                          << nonce << false;
        QTest::newRow("ends before it starts") << Changes{{type, QStringLiteral("A")},
                                                          {QStringLiteral("effective_date"), QStringLiteral("2025-03-02")},
                                                          {QStringLiteral("expiry_date"), QStringLiteral("2025-03-01")}}
                                               << nonce << false;
        // The limit counts characters and not bytes: 2,000 times "ệ" is 6,000 bytes in UTF-8 and
        // is still accepted.
        QTest::newRow("note of 2,000 characters") << Changes{{type, QStringLiteral("A")}, {QStringLiteral("contract_note"), QString(2000, u'ệ')}}
                                                  << nonce << true;
        QTest::newRow("note of 2,001 characters") << Changes{{type, QStringLiteral("A")}, {QStringLiteral("contract_note"), QString(2001, u'x')}}
                                                  << nonce << false;
        // A key outside the known fields refuses the whole contract; it is not dropped while the
        // rest is sent.
        QTest::newRow("unknown key") << Changes{{type, QStringLiteral("A")}, {QStringLiteral("salary"), QStringLiteral("1")}} << nonce << false;
        // Two spaces are not an empty string, yet they do not count as a contract type.
        QTest::newRow("blank type") << Changes{{type, QStringLiteral("  ")}} << nonce << false;
        // The length is right at 64, so this row fails on the letter case alone.
        QTest::newRow("upper-case nonce") << Changes{{type, QStringLiteral("A")}} << QString(64, u'C') << false;
    }

    void contractChecks()
    {
        QFETCH(Changes, fields);
        // This local hides the constant of the same name, so the call and the body check below
        // both use the row's nonce.
        QFETCH(QString, nonce);
        QFETCH(bool, sent);
        ManagementFixture f;
        // The answer is registered for the refused rows as well. If a check let bad input through,
        // the row would show "<ok>" and one request, and not an error about an unknown route.
        f.backend.on("POST", f.management(QStringLiteral("/officers/12/contracts")),
                     Response::json(f.envelope({{"created", true}, {"replayed", false}})));
        const QString outcome = outcomeOf(f.api->createOfficerContract(f.session, ManagementOfficerContractAccess{12, revision},
                                                                       std::nullopt, fields, nonce));
        QCOMPARE(outcome, sent ? QStringLiteral("<ok>") : QStringLiteral("Thông tin hợp đồng lao động chưa hợp lệ."));
        QCOMPARE(f.backend.requestCount(), sent ? 1 : 0);
        if (sent) {
            const json::object body = f.backend.requests().constLast().json()->as_object();
            // The revision comes from the access record passed to the call, and the nonce is sent
            // unchanged.
            QCOMPARE(body.at("expected_revision"), json::value(revision.toStdString()));
            QCOMPARE(body.at("submission_nonce"), json::value(nonce.toStdString()));
        }
    }

    void contractAnswers()
    {
        ManagementFixture f;
        const QString path = f.management(QStringLiteral("/officers/12/contracts"));
        // The accepted answer in contractChecks also carries "replayed". Without that key,
        // "created" alone does not confirm the contract.
        f.backend.queue("POST", path, Response::json(f.envelope({{"created", true}})));
        const Changes fields{{QStringLiteral("contract_type"), QStringLiteral("A")}};
        QCOMPARE(outcomeOf(f.api->createOfficerContract(f.session, ManagementOfficerContractAccess{12, revision}, std::nullopt,
                                                        fields, nonce)),
                 QStringLiteral("ERP chưa xác nhận đã lưu hợp đồng lao động."));

        const QString one = f.management(QStringLiteral("/officers/12/contracts/77"));
        // Contract 77 was asked for and 78 comes back, which is reported as a mismatch even though
        // the rest of the answer is well formed.
        f.backend.queue("GET", one, Response::json(f.envelope({{"id", 78}, {"contract_type", "A"}})));
        // Id and type are right here and only the status differs. A read does not accept 201, and
        // the caller gets the general invalid-data message, not the mismatch one.
        f.backend.queue("GET", one, Response::json(f.envelope({{"id", 77}, {"contract_type", "A"}}), 201));
        f.backend.queue("GET", one, Response::json(f.envelope({{"id", 77}, {"contract_type", " Thời vụ "}, {"effective_date", "2025-01-31"}})));
        QCOMPARE(outcomeOf(f.api->officerContract(f.session, 12, 77)), QStringLiteral("ERP trả về hợp đồng lao động không khớp."));
        QCOMPARE(outcomeOf(f.api->officerContract(f.session, 12, 77)), QStringLiteral("ERP trả về dữ liệu quản lý không hợp lệ."));
        // The third answer is read as a value, because its conversion is under test: the spaces
        // around the type are trimmed and "2025-01-31" becomes a QDate.
        const ManagementOfficerContract contract = waitForTask(f.api->officerContract(f.session, 12, 77));
        QCOMPARE(contract.contractType, QStringLiteral("Thời vụ"));
        QCOMPARE(contract.effectiveDate, QDate(2025, 1, 31));
        // Id 0 is refused before sending, so the total below stays at four: one POST and three
        // GETs.
        QCOMPARE(outcomeOf(f.api->officerContract(f.session, 12, 0)), QStringLiteral("Hợp đồng lao động chưa hợp lệ."));
        QCOMPARE(f.backend.requestCount(), 4);
    }

    // An empty answer means the change must be refused before sending. Otherwise the column holds
    // the financial block as JSON, where "same" is a marker for the test itself: it asks for an
    // answer that keeps the old revision.
    void financialProfile_data()
    {
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        const QString unverified = QStringLiteral("Chưa xác nhận được thông tin đã lưu. Hãy mở lại hồ sơ.");
        const QString before = QStringLiteral("Thông tin hoặc quyền sửa hồ sơ tài chính chưa hợp lệ.");
        const QString fresh = QString::fromStdString(freshRevision);
        // Spaces and dashes are ignored in the comparison: "0123 456-789" counts as 0123456789,
        // whose last four digits match the mask.
        QTest::newRow("number with spaces and dashes") << Changes{{QStringLiteral("bank_account_number"), QStringLiteral("0123 456-789")}}
                                                       << QString(R"({"bank_account_number_masked":"********6789"})") << "<ok>";
        // Without its dash this is 1234. Showing the last four would reveal the whole number, so a
        // mask with no digits is the right confirmation.
        QTest::newRow("four-character number") << Changes{{QStringLiteral("social_insurance_number"), QStringLiteral("12-34")}}
                                               << QString(R"({"social_insurance_number_masked":"********"})") << "<ok>";
        // The number sent ends in 6780 and the mask in 6789. A new revision does not make up for
        // the difference, so the save stays unconfirmed.
        QTest::newRow("masked echo of other digits") << Changes{{QStringLiteral("bank_account_number"), QStringLiteral("0123456780")}}
                                                     << QString(R"({"bank_account_number_masked":"********6789"})") << unverified;
        // Clearing is confirmed by an explicit null. The next row leaves the key out, and that is
        // not taken as cleared.
        QTest::newRow("branch cleared, null back") << Changes{{QStringLiteral("bank_branch"), QString()}}
                                                   << QString(R"({"bank_branch":null})") << "<ok>";
        QTest::newRow("branch cleared, key missing") << Changes{{QStringLiteral("bank_branch"), QString()}} << QString("{}") << unverified;
        // The name comes back as sent, but it differs from the one in profile() while the revision
        // does not move, so the answer contradicts itself.
        QTest::newRow("name changed, same revision") << Changes{{QStringLiteral("bank_name"), QStringLiteral("Ngân hàng B")}}
                                                     << QString(R"({"bank_name":"Ngân hàng B","same":true})") << unverified;
        // Nothing really changes here, so an unchanged revision is consistent and the save is
        // accepted.
        QTest::newRow("name unchanged, same revision") << Changes{{QStringLiteral("bank_name"), QStringLiteral("Ngân hàng A")}}
                                                       << QString(R"({"bank_name":"Ngân hàng A","same":true})") << "<ok>";
        // Unlike the branch, an account number cannot be cleared this way: a change holding
        // nothing but an empty number is refused.
        QTest::newRow("only the number emptied") << Changes{{QStringLiteral("bank_account_number"), QString()}} << QString() << before;
        QTest::newRow("unknown field") << Changes{{QStringLiteral("salary"), QStringLiteral("1")}} << QString() << before;
        // Month 13 does not exist. A bad date in this field has its own message, separate from the
        // general one for invalid changes.
        QTest::newRow("joined on no real day") << Changes{{QStringLiteral("social_insurance_joined_at"), QStringLiteral("2025-13-01")}}
                                               << QString() << "Ngày tham gia BHXH chưa hợp lệ.";
        Q_UNUSED(fresh);
    }

    void financialProfile()
    {
        QFETCH(Changes, changes);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        ManagementFixture f;
        if (!answer.isEmpty()) {
            json::object block = json::parse(answer.toStdString()).as_object();
            // Reads the marker and takes it out in one step, since erase returns the number of
            // keys removed. It must run before the block is moved into the answer.
            const bool same = block.erase("same") > 0;
            json::object data = profileAnswer(std::move(block), same ? revision.toStdString() : freshRevision);
            f.backend.on("PATCH", f.management(QStringLiteral("/officers/12/financial-profile")), Response::json(f.envelope(data)));
        }
        QCOMPARE(outcomeOf(f.api->updateOfficerFinancialProfile(f.session, profile(), std::nullopt, changes)), outcome);
        QCOMPARE(f.backend.requestCount(), answer.isEmpty() ? 0 : 1);
        if (answer.isEmpty())
            return;
        const json::object sent = f.backend.requests().constLast().json()->as_object();
        // The save names the revision the profile was read with, even when the answer brings a new
        // one.
        QCOMPARE(sent.at("expected_fingerprint"), json::value(revision.toStdString()));
    }

    // The last column separates an unknown result from a refusal. After a 503 or an unreadable 200
    // the change may have been stored, so the caller is told to reopen the record; 409, 422 and
    // 401 each have a message of their own.
    void financialProfileFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("unverifiedKind");
        QTest::newRow("503") << 503 << "Chưa xác nhận được thông tin đã lưu. Hãy mở lại hồ sơ." << true;
        QTest::newRow("409") << 409 << "Hồ sơ đã thay đổi. Hãy mở lại trước khi lưu." << false;
        QTest::newRow("422") << 422 << "Thông tin ngân hàng hoặc BHXH chưa hợp lệ." << false;
        // Passive: a 401 is the profile's own refusal and never refreshes the session.
        QTest::newRow("401") << 401 << "Quyền sửa thông tin ngân hàng và BHXH đã thay đổi." << false;
        QTest::newRow("200 with an envelope of the wrong shape") << 200 << "Chưa xác nhận được thông tin đã lưu. Hãy mở lại hồ sơ." << true;
    }

    // Catches the exception directly, not through outcomeOf, because the kind of failure and its
    // status matter here as well as the text.
    void financialProfileFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, unverifiedKind);
        ManagementFixture f;
        // For 200 the data is an array where an officer record is needed. The other statuses carry
        // a server message that no row expects, so the texts shown are chosen by status.
        f.backend.on("PATCH", f.management(QStringLiteral("/officers/12/financial-profile")),
                     Response::rawJson(status == 200 ? R"({"ok":true,"data":[]})" : R"({"message":"Lỗi máy chủ"})", status));
        try {
            waitForTask(f.api->updateOfficerFinancialProfile(f.session, profile(), std::nullopt,
                                                             {{QStringLiteral("bank_name"), QStringLiteral("B")}}));
            QFAIL("the save succeeded");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), message);
            QCOMPARE(failure.is<ManagementOfficerFinanceUnverified>(), unverifiedKind);
            // The status is compared only for refusals; for an unverified save the failure kind is
            // what the test relies on.
            if (!unverifiedKind)
                QCOMPARE(failure.statusCode(), std::optional<int>(status));
        }
        // One request also after a 503: a save with an unknown result is not repeated on its own.
        QCOMPARE(f.backend.requestCount(), 1);
    }

    // The profile and the change are valid, so the chosen branch is the only reason to refuse. The
    // 403 is set on the client, as the request count of zero shows.
    void financialProfileRefusedAtAnotherBranch()
    {
        ManagementFixture f;
        f.chooseBranch(44);
        try {
            waitForTask(f.api->updateOfficerFinancialProfile(f.session, profile(), std::nullopt,
                                                             {{QStringLiteral("bank_name"), QStringLiteral("B")}}));
            QFAIL("sent at an additional branch");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.statusCode(), std::optional<int>(403));
        }
        QCOMPARE(f.backend.requestCount(), 0);
    }

    void identityMetadata()
    {
        ManagementFixture f;
        ManagementOfficerIdentity identity;
        identity.id = 12;
        // An identity without metadata is treated as one the account may not edit, even though a
        // number is supplied.
        QCOMPARE(outcomeOf(f.api->updateOfficerIdentityMetadata(f.session, identity, std::nullopt, std::nullopt, std::nullopt,
                                                                QStringLiteral("079123456789"))),
                 QStringLiteral("Tài khoản chưa có quyền sửa thông tin CCCD."));
        QCOMPARE(f.backend.requestCount(), 0);

        // The metadata makes the record editable and supplies the revision that the save sends as
        // its expected fingerprint.
        identity.metadata = ManagementIdentityMetadata{revision, QString(), QString()};
        const QString path = f.management(QStringLiteral("/officers/12/identity/metadata"));
        // A record without its identity block does not show the save.
        f.backend.queue("PATCH", path, Response::json(f.envelope({{"id", 12}})));
        f.backend.queue("PATCH", path, Response::rawJson(R"({"message":"Trùng số"})", 409));
        try {
            // Only the issue date is to change. The place passed as nullopt and the empty number
            // are both left out of the body, so neither can be mistaken for a request to clear the
            // field.
            waitForTask(f.api->updateOfficerIdentityMetadata(f.session, identity, std::nullopt, QStringLiteral("2020-05-01"),
                                                             std::nullopt, QString()));
            QFAIL("an unconfirmed save succeeded");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("Chưa xác nhận được thông tin CCCD đã lưu. Hãy mở lại hồ sơ."));
            // The server did answer, but without proof of the save, so the failure carries no
            // status and cannot be confused with a refusal such as the 409 below.
            QCOMPARE(failure.statusCode(), std::nullopt);
        }
        const json::object sent = f.backend.requests().constLast().json()->as_object();
        QVERIFY(!sent.contains("cccd"));
        QVERIFY(!sent.contains("cccd_issue_place"));
        QCOMPARE(sent.at("cccd_issue_date"), json::value("2020-05-01"));
        QCOMPARE(sent.at("expected_fingerprint"), json::value(revision.toStdString()));
        // The server's own text for the 409 is replaced by a fixed message that covers both
        // changed data and a duplicate number.
        QCOMPARE(outcomeOf(f.api->updateOfficerIdentityMetadata(f.session, identity, std::nullopt, std::nullopt, std::nullopt,
                                                                QStringLiteral("079123456789"))),
                 QStringLiteral("Không thể lưu vì dữ liệu đã thay đổi hoặc số bị trùng."));
    }
};

QTEST_GUILESS_MAIN(ManagementOfficerWritesTest)
#include "management_officer_writes_test.moc"
