// The recruitment need dialog over the fake server: a creation whose answer is lost stays pending
// across a return to the foreground and is stored once when resent; a refusal gives the next
// attempt a new id; each broken answer ends in its own state; typed values are checked before
// anything is sent.

#include "runtime/container_handle.h"
#include "features/management/organization/recruitment_need_editor.h"
#include "features/management/organization/recruitment_needs_state.h"
#include "runtime/app_lifecycle.h"
#include "../management_demo.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;

namespace {

using Body = ManagementRecruitmentNeedsState::Body;

// The needs list of company 201 with its server. An editor is given the list as a plain pointer,
// so it must not outlive this object; the tests declare the dialog after it, which destroys the
// dialog first.
struct Needs {
    ManagementDemo d;
    std::unique_ptr<ManagementRecruitmentNeedsState> list;

    Needs()
    {
        // On a failed sign-in list stays null, and the tests stop at their QVERIFY(n.list).
        if (!d.signIn(QStringLiteral("quantri")))
            return;
        list = std::make_unique<ManagementRecruitmentNeedsState>(&d.host);
        list->setContainer(d.handle.get());
        list->setSession(d.session);
        list->setCompanyId(201);
        list->componentComplete();
        // The editor takes its binding from the list, so the list is brought to a loaded page
        // before any dialog is built.
        pumpUntil([this] { return list->body() == Body::Page; });
    }
    ~Needs()
    {
        list.reset();
        pumpEvents();
    }
    // Without a need the dialog creates one, with a need it edits it, and with pause set it asks
    // to pause it. The list's pending request is read at the moment of building, which is how a
    // second dialog takes over what the first one left unconfirmed.
    std::unique_ptr<ManagementNeedEditorState> editor(std::optional<ManagementRecruitmentNeed> need = std::nullopt, bool pause = false)
    {
        auto dialog = std::make_unique<ManagementNeedEditorState>(d.handle.get(), d.session, 201, list->binding(), std::move(need),
                                                                  pause, list->pending(), list.get());
        dialog->start(nullptr, 0);
        return dialog;
    }
    // Asks the server on each call, so it serves both as the starting point of an edit and as
    // proof of what is stored afterwards.
    ManagementRecruitmentNeed draft()
    {
        return waitForTask(d.api()->recruitmentNeed(d.session, 201, 401));
    }
    // The ids of the creations in the order they were sent. A request whose answer was lost is in
    // here too, because the server records what it receives. A body without client_request_id
    // makes at() throw.
    QStringList requestIds() const
    {
        QStringList ids;
        for (const RecordedRequest &r : d.requests(QStringLiteral("/companies/201/recruitment-needs"), "POST"))
            ids << QString::fromStdString(std::string(boost::json::parse(r.body.toStdString()).as_object().at("client_request_id").as_string()));
        return ids;
    }
    int stored()
    {
        // The list is read again first; the cards already shown would not tell whether the server
        // stored anything since.
        list->retry();
        pumpUntil([this] { return list->body() == Body::Page; });
        return int(list->cards().size());
    }
};

// Leaves the optional fields empty and does not submit. The title and the default quantity have
// outer spaces on purpose, so the tests can see them cut.
void fill(ManagementNeedEditorState &dialog, const QString &quantity = QStringLiteral(" 25 "))
{
    dialog.field(QStringLiteral("title"))->setText(QStringLiteral("  Công nhân đóng gói  "));
    dialog.field(QStringLiteral("location"))->setText(QStringLiteral("KCN VSIP 2"));
    dialog.field(QStringLiteral("description"))->setText(QStringLiteral("Đóng gói linh kiện theo ca."));
    dialog.quantity()->setText(quantity);
}

// True says only that no request is running. Success, refusal and an unconfirmed request all end
// here, so the caller has to look at error() and pending().
bool settled(ManagementNeedEditorState &dialog)
{
    return pumpUntil([&] { return !dialog.busy(); });
}

void resumeApplication()
{
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
}

} // namespace

