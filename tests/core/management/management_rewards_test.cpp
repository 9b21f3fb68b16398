// Branch reward rules: the page refused whole on one broken rule, and saves confirmed only by
// the rule coming back as sent, with its tiers in ascending order and the next version.

#include "core/management/management_fixture.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <limits>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// One step of a tiered rule: the amount that applies from the given count upward.
json::object tier(qint64 count, qint64 amount)
{
    return json::object{{"min_count", count}, {"amount_vnd", amount}};
}

// The rule as a caller sends it. Its tiers are out of order on purpose (10, 5, 20), so the save
// tests can tell a sorted answer from an echo. The amounts are in the tiers, hence the null
// amount_vnd at the top.
json::object rule(std::optional<qint64> version)
{
    json::object r{{"company_id", 31}, {"site_id", nullptr}, {"department_id", nullptr}, {"starts_on", "2025-01-01"},
                   {"ends_on", "2025-12-31"}, {"mode", "tiered"}, {"enabled", true}, {"amount_vnd", nullptr},
                   {"tiers", json::array{tier(10, 200000), tier(5, 100000), tier(20, 300000)}}};
    // A new rule has no "version" key at all, which differs from sending null or 0.
    if (version)
        r["version"] = *version;
    return r;
}

// A small page that passes every check; page_data() breaks it in one place at a time. The "other"
// option is there to show that unknown option lists are left out.
json::object rulesPage()
{
    return json::object{{"branch_id", 4},
                        {"branches", json::array{json::object{{"id", 4}, {"name", "Thủ Đức"}}}},
                        {"items", json::array{json::object{{"id", 1}, {"version", 2}, {"mode", "flat"}}}},
                        {"options", json::object{{"companies", json::array{}}, {"departments", json::array{}},
                                                 {"sites", json::array{}}, {"other", 1}}}};
}

} // namespace

