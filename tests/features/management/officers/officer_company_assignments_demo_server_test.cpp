// The company scope of an officer account over the fake server's 30 companies (12 a page, at
// least one kept): the choice kept across pages and searches and handed whole to the account
// editor, every page checked against the first, the minimum, and the screen reset or locked when
// the access revision or the session moved.

#include "../management_demo.h"
#include "features/management/officers/officer_account_editor_state.h"
#include "features/management/officers/officer_company_assignments_state.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Signs in, reads one officer's record, builds the company-scope state on the demo's host and
// waits for its first read. The record must be read before the state exists, because setRecord()
// takes it whole. If the sign-in fails the constructor returns early and state stays null, which
// is why the tests check s.state before they use it.
struct Scope {
    // Declared first, so it is destroyed last: state is built on d.host and must be gone before
    // the demo is.
    ManagementDemo d;
    ManagementItem officer;
    std::unique_ptr<OfficerCompanyAssignmentsState> state;

    explicit Scope(qint64 id = 952, const char *login = "quantri")
    {
        if (!d.signIn(QString::fromLatin1(login)))
            return;
        officer = waitForTask(d.api()->itemDetail(d.session, ManagementModule::officers, id));
        state = std::make_unique<OfficerCompanyAssignmentsState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setRecord(officer);
        state->componentComplete();
        // A test so starts on an answered state and not on a loading one. For a scope that is
        // locked without a read, this returns at once.
        settle();
    }
    ~Scope()
    {
        // Dropped while the demo is still alive; the events it leaves behind then run before d
        // goes down as well.
        state.reset();
        pumpEvents();
    }
    // True as soon as loading() is false, also when nothing was being read; false when pumpUntil
    // gives up.
    bool settle() { return pumpUntil([this] { return !state->loading(); }); }
    // The tests compare the size of this list before and after a step to show whether that step
    // read from the server.
    QList<RecordedRequest> reads() const { return d.requests(QStringLiteral("/officers/%1/company-assignments").arg(officer.id), "GET"); }
    // Index of the row with exactly this name on the page now shown, or -1. toggle() takes such an
    // index, and an index means another company on another page: row 1 is 302 on page 1 and 314 on
    // page 2.
    int row(const QString &name) const
    {
        const QVariantList rows = state->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).toMap().value(QStringLiteral("name")).toString() == name)
                return i;
        }
        return -1;
    }
    QString name(int row) const { return state->rows().at(row).toMap().value(QStringLiteral("name")).toString(); }
    // Presses save and gives the account editor's page that it pushed.
    std::optional<OfficerCompanyScopeChange> save()
    {
        state->save();
        // Needs an empty navigator to begin with: with a page already open the wait would end at
        // once and entry 0 would be that older page.
        if (!pumpUntil([this] { return d.navigator.depth() == 1; }))
            return std::nullopt;
        const QVariantMap page = d.navigator.entry(0).value(QStringLiteral("properties")).toMap();
        const OfficerAccountOperation op = page.value(QStringLiteral("operation")).value<OfficerAccountOperation>();
        // The operation is a variant. Another alternative gives nullopt, so the caller's QVERIFY
        // fails, where std::get would throw.
        if (!std::holds_alternative<OfficerCompanyScopeChange>(op))
            return std::nullopt;
        return std::get<OfficerCompanyScopeChange>(op);
    }
};

// Sets make the comparisons independent of the order in which companies were ticked.
QSet<qint64> ids(std::initializer_list<qint64> list)
{
    return QSet<qint64>(list);
}

} // namespace

class OfficerCompanyAssignmentsDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // The first answer names all the chosen companies, not just those on its page: rows 0 to 11
    // are 301 to 312, yet 313 from page 2 is already counted in the three.
    void theFirstPageIsTheBaseline()
    {
        Scope s;
        QVERIFY(s.state);
        QCOMPARE(s.state->body(), OfficerCompanyAssignmentsState::Body::List);
        QCOMPARE(s.state->rows().size(), 12);
        QCOMPARE(s.state->chosen(), ids({301, 304, 313}));
        QCOMPARE(s.state->chosenLine(), QStringLiteral("Đã chọn 3 công ty"));
        QCOMPARE(s.state->rows().at(0).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("Công ty chính hiện tại"));
        QVERIFY(s.state->rows().at(0).toMap().value(QStringLiteral("checked")).toBool());
        QVERIFY(s.state->pagerShown());
        QCOMPARE(s.state->pageText(), QStringLiteral("Trang 1"));
        QVERIFY(!s.state->previousEnabled());
        QVERIFY(s.state->nextEnabled());
        // Nothing changed yet.
        QVERIFY(s.state->saveShown());
        // The choice equals the baseline here; saving needs a difference from it.
        QVERIFY(!s.state->saveEnabled());
        // The query always travels, empty too.
        const RecordedRequest first = s.reads().constFirst();
        QVERIFY(first.query.hasQueryItem(QStringLiteral("q")));
        QCOMPARE(first.queryValue(QStringLiteral("page")), QStringLiteral("1"));
    }

    // The choice is held by company id, outside the rows. One company is added on page 1, one on
    // page 2 and one from a search, so the three from the server become six.
    void theChoiceIsKeptAcrossPagesAndSearches()
    {
        Scope s;
        QVERIFY(s.state);
        s.state->toggle(1, true); // 302
        s.state->nextPage();
        QVERIFY(s.settle());
        QCOMPARE(s.state->pageText(), QStringLiteral("Trang 2"));
        // 313, chosen on the server; 314 is not.
        QVERIFY(s.state->rows().at(0).toMap().value(QStringLiteral("checked")).toBool());
        QVERIFY(!s.state->rows().at(1).toMap().value(QStringLiteral("checked")).toBool());
        s.state->toggle(1, true); // 314
        s.state->setSearch(QStringLiteral("Gỗ"));
        s.state->setSearch(QStringLiteral("Gỗ nội"));
        s.state->setSearch(QStringLiteral("Gỗ nội thất"));
        // Relies on the body leaving List when the text changes; if it stayed List this wait would
        // end at once and the read count below would come out too low.
        QVERIFY(pumpUntil([&] { return s.state->body() == OfficerCompanyAssignmentsState::Body::List; }));
        // One read after the last keystroke.
        QCOMPARE(s.reads().size(), 3);
        QCOMPARE(s.reads().constLast().queryValue(QStringLiteral("q")), QStringLiteral("Gỗ nội thất"));
        // A new search starts at page 1, although page 2 was open when it was typed.
        QCOMPARE(s.state->pageText(), QStringLiteral("Trang 1"));
        const int row = s.row(QStringLiteral("Công ty TNHH Gỗ nội thất Bình Dương 6"));
        QVERIFY(row >= 0);
        s.state->toggle(row, true); // 306
        QCOMPARE(s.state->chosenLine(), QStringLiteral("Đã chọn 6 công ty"));
        QVERIFY(s.state->saveEnabled());
        const std::optional<OfficerCompanyScopeChange> change = s.save();
        QVERIFY(change);
        // The change carries the complete wanted set, not the difference, next to the server's set
        // it was built on.
        QCOMPARE(change->companyIds, ids({301, 302, 304, 306, 313, 314}));
        QCOMPARE(change->assignments.selectedCompanyIds, ids({301, 304, 313}));
        QCOMPARE(s.d.navigator.entry(0).value(QStringLiteral("properties")).toMap().value(QStringLiteral("recordTitle")).toString(),
                 QStringLiteral("Quách Văn Phúc"));
        // The state stays busy as long as the editor it pushed is open, and so cannot push a
        // second one.
        QVERIFY(s.state->busy());
        QVERIFY(!s.state->saveEnabled());
        // A dismissed editor reloads nothing and keeps the choice.
        const qsizetype reads = s.reads().size();
        // An empty result stands for a dismissed editor; the next test pops true for a confirmed
        // one.
        s.d.navigator.pop(QVariant());
        QVERIFY(pumpUntil([&] { return !s.state->busy(); }));
        QCOMPARE(s.reads().size(), reads);
        QCOMPARE(s.state->chosen().size(), 6);
        QVERIFY(!s.state->saved());
    }

    // Two results are passed down in turn: the confirmation's true lets the account editor save,
    // and the editor's true tells the scope state that its change was stored.
    void aConfirmedSaveMakesTheNewScopeTheBaseline()
    {
        Scope s;
        QVERIFY(s.state);
        s.state->toggle(1, true);
        const std::optional<OfficerCompanyScopeChange> change = s.save();
        QVERIFY(change);
        // The account editor the route opens, run over the same server.
        OfficerAccountEditorState editor(&s.d.host);
        editor.setContainer(s.d.handle.get());
        editor.setSession(s.d.session);
        editor.setOperation(*change);
        editor.setRecordTitle(s.officer.title);
        editor.componentComplete();
        pumpEvents();
        editor.currentPassword()->setText(QStringLiteral("123456"));
        editor.save();
        // Entry 0 is the editor page the scope state pushed, so the confirmation asked by the
        // editor makes the depth 2.
        QVERIFY(pumpUntil([&] { return s.d.navigator.depth() == 2; }));
        s.d.navigator.pop(true);
        // The editor must have finished with true before the same value is handed on; otherwise
        // the scope would reload before the server had the change.
        QVERIFY(pumpUntil([&] { return editor.result() == QVariant(true); }));
        s.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return !s.state->busy(); }));
        QVERIFY(s.state->saved());
        // The baseline has grown from three to four ids. The choice equals it again, which is why
        // saving is off below.
        QCOMPARE(s.state->baseline()->selectedCompanyIds, ids({301, 302, 304, 313}));
        QCOMPARE(s.state->chosen(), ids({301, 302, 304, 313}));
        QCOMPARE(s.state->pageNumber(), 1);
        QVERIFY(!s.state->saveEnabled());
    }

    // Rows 0 and 3 are 301 and 304. Unticking them leaves 313, which is not on this page but still
    // counts, so one company remains and saving is allowed.
    void theMinimumIsKept()
    {
        Scope s;
        QVERIFY(s.state);
        s.state->toggle(0, false);
        s.state->toggle(3, false);
        QCOMPARE(s.state->chosenLine(), QStringLiteral("Đã chọn 1 công ty"));
        QVERIFY(s.state->saveEnabled());
        s.state->nextPage();
        QVERIFY(s.settle());
        s.state->toggle(0, false); // 313
        QCOMPARE(s.state->chosenLine(), QStringLiteral("Hãy chọn ít nhất một công ty."));
        QVERIFY(!s.state->saveEnabled());
        // Called directly, past the disabled button: the state itself has to refuse. The events
        // are pumped so that a page pushed late would still be seen in the depth.
        s.state->save();
        pumpEvents();
        QCOMPARE(s.d.navigator.depth(), 0);
        // Back to exactly the server's set: nothing to save either.
        s.state->toggle(0, true);
        s.state->previousPage();
        QVERIFY(s.settle());
        s.state->toggle(0, true);
        s.state->toggle(3, true);
        QCOMPARE(s.state->chosen(), ids({301, 304, 313}));
        // Six toggles later the sets are equal again. What counts is the difference from the
        // baseline, not whether a row was touched.
        QVERIFY(!s.state->saveEnabled());
    }

    // The column dropped tells whether the failure also takes the baseline and the choice with it.
    // The 403 and 422 rows share one message and differ just in this, so the status decides and
    // not the text.
    void aPageThatDisagreesDropsTheChoice_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("another revision") << "company-scope-moved" << "Phạm vi công ty hoặc liên kết đã thay đổi. Hãy tải lại." << true;
        QTest::newRow("another page") << "company-scope-page" << "ERP trả về danh sách công ty chưa hợp lệ." << false;
        QTest::newRow("403") << "account-answer-403" << "Yêu cầu bị từ chối." << true;
        QTest::newRow("422") << "account-answer-422" << "Yêu cầu bị từ chối." << false;
    }

    void aPageThatDisagreesDropsTheChoice()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        QFETCH(bool, dropped);
        Scope s;
        QVERIFY(s.state);
        s.state->toggle(1, true);
        // Set after the first page was read well, so the broken answer is that of page 2.
        s.d.breakNext(rule.toUtf8().constData());
        s.state->nextPage();
        QVERIFY(s.settle());
        QCOMPARE(s.state->body(), OfficerCompanyAssignmentsState::Body::Failed);
        QCOMPARE(s.state->failure()->message(), message);
        // Baseline and choice go together or stay together; a choice without its baseline could
        // not be compared with anything.
        QCOMPARE(!s.state->baseline().has_value(), dropped);
        QCOMPARE(s.state->chosen().isEmpty(), dropped);
        QVERIFY(!s.state->saveEnabled());
        // Retry reads the same page again; a dropped choice starts from the server's.
        s.state->retry();
        QVERIFY(s.settle());
        QCOMPARE(s.state->body(), OfficerCompanyAssignmentsState::Body::List);
        QCOMPARE(s.state->pageText(), QStringLiteral("Trang 2"));
        // Company 302 was ticked before the failure. It survives where the choice was kept, giving
        // four ids, and is gone where the choice was dropped, giving the server's three.
        QCOMPARE(s.state->chosen(), dropped ? ids({301, 304, 313}) : ids({301, 302, 304, 313}));
    }

    void aMovedRevisionReloadsTheFirstPage()
    {
        Scope s;
        QVERIFY(s.state);
        s.state->toggle(1, true);
        s.state->nextPage();
        QVERIFY(s.settle());
        s.d.invalidateAccess();
        // Both conditions are needed: before the state notices the move it is not loading either,
        // but still on page 2, and settle() alone could return too early.
        QVERIFY(pumpUntil([&] { return s.state->pageNumber() == 1 && !s.state->loading(); }));
        QCOMPARE(s.state->body(), OfficerCompanyAssignmentsState::Body::List);
        QCOMPARE(s.state->chosen(), ids({301, 304, 313}));
    }

    void anotherSessionLocksForGood()
    {
        Scope s;
        QVERIFY(s.state);
        // Typed first so that there is a search text for the lock to clear.
        s.state->setSearch(QStringLiteral("May"));
        QVERIFY(s.d.signIn(QStringLiteral("giamdoc")));
        QVERIFY(pumpUntil([&] { return s.state->discarded(); }));
        QCOMPARE(s.state->body(), OfficerCompanyAssignmentsState::Body::Locked);
        QVERIFY(s.state->search().isEmpty());
        QVERIFY(s.state->chosen().isEmpty());
        QVERIFY(!s.state->saveShown());
        const qsizetype reads = s.reads().size();
        // Retry on a locked state must not send a read; the count was taken after the lock and may
        // not grow.
        s.state->retry();
        pumpEvents();
        QCOMPARE(s.reads().size(), reads);
    }

    // The same officer under two accounts: one gets the list, the other is locked.
    void aBranchScopeIsTheBranchDirectors()
    {
        Scope director(953, "giamdoc");
        QVERIFY(director.state);
        QCOMPARE(director.state->body(), OfficerCompanyAssignmentsState::Body::List);
        QCOMPARE(director.state->chosen(), ids({302}));
        // Holds for a short and a long list alike: either one page is enough and no pager is
        // shown, or page 1 has a next page.
        QVERIFY(!director.state->pagerShown() || director.state->nextEnabled());

        Scope admin(953, "quantri");
        QVERIFY(admin.state);
        QCOMPARE(admin.state->body(), OfficerCompanyAssignmentsState::Body::Locked);
        // The lock is decided before any request for the scope is sent.
        QVERIFY(admin.reads().isEmpty());
    }

    void aSearchLongerThanTheLimitIsCut()
    {
        Scope s;
        QVERIFY(s.state);
        s.state->setSearch(QString(120, u'a'));
        // The text is cut from 120 to 100 characters in the state itself, so what search() gives
        // and what the query sends stay the same.
        QCOMPARE(s.state->search().size(), 100);
        QVERIFY(pumpUntil([&] { return s.state->body() == OfficerCompanyAssignmentsState::Body::Empty; }));
        QCOMPARE(s.reads().constLast().queryValue(QStringLiteral("q")).size(), 100);
    }
};

// Q_OBJECT is used in a .cpp here, so the moc output has to be included below for the class to
// link.
QTEST_MAIN(OfficerCompanyAssignmentsDemoServerTest)
#include "officer_company_assignments_demo_server_test.moc"
