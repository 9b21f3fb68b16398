// Officer account changes: the checks before sending, each answer's confirmation, and the fixed
// texts every failure becomes, with its HTTP status kept.

#include "core/management/management_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString password = QStringLiteral("mật-khẩu-hiện-tại");

// Describes officer 12, the id in the request path, and offers a single role as a pair of label
// and code. createChecks sends the code "sales", so the role itself is never the reason for a
// refusal there.
ManagementOfficerAccountCreate createBlock()
{
    return ManagementOfficerAccountCreate{12, QString(64, u'a'), {{QStringLiteral("Bán hàng"), QStringLiteral("sales")}}};
}

// The state before a change: officer 12, account 3, version 2, a user name, and empty texts for
// the missing email and phone. The version is what the answers in the identity tests are measured
// against.
ManagementOfficerAccountIdentity identityBlock()
{
    return ManagementOfficerAccountIdentity{12, 3, 2,
                                            {{QStringLiteral("username"), QStringLiteral("an.nguyen")},
                                             {QStringLiteral("email"), QString()},
                                             {QStringLiteral("phone"), QString()}}};
}

// Builds the answer to an identity change for the same officer and account as identityBlock. The
// version and the phone are parameters because the confirmation turns on them. A missing value is
// null here and an empty text in the block, and the two count as the same.
json::object identityAnswer(qint64 version, json::value phone)
{
    return json::object{{"id", 12},
                        {"permissions", json::object{{"can_edit_officer_account_identity", true}}},
                        {"officer_account_identity", json::object{{"account_id", 3}, {"expected_version", version},
                                                                  {"username", "an.nguyen"}, {"email", nullptr}, {"phone", phone}}}};
}

} // namespace