class RecruitmentNeedEditorTest : public QObject {
    Q_OBJECT

private slots:
    void aCreationWithALostAnswerIsResentAcrossAMinimiseAndStoredOnce()
    {
        Needs n;
        QVERIFY(n.list);
        // The sample data holds two needs. The test ends with three: two requests were sent, but
        // they count as one need.
        QCOMPARE(n.stored(), 2);
        auto dialog = n.editor();
        fill(*dialog);
        n.d.breakNext("lose");
        dialog->submit();
        QVERIFY(settled(*dialog));
        // After a lost answer nobody can tell whether the need was stored. The dialog therefore
        // claims neither success nor refusal, keeps the request and offers to send it again.
        QCOMPARE(dialog->error(), ManagementNeedEditorState::unconfirmedText);
        QVERIFY(dialog->pending());
        QVERIFY(dialog->fieldsLocked());
        QCOMPARE(dialog->mainText(), QStringLiteral("Gửi lại yêu cầu"));
        // The list holds the same request, so it is not lost when the dialog is closed.
        QCOMPARE(n.list->pending(), dialog->pending());
        QCOMPARE(QUuid::fromString(dialog->pending()->clientRequestId).version(), QUuid::Random);
        // What is kept are the values as sent, already trimmed: " 25 " in the field became "25" in
        // the request.
        QCOMPARE(dialog->pending()->values.value(QStringLiteral("title")), QStringLiteral("Công nhân đóng gói"));
        QCOMPARE(dialog->pending()->values.value(QStringLiteral("quantity")), QStringLiteral("25"));

        // A minimise moves the revision; the request, the list's hold on it and the dialog carry on.
        const qint64 before = n.d.revision();
        resumeApplication();
        // The list shows a page before the resume as well, so its body alone would prove nothing;
        // the higher revision shows that the resume has been handled.
        QVERIFY(pumpUntil([&] { return n.d.revision() > before && n.list->body() == Body::Page; }));
        QVERIFY(dialog->allowed());
        QCOMPARE(n.list->pending(), dialog->pending());

        // Typed changes cannot slip into the resend.
        dialog->field(QStringLiteral("title"))->setText(QStringLiteral("Khác"));
        dialog->submit();
        QVERIFY(settled(*dialog));
        QVERIFY(dialog->error().isEmpty());
        QCOMPARE(n.list->pending(), std::nullopt);
        const QStringList ids = n.requestIds();
        QCOMPARE(ids.size(), 2);
        // The equal id is what lets the server see the second request as the first one again. With
        // a new id the need could be stored twice.
        QCOMPARE(ids.at(0), ids.at(1));
        QCOMPARE(n.stored(), 3);
        const QVariantMap card = n.list->cards().last().toMap();
        // The text typed after the first attempt is not stored: the resend took its values from
        // the pending request, not from the fields.
        QCOMPARE(card.value(QStringLiteral("title")).toString(), QStringLiteral("Công nhân đóng gói"));
        QCOMPARE(card.value(QStringLiteral("subtitle")).toString(), QStringLiteral("Đang tuyển · 25 người · KCN VSIP 2"));
    }

    void aListsPendingRequestOpensLockedAndGoesWithAnInvalidation()
    {
        Needs n;
        QVERIFY(n.list);
        {
            // The inner block destroys the first dialog while its request is unconfirmed. From
            // then on only the list keeps it.
            auto first = n.editor();
            fill(*first);
            n.d.breakNext("unavailable");
            first->submit();
            QVERIFY(settled(*first));
            QVERIFY(n.list->pending());
        }
        auto again = n.editor();
        QCOMPARE(again->error(), ManagementNeedEditorState::unconfirmedText);
        QCOMPARE(again->mainText(), QStringLiteral("Gửi lại yêu cầu"));
        QVERIFY(again->fieldsLocked());
        QCOMPARE(again->field(QStringLiteral("location"))->text(), QStringLiteral("KCN VSIP 2"));
        // Filled from the pending request, hence "25" and not the " 25 " that was typed.
        QCOMPARE(again->quantity()->text(), QStringLiteral("25"));
        QCOMPARE(n.list->addText(), QStringLiteral("Xác nhận nhu cầu đang chờ"));

        n.d.invalidateAccess();
        // An invalidation drops the pending request, whereas a return to the foreground keeps it.
        // The dialog still open loses its permission with it.
        QVERIFY(pumpUntil([&] { return !n.list->pending() && n.list->body() == Body::Page; }));
        QVERIFY(!again->allowed());
        QCOMPARE(n.list->addText(), QStringLiteral("Thêm nhu cầu"));
        again->submit();
        pumpEvents();
        // The one request is the first dialog's. The submit on the dialog that is no longer
        // allowed added none.
        QCOMPARE(n.requestIds().size(), 1);
    }

