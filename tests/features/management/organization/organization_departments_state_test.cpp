// The departments screen over the fake server: answers that break one rule each, the name and
// order limits, the outcomes of a save, the branch choice with its search and pages, and what a
// branch switch, an owner change, a return to the foreground or an invalidation do to the open
// list and its dialog.

#include "features/management/organization/organization_departments_state.h"
#include "runtime/app_lifecycle.h"
#include "../management_demo.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
using namespace std::chrono_literals;

namespace {

using Body = ManagementOrganizationState::Body;
using Dialog = ManagementOrganizationState::Dialog;

// Expected with body Failed, where a refresh may read again. Rows that expect Closed leave the
// message empty instead.
const QString kInvalid = QStringLiteral("ERP trả về dữ liệu phòng ban không hợp lệ.");
// The snack for a save the server answered, but with a department that does not match what was
// asked for.
const QString kUnconfirmed = QStringLiteral("ERP chưa xác nhận đúng phòng ban đã lưu.");

// The state is handed the host, the handle and the session of d, so d is declared first and
// outlives it. The tests of this file each build a Screen of their own and share nothing through
// it.
struct Screen {
    ManagementDemo d;
    std::unique_ptr<ManagementOrganizationState> state;

    // Signed in, with the rule the first answer breaks.
    Screen(const QString &login, bool shared, const char *rule = nullptr)
    {
        // QVERIFY can only leave the function it stands in, so a failed sign-in is shown by a null
        // state. That is why each test checks s.state before it touches anything else.
        if (!d.signIn(login))
            return;
        // Set after the sign-in, so that it is not spent there, and before the state exists, so
        // that the state's first read meets it.
        if (rule)
            d.breakNext(rule);
        state = std::make_unique<ManagementOrganizationState>(&d.host);
        // Container, session and scope go in before componentComplete(), the order in which QML
        // completes a component. A property set later would come after the first read had been
        // started with the wrong values.
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setSharedScope(shared);
        state->componentComplete();
        // The result is not checked here. A test that depends on the outcome compares body()
        // itself.
        settle();
    }
    // The state goes while d is still whole, and the events it leaves behind are run before d's
    // members are destroyed. Left to the implicit destruction, those events would have nobody to
    // run them.
    ~Screen()
    {
        state.reset();
        pumpEvents();
    }
    // Waits for saves and reads alike. Loading is checked as well because a typed search shows it
    // during the typing pause, before any request is sent. False means the wait ran out, so
    // callers wrap it in QVERIFY.
    bool settle()
    {
        return pumpUntil([this] { return !state->busy() && !state->reading() && state->body() != Body::Loading; });
    }
    // The slash at the end of the path asks for a department after it, so a request to the list
    // itself does not count. The order is that of sending, and at(0) is the first change saved.
    QList<RecordedRequest> patches() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : d.server->backend().requests()) {
            if (r.method == "PATCH" && r.path.contains(QStringLiteral("/organization/departments/")))
                out.push_back(r);
        }
        return out;
    }
    // Tests take the count before a step and compare it afterwards, which shows whether the step
    // read the list again. The query of the last entry shows what it asked for.
    QList<RecordedRequest> reads() const { return d.requests(QStringLiteral("/organization/departments"), "GET"); }
    // On an empty list value(0) is an invalid QVariant and the result an empty string, so a
    // comparison fails with a readable message instead of a crash.
    QString firstName() const { return state->cards().value(0).toMap().value(QStringLiteral("title")).toString(); }
    // The editor of the first card with these texts, saved.
    void saveEdit(const QString &name, const QString &order)
    {
        state->edit(0);
        state->nameField()->setText(name);
        state->orderField()->setText(order);
        // Does not wait. A save that passed the checks is still running on return, so the caller
        // looks at busy() and the dialog first and calls settle() after that.
        state->saveEditor();
    }
};

// AppLifecycle is one object for the whole process. Ending on resumed leaves it in the foreground
// for the tests that follow.
void resumeApplication()
{
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
}

} // namespace

