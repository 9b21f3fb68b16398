// The branch directory and the director accounts: pages refused whole on one broken rule, and
// writes that are checked before sending and confirmed by the saved record.

#include "core/management/management_fixture.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Revisions are 64 lower-case hexadecimal digits. The round brackets matter: with braces the
// string would hold two characters, the one with code 64 and an a. Tests return rev1 for a record
// that did not move and rev2 for one that did.
const std::string rev1(64, 'a');
const std::string rev2(64, 'b');
const QString password = QStringLiteral("mật-khẩu-admin");

// The role the branch calls ask for; onlyTheTopAdministrator shows the refusal for the default
// user of the fixture.
ManagementUser admin()
{
    return ManagementUser{.role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")};
}

// The defaults make a valid, active branch, so a test names just the field it wants to change or
// break.
json::object branch(qint64 id, const char *name = "Thủ Đức", const char *status = "active", const std::string &revision = rev1)
{
    return json::object{{"id", id}, {"name", name}, {"status", status}, {"revision", revision}};
}

// Page 1 of 1 with 20 per page, and all three permissions granted unless the caller passes others.
// The tests break one rule at a time, starting from this valid answer.
json::object directoryAnswer(json::array items, json::object permissions = {{"can_create", true}, {"can_edit", true},
                                                                           {"can_change_status", true}})
{
    return json::object{{"items", std::move(items)}, {"page", 1}, {"per_page", 20}, {"total_pages", 1},
                        {"permissions", std::move(permissions)}};
}

// The home branch is always 4, the branch the director tests ask about; a test that needs another
// one changes the field afterwards. The granted ids are further branches, which decide how a
// transfer is done.
json::object director(qint64 id, const char *status = "active", const std::string &revision = rev1,
                      json::array granted = {})
{
    return json::object{{"id", id}, {"branch_id", 4}, {"username", "gd.thuduc"}, {"name", "Giám đốc Thủ Đức"},
                        {"status", status}, {"force_password_change", false}, {"revision", revision},
                        {"granted_branch_ids", std::move(granted)}};
}

json::object directorsAnswer(json::array items)
{
    // Taken before the items are moved into the object below; read after the move, the count could
    // be 0 and contradict the list.
    const auto count = qint64(items.size());
    return json::object{{"branch_id", 4}, {"branch_status", "active"}, {"items", std::move(items)}, {"page", 1},
                        {"per_page", 20}, {"total", count}, {"total_pages", 1},
                        {"permissions", json::object{{"can_provision", true}, {"can_rename", true}, {"can_transfer", true},
                                                     {"can_lock", true}, {"can_unlock", true}}}};
}

} // namespace

