// The ERP audit log over the fake server: filters applied only on request, the date range and its
// bounds, the entry's key table, the range the header names, and what ends the page and what
// does not.

#include "features/management/audit/management_audit_state.h"
#include "management_demo.h"
#include "runtime/app_lifecycle.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;

namespace {

// A loaded audit page over its own fake server. The constructor signs in, hands the state its
// container and session, and completes it last, since the inputs have to be there when the first
// read starts. When the sign-in fails the state stays null, so tests check a.state before they use
// it.
struct Audit {
    ManagementDemo d;
    std::unique_ptr<ManagementAuditState> state;

    explicit Audit(const QString &login)
    {
        if (!d.signIn(login))
            return;
        state = std::make_unique<ManagementAuditState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->componentComplete();
        settle();
    }
    ~Audit()
    {
        // The state goes while the container and the host in d are still alive, and the events
        // left in the queue run before d itself is destroyed.
        state.reset();
        pumpEvents();
    }
    // The condition also holds when no read was started, so a true result does not prove that a
    // request went out; tests look at gets() for that.
    bool settle() { return pumpUntil([this] { return !state->loading(); }); }
    QList<RecordedRequest> gets() const { return d.requests(QStringLiteral("/audit-logs"), "GET"); }
    // The names of the query parameters, without their values. Comparing the whole list shows
    // which filters were sent and also that no other one was.
    QStringList keys(const RecordedRequest &r) const
    {
        QStringList out;
        for (const auto &[key, value] : r.queryItems())
            out.push_back(key);
        return out;
    }
};

} // namespace

class ManagementAuditDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // The lifecycle is one instance for the whole process, so it is put back to resumed after each
    // test function, or a paused state would leak into the next one.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void filtersApplyOnlyWhenAsked()
    {
        Audit a(QStringLiteral("quantri"));
        QVERIFY(a.state);
        QCOMPARE(a.state->totalText(), QStringLiteral("46 sự kiện"));
        // A full page holds 20 rows, so 46 events need three pages: 20, 20 and 6.
        QCOMPARE(a.state->pageText(), QStringLiteral("Trang 1 / 3"));
        QVERIFY(!a.state->exportShown());
        // Filters that are not set are left out of the request, not sent empty.
        QCOMPARE(a.keys(a.gets().last()), QStringList{QStringLiteral("page")});
        a.d.server->backend().clearRequests();
        a.state->setQuery(QStringLiteral(" khôi phục ") + QString(200, u'x'));
        QCOMPARE(a.state->query().size(), ManagementAuditState::maxQueryLength);
        a.state->setQuery(QStringLiteral(" khôi phục "));
        // The setter cuts by length and does not trim: with trimming, these 110 characters would
        // shrink to the nine of "companies". Outer spaces go when the filter is sent, as the
        // applied values below show.
        a.state->setModule(QStringLiteral("companies ") + QString(100, u' '));
        QCOMPARE(a.state->module().size(), ManagementAuditState::maxModuleLength);
        a.state->setModule(QStringLiteral(" companies "));
        pumpEvents();
        QVERIFY(a.gets().isEmpty());
        // Moves off the first page before the filters are applied, so that the "1" checked below
        // proves that apply() goes back to the start. This request still carries no filter.
        a.state->nextPage();
        QVERIFY(a.settle());
        a.state->apply();
        QVERIFY(a.settle());
        const RecordedRequest applied = a.gets().last();
        QCOMPARE(a.keys(applied), QStringList({QStringLiteral("q"), QStringLiteral("module"), QStringLiteral("page")}));
        QCOMPARE(applied.queryValue(QStringLiteral("q")), QStringLiteral("khôi phục"));
        QCOMPARE(applied.queryValue(QStringLiteral("module")), QStringLiteral("companies"));
        QCOMPARE(applied.queryValue(QStringLiteral("page")), QStringLiteral("1"));
        QCOMPARE(a.state->totalText(), QStringLiteral("9 sự kiện"));
        // Nine events fit on one page of 20, so there is nothing to page through.
        QVERIFY(!a.state->pagerShown());
        // Paging keeps what was applied, not what is typed since.
        a.state->setQuery(QString());
        // Applying the emptied query drops q from the request and keeps the module, which was not
        // touched.
        a.state->apply();
        QVERIFY(a.settle());
        a.state->setQuery(QStringLiteral("Tải lên"));
        a.state->nextPage();
        QVERIFY(a.settle());
        QCOMPARE(a.keys(a.gets().last()), QStringList({QStringLiteral("module"), QStringLiteral("page")}));
    }

    void theRangeWaitsForApplyAndClearingAppliesAtOnce()
    {
        Audit a(QStringLiteral("quantri"));
        QVERIFY(a.state);
        // The upper bound is the first of January after the current year, counted from the demo's
        // clock and not the machine's: a clock in 2026 gives 2027-01-01.
        const int nextYear = a.d.clock->now().toLocalTime().date().year() + 1;
        QCOMPARE(a.state->rangeTo(), QStringLiteral("%1-01-01").arg(nextYear));
        QCOMPARE(a.state->rangeText(), QStringLiteral("Khoảng ngày"));
        // Each pair breaks one rule: a start that is too early, an end before its start, an end
        // past the upper bound, and an end not written as year-month-day. A refused pair leaves no
        // range chosen.
        for (const auto &[start, end] : {std::pair{"1999-12-31", "2026-12-20"}, std::pair{"2026-12-20", "2026-12-10"},
                                         std::pair{"2026-12-10", "2040-01-01"}, std::pair{"2026-12-10", "20-12-2026"}}) {
            a.state->pickRange(QString::fromLatin1(start), QString::fromLatin1(end));
            QVERIFY2(!a.state->rangeChosen(), start);
        }
        a.d.server->backend().clearRequests();
        a.state->pickRange(QStringLiteral("2026-12-10"), QStringLiteral("2026-12-20"));
        QCOMPARE(a.state->rangeText(), QStringLiteral("2026-12-10 – 2026-12-20"));
        pumpEvents();
        QVERIFY(a.gets().isEmpty());
        a.state->apply();
        QVERIFY(a.settle());
        QCOMPARE(a.gets().last().queryValue(QStringLiteral("from")), QStringLiteral("2026-12-10"));
        QCOMPARE(a.gets().last().queryValue(QStringLiteral("to")), QStringLiteral("2026-12-20"));
        QCOMPARE(a.state->subtitle(), QStringLiteral("2026-12-10 – 2026-12-20"));
        a.state->clearRange();
        QVERIFY(a.settle());
        // One request came from apply() and one from clearRange(), which needs no apply of its
        // own. Picking the range added none.
        QCOMPARE(a.gets().size(), 2);
        QCOMPARE(a.keys(a.gets().last()), QStringList{QStringLiteral("page")});
    }

    void theHeaderNamesTheRangeOnlyWithBothEnds()
    {
        Audit a(QStringLiteral("quantri"));
        QVERIFY(a.state);
        // No range was picked here, so these dates come from the server's answer.
        QCOMPARE(a.state->subtitle(), QStringLiteral("2026-12-01 – 2026-12-31"));
        // With one end missing from the answer the header stays empty instead of naming half a
        // range. The list itself still loads, as the total shows.
        a.d.breakNext("audit-half");
        a.state->reload();
        QVERIFY(a.settle());
        QCOMPARE(a.state->subtitle(), QString());
        QCOMPARE(a.state->totalText(), QStringLiteral("46 sự kiện"));
    }

    void anEntryShowsItsFieldsByTheKeyTable()
    {
        Audit a(QStringLiteral("quantri"));
        QVERIFY(a.state);
        const QVariantList rows = a.state->rows();
        QCOMPARE(rows.size(), 20);
        // Time, module and person joined by dots. The row at index 2 shows only its time, so parts
        // that are absent take their separators with them.
        QCOMPARE(rows.at(0).toMap().value("subtitle").toString(), QStringLiteral("2026-12-31 08:00 · officers · Trần Thị Mai"));
        // Written without an id: shown, not opened.
        QVERIFY(!rows.at(2).toMap().value("openable").toBool());
        QCOMPARE(rows.at(2).toMap().value("subtitle").toString(), QStringLiteral("2026-12-30 02:00"));
        a.state->openEntry(2);
        QVERIFY(!a.state->entryOpen());
        a.state->openEntry(1);
        QVERIFY(a.settle());
        QVERIFY(a.state->entryOpen());
        QCOMPARE(a.state->title(), QStringLiteral("Chi tiết nhật ký"));
        // Opening an entry reads it from the server by its id, once, and does not rely on the
        // list's row alone.
        QCOMPARE(a.d.requests(QStringLiteral("/audit-logs/8999"), "GET").size(), 1);
        // The labels are kept in a list because their order is checked too; the map sorts by key
        // and serves only to look values up.
        QStringList labels;
        QMap<QString, QString> values;
        for (const QVariant &row : a.state->entryRows()) {
            labels.push_back(row.toMap().value("label").toString());
            values.insert(labels.last(), row.toMap().value("value").toString());
        }
        QCOMPARE(labels, QStringList({QStringLiteral("Hoạt động"), QStringLiteral("Module"), QStringLiteral("Thời điểm"),
                                      QStringLiteral("Người thực hiện"), QStringLiteral("Địa chỉ IP"), QStringLiteral("Đối tượng"),
                                      QStringLiteral("Mã đối tượng"), QStringLiteral("Trước thay đổi"), QStringLiteral("Sau thay đổi")}));
        QCOMPARE(values.value(QStringLiteral("Mã đối tượng")), QStringLiteral("0"));
        // Objects are written out with two spaces per level and keep the server's key order:
        // sorted keys would put headcount before is_active.
        QCOMPARE(values.value(QStringLiteral("Trước thay đổi")), QStringLiteral("{\n  \"is_active\": false,\n  \"headcount\": 0\n}"));
        QCOMPARE(values.value(QStringLiteral("Sau thay đổi")),
                 QStringLiteral("{\n  \"is_active\": true,\n  \"tags\": [\n    \"mới\",\n    2\n  ]\n}"));
        a.d.server->backend().clearRequests();
        a.state->back();
        QVERIFY(a.settle());
        QVERIFY(!a.state->entryOpen());
        // Going back to the list reads it again, once.
        QCOMPARE(a.gets().size(), 1);
    }

    // The line between a value and no value: 0, false and an empty list are values and get a row,
    // while null and empty text get none. Text keeps its spaces and tags as they came.
    void entryValues_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("0 and false shown") << R"({"target_id":0,"note":false})" << QStringList{"Mã đối tượng=0", "Ghi chú=false"};
        QTest::newRow("empty text and null left out") << R"({"note":"","action":null,"module":"x"})" << QStringList{"Module=x"};
        QTest::newRow("text unchanged") << R"({"action":"  <b>Sửa</b> "})" << QStringList{"Hoạt động=  <b>Sửa</b> "};
        QTest::newRow("empty list") << R"({"after":[]})" << QStringList{"Sau thay đổi=[]"};
        QTest::newRow("unknown keys left out") << R"({"other":1})" << QStringList{};
    }

    void entryValues()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, shown);
        QStringList rows;
        // Calls the formatting function directly, without a page or a server, and folds each row
        // into "label=value" so that one comparison covers labels, values and order.
        for (const auto &[label, value] : auditEntryRows(boost::json::parse(entry.toStdString()).as_object()))
            rows.push_back(label + u'=' + value);
        QCOMPARE(rows, shown);
    }

    void aDenialShowsTheMessageWithoutLocking()
    {
        Audit a(QStringLiteral("quantri"));
        QVERIFY(a.state);
        a.d.breakNext("audit-forbidden");
        a.state->reload();
        QVERIFY(a.settle());
        QVERIFY(a.state->failed());
        QCOMPARE(a.state->failureMessage(), QStringLiteral("Bạn không có quyền xem nhật ký."));
        // A denial is an ordinary failure with the server's message. The scope is kept, so the
        // next reload can succeed; a lost scope would end the page.
        QVERIFY(!a.state->scopeLost());
        a.state->reload();
        QVERIFY(a.settle());
        QVERIFY(!a.state->failed());
    }

    void aMoveOfTheRevisionReadsAgain()
    {
        Audit a(QStringLiteral("quantri"));
        QVERIFY(a.state);
        const qsizetype before = a.gets().size();
        a.d.invalidateAccess();
        // The page is idle when the wait begins, so waiting for the end of loading alone would
        // succeed at once. The request count has to grow as well.
        QVERIFY(pumpUntil([&] { return a.gets().size() > before && !a.state->loading(); }));
        QVERIFY(!a.state->scopeLost());
    }

    void aBranchChangeEndsThePage()
    {
        Audit a(QStringLiteral("giamdoc"));
        QVERIFY(a.state);
        // Choosing an additional branch ends the page, unlike a bare move of the access revision,
        // after which it reads again.
        a.d.g.container->read(managementBranchSelectionProvider.notifier())
            ->select(a.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QVERIFY(pumpUntil([&] { return a.state->scopeLost(); }));
        // Lets reads set off by the switch go out before the record is cleared, so that what is
        // counted afterwards can only come from the two calls below.
        pumpEvents();
        a.d.server->backend().clearRequests();
        a.state->apply();
        a.state->pickRange(QStringLiteral("2026-12-10"), QStringLiteral("2026-12-20"));
        pumpEvents();
        QVERIFY(a.gets().isEmpty());
        // The same dates are accepted on a live page, so it is the lost scope that refuses them
        // here.
        QVERIFY(!a.state->rangeChosen());
    }
};

QTEST_MAIN(ManagementAuditDemoServerTest)
#include "management_audit_demo_server_test.moc"