class OrganizationDepartmentsStateTest : public QObject {
    Q_OBJECT

private slots:
    // The rows fall into two groups. An answer for another scope, branch or company, or with a
    // department listed twice, closes the screen; one with a wrong page, count or field value only
    // fails the read.
    void anAnswerBreakingOneRuleIsRefused_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("rule");
        // Empty: closed to the rights panel.
        QTest::addColumn<QString>("message");
        const QString director = QStringLiteral("giamdoc");
        QTest::newRow("another branch") << director << false << "scope" << QString();
        QTest::newRow("the other scope") << director << false << "department-scope" << QString();
        QTest::newRow("a company not listed") << director << false << "department-company" << QString();
        QTest::newRow("a department twice") << director << false << "department-repeat" << QString();
        QTest::newRow("another page") << director << false << "department-page" << kInvalid;
        QTest::newRow("10 a page") << director << false << "department-per-page" << kInvalid;
        QTest::newRow("no pages") << director << false << "department-total" << kInvalid;
        QTest::newRow("a permission as text") << director << false << "department-permissions" << kInvalid;
        QTest::newRow("a director's two branches") << director << false << "department-branches" << kInvalid;
        QTest::newRow("a blank name") << director << false << "department-name" << kInvalid;
        // One past 9999, the highest order the editor accepts too.
        QTest::newRow("order 10000") << director << false << "department-order" << kInvalid;
        QTest::newRow("a revision in capitals") << director << false << "department-revision" << kInvalid;
        // The only row with the shared scope, which is why it signs in as another user than the
        // rest.
        QTest::newRow("a shared department without branch_id")
            << QStringLiteral("quantri") << true << "department-shared-key" << QString();
    }

    void anAnswerBreakingOneRuleIsRefused()
    {
        QFETCH(QString, login);
        QFETCH(bool, shared);
        QFETCH(QString, rule);
        QFETCH(QString, message);
        // The temporary from toLatin1() lives until the whole declaration has been evaluated, so
        // the pointer is still good when the constructor hands it to breakNext().
        Screen s(login, shared, rule.toLatin1().constData());
        QVERIFY(s.state);
        // Holds for both groups: nothing of a refused answer is shown, not even the departments in
        // it that were well formed.
        QVERIFY(s.state->cards().isEmpty());
        if (message.isEmpty()) {
            QCOMPARE(s.state->body(), Body::Closed);
            QCOMPARE(s.state->message(), QStringLiteral("Quyền quản lý đã thay đổi. Hãy mở lại từ Cấu hình công ty."));
            QVERIFY(s.state->branchOptions().isEmpty());
            // For good.
            s.state->refresh();
            // No events are run in between, so this sees what refresh() itself did: on a closed
            // screen it starts no read.
            QVERIFY(!s.state->reading());
            QCOMPARE(s.state->body(), Body::Closed);
        } else {
            QCOMPARE(s.state->body(), Body::Failed);
            QCOMPARE(s.state->message(), message);
            // Not retried by itself; the refresh reads again.
            s.state->refresh();
            // The rule spoiled one answer only, so the second read gets a good one and the list
            // appears.
            QVERIFY(s.settle());
            QCOMPARE(s.state->body(), Body::List);
        }
    }

    // A row with an error has an empty sentName, and the test takes that as the sign that nothing
    // may be sent. Each refused row breaks one field, so the other field's empty error is checked
    // along with it.
    void theNameAndTheOrderKeepTheirLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("orderError");
        QTest::addColumn<QString>("sentName");
        const QString badName = QStringLiteral("Nhập tên phòng ban hợp lệ.");
        const QString badOrder = QStringLiteral("Nhập thứ tự từ 0 đến 9999.");
        // Code points, not UTF-16 units.
        const QString wide = QString::fromUcs4(U"𝔸").repeated(120);
        // The letter lies outside the Basic Multilingual Plane and takes two UTF-16 units. The
        // name therefore has a size() of 240 and still counts as 120, exactly at the limit; a
        // check by size() would refuse it.
        QTest::newRow("120 code points") << wide << "7" << QString() << QString() << wide;
        QTest::newRow("121 code points") << wide + QString::fromUcs4(U"𝔸") << "7" << badName << QString() << QString();
        // Two rules in one row: the spaces are cut before sending, and 9999 itself is allowed.
        QTest::newRow("spaces around") << QStringLiteral("  Hành chính  ") << "9999" << QString() << QString() << QStringLiteral("Hành chính");
        QTest::newRow("blank") << QStringLiteral("   ") << "3" << badName << QString() << QString();
        QTest::newRow("no order") << QStringLiteral("Hành chính") << "" << QString() << badOrder << QString();
        QTest::newRow("five digits") << QStringLiteral("Hành chính") << "10000" << QString() << badOrder << QString();
        QTest::newRow("not digits") << QStringLiteral("Hành chính") << "1a" << QString() << badOrder << QString();
        QTest::newRow("a sign") << QStringLiteral("Hành chính") << "-1" << QString() << badOrder << QString();
    }

    void theNameAndTheOrderKeepTheirLimits()
    {
        QFETCH(QString, name);
        QFETCH(QString, order);
        QFETCH(QString, nameError);
        QFETCH(QString, orderError);
        QFETCH(QString, sentName);
        Screen s(QStringLiteral("giamdoc"), false);
        QVERIFY(s.state);
        QCOMPARE(s.state->body(), Body::List);
        s.saveEdit(name, order);
        // The texts are checked inside saveEditor(), so the errors can be read without running
        // events.
        QCOMPARE(s.state->nameField()->error(), nameError);
        QCOMPARE(s.state->orderField()->error(), orderError);
        // A refused edit keeps the editor open with what was typed, and no save is started.
        if (sentName.isEmpty()) {
            QCOMPARE(s.state->dialog(), Dialog::Editor);
            QVERIFY(!s.state->busy());
            QCOMPARE(s.patches().size(), 0);
            return;
        }
        // An accepted edit closes the dialog at once, before the server has answered; busy()
        // covers the time until it has.
        QCOMPARE(s.state->dialog(), Dialog::None);
        QVERIFY(s.state->busy());
        QVERIFY(s.settle());
        QCOMPARE(s.patches().size(), 1);
        const boost::json::object body = boost::json::parse(s.patches().at(0).body.toStdString()).as_object();
        QCOMPARE(QString::fromStdString(std::string(body.at("name").as_string())), sentName);
        // as_int64() throws unless the value is a JSON integer, so an order sent as text would
        // fail here even with the right digits.
        QCOMPARE(body.at("display_order").as_int64(), order.toLongLong());
        QCOMPARE(s.d.snackBars.text(), QStringLiteral("Đã lưu phòng ban."));
    }

    void anUnchangedEditSendsNothing()
    {
        Screen s(QStringLiteral("giamdoc"), false);
        QVERIFY(s.state);
        const QString name = s.firstName();
        // The name differs only by the spaces that are cut off, and 1 is the order the first card
        // already has. After trimming nothing differs, so the dialog closes without a request and
        // without a snack.
        s.saveEdit(QStringLiteral(" ") + name + QStringLiteral(" "), QStringLiteral("1"));
        QCOMPARE(s.state->dialog(), Dialog::None);
        QVERIFY(!s.state->busy());
        // Gives a request sent by mistake the time to reach the fake server before the count.
        pumpEvents();
        QCOMPARE(s.patches().size(), 0);
        QVERIFY(!s.d.snackBars.showing());
    }

    // An empty rule means an honest answer. In the last three rows the save is answered, but the
    // department that comes back has the old revision, another company or the wrong status, and is
    // not taken as proof that the save worked.
    void eachSaveOutcome_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("rule");
        // Empty: closed to the rights panel.
        QTest::addColumn<QString>("snack");
        QTest::newRow("saved") << false << "" << QStringLiteral("Đã lưu phòng ban.");
        QTest::newRow("added") << true << "" << QStringLiteral("Đã lưu phòng ban.");
        QTest::newRow("gone") << false << "department-gone" << QStringLiteral("Phòng ban đã thay đổi. Đang tải lại danh sách.");
        QTest::newRow("conflict") << false << "department-conflict" << QStringLiteral("Phòng ban vừa được người khác sửa.");
        QTest::newRow("forbidden") << false << "department-forbidden" << QString();
        QTest::newRow("the old revision") << false << "version" << kUnconfirmed;
        QTest::newRow("another company") << false << "department-other-company" << kUnconfirmed;
        QTest::newRow("added inactive") << true << "department-inactive" << kUnconfirmed;
    }

    void eachSaveOutcome()
    {
        QFETCH(bool, adding);
        QFETCH(QString, rule);
        QFETCH(QString, snack);
        Screen s(QStringLiteral("giamdoc"), false);
        QVERIFY(s.state);
        QCOMPARE(s.state->body(), Body::List);
        if (adding) {
            // The search is there to be watched: a successful add clears it, a failed one keeps
            // it. The clock is the demo's own, so advancing it by searchPause ends the typing
            // pause without real waiting.
            s.state->setSearchText(QStringLiteral("Tổ"));
            s.d.clock->advance(ManagementOrganizationState::searchPause);
            QVERIFY(s.settle());
            s.state->add();
            QCOMPARE(s.state->dialog(), Dialog::Editor);
            QCOMPARE(s.state->companyRow(), ManagementOrganizationState::CompanyRow::Choice);
            s.state->nameField()->setText(QStringLiteral("Hành chính"));
            // The name is filled in and the order left as add() set it, so the company is the one
            // thing missing. The editor stays open and the same dialog is saved again below.
            s.state->saveEditor();
            QCOMPARE(s.state->companyError(), QStringLiteral("Hãy chọn công ty."));
            QCOMPARE(s.state->dialog(), Dialog::Editor);
            s.state->chooseCompany(0);
        } else {
            s.state->edit(0);
            s.state->nameField()->setText(QStringLiteral("Tuyển dụng KCN"));
        }
        // Taken after the search has been read, so that only reads caused by the save are counted.
        // The rule is set here for the same reason: earlier, the search's answer could have used
        // it up.
        const qsizetype readsBefore = s.reads().size();
        if (!rule.isEmpty())
            s.d.breakNext(rule.toLatin1().constData());
        s.state->saveEditor();
        QVERIFY(s.state->busy());
        QVERIFY(s.settle());
        QVERIFY(!s.state->busy());
        // Losing the right closes the screen and does not read the list again.
        if (snack.isEmpty()) {
            QCOMPARE(s.state->body(), Body::Closed);
            QCOMPARE(s.reads().size(), readsBefore);
            return;
        }
        QCOMPARE(s.d.snackBars.text(), snack);
        QCOMPARE(s.state->body(), Body::List);
        // Read again: the page shown, or page 1 without the search after an add.
        QCOMPARE(s.reads().size(), readsBefore + 1);
        if (adding)
            QCOMPARE(s.state->searchText(), rule.isEmpty() ? QString() : QStringLiteral("Tổ"));
        // The save is followed by a read, so the new name on the card is what the server stored.
        if (rule.isEmpty() && !adding)
            QCOMPARE(s.firstName(), QStringLiteral("Tuyển dụng KCN"));
    }

    void anAdministratorChoosesTheBranchSearchesAndPages()
    {
        Screen s(QStringLiteral("quantri"), false);
        QVERIFY(s.state);
        // Without a branch there is nothing to list yet, so the search and the add button stay
        // hidden until one of the three is chosen.
        QCOMPARE(s.state->body(), Body::NoBranch);
        QCOMPARE(s.state->message(), QStringLiteral("Chọn chi nhánh để xem phòng ban."));
        QVERIFY(!s.state->searchShown());
        QVERIFY(!s.state->addShown());
        QCOMPARE(s.state->branchOptions().size(), 3);
        QVERIFY(s.state->branchFieldEnabled());

        s.state->chooseBranch(0);
        QVERIFY(s.settle());
        QCOMPARE(s.state->body(), Body::List);
        // chooseBranch() takes a row of the choice, selectedBranch() gives the id: row 0 is branch
        // 3 here.
        QCOMPARE(s.state->selectedBranch(), std::optional<qint64>(3));
        QCOMPARE(s.state->pageText(), QStringLiteral("Trang 1/2"));
        QVERIFY(s.state->addShown());
        s.state->nextPage();
        QVERIFY(s.settle());
        QCOMPARE(s.state->pageText(), QStringLiteral("Trang 2/2"));
        QCOMPARE(s.reads().last().query.queryItemValue(QStringLiteral("branch_id")), QStringLiteral("3"));

        // The search waits for a pause in typing and starts again at page 1.
        const qsizetype before = s.reads().size();
        // Both texts are set with no time passing between them, so only the second is sent. Its
        // outer spaces are cut before it becomes q.
        s.state->setSearchText(QStringLiteral(" Tổ sản"));
        s.state->setSearchText(QStringLiteral(" Tổ sản xuất 2 "));
        QCOMPARE(s.state->body(), Body::Loading);
        // One millisecond short of the pause: Loading is shown already, but the count of reads has
        // not moved. The next millisecond sends exactly one.
        s.d.clock->advance(ManagementOrganizationState::searchPause - 1ms);
        pumpEvents();
        QCOMPARE(s.reads().size(), before);
        s.d.clock->advance(1ms);
        QVERIFY(s.settle());
        QCOMPARE(s.reads().size(), before + 1);
        QCOMPARE(s.reads().last().query.queryItemValue(QStringLiteral("q")), QStringLiteral("Tổ sản xuất 2"));
        QCOMPARE(s.reads().last().query.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
        // 2, 20 and 21.
        QCOMPARE(s.state->cards().size(), 3);

        // A page past the last is followed by the last.
        s.state->load(3);
        QVERIFY(s.settle());
        // Three matches fit on one page, so the request for page 3 ends on 1/1.
        QCOMPARE(s.state->pageText(), QStringLiteral("Trang 1/1"));

        // Offline empties the branch choice; back online reads page 1 of the same branch.
        s.d.g.connectivity->set(false);
        // settle() would not do here: the list is already at rest and it could return before the
        // change of connectivity arrives. The wait is for the new body itself.
        QVERIFY(pumpUntil([&] { return s.state->body() == Body::Offline; }));
        QVERIFY(s.state->branchOptions().isEmpty());
        s.d.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return s.state->body() == Body::List; }));
        QCOMPARE(s.reads().last().query.queryItemValue(QStringLiteral("branch_id")), QStringLiteral("3"));
        QCOMPARE(s.reads().last().query.queryItemValue(QStringLiteral("q")), QStringLiteral("Tổ sản xuất 2"));
        QCOMPARE(s.state->branchOptions().size(), 3);
    }

    void aDirectorsBranchIsFixed()
    {
        Screen s(QStringLiteral("giamdoc"), false);
        QVERIFY(s.state);
        QCOMPARE(s.state->branchOptions().size(), 1);
        QCOMPARE(s.state->branchIndex(), 0);
        QVERIFY(!s.state->branchFieldEnabled());
        // The first read names no branch, and yet the single option is there once it is answered.
        // queryItemValue() gives an empty string for an absent key as well as for an empty value.
        QVERIFY(s.reads().first().query.queryItemValue(QStringLiteral("branch_id")).isEmpty());
    }

    void theSharedDepartmentsShowTheirScope()
    {
        Screen s(QStringLiteral("quantri"), true);
        QVERIFY(s.state);
        QCOMPARE(s.state->title(), QStringLiteral("Phòng ban dùng chung"));
        QCOMPARE(s.state->body(), Body::List);
        QVERIFY(s.state->branchOptions().isEmpty());
        QCOMPARE(s.state->cards().value(1).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("Ngừng sử dụng"));
        s.state->showDetail(1);
        QCOMPARE(s.state->dialogTitle(), QStringLiteral("Pháp chế"));
        QCOMPARE(s.state->detailLines(), (QStringList{QStringLiteral("Dùng chung toàn công ty"), QStringLiteral("Thứ tự hiển thị 2"),
                                                      QStringLiteral("Ngừng sử dụng")}));
        s.state->closeDialog();
        // Only opens the question, whose title follows the present status: an inactive department
        // is offered to be turned on again. The request goes out with confirmStatus().
        s.state->changeStatus(1);
        QCOMPARE(s.state->dialogTitle(), QStringLiteral("Bật lại phòng ban?"));
        s.state->confirmStatus();
        QVERIFY(s.settle());
        QCOMPARE(s.d.snackBars.text(), QStringLiteral("Đã lưu phòng ban."));
        QCOMPARE(s.state->cards().value(1).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("Đang sử dụng"));
        const boost::json::object body = boost::json::parse(s.patches().at(0).body.toStdString()).as_object();
        QCOMPARE(QString::fromStdString(std::string(body.at("scope").as_string())), QStringLiteral("workspace"));
        QVERIFY(body.at("active").as_bool());
        // A status change carries the status and the scope but no name, so it cannot overwrite a
        // name somebody else has changed meanwhile.
        QVERIFY(!body.contains("name"));
    }

    void aChangeOfHandsClosesTheListAndItsDialog_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a branch switch") << QStringLiteral("branch");
        QTest::newRow("another owner") << QStringLiteral("owner");
        QTest::newRow("a return to the foreground") << QStringLiteral("resume");
        QTest::newRow("an invalidation") << QStringLiteral("invalidation");
    }

    void aChangeOfHandsClosesTheListAndItsDialog()
    {
        QFETCH(QString, change);
        Screen s(QStringLiteral("giamdoc"), false);
        QVERIFY(s.state);
        // The dialog is opened first, so that each change meets a list with an editor on top and
        // has to close both.
        s.state->edit(0);
        QVERIFY(s.state->dialogAllowed());
        if (change == u"branch") {
            auto *selection = s.d.g.container->read(managementBranchSelectionProvider.notifier()).get();
            selection->select(s.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        } else if (change == u"owner") {
            // The state keeps the session it was given at the start, and that no longer belongs to
            // the user now signed in.
            QVERIFY(s.d.signIn(QStringLiteral("quantri")));
        } else if (change == u"resume") {
            resumeApplication();
        } else {
            s.d.invalidateAccess();
        }
        QVERIFY(pumpUntil([&] { return s.state->body() == Body::Closed; }));
        QVERIFY(!s.state->dialogAllowed());
        QVERIFY(s.state->cards().isEmpty());
        // A save called on the closed screen, as by a late click, must send nothing. The refresh
        // below shows that the closing is final, as it is after a refused answer.
        s.state->saveEditor();
        pumpEvents();
        QCOMPARE(s.patches().size(), 0);
        s.state->refresh();
        QVERIFY(!s.state->reading());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included below it;
// without that line the program does not link.
QTEST_MAIN(OrganizationDepartmentsStateTest)
#include "organization_departments_state_test.moc"