// Apart from one direct parse, the tests call the API on a ManagementFixture, whose backend
// returns prepared answers and records the requests. Outcomes are compared as text, "<ok>" or the
// failure message.
class ManagementRewardsTest : public QObject {
    Q_OBJECT

private slots:
    void page_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("valid");
        // The replacements below depend on the compact form that serialize() writes, without
        // blanks. One that finds nothing leaves the page valid, so a changed fixture must keep
        // these exact fragments.
        const QString base = QString::fromStdString(json::serialize(rulesPage()));
        QTest::newRow("one branch") << base << true;
        QTest::newRow("rule without version") << QString(base).replace("\"version\":2", "\"version\":0") << false;
        // The opening quote in the search text matters: it matches the "id" of the listed branch
        // but not "branch_id". The page is then for branch 4 while listing only branch 6.
        QTest::newRow("branch not listed") << QString(base).replace("\"id\":4", "\"id\":6") << false;
        QTest::newRow("sites not a list") << QString(base).replace("\"sites\":[]", "\"sites\":{}") << false;
        QTest::newRow("an option row that is not a map") << QString(base).replace("\"companies\":[]", "\"companies\":[1]") << false;
    }

    void page()
    {
        QFETCH(QString, answer);
        QFETCH(bool, valid);
        ManagementFixture f;
        f.chooseBranch(5);
        // Every row is written for branch 4 and moved to branch 5 here, in both places where the
        // branch appears. In the "branch not listed" row the listed id is 6 by now, so it is not
        // moved and the mismatch remains.
        f.backend.on("GET", f.management(QStringLiteral("/reward-rules")),
                     Response::rawJson(QString(R"({"ok":true,"management_branch_id":5,"data":%1})")
                                           .arg(QString(answer).replace("\"branch_id\":4", "\"branch_id\":5").replace("\"id\":4", "\"id\":5"))
                                           .toUtf8()));
        const QString outcome = outcomeOf(f.api->branchRewardRules(f.session, std::nullopt));
        QCOMPARE(outcome, valid ? QStringLiteral("<ok>") : QStringLiteral("ERP trả về chính sách thưởng chưa hợp lệ."));
        // The selected branch is the one asked for.
        QCOMPARE(f.backend.requests().constLast().queryValue(QStringLiteral("branch_id")), QStringLiteral("5"));
    }

    void pageKeepsTheRules()
    {
        // Parsed directly, without a request, to look into the result. Of the four option lists
        // sent, companies, departments and sites are kept.
        const BranchRewardRulesPage page = BranchRewardRulesPage::parse(rulesPage(), 4, true);
        QCOMPARE(page.items.at(0).at("mode"), json::value("flat"));
        QCOMPARE(page.options.size(), 3u);
    }

    // A version of -1 means a new rule, for which save() sends none. The answer must carry the
    // next version: 1 for a new rule, 4 after 3.
    void save_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        // The confirmation expected for a new rule: the same content, tiers ascending by count,
        // plus id and branch. The variants below are copies of it, each differing in one respect.
        json::object sorted = rule(1);
        sorted["tiers"] = json::array{tier(5, 100000), tier(10, 200000), tier(20, 300000)};
        sorted["id"] = 8;
        sorted["branch_id"] = 4;
        const auto text = [](json::object answer) { return QString::fromStdString(json::serialize(answer)); };
        json::object asSent = sorted;
        // Puts back the order 10, 5, 20. The content is equal to what was sent, but an unsorted
        // answer does not count as a confirmation.
        asSent["tiers"] = rule(1).at("tiers");
        json::object sameVersion = sorted;
        sameVersion["version"] = 0;
        // Only the first tier's amount changes, from 100000 to 1, with counts and order intact.
        // Amounts are therefore compared tier by tier.
        json::object otherAmount = sorted;
        otherAmount["tiers"].as_array()[0].as_object()["amount_vnd"] = 1;
        const QString unconfirmed = QStringLiteral("ERP chưa xác nhận chính sách thưởng.");
        QTest::newRow("new rule, tiers sorted") << false << qint64(-1) << text(sorted) << "<ok>";
        QTest::newRow("tiers in the order sent") << false << qint64(-1) << text(asSent) << unconfirmed;
        QTest::newRow("version not moved") << false << qint64(-1) << text(sameVersion) << unconfirmed;
        QTest::newRow("another tier amount") << false << qint64(-1) << text(otherAmount) << unconfirmed;
        json::object edited = sorted;
        edited["version"] = 4;
        QTest::newRow("edited rule, next version") << false << qint64(3) << text(edited) << "<ok>";
        // A version at the end of the range has no next one: no answer confirms it.
        json::object wrapped = sorted;
        wrapped["version"] = std::numeric_limits<qint64>::min();
        QTest::newRow("version at the end of the range") << false << std::numeric_limits<qint64>::max() << text(wrapped) << unconfirmed;
        // A preview stores nothing, so its rule comes back without an id. The erase has to follow
        // the copies above, which still need theirs.
        sorted.erase("id");
        QTest::newRow("preview valid") << true << qint64(-1) << text(json::object{{"branch_id", 4}, {"valid", true}, {"rule", sorted}}) << "<ok>";
        QTest::newRow("preview refused") << true << qint64(-1) << text(json::object{{"branch_id", 4}, {"valid", false}, {"rule", sorted}})
                                         << unconfirmed;
        // The inner rule still says branch 4. The branch of the enclosing answer is enough to
        // refuse it.
        QTest::newRow("answer for another branch") << true << qint64(-1) << text(json::object{{"branch_id", 5}, {"valid", true}, {"rule", sorted}})
                                                   << unconfirmed;
    }

    void save()
    {
        QFETCH(bool, preview);
        QFETCH(qint64, version);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        ManagementFixture f;
        f.backend.on("PUT", f.management(QStringLiteral("/reward-rules")),
                     Response::rawJson(QString(R"({"ok":true,"data":%1})").arg(answer).toUtf8()));
        QCOMPARE(outcomeOf(f.api->saveBranchRewardRule(f.session, 4, rule(version < 0 ? std::nullopt : std::optional<qint64>(version)), preview)),
                 outcome);
        // branch_id and preview are not part of rule(), so finding them in the body shows that the
        // save call adds them.
        const json::object sent = f.backend.requests().constLast().json()->as_object();
        QCOMPARE(sent.at("branch_id"), json::value(4));
        QCOMPARE(sent.at("preview"), json::value(preview));
    }

    // Refusals that are decided on the client, from the chosen branch and the user's role.
    void guards()
    {
        // Branch 5 is selected while the rule is for branch 4, as when the user switches branch
        // with the form still open. Saving would otherwise change a branch that is no longer on
        // screen.
        ManagementFixture f;
        f.chooseBranch(5);
        QCOMPARE(outcomeOf(f.api->saveBranchRewardRule(f.session, 4, rule(1), false)),
                 QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại cấu hình."));
        ManagementFixture staff(ManagementUser{.role = QStringLiteral("staff"), .roleCode = QStringLiteral("staff")});
        QCOMPARE(outcomeOf(staff.api->branchRewardRules(staff.session, 4)),
                 QStringLiteral("Chưa được cấp quyền cấu hình chính sách thưởng."));
        // Neither count can be negative, so a sum of 0 means that both calls were refused before a
        // request went out.
        QCOMPARE(f.backend.requestCount() + staff.backend.requestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(ManagementRewardsTest)
#include "management_rewards_test.moc"