class ManagementAccountsTest : public QObject {
    Q_OBJECT

private slots:
    void createChecks_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<bool>("sent");
        // The length is measured in UTF-8 bytes, not characters. 72 ASCII letters are 72 bytes and
        // pass; the 25 letters of the next row take three bytes each, 75 in total, and are
        // refused.
        QTest::newRow("72 ASCII characters") << "an.nguyen" << QString(72, u'x') << true;
        QTest::newRow("25 three-byte characters") << "an.nguyen" << QString(25, u'ế') << false;
        // The temporary password is fine in this row, so the refusal comes from the capital letter
        // in the user name.
        QTest::newRow("capital first letter") << "An.nguyen" << "tam-thoi-123" << false;
    }

    void createChecks()
    {
        QFETCH(QString, username);
        QFETCH(QString, temporary);
        QFETCH(bool, sent);
        ManagementFixture f;
        // Registered for the refused rows as well, so that a request which slipped past the checks
        // would succeed and show up in both comparisons. The answer describes a fresh account:
        // version 0, not active, and bound to change its password.
        f.backend.on("POST", f.management(QStringLiteral("/officers/12/account-create")),
                     Response::json(f.envelope({{"id", 12}, {"officer_account_created",
                                                             json::object{{"account_id", 3}, {"expected_version", 0},
                                                                          {"active", false}, {"force_password_change", true}}}})));
        const QString outcome = outcomeOf(f.api->createOfficerAccount(f.session, createBlock(), std::nullopt, password,
                                                                      QStringLiteral("sales"), temporary, username));
        // The user name and the temporary password share one refusal text, so the row name is what
        // tells which of them was at fault.
        QCOMPARE(outcome, sent ? QStringLiteral("<ok>") : QStringLiteral("Thông tin tạo tài khoản chưa hợp lệ."));
        QCOMPARE(f.backend.requestCount(), sent ? 1 : 0);
    }

    // One row per status. A 401 splits in two by its code: with officer_role_password_invalid the
    // password was wrong, without it the session has ended. 422 reads like 400. A 500 and an
    // unconfirmed 200 share a text, since in both cases it is unknown whether the password was
    // changed.
    void failureTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << 401 << "officer_role_password_invalid" << "Mật khẩu hiện tại chưa đúng.";
        QTest::newRow("other 401") << 401 << "" << "Phiên đã hết hiệu lực. Hãy mở lại hồ sơ.";
        QTest::newRow("400") << 400 << "" << "Mật khẩu tạm thời không đáp ứng yêu cầu ERP.";
        QTest::newRow("404") << 404 << "" << "Quyền quản lý tài khoản đã thay đổi.";
        QTest::newRow("409") << 409 << "" << "Liên kết hoặc trạng thái tài khoản đã thay đổi. Hãy mở lại hồ sơ.";
        QTest::newRow("422 as 400") << 422 << "" << "Mật khẩu tạm thời không đáp ứng yêu cầu ERP.";
        QTest::newRow("429") << 429 << "" << "Có quá nhiều lần xác thực. Vui lòng chờ rồi thử lại.";
        QTest::newRow("500") << 500 << "" << "Chưa xác nhận được mật khẩu đã đặt lại. Hãy mở lại hồ sơ.";
        QTest::newRow("unconfirmed") << 200 << "" << "Chưa xác nhận được mật khẩu đã đặt lại. Hãy mở lại hồ sơ.";
    }

    void failureTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        ManagementFixture f;
        // The word "server" appears in none of the expected texts, which shows that the message in
        // the body is replaced and not passed on.
        json::object body{{"message", "server"}};
        // The key is left out when the row has no code, so the second 401 row is a body without a
        // code, not one with an empty code.
        if (!code.isEmpty())
            body["code"] = code.toStdString();
        // The 200 answer looks right in most respects: account 3, the version moved from 2 to 3,
        // and the password change forced. It says that the sessions were not revoked, though, and
        // the reset is then not taken as confirmed.
        const Response answer = status == 200
            ? Response::json(f.envelope({{"id", 12}, {"officer_account_password",
                                                      json::object{{"account_id", 3}, {"expected_version", 3},
                                                                   {"force_password_change", true}, {"sessions_revoked", false}}}}))
            : Response::json(body, status);
        f.backend.on("POST", f.management(QStringLiteral("/officers/12/account-password")), answer);
        try {
            // A temporary password of one letter still goes out, as the request count at the end
            // shows. Its rules are left to the server, whose 400 and 422 have a text for it.
            waitForTask(f.api->resetOfficerAccountPassword(f.session, ManagementOfficerAccountPassword{12, 3, 2, true},
                                                           std::nullopt, password, QStringLiteral("x")));
            QFAIL("no failure");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), message);
            // The unconfirmed row has no status: the HTTP exchange succeeded and the failure was
            // raised on this side. The other rows keep the status they were answered with.
            QCOMPARE(failure.statusCode(), status == 200 ? std::nullopt : std::optional<int>(status));
            QCOMPARE(failure.code().value_or(QString()), code);
        }
        // Passive: no refresh, whatever the answer.
        QCOMPARE(f.backend.requestCount(), 1);
    }

    // The block says the account is active and the call asks for active again, with an empty
    // password on top. The text about the unchanged status has to win over any complaint about the
    // password. No stub is needed, since the call ends before sending.
    void statusUnchangedComesFirst()
    {
        ManagementFixture f;
        QCOMPARE(outcomeOf(f.api->changeOfficerAccountStatus(f.session, ManagementOfficerAccountStatus{12, 3, true, 1}, true,
                                                             std::nullopt, QString())),
                 QStringLiteral("Trạng thái tài khoản chưa thay đổi."));
    }

    void roleNeedsItsBlockBack()
    {
        ManagementFixture f;
        // A success that names the officer but brings no role block back, so there is nothing to
        // compare the saved role with.
        f.backend.on("PATCH", f.management(QStringLiteral("/officers/12/account-role")), Response::json(f.envelope({{"id", 12}})));
        // The current role is sales, and accountant is the one role on offer. The first call asks
        // for that role and fails on the answer; the second asks for admin, which is not on the
        // list, and is refused with a text of its own.
        const ManagementOfficerAccountRole block{12, 3, QStringLiteral("sales"), QStringLiteral("Bán hàng"), 1,
                                                 {{QStringLiteral("Kế toán"), QStringLiteral("accountant")}}};
        QCOMPARE(outcomeOf(f.api->changeOfficerAccountRole(f.session, 12, block, std::nullopt, password, QStringLiteral("accountant"))),
                 QStringLiteral("Chưa xác nhận được vai trò đã lưu. Hãy mở lại hồ sơ."));
        QCOMPARE(outcomeOf(f.api->changeOfficerAccountRole(f.session, 12, block, std::nullopt, password, QStringLiteral("admin"))),
                 QStringLiteral("Vai trò này chưa được ERP cấp quyền."));
    }

    void identityChanges()
    {
        ManagementFixture f;
        const QString path = f.management(QStringLiteral("/officers/12/account-identity"));
        // The local form with a leading 0 is refused and does not reach the backend. The
        // international form of the same number, +84901234567, is the one accepted below; it is
        // not converted for the caller.
        QCOMPARE(outcomeOf(f.api->updateOfficerAccountIdentity(f.session, identityBlock(), std::nullopt,
                                                               {{QStringLiteral("phone"), QStringLiteral("0901234567")}}, password)),
                 QStringLiteral("Thông tin đăng nhập chưa hợp lệ."));
        QCOMPARE(f.backend.requestCount(), 0);
        // Queued answers are used up in order, one per request. The first has version 3, above the
        // 2 in the block, and the new phone. The second still has version 2 and no phone.
        f.backend.queue("PATCH", path, Response::json(f.envelope(identityAnswer(3, "+84901234567"))));
        f.backend.queue("PATCH", path, Response::json(f.envelope(identityAnswer(2, nullptr))));
        const QMap<QString, QString> change{{QStringLiteral("phone"), QStringLiteral("+84901234567")}};
        QCOMPARE(outcomeOf(f.api->updateOfficerAccountIdentity(f.session, identityBlock(), std::nullopt, change, password)),
                 QStringLiteral("<ok>"));
        // The same version back without the change is no confirmation.
        QCOMPARE(outcomeOf(f.api->updateOfficerAccountIdentity(f.session, identityBlock(), std::nullopt, change, password)),
                 QStringLiteral("Chưa xác nhận được thông tin đăng nhập đã lưu. Hãy mở lại hồ sơ."));
    }

    // The block already holds the requested phone and the version stays at 2. This is accepted
    // because the returned values equal the requested ones, so an unmoved version is no failure by
    // itself. In identityChanges the same version failed because the phone was missing from the
    // answer.
    void identityAlreadyApplied()
    {
        ManagementFixture f;
        ManagementOfficerAccountIdentity block = identityBlock();
        block.values[QStringLiteral("phone")] = QStringLiteral("+84901234567");
        json::object answer = identityAnswer(2, "+84901234567");
        f.backend.on("PATCH", f.management(QStringLiteral("/officers/12/account-identity")), Response::json(f.envelope(answer)));
        QCOMPARE(outcomeOf(f.api->updateOfficerAccountIdentity(f.session, block, std::nullopt,
                                                               {{QStringLiteral("phone"), QStringLiteral("+84901234567")}}, password)),
                 QStringLiteral("<ok>"));
    }

    void companyAssignments()
    {
        // The signed-in user is an administrator here, unlike in the other tests of this class,
        // which use the default user of the fixture.
        ManagementFixture f(ManagementUser{.role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")});
        ManagementOfficerCompanyAssignments block;
        block.officerId = 12;
        block.accountId = 3;
        block.expectedRevision = QString(64, u'c');
        block.minimumSelected = 1;
        // An empty selection is below minimumSelected, which is 1.
        QCOMPARE(outcomeOf(f.api->changeOfficerCompanyAssignments(f.session, block, std::nullopt, {}, password)),
                 QStringLiteral("Hãy chọn đủ công ty được phép."));
        // Two ids would satisfy the minimum, but 0 is not a valid company id, and one bad id
        // refuses the whole set with the same text.
        QCOMPARE(outcomeOf(f.api->changeOfficerCompanyAssignments(f.session, block, std::nullopt, {0, 4}, password)),
                 QStringLiteral("Hãy chọn đủ công ty được phép."));
        // 2000 ids of ten digits each, about 22,000 characters once written as a JSON list. The
        // ids are valid and the minimum is met, so the limit on a single save is what stops them.
        QSet<qint64> many;
        for (qint64 id = 1000000000; id < 1000002000; ++id)
            many.insert(id);
        QCOMPARE(outcomeOf(f.api->changeOfficerCompanyAssignments(f.session, block, std::nullopt, many, password)),
                 QStringLiteral("Danh sách công ty vượt giới hạn ERP cho một lần lưu."));
        QCOMPARE(f.backend.requestCount(), 0);
        // The answer repeats the officer id and the permission but lists no companies, and that is
        // enough for this change to count as saved.
        f.backend.on("PATCH", f.management(QStringLiteral("/officers/12/company-assignments")),
                     Response::json(f.envelope({{"id", 12}, {"permissions", json::object{{"can_manage_officer_company_assignments", true}}}})));
        QCOMPARE(outcomeOf(f.api->changeOfficerCompanyAssignments(f.session, block, std::nullopt, {9, 2, 5}, password)),
                 QStringLiteral("<ok>"));
        // A QSet has no fixed order, so the ids are sorted before sending: {9, 2, 5} goes out as
        // [2, 5, 9]. Without the sorting this comparison could change from run to run.
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("company_ids"), json::value(json::array{2, 5, 9}));
    }
};

QTEST_GUILESS_MAIN(ManagementAccountsTest)
#include "management_accounts_test.moc"