    void aRefusedCreationGivesTheNextAttemptANewId()
    {
        Needs n;
        QVERIFY(n.list);
        auto dialog = n.editor();
        fill(*dialog);
        n.d.breakNext("invalid");
        dialog->submit();
        QVERIFY(settled(*dialog));
        QCOMPARE(dialog->error(), QStringLiteral("Tiêu đề nhu cầu đã tồn tại."));
        // A refusal is a definite answer: nothing was stored, so there is nothing to confirm and
        // the id is given up. The fields stay open with their texts, and the second submit needs
        // no new input.
        QVERIFY(!dialog->pending());
        QVERIFY(!dialog->blocked());
        QVERIFY(!dialog->fieldsLocked());
        QCOMPARE(n.list->pending(), std::nullopt);
        dialog->submit();
        QVERIFY(settled(*dialog));
        QVERIFY(dialog->error().isEmpty());
        const QStringList ids = n.requestIds();
        QCOMPARE(ids.size(), 2);
        QVERIFY(ids.at(0) != ids.at(1));
    }

    // Three endings: an unknown outcome leaves the creation pending, a lost right or a conflict
    // blocks the dialog, and a refused value or a wrong need leaves it open for another try. No
    // row is both pending and blocked.
    void eachBrokenAnswerEndsInItsOwnState_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("error");
        const QString unconfirmed = ManagementNeedEditorState::unconfirmedText;
        QTest::newRow("creation cut off") << QByteArray("lose") << false << true << false << unconfirmed;
        QTest::newRow("creation 503") << QByteArray("unavailable") << false << true << false << unconfirmed;
        QTest::newRow("creation 403") << QByteArray("forbidden") << false << false << true
                                      << QStringLiteral("Bạn không còn quyền sửa nhu cầu này.");
        QTest::newRow("creation 409") << QByteArray("conflict") << false << false << true
                                      << QStringLiteral("Nhu cầu đã thay đổi. Hãy tải lại.");
        QTest::newRow("edit 409") << QByteArray("conflict") << true << false << true
                                  << QStringLiteral("Nhu cầu đã thay đổi. Hãy tải lại.");
        QTest::newRow("edit of another need") << QByteArray("id") << true << false << false
                                              << QStringLiteral("ERP trả về nhu cầu tuyển dụng không đúng hồ sơ.");
        QTest::newRow("edit 422") << QByteArray("invalid") << true << false << false << QStringLiteral("Tiêu đề nhu cầu đã tồn tại.");
    }

    void eachBrokenAnswerEndsInItsOwnState()
    {
        QFETCH(QByteArray, rule);
        QFETCH(bool, editing);
        QFETCH(bool, pending);
        QFETCH(bool, blocked);
        QFETCH(QString, error);
        Needs n;
        QVERIFY(n.list);
        // The need is fetched before the rule is set, so the fetch cannot use the rule up. The
        // edit is then submitted with its values untouched, and it is sent all the same.
        auto dialog = editing ? n.editor(n.draft()) : n.editor();
        if (!editing)
            fill(*dialog);
        n.d.breakNext(rule.constData());
        dialog->submit();
        QVERIFY(settled(*dialog));
        QCOMPARE(dialog->error(), error);
        QCOMPARE(dialog->pending().has_value(), pending);
        QCOMPARE(n.list->pending().has_value(), pending);
        QCOMPARE(dialog->blocked(), blocked);
        // Either reason locks the fields. After a 503 the values must stay as they were sent;
        // after a 422 both are false and the user can correct them.
        QCOMPARE(dialog->fieldsLocked(), pending || blocked);
        // Creations and edits are added up, so the same count serves both kinds of row.
        const qsizetype sent = n.d.requests(QStringLiteral("/companies/201/recruitment-needs"), "POST").size()
            + n.d.requests(QStringLiteral("/companies/201/recruitment-needs/401"), "PATCH").size();
        dialog->submit();
        pumpEvents();
        // Only a blocked dialog must stay silent on a second submit. A pending one resends and an
        // open one tries again, so their counts are left unchecked.
        if (blocked)
            QCOMPARE(n.d.requests(QStringLiteral("/companies/201/recruitment-needs"), "POST").size()
                         + n.d.requests(QStringLiteral("/companies/201/recruitment-needs/401"), "PATCH").size(),
                     sent);
        // Such a second request may still be running and has to end before the dialog is
        // destroyed.
        QVERIFY(settled(*dialog));
    }

    // The range includes both ends: 0 and 100001 are refused, 100000 is sent. An empty message
    // marks the row that must reach the server.
    void typedValuesAreCheckedBeforeSending_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("Nhập số lượng từ 1 đến 100.000.");
        QTest::newRow("empty on creation") << false << QString() << refused;
        QTest::newRow("zero") << false << QStringLiteral("0") << refused;
        QTest::newRow("over the top") << false << QStringLiteral("100001") << refused;
        QTest::newRow("letters") << false << QStringLiteral("abc") << refused;
        QTest::newRow("empty on a need with a quantity") << true << QStringLiteral("  ") << refused;
        QTest::newRow("the top") << false << QStringLiteral("100000") << QString();
    }

    void typedValuesAreCheckedBeforeSending()
    {
        QFETCH(bool, editing);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        Needs n;
        QVERIFY(n.list);
        auto dialog = editing ? n.editor(n.draft()) : n.editor();
        if (!editing)
            fill(*dialog, quantity);
        else
            dialog->quantity()->setText(quantity);
        dialog->submit();
        QVERIFY(settled(*dialog));
        QCOMPARE(dialog->quantity()->error(), message);
        const qsizetype sent = n.d.requests(QStringLiteral("/companies/201/recruitment-needs"), "POST").size()
            + n.d.requests(QStringLiteral("/companies/201/recruitment-needs/401"), "PATCH").size();
        // The error and the count are checked together: a refused quantity marks its field and
        // sends neither a POST nor a PATCH.
        QCOMPARE(sent, message.isEmpty() ? 1 : 0);
    }

    void aBlankMandatoryFieldIsRefusedUnderIt()
    {
        Needs n;
        QVERIFY(n.list);
        auto dialog = n.editor();
        fill(*dialog);
        // Spaces count as nothing. Only the field at fault gets the message; the empty salary is
        // optional and stays unmarked.
        dialog->field(QStringLiteral("location"))->setText(QStringLiteral("   "));
        dialog->submit();
        pumpEvents();
        QCOMPARE(dialog->field(QStringLiteral("location"))->error(), QStringLiteral("Hãy nhập địa điểm làm việc."));
        QVERIFY(dialog->field(QStringLiteral("salary"))->error().isEmpty());
        QVERIFY(n.requestIds().isEmpty());
    }

    void aPauseSendsTheFingerprintAndNeedsTheNewStatus()
    {
        Needs n;
        QVERIFY(n.list);
        auto dialog = n.editor(n.draft(), true);
        QCOMPARE(dialog->title(), QStringLiteral("Tạm dừng nhu cầu?"));
        QCOMPARE(dialog->mainText(), QStringLiteral("Xác nhận tạm dừng"));
        dialog->submit();
        QVERIFY(settled(*dialog));
        QVERIFY(dialog->error().isEmpty());
        // Read from the server again, so this is the stored status and not what the dialog
        // believes.
        QCOMPARE(n.draft().status, QStringLiteral("Tạm dừng"));
    }

    void anOwnerChangeLocksTheDialogAndForgetsItsRequest()
    {
        Needs n;
        QVERIFY(n.list);
        auto dialog = n.editor();
        fill(*dialog);
        n.d.breakNext("lose");
        dialog->submit();
        QVERIFY(settled(*dialog));
        QVERIFY(dialog->pending());
        QVERIFY(n.d.signIn(QStringLiteral("giamdoc")));
        // The new user must not see or resend the request of the one before, so it is dropped from
        // the dialog and from the list, and the unconfirmed message goes with it.
        QVERIFY(pumpUntil([&] { return dialog->lost(); }));
        QVERIFY(!dialog->allowed());
        QVERIFY(!dialog->pending());
        QVERIFY(dialog->error().isEmpty());
        QVERIFY(!n.list->pending());
    }
};

QTEST_MAIN(RecruitmentNeedEditorTest)
#include "recruitment_need_editor_test.moc"
