// The branch directory over the fake server: its pages, its search and the last-page fallback;
// answers breaking one rule each refused whole; the writes by outcome, each needing the password
// typed again; and the screen and its dialog losing their rights for good to another sign-in, a
// move of the access revision or a lost connection.

#include "features/management/organization/branch_directory_state.h"
#include "runtime/app_lifecycle.h"
#include "../management_demo.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;

namespace {

using Body = BranchDirectoryState::Body;
// Shared by all the broken rules: the message does not tell which one the answer failed.
const QString kInvalid = QStringLiteral("ERP trả về dữ liệu chi nhánh không hợp lệ.");

// A signed-in directory state driven without QML: the constructor does what the page would do and
// waits for the first load. The demo is declared before the state, so it outlives it.
struct Directory {
    ManagementDemo d;
    std::unique_ptr<BranchDirectoryState> state;

    // Without a source the state manages branches; with one it is the chooser for a transfer out
    // of that branch. If the sign-in fails, state stays null, which is why the tests check t.state
    // before using it.
    explicit Directory(std::optional<qint64> source = std::nullopt)
    {
        if (!d.signIn(QStringLiteral("quantri")))
            return;
        state = std::make_unique<BranchDirectoryState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setDirectorsEnabled(true);
        // An invalid QVariant stands for "no source", so an absent optional must not become a
        // number such as 0.
        state->setTransferSourceValue(source ? QVariant(*source) : QVariant());
        // No QML engine creates this state, so the call is made by hand, and after the setters, as
        // an engine would make it once the properties are set.
        state->componentComplete();
        settle();
    }
    // The state goes while the demo's container and server are still there, and the pump then lets
    // events still queued run before the demo is torn down.
    ~Directory()
    {
        state.reset();
        pumpEvents();
    }
    // Ends on whatever body is not Loading, so Failed, Empty and Offline end the wait as well; the
    // caller has to check which one it got.
    bool settle() { return pumpUntil([this] { return state->body() != Body::Loading; }); }
    QList<RecordedRequest> reads() const { return d.requests(QStringLiteral("/organization/branches"), "GET"); }
    // Searches the current page alone and matches the whole name; -1 means it is not on this page.
    // A page must be loaded, since page() is null after a failure or when offline.
    int indexOf(const QString &name) const
    {
        for (qsizetype i = 0; i < state->page()->items.size(); ++i) {
            if (state->page()->items.at(i).name == name)
                return int(i);
        }
        return -1;
    }
    // Returns null if no dialog opens. The state lets go of the dialog when it closes, so the
    // tests keep the result in a QPointer, which turns null when the object is deleted.
    BranchNameEditorState *openRename(const QString &name)
    {
        state->rename(indexOf(name), state->pageSerial());
        pumpUntil([this] { return state->editor() != nullptr; });
        return state->editor();
    }
    // Compared before and after a write to show that it led to no new token request.
    int tokenRequests() const { return int(d.server->backend().requestsTo(QStringLiteral("/api/v1/auth/token")).size()); }
};

// Reads the dialog on every poll, so it suits writes that leave the dialog open. Where success
// closes it, the tests wait for editor() to become null instead.
bool settled(BranchWriteDialogState *dialog)
{
    return pumpUntil([dialog] { return !dialog->busy(); });
}

// An absent key, a value that is not a string and an empty string all give an empty result, so
// compare it with a non-empty expectation. A body that is not JSON throws.
QString sent(const RecordedRequest &r, const char *key)
{
    const boost::json::object body = boost::json::parse(r.body.toStdString()).as_object();
    const boost::json::value *v = body.if_contains(key);
    return v && v->is_string() ? QString::fromStdString(std::string(v->as_string())) : QString();
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row with a fresh Directory.
class BranchDirectoryTest : public QObject {
    Q_OBJECT

private slots:
    void pagesThroughTheBranchesWithTheirActions()
    {
        Directory t;
        QVERIFY(t.state);
        QCOMPARE(t.state->body(), Body::List);
        QCOMPARE(t.state->title(), QStringLiteral("Quản lý chi nhánh"));
        // 22 branches at 20 a page: 20 here and the other 2 on the second page.
        QCOMPARE(t.state->page()->items.size(), 20);
        QCOMPARE(t.state->pageText(), QStringLiteral("Trang 1/2"));
        QVERIFY(t.state->addShown());
        QVERIFY(!t.state->previousEnabled());
        const QVariantMap first = t.state->rows().first().toMap();
        QCOMPARE(first.value(QStringLiteral("directorsTip")).toString(), QStringLiteral("Giám đốc Chi nhánh Bình Dương"));
        QCOMPARE(first.value(QStringLiteral("renameTip")).toString(), QStringLiteral("Đổi tên Chi nhánh Bình Dương"));
        QCOMPARE(first.value(QStringLiteral("statusTip")).toString(), QStringLiteral("Khóa Chi nhánh Bình Dương"));
        // The lock action follows the branch's status: the open branch above offers locking, this
        // locked one offers reopening.
        const QVariantMap locked = t.state->rows().at(t.indexOf(QStringLiteral("Chi nhánh Long An"))).toMap();
        QCOMPARE(locked.value(QStringLiteral("subtitle")).toString(), QStringLiteral("Đang khóa"));
        QCOMPARE(locked.value(QStringLiteral("statusTip")).toString(), QStringLiteral("Mở lại Chi nhánh Long An"));

        t.state->nextPage();
        QVERIFY(t.settle());
        QCOMPARE(t.state->pageText(), QStringLiteral("Trang 2/2"));
        QCOMPARE(t.state->page()->items.size(), 2);
        QVERIFY(!t.state->nextEnabled());
        QCOMPARE(t.reads().last().queryValue(QStringLiteral("per_page")), QStringLiteral("20"));
        // Without a search the parameter is left out of the query, not sent empty.
        QVERIFY(!t.reads().last().query.hasQueryItem(QStringLiteral("q")));
    }

    void aPagePastTheLastFallsBackToTheLast()
    {
        Directory t;
        QVERIFY(t.state);
        t.state->load(3);
        // Waits for page 2 itself and not for the end of loading, because reaching it takes two
        // reads: page 3, which lies past the end, then the last page.
        QVERIFY(pumpUntil([&] { return t.state->page() && t.state->page()->page == 2; }));
        const QList<RecordedRequest> reads = t.reads();
        QCOMPARE(reads.at(reads.size() - 2).queryValue(QStringLiteral("page")), QStringLiteral("3"));
        QCOMPARE(reads.last().queryValue(QStringLiteral("page")), QStringLiteral("2"));
    }

    void onlyTheLastSearchIsSentTrimmedAfterTheTypingPauses()
    {
        Directory t;
        QVERIFY(t.state);
        // The first load has already made a read, so the check below is relative to this count.
        const qsizetype before = t.reads().size();
        // Both texts are set with no events pumped in between, so the first one's pause cannot run
        // out before the second replaces it.
        t.state->setSearch(QStringLiteral("L"));
        t.state->setSearch(QStringLiteral("  Long An  "));
        // The list gives way to Loading at once, while the request is still waiting for the pause
        // to end.
        QCOMPARE(t.state->body(), Body::Loading);
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::List; }));
        const QList<RecordedRequest> reads = t.reads();
        QCOMPARE(reads.size(), before + 1);
        QCOMPARE(reads.last().queryValue(QStringLiteral("q")), QStringLiteral("Long An"));
        QCOMPARE(reads.last().queryValue(QStringLiteral("page")), QStringLiteral("1"));
        QCOMPARE(t.state->page()->items.size(), 1);

