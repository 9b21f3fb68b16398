// The recruitment need loads over the fake server's sample data: a page and a need, an answer
// that breaks the need's rules, nothing asked offline, a reload on every move of the access
// revision with the superseded request abandoned, no retry of a failure, and the branch being
// worked in.

#include "features/management/organization/recruitment_need_providers.h"
#include "runtime/container_handle.h"
#include "../management_demo.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Rethrowing is the way to get at the type behind an exception_ptr. A null pointer must not be
// passed, so the caller checks hasError() first. Any other exception gives a text that no expected
// message equals.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        return failure.message();
    } catch (...) {
        return QStringLiteral("not an ApiFailure");
    }
}

// True for a value as well as for an error, so the tests go on to check hasData() or hasError().
template <typename Value>
bool settled(const rt::AsyncValue<Value> &value)
{
    return !value.isLoading();
}

// The path as requests() takes it. hold() needs the one that ManagementDemo::erp() makes of it.
const QString needsPath = QStringLiteral("/companies/201/recruitment-needs");

} // namespace

class RecruitmentNeedProvidersTest : public QObject {
    Q_OBJECT

private slots:
    void aPageAndANeedLoad()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        const recruitment::NeedsKey pageKey{201, d.session, 1};
        // The listener does nothing; it is there for its subscription, which the variable holds
        // until the test ends. The values are fetched with read().
        auto page = d.g.container->listen(recruitment::needs(pageKey), [](const auto &) {});
        QVERIFY(pumpUntil([&] { return settled(d.g.container->read(recruitment::needs(pageKey))); }));
        const auto loaded = d.g.container->read(recruitment::needs(pageKey));
        QVERIFY(loaded.hasData());
        // Having data is not enough: offline the load also ends with data, but with an empty
        // optional inside.
        QVERIFY(loaded.value().has_value());
        QCOMPARE(loaded.value()->items.size(), 2);
        QCOMPARE(loaded.value()->items.first().field(QStringLiteral("title")), QStringLiteral("Công nhân lắp ráp điện tử"));
        QVERIFY(loaded.value()->canCreate);
        // Two needs came back for a limit of 20, so there is no further page.
        QVERIFY(!loaded.value()->hasMore);
        const QList<RecordedRequest> asked = d.requests(needsPath, "GET");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().queryValue(QStringLiteral("page")), QStringLiteral("1"));
        QCOMPARE(asked.first().queryValue(QStringLiteral("limit")), QStringLiteral("20"));

        // An equal key is the same load.
        const auto again = d.g.container->read(recruitment::needs(recruitment::NeedsKey{201, d.session, 1}));
        QVERIFY(again.hasData());
        QCOMPARE(d.requests(needsPath, "GET").size(), 1);

        const recruitment::NeedKey needKey{201, 402, d.session};
        auto one = d.g.container->listen(recruitment::need(needKey), [](const auto &) {});
        QVERIFY(pumpUntil([&] { return settled(d.g.container->read(recruitment::need(needKey))); }));
        const auto need = d.g.container->read(recruitment::need(needKey));
        QVERIFY(need.hasData());
        QVERIFY(need.value().has_value());
        QCOMPARE(need.value()->id, 402);
        QCOMPARE(need.value()->status, QStringLiteral("Tạm dừng"));
    }

    void aNeedOfAnotherIdFailsAndIsNotRetried()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        d.breakNext("id");
        const recruitment::NeedKey key{201, 401, d.session};
        auto one = d.g.container->listen(recruitment::need(key), [](const auto &) {});
        QVERIFY(pumpUntil([&] { return settled(d.g.container->read(recruitment::need(key))); }));
        const auto failed = d.g.container->read(recruitment::need(key));
        QVERIFY(failed.hasError());
        QCOMPARE(failureText(failed.error()), QStringLiteral("ERP trả về nhu cầu tuyển dụng không đúng hồ sơ."));
        const QString path = needsPath + QStringLiteral("/401");
        QCOMPARE(d.requests(path, "GET").size(), 1);
        // An automatic retry would have its chance to run here; the count of one shows that there
        // was none.
        pumpEvents();
        QCOMPARE(d.requests(path, "GET").size(), 1);

        // The screen's retry is a new load.
        d.g.container->invalidate(recruitment::need(key));
        QVERIFY(pumpUntil([&] { return d.g.container->read(recruitment::need(key)).hasData(); }));
        QCOMPARE(d.requests(path, "GET").size(), 2);
    }

    void offlineNothingIsAsked()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        d.g.connectivity->set(false);
        // Lets the change reach the providers before anything is loaded, so that neither load
        // starts as if online.
        pumpEvents();
        const recruitment::NeedsKey pageKey{201, d.session, 1};
        const recruitment::NeedKey needKey{201, 401, d.session};
        auto page = d.g.container->listen(recruitment::needs(pageKey), [](const auto &) {});
        auto one = d.g.container->listen(recruitment::need(needKey), [](const auto &) {});
        QVERIFY(pumpUntil([&] {
            return d.g.container->read(recruitment::needs(pageKey)).hasData() && d.g.container->read(recruitment::need(needKey)).hasData();
        }));
        // Being offline is a load without content, not a failure: no error is raised and the
        // optional is empty.
        QVERIFY(!d.g.container->read(recruitment::needs(pageKey)).value().has_value());
        QVERIFY(!d.g.container->read(recruitment::need(needKey)).value().has_value());
        QVERIFY(!d.g.container->read(recruitment::online));
        // Without a method the count covers requests of every kind.
        QCOMPARE(d.requests(needsPath).size(), 0);
        QCOMPARE(d.requests(needsPath + QStringLiteral("/401")).size(), 0);

        // Back online, the page loads.
        d.g.connectivity->set(true);
        // Nothing listens or invalidates anew; the load already subscribed to starts over by
        // itself. The empty optional from before counts as data too, so the wait must look inside
        // it.
        QVERIFY(pumpUntil([&] {
            const auto value = d.g.container->read(recruitment::needs(pageKey));
            return value.hasData() && value.value().has_value();
        }));
        QCOMPARE(d.requests(needsPath, "GET").size(), 1);
    }

    void aRevisionMoveReloadsAndAbandonsTheSupersededRequest()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        const recruitment::NeedsKey key{201, d.session, 1};
        // Held before the load begins, so that the first request is caught on its way and there is
        // something to abandon when the revision moves.
        const auto held = d.server->backend().hold("GET", ManagementDemo::erp(needsPath));
        auto page = d.g.container->listen(recruitment::needs(key), [](const auto &) {});
        QVERIFY(held->waitForRequest());
        d.invalidateAccess();
        // The first build's token aborts its request; the new build asks again.
        QVERIFY(held->waitForAbandon());
        // A value can have data from before and be loading again, so all three conditions are
        // needed to know that the new build is done.
        QVERIFY(pumpUntil([&] {
            const auto value = d.g.container->read(recruitment::needs(key));
            return value.hasData() && value.value().has_value() && !value.isLoading();
        }));
        // The abandoned request and the one that replaced it.
        QCOMPARE(d.requests(needsPath, "GET").size(), 2);

        d.invalidateAccess();
        // With no request on its way this time, the old value is settled already and settled()
        // alone could pass before the reload starts. The third request is awaited first.
        QVERIFY(pumpUntil([&] { return d.requests(needsPath, "GET").size() == 3; }));
        QVERIFY(pumpUntil([&] { return settled(d.g.container->read(recruitment::needs(key))); }));
        QVERIFY(d.g.container->read(recruitment::needs(key)).hasData());
    }

    void theBranchWorkedInIsTheAdditionalOne()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("giamdoc")));
        auto branch = d.g.container->listen(recruitment::recruitmentBranch, [](const auto &) {});
        // With no branch selected there is no additional one.
        QCOMPARE(d.g.container->read(recruitment::recruitmentBranch), std::nullopt);
        auto *selection = d.g.container->read(managementBranchSelectionProvider.notifier()).get();
        selection->select(d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        pumpEvents();
        QCOMPARE(d.g.container->read(recruitment::recruitmentBranch), std::optional<qint64>(4));
        // Branch 3 is given, but with true as the last member, and the result is empty again; with
        // false, branch 4 was passed on. The flag decides, not the id.
        selection->select(d.session, ManagementBranchChoice{3, QStringLiteral("Chi nhánh Bình Dương"), true});
        pumpEvents();
        QCOMPARE(d.g.container->read(recruitment::recruitmentBranch), std::nullopt);
    }
};

QTEST_MAIN(RecruitmentNeedProvidersTest)
#include "recruitment_need_providers_test.moc"
