// The weekly schedule screens over the fake server's sample schedules: the form as one officer or
// a batch starts, a save confirmed and reloaded, an apply that closes with true, the failures by
// status, a confirmation that cannot go on once connectivity moved, and leaving unsaved edits.

#include "features/management/officers/officer_schedule_state.h"
#include "management_demo.h"
#include "shared/widgets/panels/panels.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Drives the schedule screen's state and answers its dialogs through the navigator in d. The state
// is built by begin(), so state is null until a start has been made, and form() must not be called
// before that.
struct Schedule {
    ManagementDemo d;
    std::unique_ptr<OfficerScheduleState> state;

    // The connection is set before the state exists, so a test can have the screen open while
    // already offline.
    explicit Schedule(bool online = true) { d.g.connectivity->set(online); }
    // The state goes first, then the queue is drained while d is still there to serve what remains
    // in it.
    ~Schedule()
    {
        state.reset();
        pumpEvents();
    }
    bool start(qint64 profile, const QString &title = QStringLiteral("Lê Văn Hùng"))
    {
        return begin([&] {
            state->setProfileId(profile);
            state->setOfficerTitle(title);
        });
    }
    bool startBatch(const QList<std::pair<qint64, QString>> &targets)
    {
        return begin([&] {
            state->setBatch(true);
            state->setTargetList(targets);
        });
    }
    // The common part of both starts. inputs fills in the officer or the batch after the state is
    // created and before componentComplete(), which starts the first read; a value set later would
    // miss it.
    template <typename F>
    bool begin(F &&inputs)
    {
        if (!d.signIn(QStringLiteral("quantri")))
            return false;
        state = std::make_unique<OfficerScheduleState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        inputs();
        state->componentComplete();
        return settle();
    }
    // Waits for Loading to end, whatever follows: a form, the offline notice and a failure all
    // count as settled. Tests that need one of them check body() themselves.
    bool settle()
    {
        return pumpUntil([this] { return state->body() != OfficerScheduleState::Body::Loading; });
    }
    // Asks the state each time. A reload can replace the form, so a pointer kept from before a
    // save should not be used after it.
    OfficerScheduleFormState *form() const { return state->form(); }
    // The dialog now on top, by its route name.
    bool dialogShown(const QString &name) const
    {
        // The depth is tested first, since an empty navigator would otherwise be asked for entry
        // -1.
        return d.navigator.depth() > 0 && d.navigator.entry(d.navigator.depth() - 1).value(QStringLiteral("name")).toString() == name;
    }
    // Saves and says yes to the dialog. It is false when no dialog comes, as with a refused draft.
    // True says that the saving ended, not that it succeeded: the failure tests rely on that.
    bool saveAndConfirm()
    {
        form()->save();
        if (!pumpUntil([this] { return dialogShown(QStringLiteral("management/officer-schedule-confirm")); }))
            return false;
        d.navigator.pop(true);
        // While the state reloads there may be no form at all, and that counts as the end of the
        // saving.
        return pumpUntil([this] { return !form() || !form()->saving(); });
    }
    // Call it when a dialog is known to be on top, because it reads the last entry without
    // checking the depth. It is null if that dialog carries no confirmation.
    OfficerScheduleConfirmState *confirmation() const
    {
        const QVariantMap entry = d.navigator.entry(d.navigator.depth() - 1);
        return qobject_cast<OfficerScheduleConfirmState *>(
            entry.value(QStringLiteral("properties")).toMap().value(QStringLiteral("confirmation")).value<QObject *>());
    }
    qsizetype gets(qint64 profile) const
    {
        return d.requests(QStringLiteral("/officers/%1/attendance-schedule").arg(profile), "GET").size();
    }
    QList<RecordedRequest> patches(qint64 profile) const
    {
        return d.requests(QStringLiteral("/officers/%1/attendance-schedule").arg(profile), "PATCH");
    }
    // A Saturday added to the branch's week.
    void ownWeek()
    {
        // Leaving the branch comes first: it fills the draft with the branch's Monday to Friday,
        // and the toggle then adds day 6. In the other order there would be no week of its own to
        // change.
        form()->setInherit(false);
        form()->toggleWeekday(6);
    }
};

// The branch's week as the form writes it: the days on the first line, the shifts on the second.
const QString branchText = QStringLiteral("Thứ 2 · Thứ 3 · Thứ 4 · Thứ 5 · Thứ 6\n08:00–12:00 · 13:00–17:30");

} // namespace

class OfficerScheduleDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void anOfficerFollowingTheBranch()
    {
        Schedule s;
        QVERIFY(s.start(102));
        QCOMPARE(s.state->body(), OfficerScheduleState::Body::Form);
        OfficerScheduleFormState *form = s.form();
        QCOMPARE(form->title(), QStringLiteral("Lê Văn Hùng"));
        QCOMPARE(form->effectiveText(), QStringLiteral("Thay đổi áp dụng từ 04/01/2027 (giờ Việt Nam)."));
        QCOMPARE(form->branchText(), branchText);
        QVERIFY(form->overrideText().isEmpty());
        // inheritChosen() tells whether a choice has been made, and inherit() which one. A single
        // officer starts with a choice; a batch does not.
        QVERIFY(form->inheritChosen() && form->inherit());
        QCOMPARE(form->saveText(), QStringLiteral("Lưu lịch làm việc"));
        // Choosing an own week starts from a copy of the branch's, which is why two shifts are
        // there without any being added.
        form->setInherit(false);
        QCOMPARE(form->shifts().size(), 2);
        QCOMPARE(form->shifts().at(1).toMap().value(QStringLiteral("end")).toString(), QStringLiteral("17:30"));
        // The list counts from 0 at Monday: index 4 is Friday, 5 is Saturday and 6 is Sunday.
        // toggleWeekday() counts from 1, so its day 6 is index 5 here.
        QCOMPARE(form->weekdays().at(4).toMap().value(QStringLiteral("selected")).toBool(), true);
        QCOMPARE(form->weekdays().at(5).toMap().value(QStringLiteral("selected")).toBool(), false);
        QCOMPARE(form->weekdays().at(6).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Chủ nhật"));
    }

    void anOfficerWithItsOwnWeek()
    {
        Schedule s;
        QVERIFY(s.start(101));
        QCOMPARE(s.form()->overrideText(), QStringLiteral("Lịch riêng từ 07/12/2026"));
        // An officer with a week of its own opens on that week, here with Saturday worked and an
        // earlier start than the branch's.
        QVERIFY(!s.form()->inherit());
        QCOMPARE(s.form()->weekdays().at(5).toMap().value(QStringLiteral("selected")).toBool(), true);
        QCOMPARE(s.form()->shifts().at(0).toMap().value(QStringLiteral("start")).toString(), QStringLiteral("07:30"));
    }

    void shiftsAreAddedUpToSixAndRemovedDownToOne()
    {
        Schedule s;
        QVERIFY(s.start(103));
        OfficerScheduleFormState *form = s.form();
        QCOMPARE(form->shifts().size(), 1);
        // The last shift left cannot be removed.
        QVERIFY(!form->shifts().at(0).toMap().value(QStringLiteral("removable")).toBool());
        // From 1 shift, five of the seven calls fill the form up to 6 and the other two change
        // nothing.
        for (int i = 0; i < 7; ++i)
            form->addShift();
        QCOMPARE(form->shifts().size(), 6);
        QVERIFY(!form->canAddShift());
        // Not a time at all: the field keeps any text, and the times are judged on saving.
        form->setShiftStart(5, QStringLiteral("kept"));
        const QVariant kept = form->shifts().at(5).toMap().value(QStringLiteral("key"));
        // Removing the first shift moves the sixth from index 5 to 4. Its key and text move with
        // it, so it is still the same shift, while its label is numbered anew: index 4 is shift 5.
        form->removeShift(0);
        QCOMPARE(form->shifts().at(4).toMap().value(QStringLiteral("key")), kept);
        QCOMPARE(form->shifts().at(4).toMap().value(QStringLiteral("start")).toString(), QStringLiteral("kept"));
        QCOMPARE(form->shifts().at(4).toMap().value(QStringLiteral("startLabel")).toString(), QStringLiteral("Ca 5 · Bắt đầu"));
    }

    void aSavedWeekIsConfirmedAndReloaded()
    {
        Schedule s;
        QVERIFY(s.start(102));
        s.ownWeek();
        // The spaces must be dropped before the check, or this start would be refused as badly
        // written.
        s.form()->setShiftStart(0, QStringLiteral(" 08:00 "));
        QVERIFY(s.form()->hasUnsavedChanges());
        QVERIFY(s.saveAndConfirm());
        QVERIFY(pumpUntil([&] { return s.d.snackBars.text() == QStringLiteral("Đã xác nhận lịch áp dụng từ 04/01/2027."); }));
        QVERIFY(s.settle());
        // The form may be missing while the schedule is read again, so it is tested before its
        // text is. The own-week line appears with the new answer.
        QVERIFY(pumpUntil([&] { return s.form() && !s.form()->overrideText().isEmpty(); }));
        QCOMPARE(s.form()->overrideText(), QStringLiteral("Lịch riêng từ 04/01/2027"));
        QVERIFY(!s.form()->hasUnsavedChanges());
        const boost::json::object body = s.patches(102).constLast().json()->as_object();
        // Monday is 1, so the branch's five days and the added Saturday go out as 1 to 6.
        QCOMPARE(boost::json::serialize(body.at("weekdays")), std::string("[1,2,3,4,5,6]"));
        QCOMPARE(body.at("inherit_branch"), boost::json::value(false));
        // One read on opening and one after the save: what the form shows now comes from the
        // server, not from the draft.
        QCOMPARE(s.gets(102), 2);
    }

    void draftsRefusedWithoutADialog_data()
    {
        QTest::addColumn<qint64>("profile");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Chọn ngày làm việc và nhập ca theo HH:mm, theo thứ tự và không trùng giờ.");
        QTest::newRow("one-digit hour") << qint64(102) << QStringLiteral("8:00") << invalid;
        QTest::newRow("overlap") << qint64(102) << QStringLiteral("12:30") << invalid;
        // These two rows give no start time, so the form is saved just as it was opened.
        QTest::newRow("unchanged own week") << qint64(101) << QString() << QStringLiteral("Chưa có thay đổi để lưu.");
        QTest::newRow("still the branch's") << qint64(102) << QString() << QStringLiteral("Chưa có thay đổi để lưu.");
    }

    void draftsRefusedWithoutADialog()
    {
        QFETCH(qint64, profile);
        QFETCH(QString, start);
        QFETCH(QString, message);
        Schedule s;
        QVERIFY(s.start(profile));
        if (!start.isEmpty()) {
            s.form()->setInherit(false);
            // The overlap goes into the second shift: it starts at 12:30, and the next line moves
            // the end of the first from 12:00 to 13:00. Both times are well written, so the shared
            // half hour is the one reason to refuse. With the first shift still ending at 12:00,
            // the draft would be valid.
            s.form()->setShiftStart(start == u"12:30" ? 1 : 0, start);
            if (start == u"12:30")
                s.form()->setShiftEnd(0, QStringLiteral("13:00"));
        }
        s.form()->save();
        pumpEvents();
        QCOMPARE(s.form()->message(), message);
        // An empty navigator shows that the refusal came before any confirmation.
        QCOMPARE(s.d.navigator.depth(), 0);
        QVERIFY(!s.form()->saving());
        QVERIFY(s.patches(profile).isEmpty());
    }

    // A 422 carries a message about the draft and is shown on the form. The other failures go to
    // the snack bar and make the screen read the schedule again.
    void saveFailures_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("message");
        const QString unconfirmed = QStringLiteral("Chưa xác nhận lưu. Đang tải lại lịch để kiểm tra.");
        QTest::newRow("422") << "schedule-invalid" << QString() << QStringLiteral("Ca làm việc vượt quá giờ mở cửa chi nhánh.");
        QTest::newRow("409") << "schedule-conflict" << QStringLiteral("Lịch đã thay đổi trên ERP. Đang tải lại.") << QString();
        QTest::newRow("403") << "schedule-forbidden" << QStringLiteral("Quyền quản lý lịch đã thay đổi.") << QString();
        // In this row and the next two, the answer does not bear out what was sent: the revision
        // did not move, the week is another one, or the start day differs. Each is treated as
        // unconfirmed, like the 500, which does not tell whether the week was stored.
        QTest::newRow("same revision") << "schedule-revision" << unconfirmed << QString();
        QTest::newRow("another week stored") << "schedule-override" << unconfirmed << QString();
        QTest::newRow("from another day") << "schedule-date" << unconfirmed << QString();
        QTest::newRow("500") << "schedule-lost" << unconfirmed << QString();
    }

    void saveFailures()
    {
        QFETCH(QString, rule);
        QFETCH(QString, snack);
        QFETCH(QString, message);
        Schedule s;
        QVERIFY(s.start(102));
        s.ownWeek();
        // Set once the form is open, so that the rule meets the save and not the first read.
        s.d.breakNext(rule.toUtf8().constData());
        QVERIFY(s.saveAndConfirm());
        if (snack.isEmpty()) {
            // The draft stays for correction.
            QCOMPARE(s.form()->message(), message);
            QVERIFY(s.form()->hasUnsavedChanges());
            // Still the one read from opening: a reload here would have thrown the draft away.
            QCOMPARE(s.gets(102), 1);
        } else {
            QVERIFY(pumpUntil([&] { return s.d.snackBars.text() == snack; }));
            QVERIFY(pumpUntil([&] { return s.gets(102) == 2; }));
            QVERIFY(s.settle());
        }
    }

    void aConfirmationCannotGoOnOnceConnectivityMoved()
    {
        Schedule s;
        QVERIFY(s.start(102));
        s.ownWeek();
        s.form()->save();
        QVERIFY(pumpUntil([&] { return s.dialogShown(QStringLiteral("management/officer-schedule-confirm")); }));
        // A QPointer turns null if the confirmation is destroyed along with its dialog, where a
        // plain pointer would dangle.
        QPointer<OfficerScheduleConfirmState> confirmation = s.confirmation();
        QVERIFY(confirmation);
        QVERIFY(confirmation->allowed());
        QCOMPARE(confirmation->title(), QStringLiteral("Lưu lịch riêng?"));
        s.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return !confirmation->allowed(); }));
        // Coming back online does not bring the permission back. Once the connection has moved,
        // this confirmation stays refused and the user has to save again.
        s.d.g.connectivity->set(true);
        pumpEvents();
        QVERIFY(!confirmation->allowed());
        QCOMPARE(confirmation->title(), QStringLiteral("Không thể tiếp tục"));
        QCOMPARE(confirmation->text(), QStringLiteral("Phiên, quyền hoặc kết nối đã thay đổi. Hãy kiểm tra lại lịch."));
        // Even an answer of true must not send the week, so the refusal does not depend on the
        // dialog's button being disabled.
        s.d.navigator.pop(true);
        QVERIFY(s.settle());
        pumpEvents();
        QVERIFY(s.patches(102).isEmpty());
    }

    void offlineReadsNothing()
    {
        Schedule s(false);
        // The start still succeeds: the screen leaves Loading for the offline notice without
        // asking the server for anything.
        QVERIFY(s.start(102));
        QCOMPARE(s.state->body(), OfficerScheduleState::Body::Offline);
        QCOMPARE(s.state->notice(), QStringLiteral("Cần kết nối để xem và sửa lịch làm việc."));
        QCOMPARE(s.gets(102), 0);
    }

    void aMovedRevisionReadsAgain()
    {
        Schedule s;
        QVERIFY(s.start(102));
        s.d.invalidateAccess();
        // A moved revision makes this screen read again and return to the form; it does not close.
        QVERIFY(pumpUntil([&] { return s.gets(102) == 2; }));
        QVERIFY(s.settle());
        QCOMPARE(s.state->body(), OfficerScheduleState::Body::Form);
    }

    void leavingUnsavedEditsAsksFirst()
    {
        {
            // The block ends this first screen, with its server and navigator, before the second
            // one is built.
            Schedule untouched;
            QVERIFY(untouched.start(102));
            untouched.state->requestBack();
            // Without edits, the result is there as soon as requestBack() returns, with no dialog
            // in between.
            QVERIFY(untouched.state->result().has_value());
        }
        Schedule s;
        QVERIFY(s.start(102));
        s.ownWeek();
        s.state->requestBack();
        QVERIFY(pumpUntil([&] { return s.dialogShown(QStringLiteral("management/officer-schedule-discard")); }));
        QVERIFY(!s.state->result());
        // Declining keeps the screen open and the edits in place, so the next attempt to leave has
        // to ask again.
        s.d.navigator.pop(false);
        pumpEvents();
        QVERIFY(!s.state->result());
        s.state->requestBack();
        QVERIFY(pumpUntil([&] { return s.dialogShown(QStringLiteral("management/officer-schedule-discard")); }));
        s.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return s.state->result().has_value(); }));
    }

    void aBatchStartsWithoutAChoice()
    {
        Schedule s;
        QVERIFY(s.startBatch({{104, QStringLiteral("Hoàng Gia Bảo")}, {101, QStringLiteral("Trần Thị Mai")}, {102, QStringLiteral("Lê Văn Hùng")}}));
        QVERIFY2(s.state->body() == OfficerScheduleState::Body::Form, qPrintable(widgets::Panels::errorText(s.state->error())));
        const QList<RecordedRequest> previews = s.d.requests(QStringLiteral("/officers/attendance-schedule/batch"), "POST");
        // The ids are sent in ascending order, whatever order they were picked in: 104, 101, 102
        // becomes 101, 102, 104. The preview is a POST, although it changes no schedule.
        QCOMPARE(boost::json::serialize(previews.constLast().json()->as_object()), std::string(R"({"profile_ids":[101,102,104]})"));
        OfficerScheduleFormState *form = s.form();
        QCOMPARE(form->title(), QStringLiteral("3 nhân sự cùng chi nhánh"));
        // The one with an own week is 101, the same officer that opens on its own week in the test
        // above.
        QCOMPARE(form->overrideCountText(), QStringLiteral("1 hồ sơ đang có lịch riêng trong kỳ sắp tới."));
        // Neither the branch's week nor an own one is chosen for a batch at first. Saving stays
        // off until the user picks, and having picked nothing does not count as an edit.
        QVERIFY(!form->inheritChosen());
        QVERIFY(!form->saveEnabled());
        QVERIFY(!form->hasUnsavedChanges());
        QCOMPARE(form->saveText(), QStringLiteral("Áp dụng lịch"));
    }

    void aBatchAlreadyFollowingTheBranchHasNothingToSave()
    {
        Schedule s;
        QVERIFY(s.startBatch({{102, QStringLiteral("Lê Văn Hùng")}, {104, QStringLiteral("Hoàng Gia Bảo")}}));
        // Neither officer has an own week, so following the branch would change nothing, and the
        // save stops before the dialog.
        s.form()->setInherit(true);
        s.form()->save();
        pumpEvents();
        QCOMPARE(s.form()->message(), QStringLiteral("Chưa có thay đổi để lưu."));
        QCOMPARE(s.d.navigator.depth(), 0);
    }

    void aBatchApplyClosesWithTrue()
    {
        Schedule s;
        QVERIFY(s.startBatch({{105, QStringLiteral("Vũ Ngọc Ánh")}, {103, QStringLiteral("Phạm Thu Trang")}, {106, QStringLiteral("Bùi Thanh Tâm")}}));
        s.ownWeek();
        s.form()->save();
        QVERIFY(pumpUntil([&] { return s.dialogShown(QStringLiteral("management/officer-schedule-confirm")); }));
        // The names stand in the order they were picked, 105, 103, 106, not in the order of the
        // ids. The text is compared whole, so the count, the start day and the list are checked
        // together.
        QCOMPARE(s.confirmation()->text(),
                 QStringLiteral("Áp dụng cho 3 hồ sơ đã chọn, thay thế lịch riêng hiện có từ ngày hiệu lực.\n"
                                "Lịch mới áp dụng từ 04/01/2027 theo giờ Việt Nam. Giờ làm hôm nay và lịch sử chấm công giữ nguyên.\n"
                                "Vũ Ngọc Ánh\nPhạm Thu Trang\nBùi Thanh Tâm"));
        s.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return s.state->result().has_value(); }));
        // The page closes by itself after a confirmed apply, and true tells the caller that
        // schedules have changed.
        QCOMPARE(*s.state->result(), QVariant(true));
        QCOMPARE(s.d.snackBars.text(), QStringLiteral("Đã xác nhận lịch cho 3 hồ sơ từ 04/01/2027."));
    }

    void anUnconfirmedApplyPreviewsAgain()
    {
        Schedule s;
        QVERIFY(s.startBatch({{104, QStringLiteral("Hoàng Gia Bảo")}, {107, QStringLiteral("Ngô Thị Hạnh")}}));
        s.ownWeek();
        // Set after the first preview is in, so that the rule meets the apply.
        s.d.breakNext("batch-unapplied");
        QVERIFY(s.saveAndConfirm());
        QVERIFY(pumpUntil([&] { return s.d.snackBars.text() == QStringLiteral("Chưa xác nhận lưu. Đang tải lại lịch để kiểm tra."); }));
        QVERIFY(pumpUntil([&] { return s.d.requests(QStringLiteral("/officers/attendance-schedule/batch"), "POST").size() == 2; }));
        // No result means that the page stays open, so the user can look at the schedules again.
        QVERIFY(!s.state->result());
    }

    void aPreviewOfTwoBranchesFails()
    {
        Schedule s;
        // Set before the start, since the preview made on opening is the answer to spoil.
        // startBatch() is still true, because a failed body also ends the loading.
        s.d.breakNext("batch-branch");
        QVERIFY(s.startBatch({{104, QStringLiteral("Hoàng Gia Bảo")}, {107, QStringLiteral("Ngô Thị Hạnh")}}));
        QCOMPARE(s.state->body(), OfficerScheduleState::Body::Failed);
        QVERIFY(s.state->error().isValid());
    }
};

QTEST_MAIN(OfficerScheduleDemoServerTest)
#include "officer_schedule_demo_server_test.moc"