class ManagementBranchDirectoryTest : public QObject {
    Q_OBJECT

private slots:
    void directoryPage_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("valid");
        // Answers are kept as text so that a row can spoil a single field by replacing it. The
        // replacements rely on the serializer writing no spaces, as in "per_page":20.
        const auto text = [](const json::object &answer) { return QString::fromStdString(json::serialize(answer)); };
        json::array twentyOne;
        // One more than the 20 that per_page allows. The ids differ, so no rule about repeated ids
        // is involved.
        for (int i = 1; i <= 21; ++i)
            twentyOne.push_back(branch(i));
        QTest::newRow("one branch") << text(directoryAnswer({branch(4)})) << true;
        QTest::newRow("21 branches") << text(directoryAnswer(twentyOne)) << false;
        // The second branch has another name, so the id alone is what makes it a repeat.
        QTest::newRow("repeated id") << text(directoryAnswer({branch(4), branch(4, "Khác")})) << false;
        QTest::newRow("per_page 19") << text(directoryAnswer({})).replace("\"per_page\":20", "\"per_page\":19") << false;
        // The answer says page 2 while page 1 was asked for. The opening quote in the pattern
        // keeps the replacement away from per_page and total_pages.
        QTest::newRow("another page") << text(directoryAnswer({})).replace("\"page\":1", "\"page\":2") << false;
        // The list is empty and the total is still expected to be at least one page; 0 is refused.
        QTest::newRow("no pages") << text(directoryAnswer({})).replace("\"total_pages\":1", "\"total_pages\":0") << false;
        // A permission has to be a real boolean, and 1 is not read as true. That can_change_status
        // is missing is no reason for a refusal, as directoryPageDetails shows.
        QTest::newRow("can_create as 1") << text(directoryAnswer({}, {{"can_create", 1}, {"can_edit", true}})) << false;
        QTest::newRow("status inactive") << text(directoryAnswer({branch(4, "A", "inactive")})) << false;
        // The length is right, so this row is about the case of the digits; the next one has the
        // right case and is one digit short.
        QTest::newRow("upper-case revision") << text(directoryAnswer({branch(4, "A", "active", std::string(64, 'A'))})) << false;
        QTest::newRow("63-digit revision") << text(directoryAnswer({branch(4, "A", "active", std::string(63, 'a'))})) << false;
        QTest::newRow("id 0") << text(directoryAnswer({branch(0)})) << false;
        QTest::newRow("name of spaces") << text(directoryAnswer({branch(4, "   ")})) << false;
    }

    // One bad field costs the whole page: parse throws the same general text for each broken rule
    // and does not return the good items.
    void directoryPage()
    {
        QFETCH(QString, answer);
        QFETCH(bool, valid);
        try {
            // The second argument is the page that was asked for, against which the page number in
            // the answer is checked.
            const BranchDirectoryPage page = BranchDirectoryPage::parse(json::parse(answer.toStdString()).as_object(), 1);
            // Reached when parse accepted the answer, which must not happen for an invalid row.
            // The check in the handler covers the opposite case.
            QVERIFY(valid);
            QCOMPARE(page.items.size(), 1);
        } catch (const ApiFailure &failure) {
            QVERIFY(!valid);
            QCOMPARE(failure.message(), QStringLiteral("ERP trả về dữ liệu chi nhánh không hợp lệ."));
        }
    }

    void directoryPageDetails()
    {
        json::object answer = directoryAnswer({branch(4, "  Thủ Đức  ")}, {{"can_create", true}, {"can_edit", false}});
        // A total that is too high is cut to 10000, not refused, unlike the total of 0 in
        // directoryPage.
        answer["total_pages"] = 20000;
        const BranchDirectoryPage page = BranchDirectoryPage::parse(answer, 1);
        QCOMPARE(page.totalPages, 10000);
        // The key is missing from the permissions, and a missing permission reads as not granted.
        QVERIFY(!page.canChangeStatus);
        QCOMPARE(page.items.at(0).name, QStringLiteral("Thủ Đức"));
        // Code points, not UTF-16 units: a character outside the basic plane counts once.
        QVERIFY(DirectoryBranch::validName(QString(189, u'a') + QString::fromUcs4(U"\U0001F3E2")));
        // The limit is 190 code points. The name above has 189 letters and one emoji, which makes
        // 190 code points but 191 UTF-16 units, and passes. This one has 191 of both and is
        // refused.
        QVERIFY(!DirectoryBranch::validName(QString(191, u'a')));
    }

    // Goes through the writes on one locked branch: first the refusals that send nothing, then
    // saves whose answer must match the request. Each queued answer serves one request, so an
    // answer has to be queued before its call.
    void branchWrites()
    {
        ManagementFixture f(admin());
        const BranchDirectoryPage page = BranchDirectoryPage::parse(directoryAnswer({branch(4, "Thủ Đức", "locked")}), 1);
        const DirectoryBranch locked = page.items.at(0);
        // The branch is locked, so asking for inactive would change nothing and is refused.
        QCOMPARE(outcomeOf(f.api->setOrganizationBranchActive(f.session, false, locked, password, page)),
                 QStringLiteral("Kiểm tra lại trạng thái chi nhánh và mật khẩu."));
        // The name is valid, and the empty password is what stops this call.
        QCOMPARE(outcomeOf(f.api->saveOrganizationBranch(f.session, QString(), QStringLiteral("Thủ Đức"), locked, page)),
                 QStringLiteral("Kiểm tra lại tên chi nhánh và mật khẩu."));
        QCOMPARE(f.backend.requestCount(), 0);

        const QString path = f.management(QStringLiteral("/organization/branches/4"));
        // The same name again: no new revision is needed.
        f.backend.queue("PATCH", path, Response::json(f.envelope({{"item", branch(4, "Thủ Đức", "locked")}})));
        QCOMPARE(outcomeOf(f.api->saveOrganizationBranch(f.session, password, QStringLiteral(" Thủ Đức "), locked, page)),
                 QStringLiteral("<ok>"));
        // The name was typed with spaces around it and is sent without them. The revision is the
        // one read with the page, which lets the server notice a change made in between.
        const json::object sent = f.backend.requests().constLast().json()->as_object();
        QCOMPARE(sent.at("name"), json::value("Thủ Đức"));
        QCOMPARE(sent.at("expected_revision"), json::value(rev1));
        // Renamed, the revision must move.
        f.backend.queue("PATCH", path, Response::json(f.envelope({{"item", branch(4, "Thủ Đức 2", "locked")}})));
        QCOMPARE(outcomeOf(f.api->saveOrganizationBranch(f.session, password, QStringLiteral("Thủ Đức 2"), locked, page)),
                 QStringLiteral("ERP chưa xác nhận đúng chi nhánh đã lưu."));
        // A new branch must come back active.
        f.backend.queue("POST", f.management(QStringLiteral("/organization/branches")),
                        Response::json(f.envelope({{"item", branch(9, "Gò Vấp", "locked")}})));
        // Passing no branch means creating one: the request is a POST to the collection, not a
        // PATCH on an id. The name matches, so the locked status is why the answer is refused.
        QCOMPARE(outcomeOf(f.api->saveOrganizationBranch(f.session, password, QStringLiteral("Gò Vấp"), std::nullopt, page)),
                 QStringLiteral("ERP chưa xác nhận đúng chi nhánh đã lưu."));
        // Unlocking changes the branch, and this answer shows both the new status and a new
        // revision.
        f.backend.queue("PATCH", path, Response::json(f.envelope({{"item", branch(4, "Thủ Đức", "active", rev2)}})));
        QCOMPARE(outcomeOf(f.api->setOrganizationBranchActive(f.session, true, locked, password, page)), QStringLiteral("<ok>"));
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("status"), json::value("active"));
    }

    void wrongPasswordNeverRefreshesTheSession()
    {
        ManagementFixture f(admin());
        const BranchDirectoryPage page = BranchDirectoryPage::parse(directoryAnswer({branch(4)}), 1);
        // This 401 refuses the password typed for the change, not the sign-in. The fixture would
        // count a refresh or a repeated request as a second one.
        f.backend.on("PATCH", f.management(QStringLiteral("/organization/branches/4")),
                     Response::rawJson(R"({"ok":false,"code":"password_invalid","message":"Mật khẩu không đúng."})", 401));
        try {
            waitForTask(f.api->setOrganizationBranchActive(f.session, false, page.items.at(0), password, page));
            QFAIL("a refused write succeeded");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.statusCode(), std::optional<int>(401));
        }
        // Passive: the refusal is the answer, no refresh is sent.
        QCOMPARE(f.backend.requestCount(), 1);
    }

    // The default user is turned away before anything is sent, so no stub is registered.
    void onlyTheTopAdministrator()
    {
        ManagementFixture f;
        QCOMPARE(outcomeOf(f.api->organizationBranches(f.session, std::nullopt, 1, QString())),
                 QStringLiteral("Chỉ Admin tổng được quản lý chi nhánh."));
        QCOMPARE(f.backend.requestCount(), 0);
    }

    void directorsPage()
    {
        ManagementFixture f(admin());
        f.backend.on("GET", f.management(QStringLiteral("/organization/branches/4/directors")),
                     Response::json(f.envelope(directorsAnswer({director(1), director(2, "locked")}))));
        const BranchDirectorPage page = waitForTask(f.api->organizationBranchDirectors(f.session, 4, std::nullopt, 1, QStringLiteral("gd")));
        QCOMPARE(page.items.size(), 2);
        // The answer grants the four permissions tested here, so the result depends on the
        // director: an active one can be locked but a locked one cannot, and the locked one can be
        // unlocked. Renaming needs a director to rename, so without one it is not allowed in spite
        // of the permission.
        QVERIFY(page.allows(BranchDirectorAction::lock, page.items.at(0)));
        QVERIFY(!page.allows(BranchDirectorAction::lock, page.items.at(1)));
        QVERIFY(page.allows(BranchDirectorAction::unlock, page.items.at(1)));
        QVERIFY(!page.allows(BranchDirectorAction::rename, std::nullopt));
        const RecordedRequest sent = f.backend.requests().constLast();
        QCOMPARE(sent.queryValue(QStringLiteral("q")), QStringLiteral("gd"));
        QCOMPARE(sent.queryValue(QStringLiteral("per_page")), QStringLiteral("20"));

        // The page itself still says branch 4, the branch asked for, and just the director in it
        // belongs to branch 5. That one item is enough to refuse the page.
        json::object otherBranch = directorsAnswer({director(1)});
        otherBranch["items"].as_array()[0].as_object()["branch_id"] = 5;
        try {
            BranchDirectorPage::parse(otherBranch, 4, 1);
            QFAIL("a director of another branch was accepted");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("ERP trả về dữ liệu Giám đốc không hợp lệ."));
        }
    }

    void provisionPasswords_data()
    {
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<bool>("sent");
        // The lower limit counts characters: 11 are too few. The last row passes with 12, which
        // take 36 bytes.
        QTest::newRow("11 characters") << QString(11, u'x') << false;
        // The upper limit counts UTF-8 bytes. The text has 72 characters, but 71 of one byte and
        // one of three make 74 bytes.
        QTest::newRow("73 bytes") << QString(71, u'x') + QStringLiteral("ế") << false;
        QTest::newRow("12 characters, 36 bytes") << QString(12, u'ế') << true;
    }

    void provisionPasswords()
    {
        QFETCH(QString, temporary);
        QFETCH(bool, sent);
        ManagementFixture f(admin());
        const BranchDirectorPage page = BranchDirectorPage::parse(directorsAnswer({director(1)}), 4, 1);
        // A new director is expected to come back locked and bound to change the password, where a
        // new branch has to come back active. The defaults of director() are overwritten with the
        // names typed in the form.
        json::object created = director(2, "locked");
        created["force_password_change"] = true;
        created["username"] = "gd.moi";
        created["name"] = "Giám đốc mới";
        f.backend.on("POST", f.management(QStringLiteral("/organization/branches/4/directors")),
                     Response::json(f.envelope({{"item", created}}), 201));
        // Provisioning has neither a destination nor an existing director, hence the two empty
        // arguments. The name and the user name are typed with spaces around them and the answer
        // has them without, so they have to be trimmed for the answer to match.
        QCOMPARE(outcomeOf(f.api->saveOrganizationBranchDirector(f.session, BranchDirectorAction::provision, password, std::nullopt,
                                                                 std::nullopt, QStringLiteral(" Giám đốc mới "), page, temporary,
                                                                 QStringLiteral(" gd.moi "))),
                 sent ? QStringLiteral("<ok>") : QStringLiteral("Kiểm tra lại dữ liệu Giám đốc và mật khẩu."));
        QCOMPARE(f.backend.requestCount(), sent ? 1 : 0);
    }

    void transfer_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("returnedStatus");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("outcome");
        // A director who already holds a grant for the destination is promoted there and stays
        // active. For any other destination the key is target_branch_id and the account must come
        // back locked; the last row has it still active and is not confirmed.
        QTest::newRow("granted branch keeps it active") << true << "active" << "promote_branch_id" << "<ok>";
        QTest::newRow("other branch locks it") << false << "locked" << "target_branch_id" << "<ok>";
        QTest::newRow("other branch, still active") << false << "active" << "target_branch_id" << "ERP chưa xác nhận đúng thay đổi tài khoản.";
    }

    void transfer()
    {
        QFETCH(bool, granted);
        QFETCH(QString, returnedStatus);
        QFETCH(QString, key);
        QFETCH(QString, outcome);
        ManagementFixture f(admin());
        // The grant sits in the page, not in the call: branch 7 is listed for the director or the
        // list is empty. The key and the expected status follow from comparing that list with the
        // destination.
        const BranchDirectorPage page =
            BranchDirectorPage::parse(directorsAnswer({director(1, "active", rev1, granted ? json::array{7} : json::array{})}), 4, 1);
        const DirectoryBranch destination{7, QStringLiteral("Gò Vấp"), true, QString::fromStdString(rev1)};
        // The record after the move: same director, a new revision and branch 7. The text made by
        // toLatin1 lives until the end of this statement, which is long enough, because the object
        // keeps its own copy.
        json::object moved = director(1, returnedStatus.toLatin1().constData(), rev2);
        moved["branch_id"] = 7;
        // The grants are not needed to confirm a transfer: the first two rows succeed without
        // them.
        moved.erase("granted_branch_ids");
        // The path names the branch the director leaves, 4, while the destination is sent in the
        // body.
        f.backend.on("PATCH", f.management(QStringLiteral("/organization/branches/4/directors/1")),
                     Response::json(f.envelope({{"item", moved}})));
        QCOMPARE(outcomeOf(f.api->saveOrganizationBranchDirector(f.session, BranchDirectorAction::transfer, password, destination,
                                                                 page.items.at(0), QString(), page, QString(), QString())),
                 outcome);
        // Checked in the failing row as well, since the answer is judged after the request was
        // sent with the right key and the old revision.
        const json::object sent = f.backend.requests().constLast().json()->as_object();
        QCOMPARE(sent.at(key.toStdString()), json::value(7));
        QCOMPARE(sent.at("expected_revision"), json::value(rev1));
    }
};

// The tests need an event loop for the tasks but no display, so the main function creates a
// QCoreApplication.
QTEST_GUILESS_MAIN(ManagementBranchDirectoryTest)
#include "management_branch_directory_test.moc"