        t.state->setSearch(QStringLiteral("không có"));
        // An answer without matches is a body of its own, apart from Failed, with its own message.
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::Empty; }));
        QCOMPARE(t.state->message(), QStringLiteral("Không có chi nhánh phù hợp."));
    }

    // The rule doubles as the row's name, so a failing run tells which one was let through.
    void anAnswerBreakingOneRuleIsRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("rule");
        for (const char *rule : {"per_page", "page", "permissions", "duplicate", "status", "revision"})
            QTest::newRow(rule) << QByteArray(rule);
    }

    void anAnswerBreakingOneRuleIsRefusedWhole()
    {
        QFETCH(QByteArray, rule);
        Directory t;
        QVERIFY(t.state);
        // Has to be set before the refresh, since it spoils the next answer. It works once: the
        // second refresh below succeeds with nothing reset.
        t.d.breakNext(rule.constData());
        t.state->refresh();
        QVERIFY(t.settle());
        QCOMPARE(t.state->body(), Body::Failed);
        QCOMPARE(t.state->message(), kInvalid);
        // The page loaded before is dropped too, so no old rows remain behind the error.
        QVERIFY(!t.state->page());
        // Not an access failure: the refresh button brings the list back.
        QVERIFY(!t.state->closed());
        t.state->refresh();
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::List; }));
    }

    // A plain refusal (wrong password, 422, 429) leaves the dialog unblocked for another try. A
    // conflict, a server failure or an answer that does not confirm the saved branch blocks it.
    // The 403 also closes the list behind it.
    void aRenameEndsByItsOutcome_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("error");
        const QString none;
        QTest::newRow("wrong password") << QStringLiteral("sai") << QByteArray() << false << false
                                        << QStringLiteral("Mật khẩu xác thực không đúng.");
        QTest::newRow("422") << QStringLiteral("123456") << QByteArray("invalid") << false << false << QStringLiteral("Tên đã được dùng.");
        QTest::newRow("429") << QStringLiteral("123456") << QByteArray("throttled") << false << false
                             << QStringLiteral("Thử lại sau ít phút.");
        QTest::newRow("409") << QStringLiteral("123456") << QByteArray("conflict") << true << false
                             << QStringLiteral("Dữ liệu đã thay đổi. Hãy tải lại.");
        QTest::newRow("500") << QStringLiteral("123456") << QByteArray("unavailable") << true << false << QStringLiteral("Máy chủ đang bận.");
        QTest::newRow("stamp kept") << QStringLiteral("123456") << QByteArray("version") << true << false
                                    << QStringLiteral("ERP chưa xác nhận đúng chi nhánh đã lưu.");
        QTest::newRow("another name") << QStringLiteral("123456") << QByteArray("name") << true << false
                                      << QStringLiteral("ERP chưa xác nhận đúng chi nhánh đã lưu.");
        QTest::newRow("403") << QStringLiteral("123456") << QByteArray("forbidden") << true << true
                             << QStringLiteral("Chỉ Admin tổng được quản lý chi nhánh.");
    }

    void aRenameEndsByItsOutcome()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, rule);
        QFETCH(bool, blocked);
        QFETCH(bool, closes);
        QFETCH(QString, error);
        Directory t;
        QVERIFY(t.state);
        // Taken before the write, because the 403 row has to raise the access revision and the
        // other rows must leave it alone.
        const qint64 revision = t.d.revision();
        const int tokens = t.tokenRequests();
        QPointer<BranchNameEditorState> dialog = t.openRename(QStringLiteral("Chi nhánh Thủ Đức"));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Đổi tên chi nhánh"));
        // The blanks on both sides must be gone from the body sent, while the password is sent
        // exactly as typed.
        dialog->name()->setText(QStringLiteral("  Chi nhánh Thủ Đức mới  "));
        dialog->password()->setText(password);
        // An empty rule leaves the server alone: in the wrong password row it turns down "sai" by
        // itself.
        if (!rule.isEmpty())
            t.d.breakNext(rule.constData());
        dialog->submit();
        // Emptied as the request starts.
        QVERIFY(dialog->password()->isEmpty());
        QVERIFY(settled(dialog));
        QCOMPARE(dialog->error(), error);
        QCOMPARE(dialog->blocked(), blocked);
        QVERIFY(!dialog->result());
        const QList<RecordedRequest> writes = t.d.requests(QStringLiteral("/organization/branches/4"), "PATCH");
        // One request even for 429 and 500, so the dialog does not repeat a failed write on its
        // own.
        QCOMPARE(writes.size(), 1);
        QCOMPARE(sent(writes.first(), "name"), QStringLiteral("Chi nhánh Thủ Đức mới"));
        QCOMPARE(sent(writes.first(), "current_password"), password);
        QCOMPARE(sent(writes.first(), "expected_revision").size(), 64);
        // A 401 of a re-authenticated write is the form's: the session is neither refreshed nor ended.
        QCOMPARE(t.tokenRequests(), tokens);
        QCOMPARE(sessionOf(t.d.g.container->read(authControllerProvider)), t.d.session);
        QCOMPARE(t.state->closed(), closes);
        QCOMPARE(t.d.revision() > revision, closes);
        if (closes) {
            // Losing the rights does not remove the dialog. It stays with allowed() false until
            // dismissed, and the list under it is already Closed.
            QVERIFY(pumpUntil([&] { return !dialog->allowed(); }));
            QCOMPARE(t.state->body(), Body::Closed);
            QCOMPARE(t.state->message(), QStringLiteral("Quyền quản trị đã thay đổi. Hãy mở lại từ Cấu hình công ty."));
            dialog->dismiss();
            QVERIFY(pumpUntil([&] { return !t.state->editor(); }));
            return;
        }
        // Counted after the answer and right before cancel, so the one extra read has to come from
        // closing the dialog; a reload made as soon as the write failed would leave the difference
        // at 0.
        const qsizetype readsBefore = t.reads().size();
        dialog->cancel();
        QVERIFY(pumpUntil([&] { return !t.state->editor() && t.state->body() == Body::List; }));
        // The attempt reloads the page it was made from.
        QCOMPARE(t.reads().size(), readsBefore + 1);
        QCOMPARE(t.reads().last().queryValue(QStringLiteral("page")), QStringLiteral("1"));
    }

    // Three writes in a row on one state. Each waits until the dialog is gone and the list is
    // back, because the next one needs the rows and the serial of the reloaded page.
    void confirmedWritesReloadAndSay()
    {
        Directory t;
        QVERIFY(t.state);
        QPointer<BranchNameEditorState> rename = t.openRename(QStringLiteral("Chi nhánh Thủ Đức"));
        rename->name()->setText(QStringLiteral("Chi nhánh Thủ Đức 2"));
        rename->password()->setText(QStringLiteral("sai"));
        rename->submit();
        QVERIFY(settled(rename));
        QVERIFY(!rename->blocked());
        // Retried with the password typed again.
        rename->password()->setText(QStringLiteral("123456"));
        rename->submit();
        QVERIFY(pumpUntil([&] { return !t.state->editor() && t.state->body() == Body::List; }));
        // Found in the reloaded page, so the new name comes from the server and not from the
        // dialog's text.
        QVERIFY(t.indexOf(QStringLiteral("Chi nhánh Thủ Đức 2")) >= 0);
        QCOMPARE(t.d.snackBars.text(), QStringLiteral("Đã lưu chi nhánh."));

        // The same call locks or reopens depending on the branch; this one is locked, hence the
        // reopening texts.
        t.state->changeStatus(t.indexOf(QStringLiteral("Chi nhánh Long An")), t.state->pageSerial());
        QVERIFY(pumpUntil([&] { return t.state->editor() != nullptr; }));
        QPointer<BranchNameEditorState> reopen = t.state->editor();
        QCOMPARE(reopen->title(), QStringLiteral("Mở lại chi nhánh?"));
        QCOMPARE(reopen->confirmText(), QStringLiteral("Mở lại chi nhánh"));
        QCOMPARE(reopen->statusNote(), QStringLiteral("Mở lại chi nhánh vẫn giữ các tài khoản Giám đốc ở trạng thái khóa."));
        reopen->password()->setText(QStringLiteral("123456"));
        reopen->submit();
        QVERIFY(pumpUntil([&] { return !t.state->editor() && t.state->body() == Body::List; }));
        // The index is looked up again, as the reload replaced the page it was taken from.
        QVERIFY(t.state->page()->items.at(t.indexOf(QStringLiteral("Chi nhánh Long An"))).active);

        t.state->add(t.state->pageSerial());
        QVERIFY(pumpUntil([&] { return t.state->editor() != nullptr; }));
        QPointer<BranchNameEditorState> add = t.state->editor();
        QCOMPARE(add->title(), QStringLiteral("Thêm chi nhánh"));
        add->name()->setText(QStringLiteral("Chi nhánh Bến Cát"));
        add->password()->setText(QStringLiteral("123456"));
        t.d.breakNext("version");
        add->submit();
        QVERIFY(settled(add));
        // Stored, but answered as locked: not a success.
        QCOMPARE(add->error(), QStringLiteral("ERP chưa xác nhận đúng chi nhánh đã lưu."));
        QVERIFY(add->blocked());
    }

    // Each row breaks one field, and the empty string in the other error column requires that the
    // valid field shows no error.
    void typedValuesAreCheckedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("passwordError");
        const QString invalid = QStringLiteral("Nhập tên chi nhánh hợp lệ.");
        const QString noPassword = QStringLiteral("Nhập mật khẩu để xác nhận.");
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("123456") << invalid << QString();
        // One past the limit of 190.
        QTest::newRow("191 code points") << QString(191, u'a') << QStringLiteral("123456") << invalid << QString();
        // The blanks are trimmed before the comparison, so this is the current name again and gets
        // the message asking for a new one, not the one for an invalid name.
        QTest::newRow("the same name with blanks") << QStringLiteral("  Chi nhánh Thủ Đức ") << QStringLiteral("123456")
                                                   << QStringLiteral("Nhập tên mới.") << QString();
        QTest::newRow("no password") << QStringLiteral("Chi nhánh Thủ Đức 3") << QString() << QString() << noPassword;
    }

    void typedValuesAreCheckedBeforeAnythingIsSent()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, nameError);
        QFETCH(QString, passwordError);
        Directory t;
        QVERIFY(t.state);
        QPointer<BranchNameEditorState> dialog = t.openRename(QStringLiteral("Chi nhánh Thủ Đức"));
        dialog->name()->setText(name);
        dialog->password()->setText(password);
        dialog->submit();
        // Gives a request that was wrongly queued the chance to go out, so that the empty list of
        // PATCHes below means something.
        pumpEvents();
        QCOMPARE(dialog->name()->error(), nameError);
        QCOMPARE(dialog->password()->error(), passwordError);
        QVERIFY(!dialog->busy());
        QVERIFY(t.d.requests(QStringLiteral("/organization/branches/4"), "PATCH").isEmpty());
    }

    // This letter takes two UTF-16 units, so 190 of them give a QString of size 380. A limit
    // checked against size() would refuse the name; counted in code points it just fits, and one
    // more "a" makes 191.
    void aNameOf190CodePointsOutsideTheBasicPlaneIsValid()
    {
        QString name;
        for (int i = 0; i < 190; ++i)
            name += QString::fromUcs4(U"𝔸", 1);
        QVERIFY(DirectoryBranch::validName(name));
        QVERIFY(!DirectoryBranch::validName(name + u'a'));
    }

    void anotherSignInClosesTheListAndItsDialogForGood()
    {
        Directory t;
        QVERIFY(t.state);
        QPointer<BranchNameEditorState> dialog = t.openRename(QStringLiteral("Chi nhánh Thủ Đức"));
        dialog->password()->setText(QStringLiteral("123456"));
        QVERIFY(dialog->allowed());
        // The same account signs in again, so it is the change of session that closes the screen,
        // not a change of user.
        QVERIFY(t.d.signIn(QStringLiteral("quantri")));
        QVERIFY(pumpUntil([&] { return !dialog->allowed(); }));
        // The typed password is wiped with the rights, without waiting for the dialog to close.
        QVERIFY(dialog->password()->isEmpty());
        QCOMPARE(t.state->body(), Body::Closed);
        QVERIFY(!t.state->refreshEnabled());
        // The dialog object is still there and can still be called, so submit itself has to
        // refuse.
        dialog->submit();
        pumpEvents();
        QVERIFY(t.d.requests(QStringLiteral("/organization/branches/4"), "PATCH").isEmpty());
        dialog->dismiss();
        QVERIFY(pumpUntil([&] { return !t.state->editor(); }));
        // Closing the dialog normally brings the list back; here it must not.
        QCOMPARE(t.state->body(), Body::Closed);
    }

    void aMoveOfTheAccessRevisionClosesTheListForGood_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::newRow("invalidation") << false;
        QTest::newRow("return to the foreground") << true;
    }

    void aMoveOfTheAccessRevisionClosesTheListForGood()
    {
        QFETCH(bool, resume);
        Directory t;
        QVERIFY(t.state);
        if (resume) {
            // The lifecycle is one instance for the whole process; ending on resumed leaves it in
            // the foreground for the tests that follow.
            rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
            rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        } else {
            t.d.invalidateAccess();
        }
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::Closed; }));
        // A refresh brings a failed list back, but not a closed one.
        t.state->refresh();
        pumpEvents();
        QCOMPARE(t.state->body(), Body::Closed);
    }

    void offlineDropsThePageAndBackOnlineLoadsPageOneOfTheSearch()
    {
        Directory t;
        QVERIFY(t.state);
        // A search and a second page are set up so that the return can show what is kept: the
        // search survives, the page number does not.
        t.state->setSearch(QStringLiteral("Chi nhánh"));
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::List; }));
        t.state->nextPage();
        QVERIFY(pumpUntil([&] { return t.state->page() && t.state->page()->page == 2; }));
        QPointer<BranchNameEditorState> dialog = t.openRename(t.state->page()->items.first().name);
        QVERIFY(dialog && dialog->allowed());
        t.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::Offline && !dialog->allowed(); }));
        QCOMPARE(t.state->message(), QStringLiteral("Cần kết nối mạng để xem chi nhánh."));
        // Offline shows no rows from before, and the dialog opened from them loses its rights as
        // well.
        QVERIFY(!t.state->page());
        dialog->dismiss();
        t.d.g.connectivity->set(true);
        // No refresh is called: being online again starts the load by itself.
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::List; }));
        QCOMPARE(t.state->page()->page, 1);
        QCOMPARE(t.reads().last().queryValue(QStringLiteral("q")), QStringLiteral("Chi nhánh"));
    }

    void theChooserOffersOnlyOpenBranchesOtherThanTheSource()
    {
        // 3 is the id of Chi nhánh Bình Dương, the branch the director would leave.
        Directory t(3);
        QVERIFY(t.state);
        QCOMPARE(t.state->title(), QStringLiteral("Chọn chi nhánh đích"));
        QVERIFY(!t.state->addShown());
        const QVariantList rows = t.state->rows();
        // The source is refused though it is open, and Long An because it is locked; Thủ Đức is
        // open and not the source, so it can be chosen.
        QVERIFY(!rows.at(t.indexOf(QStringLiteral("Chi nhánh Bình Dương"))).toMap().value(QStringLiteral("selectable")).toBool());
        QVERIFY(!rows.at(t.indexOf(QStringLiteral("Chi nhánh Long An"))).toMap().value(QStringLiteral("selectable")).toBool());
        QVERIFY(rows.at(t.indexOf(QStringLiteral("Chi nhánh Thủ Đức"))).toMap().value(QStringLiteral("selectable")).toBool());
        QVERIFY(!rows.first().toMap().contains(QStringLiteral("renameTip")));
        // Calls the state directly, past whatever the rows allow: choose has to refuse both
        // branches itself, and rename must open no dialog in the chooser.
        t.state->choose(t.indexOf(QStringLiteral("Chi nhánh Long An")), t.state->pageSerial());
        t.state->choose(t.indexOf(QStringLiteral("Chi nhánh Bình Dương")), t.state->pageSerial());
        t.state->rename(t.indexOf(QStringLiteral("Chi nhánh Thủ Đức")), t.state->pageSerial());
        pumpEvents();
        QVERIFY(!t.state->chosen());
        QVERIFY(!t.state->editor());
        // A row drawn from an earlier page does nothing.
        t.state->choose(t.indexOf(QStringLiteral("Chi nhánh Thủ Đức")), t.state->pageSerial() - 1);
        QVERIFY(!t.state->chosen());
        t.state->choose(t.indexOf(QStringLiteral("Chi nhánh Thủ Đức")), t.state->pageSerial());
        QVERIFY(t.state->chosen());
        // The same id as in the path of the rename request, /organization/branches/4.
        QCOMPARE(t.state->chosen()->id, 4);
    }
};

QTEST_MAIN(BranchDirectoryTest)
#include "branch_directory_test.moc"
