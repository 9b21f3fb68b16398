// The identity-card editor over the fake server's officers: the masked number, the stored date
// read back, only a changed date or place sent, a new number sent once and then asked for again,
// the strict day form and the calendar's span, the failures that keep the form and those that
// expire it, and an owner or access that moves while the write is on its way.

#include "core/management/management_records.h"
#include "features/management/officers/officer_identity_editor_state.h"
#include "shared/widgets/calendar_days.h"
#include "../management_demo.h"

#include <QtTest>
#include <boost/json/serialize.hpp>

#include <ctime>

using namespace vudar;
using namespace vudar::testing;

namespace {

// The route name that dialogShown() looks for; a renamed route would make each submit look as if
// it had been refused.
const QString kConfirm = QStringLiteral("management/officer-identity-confirm");
const QString kUnconfirmed = QStringLiteral("Chưa xác nhận được thông tin CCCD đã lưu. Hãy mở lại hồ sơ.");
const QString kNoChange = QStringLiteral("Chưa có thay đổi để lưu.");

// One signed-in app with the identity editor of one officer. open() has to succeed before the
// other methods are used, since they read state and block. d is declared before state, so the app
// outlives the editor.
struct Editor {
    ManagementDemo d;
    std::unique_ptr<OfficerIdentityEditorState> state;
    // The card data the form was opened with. sent() compares the request's fingerprint with this
    // copy, so it must stay what setIdentity() received.
    std::optional<ManagementOfficerIdentity> block;

    ~Editor()
    {
        // The editor is destroyed and its leftover events are run while the app beneath it still
        // exists.
        state.reset();
        pumpEvents();
    }
    // Signs in, reads the officer and builds the editor from the answer. It returns false when
    // sign-in fails, when the record has no editable card data, or when the editor is expired from
    // the start.
    bool open(qint64 officer)
    {
        if (!d.signIn(QStringLiteral("quantri")))
            return false;
        const ManagementItem item = waitForTask(d.api()->itemDetail(d.session, ManagementModule::officers, officer));
        block = item.officerIdentity;
        // The metadata carries the revision that sent() needs, so a block without it cannot be
        // used here.
        if (!block || !block->metadata)
            return false;
        state = std::make_unique<OfficerIdentityEditorState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setIdentity(*block);
        // Called by hand in place of the QML engine, after the container, session and identity are
        // set.
        state->componentComplete();
        pumpEvents();
        return !state->expired();
    }
    bool dialogShown() const
    {
        // Looks at the top entry by name, so another page or dialog does not count. The depth test
        // comes first because an empty navigator would give index -1.
        return d.navigator.depth() > 0 && d.navigator.entry(d.navigator.depth() - 1).value(QStringLiteral("name")).toString() == kConfirm;
    }
    // Submits, answers the confirmation and waits until the editor is idle. True means the round
    // ended, whether the write was accepted, refused or cancelled; false means the confirmation
    // did not appear.
    bool submitAnswering(bool confirm)
    {
        state->submit();
        if (!pumpUntil([this] { return dialogShown(); }))
            return false;
        d.navigator.pop(confirm);
        return pumpUntil([this] { return !state->busy(); });
    }
    // Submits; true when it was refused before any dialog.
    bool refusedAtOnce()
    {
        state->submit();
        pumpEvents();
        return !dialogShown() && !state->busy();
    }
    QList<RecordedRequest> patches(qint64 officer) const
    {
        return d.requests(QStringLiteral("/officers/%1/identity/metadata").arg(officer), "PATCH");
    }
    // Gives the last write as JSON text without its fingerprint, so a test can compare the changed
    // fields exactly. There must be at least one write. A wrong fingerprint returns a phrase that
    // matches no expected body, which makes the comparison fail with a readable reason.
    QString sent(qint64 officer) const
    {
        boost::json::object body = patches(officer).constLast().json()->as_object();
        if (QString::fromStdString(std::string(body.at("expected_fingerprint").as_string())) != block->metadata->revision)
            return QStringLiteral("another fingerprint");
        // Boost's erase() moves the last member into the gap, so the key order may change. The
        // bodies compared here have one field left, where order does not matter.
        body.erase("expected_fingerprint");
        return QString::fromStdString(boost::json::serialize(body));
    }
};

// The machine's zone while one test runs.
class MachineZone {
public:
    // Remembers the old value before overwriting it. m_had is kept apart because qgetenv() returns
    // an empty array both for an unset variable and for an empty one.
    explicit MachineZone(const QByteArray &zone) : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library caches the zone, so it has to be told to read TZ again after each change.
        tzset();
    }
    ~MachineZone()
    {
        // Putting back an empty TZ in place of an unset one would not be the same: glibc takes an
        // empty value as UTC and an unset one as the system's zone.
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_had;
};

} // namespace

class OfficerIdentityEditorDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void theFormStartsFromTheStoredData_data()
    {
        QTest::addColumn<qint64>("officer");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("place");
        QTest::newRow("a date") << qint64(101) << "Số hiện tại: ••••••••1234" << "12/03/2019" << "Cục Cảnh sát QLHC về TTXH";
        // The mask keeps the length of the number: five dots and four digits make 9 here, eight
        // dots and four digits make 12 in the row above. The time part of the stored date is
        // dropped.
        QTest::newRow("a date-time, nine digits") << qint64(102) << "Số hiện tại: •••••4567" << "01/07/2021" << "Công an TP. Hải Phòng";
        // A stored date that cannot be parsed leaves the field empty; it is not shown raw.
        QTest::newRow("a date no one can read") << qint64(103) << "Số hiện tại: ••••••••5678" << "" << "Cục Cảnh sát QLHC về TTXH";
        // With no number stored there is no "Số hiện tại" line at all, not a label with nothing
        // behind it.
        QTest::newRow("an empty card") << qint64(104) << "" << "" << "";
    }
    void theFormStartsFromTheStoredData()
    {
        QFETCH(qint64, officer);
        QFETCH(QString, number);
        QFETCH(QString, date);
        QFETCH(QString, place);
        Editor e;
        QVERIFY(e.open(officer));
        QCOMPARE(e.state->currentNumberText(), number);
        QCOMPARE(e.state->issueDate()->text(), date);
        QCOMPARE(e.state->issuePlace()->text(), place);
        // The field is for a replacement, so it starts empty even when a number is stored.
        QVERIFY(e.state->number()->text().isEmpty());
    }

    // Each row changes one field of officer 101 and leaves the others at their stored values; the
    // expected body therefore has a single key.
    void onlyWhatChangedIsSent_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("sent");
        QTest::newRow("the place") << "" << "12/03/2019" << " Công an tỉnh Bình Dương " << R"({"cccd_issue_place":"Công an tỉnh Bình Dương"})";
        // Outer spaces are trimmed and the day comes first: " 01/04/2019 " is 1 April and goes out
        // as 2019-04-01.
        QTest::newRow("the date") << "" << " 01/04/2019 " << "Cục Cảnh sát QLHC về TTXH" << R"({"cccd_issue_date":"2019-04-01"})";
        // An emptied date is sent as an empty string, which clears it; a number field left empty
        // is simply not sent.
        QTest::newRow("the date cleared") << "" << "" << "Cục Cảnh sát QLHC về TTXH" << R"({"cccd_issue_date":""})";
        QTest::newRow("a new number of 12") << "079190009999" << "12/03/2019" << "Cục Cảnh sát QLHC về TTXH" << R"({"cccd":"079190009999"})";
        QTest::newRow("a new number of 9") << "031299999" << "12/03/2019" << "Cục Cảnh sát QLHC về TTXH" << R"({"cccd":"031299999"})";
    }
    void onlyWhatChangedIsSent()
    {
        QFETCH(QString, number);
        QFETCH(QString, date);
        QFETCH(QString, place);
        QFETCH(QString, sent);
        Editor e;
        QVERIFY(e.open(101));
        e.state->number()->setText(number);
        e.state->issueDate()->setText(date);
        e.state->issuePlace()->setText(place);
        bool finished = false;
        // Connected before the submit, and set only by a finished that carries true, so another
        // answer would not pass.
        connect(e.state.get(), &OfficerIdentityEditorState::finished, this, [&](const QVariant &r) { finished = r == QVariant(true); });
        QVERIFY(e.submitAnswering(true));
        QCOMPARE(e.sent(101), sent);
        QVERIFY(finished);
        QCOMPARE(e.state->result(), std::optional<QVariant>(true));
        // The number leaves the field after a successful save too, not just after a refused one.
        QVERIFY(e.state->number()->text().isEmpty());
        // No snack bar after this save.
        QVERIFY(e.d.snackBars.text().isEmpty());
    }

    void nothingChangedSendsNothing()
    {
        Editor e;
        QVERIFY(e.open(101));
        // The text differs from the stored place by outer spaces alone, so the comparison has to
        // be made after trimming.
        e.state->issuePlace()->setText(QStringLiteral("  Cục Cảnh sát QLHC về TTXH "));
        QVERIFY(e.refusedAtOnce());
        QCOMPARE(e.state->message(), kNoChange);
        QVERIFY(e.patches(101).isEmpty());
    }

    void aStoredDateNoOneCanReadIsKeptWhenSomethingElseIsSaved()
    {
        Editor e;
        QVERIFY(e.open(103));
        // The date field is empty because the stored text could not be read. An untouched field
        // must not pass for a cleared one.
        QVERIFY(e.refusedAtOnce());
        QCOMPARE(e.state->message(), kNoChange);
        e.state->issuePlace()->setText(QStringLiteral("Công an TP. Hồ Chí Minh"));
        QVERIFY(e.submitAnswering(true));
        // Had the empty field been compared with the raw stored text, the body would also hold an
        // empty cccd_issue_date and the stored date would be lost.
        QCOMPARE(e.sent(103), QStringLiteral(R"({"cccd_issue_place":"Công an TP. Hồ Chí Minh"})"));
    }

    // An empty error column means that field must show no error, so each row also checks that the
    // fault is put on the right field.
    void fieldChecksComeBeforeTheDialog_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("numberError");
        QTest::addColumn<QString>("dateError");
        const QString digits = QStringLiteral("Nhập đủ 9 hoặc 12 chữ số.");
        const QString day = QStringLiteral("Nhập ngày hợp lệ theo DD/MM/YYYY.");
        QTest::newRow("ten digits") << "0791900012" << "12/03/2019" << digits << "";
        QTest::newRow("eight digits") << "07919000" << "12/03/2019" << digits << "";
        // Twelve characters long, so a check of the length alone would let it through.
        QTest::newRow("a letter") << "07919000123a" << "12/03/2019" << digits << "";
        QTest::newRow("one-digit day") << "" << "1/03/2019" << "" << day;
        QTest::newRow("one-digit month") << "" << "01/3/2019" << "" << day;
        QTest::newRow("two-digit year") << "" << "01/03/19" << "" << day;
        // 2020 is a leap year, but even then February ends on the 29th.
        QTest::newRow("no such day") << "" << "30/02/2020" << "" << day;
        QTest::newRow("ISO form") << "" << "2019-03-01" << "" << day;
        // Both fields report at once; the first error does not stop the second check.
        QTest::newRow("both") << "12345" << "32/01/2020" << digits << day;
    }
    void fieldChecksComeBeforeTheDialog()
    {
        QFETCH(QString, number);
        QFETCH(QString, date);
        QFETCH(QString, numberError);
        QFETCH(QString, dateError);
        Editor e;
        QVERIFY(e.open(101));
        e.state->number()->setText(number);
        e.state->issueDate()->setText(date);
        QVERIFY(e.refusedAtOnce());
        QCOMPARE(e.state->number()->error(), numberError);
        QCOMPARE(e.state->issueDate()->error(), dateError);
        QVERIFY(e.patches(101).isEmpty());
    }

    void aNumberIsSentOnceAndThenAskedForAgain()
    {
        Editor e;
        QVERIFY(e.open(101));
        e.state->number()->setText(QStringLiteral("079190007777"));
        // The rule hits the next matching request and is then spent, so the second submit below is
        // answered normally.
        e.d.breakNext("card-identity-status-422");
        QVERIFY(e.submitAnswering(true));
        QCOMPARE(e.state->message(), QStringLiteral("Thông tin CCCD chưa hợp lệ. Hãy kiểm tra lại."));
        QVERIFY(!e.state->expired());
        QVERIFY(e.state->number()->text().isEmpty());
        // The editor remembers that a number was sent and emptied. Without this flag the empty
        // field would read as "keep the current number" and the user's change would silently drop
        // out.
        QVERIFY(e.state->reentry());
        QVERIFY(e.refusedAtOnce());
        QCOMPARE(e.state->number()->error(), QStringLiteral("Hãy nhập lại số cần thay."));
        // Still the one write from the first submit; the refusal for the missing number sent
        // nothing.
        QCOMPARE(e.patches(101).size(), 1);
        e.state->number()->setText(QStringLiteral("079190007777"));
        QVERIFY(e.submitAnswering(true));
        QCOMPARE(e.sent(101), QStringLiteral(R"({"cccd":"079190007777"})"));
        QCOMPARE(e.state->result(), std::optional<QVariant>(true));
    }

    void aCancelledConfirmationKeepsWhatWasTyped()
    {
        Editor e;
        QVERIFY(e.open(101));
        e.state->number()->setText(QStringLiteral("079190007777"));
        // The answer is no, so the number has not left the form: it stays typed and needs no
        // re-entry.
        QVERIFY(e.submitAnswering(false));
        QCOMPARE(e.state->number()->text(), QStringLiteral("079190007777"));
        QVERIFY(!e.state->reentry());
        QVERIFY(e.patches(101).isEmpty());
    }

    // Expiring rows lock the form and move the access revision; the others keep it open for
    // another try. Each row sends exactly one write, whatever the answer.
    void failuresKeepOrExpireTheForm_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("expires");
        const QString invalid = QStringLiteral("Thông tin CCCD chưa hợp lệ. Hãy kiểm tra lại.");
        const QString denied = QStringLiteral("Quyền sửa thông tin CCCD đã thay đổi.");
        const QString conflict = QStringLiteral("Không thể lưu vì dữ liệu đã thay đổi hoặc số bị trùng.");
        QTest::newRow("400") << "card-identity-status-400" << invalid << false;
        QTest::newRow("422") << "card-identity-status-422" << invalid << false;
        // A 401 of this ordinary request is the session refresh's, not the form's.
        QTest::newRow("403") << "card-identity-status-403" << denied << true;
        QTest::newRow("404") << "card-identity-status-404" << denied << true;
        QTest::newRow("409") << "card-identity-status-409" << conflict << true;
        // An empty rule means the server is left intact and refuses by its own duplicate check.
        QTest::newRow("the number of another officer") << "" << conflict << true;
        QTest::newRow("429") << "card-identity-status-429" << kUnconfirmed << false;
        QTest::newRow("503") << "card-identity-status-503" << kUnconfirmed << false;
        // Here and in the next row the data was stored although the client sees a failure, so the
        // message may say no more than that the save is unconfirmed.
        QTest::newRow("stored, then 500") << "card-identity-lost" << kUnconfirmed << false;
        QTest::newRow("stored, then no answer") << "card-identity-dropped" << kUnconfirmed << false;
        QTest::newRow("no card data in the answer") << "card-identity-unconfirmed" << kUnconfirmed << false;
        // A success that describes another officer is no proof that this card was saved, so it
        // counts as unconfirmed.
        QTest::newRow("another officer's record") << "card-identity-other" << kUnconfirmed << false;
    }
    void failuresKeepOrExpireTheForm()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        QFETCH(bool, expires);
        Editor e;
        QVERIFY(e.open(101));
        // Officer 102 holds the number sent when no rule is broken.
        e.state->number()->setText(rule.isEmpty() ? QStringLiteral("031234567") : QStringLiteral("079190007777"));
        // A second changed field, to tell a kept form from a wiped one, because the number is
        // emptied either way.
        e.state->issuePlace()->setText(QStringLiteral("Công an tỉnh Bình Dương"));
        if (!rule.isEmpty())
            e.d.breakNext(rule.toUtf8().constData());
        const qint64 revision = e.d.revision();
        QVERIFY(e.submitAnswering(true));
        QCOMPARE(e.patches(101).size(), 1);
        QVERIFY(!e.state->busy());
        QVERIFY(!e.state->result());
        QVERIFY(e.state->number()->text().isEmpty());
        QCOMPARE(e.state->expired(), expires);
        // Expiring moves the access revision by exactly one step, so a second invalidation for the
        // same failure would be caught as well.
        QCOMPARE(e.d.revision(), expires ? revision + 1 : revision);
        if (expires) {
            QCOMPARE(e.state->notice(), message);
            QVERIFY(e.state->issuePlace()->text().isEmpty());
            QVERIFY(e.state->issueDate()->text().isEmpty());
        } else {
            QCOMPARE(e.state->message(), message);
            QCOMPARE(e.state->issuePlace()->text(), QStringLiteral("Công an tỉnh Bình Dương"));
        }
    }

    void aPickedDayIsTheDaySent_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Vietnam") << QByteArray("Asia/Ho_Chi_Minh");
        QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles");
    }
    // Guards against a day shifted by a time-zone conversion. Midnight of 17 May 2020 in Vietnam
    // is 17:00 UTC on the 16th, and midnight UTC is 17:00 on the 16th in Los Angeles, so a
    // conversion in either direction would show up as 2020-05-16 in one of the rows.
    void aPickedDayIsTheDaySent()
    {
        QFETCH(QByteArray, zone);
        // Declared before the editor, so the zone is in force while the form is built and is
        // restored after the editor is gone.
        MachineZone machine(zone);
        Editor e;
        QVERIFY(e.open(101));
        // The calendar opens on the stored date, passed in ISO form while the field shows
        // 12/03/2019.
        QCOMPARE(e.state->dateStart(), QStringLiteral("2019-03-12"));
        e.state->pickDate(QStringLiteral("2020-05-17"));
        QCOMPARE(e.state->issueDate()->text(), QStringLiteral("17/05/2020"));
        QVERIFY(e.submitAnswering(true));
        QCOMPARE(e.sent(101), QStringLiteral(R"({"cccd_issue_date":"2020-05-17"})"));
    }

    void theCalendarOffersNoDayAfterTodayNorBefore1900()
    {
        Editor e;
        QVERIFY(e.open(101));
        QCOMPARE(e.state->firstDay(), QStringLiteral("1900-01-01"));
        QCOMPARE(e.state->lastDay(), widgets::CalendarDays::today());
        // Counted from the same today() that the editor's last day is compared with, so both sides
        // share one idea of the current day.
        const QString tomorrow = widgets::CalendarDays::text(widgets::CalendarDays::date(widgets::CalendarDays::today()).addDays(1));
        // One day past each end of the span, an impossible date and a date in the field's own
        // form. pickDate() must ignore them all and leave the stored date in place.
        for (const QString &day : {tomorrow, QStringLiteral("1899-12-31"), QStringLiteral("2020-02-30"), QStringLiteral("17/05/2020")}) {
            e.state->pickDate(day);
            QCOMPARE(e.state->issueDate()->text(), QStringLiteral("12/03/2019"));
        }
        // Both ends of the span belong to it: 1 January 1900 and today are accepted.
        e.state->pickDate(QStringLiteral("1900-01-01"));
        QCOMPARE(e.state->issueDate()->text(), QStringLiteral("01/01/1900"));
        e.state->pickDate(widgets::CalendarDays::today());
        QCOMPARE(e.state->issueDate()->text(), widgets::CalendarDays::date(widgets::CalendarDays::today()).toString(QStringLiteral("dd/MM/yyyy")));
    }

    void anAccessMovedWhileConfirmingSendsNothing()
    {
        Editor e;
        QVERIFY(e.open(101));
        e.state->number()->setText(QStringLiteral("079190007777"));
        e.state->submit();
        QVERIFY(pumpUntil([&] { return e.dialogShown(); }));
        // The form expires and is wiped at once, while the dialog is still on screen; it does not
        // wait for the answer.
        e.d.invalidateAccess();
        pumpEvents();
        QVERIFY(e.state->expired());
        QVERIFY(e.state->number()->text().isEmpty());
        QCOMPARE(e.state->notice(), QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ."));
        // The yes comes after the form expired, so it must not start the write.
        e.d.navigator.pop(true);
        QVERIFY(pumpUntil([&] { return !e.state->busy(); }));
        QVERIFY(e.patches(101).isEmpty());
    }

    void anotherOwnerWhileTheWriteIsOnItsWayIsNotAnswered()
    {
        Editor e;
        QVERIFY(e.open(101));
        e.state->issuePlace()->setText(QStringLiteral("Công an tỉnh Bình Dương"));
        e.state->submit();
        QVERIFY(pumpUntil([&] { return e.dialogShown(); }));
        // The confirmation is answered and another account signs in straight after, without
        // waiting for the editor to become idle.
        e.d.navigator.pop(true);
        QVERIFY(e.d.signIn(QStringLiteral("giamdoc")));
        QVERIFY(pumpUntil([&] { return !e.state->busy(); }));
        QVERIFY(e.state->expired());
        // Whatever became of the first account's write, its outcome must not be reported to the
        // new one. The test makes no claim on whether the request reached the server.
        QVERIFY(!e.state->result());
    }
};

QTEST_MAIN(OfficerIdentityEditorDemoServerTest)
#include "officer_identity_editor_demo_server_test.moc"
