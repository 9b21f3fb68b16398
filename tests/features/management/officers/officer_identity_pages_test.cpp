// The two identity editors in real QML, offscreen, over the fake server's officers: the login
// identity saved from its page closes it with true; the card page hides the number, takes only
// digits, and a day tapped in its calendar is the day sent, west of UTC too; a moved access
// leaves only the lock notice.

#include "../management_pages_fixture.h"
#include "core/management/management_records.h"
#include "features/management/officers/officer_routes.h"
#include "support/calendar_taps.h"

#include <QtTest>
#include <boost/json/serialize.hpp>

#include <ctime>

using namespace vudar;
using namespace vudar::testing;

namespace {

// A signed-in page host with one officer's record. load() must succeed before a test pushes an
// editor, because the routes are built from the handle, the session and the officer's record
// together.
struct Pages : ManagementPages {
    ManagementItem officer;

    // Stops at a failed sign-in, before the record is read or the page is hosted; the tests then
    // print the host's errors as the failure text.
    bool load(qint64 id)
    {
        if (!d.signIn(QStringLiteral("quantri")))
            return false;
        officer = record(id);
        return loadHostedPage(h, d.handle.get());
    }
    // Types into a field's input as a user does.
    bool type(const QString &name, const QString &text)
    {
        // Fields are named by one base: "officerIdentityNumber" is the field,
        // "officerIdentityNumberInput" the text input inside it. Callers pass the base name.
        QQuickItem *input = shown(name + QStringLiteral("Input"));
        if (!input)
            return false;
        input->forceActiveFocus();
        // Selecting everything first makes the first key replace the stored value; without it the
        // new text would join what the field already holds.
        QMetaObject::invokeMethod(input, "selectAll");
        for (const QChar c : text)
            QTest::keyClick(h.window(), c.toLatin1());
        // Keys go in one at a time, so input filters see each of them. toLatin1() gives 0 for a
        // character outside Latin-1, so the text must stay within that range. Accented Vietnamese
        // cannot be typed this way.
        pumpEvents();
        return true;
    }
};

// Puts the whole process in another time zone for as long as the object lives, then restores the
// one before. TZ is shared by the process, so two of these may only be nested, not interleaved.
class MachineZone {
public:
    // Both members are read before the body overwrites TZ. m_had is kept apart because qgetenv()
    // returns an empty array for an unset TZ as well as for an empty one.
    explicit MachineZone(const QByteArray &zone) : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has already read; tzset() makes it read the new TZ.
        tzset();
    }
    ~MachineZone()
    {
        // A variable that was not set is removed again, since leaving it empty would be a
        // different setting from having none.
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

class OfficerIdentityPagesTest : public QObject {
    Q_OBJECT

private slots:
    void theLoginIdentitySavedFromItsPageClosesWithTrue()
    {
        Pages t;
        QVERIFY2(t.load(101), qPrintable(t.h.errors()));
        QVERIFY(t.officer.officerAccountIdentity);
        // The task finishes only when the page closes, so it is kept here and waited for after the
        // confirmation.
        QCoro::Task<QVariant> closed
            = t.navigator()->push(officerAccountIdentityEditorRoute(t.d.handle.get(), t.d.session, *t.officer.officerAccountIdentity));
        QCOMPARE(t.textOf(QStringLiteral("officerAccountIdentityTitle")), QStringLiteral("Sửa thông tin đăng nhập"));
        QCOMPARE(t.textOf(QStringLiteral("officerAccountIdentityPhoneInput")), QStringLiteral("+84901234567"));
        // 2 is Password in Qt's echoMode values, so the typed characters are masked.
        QCOMPARE(t.shown(QStringLiteral("officerAccountIdentityPasswordInput"))->property("echoMode").toInt(), int(2));
        QVERIFY(t.type(QStringLiteral("officerAccountIdentityPhone"), QStringLiteral("0912 345 678")));
        QVERIFY(t.type(QStringLiteral("officerAccountIdentityPassword"), QStringLiteral("123456")));
        QVERIFY(t.click(QStringLiteral("officerAccountIdentitySave")));
        // Saving first raises a confirmation; the page closes after that is accepted.
        QVERIFY(t.shown(QStringLiteral("appDialogAccept")));
        QCOMPARE(t.textOf(QStringLiteral("appDialogAccept")), QStringLiteral("Xác nhận lưu"));
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        QCOMPARE(waitForTask(std::move(closed)), QVariant(true));
        QCOMPARE(t.snackBars()->text(), QStringLiteral("Đã lưu thông tin đăng nhập."));
        const boost::json::object body
            = t.d.requests(QStringLiteral("/officers/101/account-identity"), "PATCH").constLast().json()->as_object();
        // The number was typed as 0912 345 678: the spaces go and the leading 0 becomes +84.
        // Comparing the serialized value, quotes included, also proves it is sent as a JSON
        // string.
        QCOMPARE(boost::json::serialize(body.at("phone")), std::string("\"+84912345678\""));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    void aFieldCheckShowsUnderItsField()
    {
        Pages t;
        QVERIFY2(t.load(101), qPrintable(t.h.errors()));
        t.navigator()->push(officerAccountIdentityEditorRoute(t.d.handle.get(), t.d.session, *t.officer.officerAccountIdentity));
        // The domain has no dot, which is enough for the page's own check to refuse the address.
        QVERIFY(t.type(QStringLiteral("officerAccountIdentityEmail"), QStringLiteral("mai@vudar")));
        QVERIFY(t.click(QStringLiteral("officerAccountIdentitySave")));
        QVERIFY(pumpUntil([&] { return t.h.errors().isEmpty() && t.shown(QStringLiteral("officerAccountIdentityEmail")); }));
        const QObject *field = t.shown(QStringLiteral("officerAccountIdentityEmail"));
        // The error is held by the object behind the item's "field" property, not by the item
        // itself.
        QCOMPARE(field->property("field").value<QObject *>()->property("error").toString(), QStringLiteral("Hãy nhập email đăng nhập hợp lệ."));
        // The check ends the save before any request goes out.
        QVERIFY(t.d.requests(QStringLiteral("/officers/101/account-identity"), "PATCH").isEmpty());
    }

    void aMovedAccessLeavesOnlyTheLock()
    {
        Pages t;
        QVERIFY2(t.load(101), qPrintable(t.h.errors()));
        t.navigator()->push(officerAccountIdentityEditorRoute(t.d.handle.get(), t.d.session, *t.officer.officerAccountIdentity));
        QVERIFY(t.shown(QStringLiteral("officerAccountIdentitySave")));
        t.d.invalidateAccess();
        QQuickItem *lock = t.shown(QStringLiteral("officerAccountIdentityLocked"));
        QVERIFY(lock);
        QCOMPARE(lock->property("message").toString(), QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ."));
        // The second editor is opened after the first change, so it starts with its save button
        // and needs a change of its own to lock.
        t.navigator()->push(officerIdentityEditorRoute(t.d.handle.get(), t.d.session, *t.officer.officerIdentity));
        QVERIFY(t.shown(QStringLiteral("officerIdentitySave")));
        t.d.invalidateAccess();
        QVERIFY(t.shown(QStringLiteral("officerIdentityLocked")));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    void theCardNumberIsHiddenAndTakesDigitsOnly()
    {
        Pages t;
        QVERIFY2(t.load(101), qPrintable(t.h.errors()));
        t.navigator()->push(officerIdentityEditorRoute(t.d.handle.get(), t.d.session, *t.officer.officerIdentity));
        QCOMPARE(t.textOf(QStringLiteral("officerIdentityTitle")), QStringLiteral("Sửa thông tin CCCD"));
        // Eight dots and the last four digits make up the twelve of a full number.
        QCOMPARE(t.textOf(QStringLiteral("officerIdentityCurrentNumber")), QStringLiteral("Số hiện tại: ••••••••1234"));
        QQuickItem *number = t.shown(QStringLiteral("officerIdentityNumberInput"));
        QCOMPARE(number->property("echoMode").toInt(), int(2));
        QVERIFY(t.type(QStringLiteral("officerIdentityNumber"), QStringLiteral("07a9-19 0007777123")));
        // Letters, the dash and the space are dropped, leaving 079190007777123; the field then
        // stops at twelve digits, so the final 123 is lost.
        QCOMPARE(number->property("text").toString(), QStringLiteral("079190007777"));
        QCOMPARE(t.textOf(QStringLiteral("officerIdentityDateInput")), QStringLiteral("12/03/2019"));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    // One zone on each side of UTC, because a day sent through a UTC time slips differently in
    // each. Midnight of 20 March in Vietnam is 17:00 UTC on the 19th; midnight UTC of 20 March
    // 2019 is 17:00 on the 19th in Los Angeles.
    void aDayTappedInTheCalendarIsTheDaySent_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Vietnam") << QByteArray("Asia/Ho_Chi_Minh");
        QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles");
    }
    void aDayTappedInTheCalendarIsTheDaySent()
    {
        QFETCH(QByteArray, zone);
        // Declared before the pages, so the zone is in force while they are built and is restored
        // only after they are destroyed, also when a failed check returns early.
        MachineZone machine(zone);
        Pages t;
        QVERIFY2(t.load(101), qPrintable(t.h.errors()));
        QCoro::Task<QVariant> closed = t.navigator()->push(officerIdentityEditorRoute(t.d.handle.get(), t.d.session, *t.officer.officerIdentity));
        QVERIFY(t.click(QStringLiteral("officerIdentityDatePick")));
        QObject *picker = nullptr;
        QVERIFY(pumpUntil([&] {
            // Looked up again on each turn, since the picker may not exist yet or may exist
            // without being visible.
            picker = t.h.root()->findChild<QObject *>(QStringLiteral("officerIdentityDatePicker"));
            return picker && picker->property("visible").toBool();
        }));
        // The calendar opens on the stored day's month.
        QCOMPARE(picker->property("shownYear").toInt(), 2019);
        // Months count from 0 here, so 2 is March, the month of the stored 12/03/2019.
        QCOMPARE(picker->property("shownMonth").toInt(), 2);
        QVERIFY(tapCalendarDay(t.shown(QStringLiteral("datePickerGrid")), QDate(2019, 3, 20)));
        // Waits until the tapped day has reached the field, so that the save cannot read the old
        // one.
        QVERIFY(pumpUntil([&] { return t.textOf(QStringLiteral("officerIdentityDateInput")) == QStringLiteral("20/03/2019"); }));
        QVERIFY(t.click(QStringLiteral("officerIdentitySave")));
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        QCOMPARE(waitForTask(std::move(closed)), QVariant(true));
        const boost::json::object body
            = t.d.requests(QStringLiteral("/officers/101/identity/metadata"), "PATCH").constLast().json()->as_object();
        QCOMPARE(boost::json::serialize(body.at("cccd_issue_date")), std::string("\"2019-03-20\""));
        // The card number was not touched, so the body leaves it out and does not send an empty or
        // masked one.
        QVERIFY(!body.contains("cccd"));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }
};

QTEST_MAIN(OfficerIdentityPagesTest)
#include "officer_identity_pages_test.moc"
