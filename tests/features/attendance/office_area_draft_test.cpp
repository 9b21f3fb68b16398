// An office area's draft: its bounds, the coordinate text, the diagram's metres-to-degrees step
// and which device fixes may fill it.

#include "features/attendance/settings/attendance_settings_form_state.h"
#include "features/attendance/settings/office_area_draft.h"

#include <QtTest>

using namespace vudar;

namespace {

// Builds the draft of an already saved area, id 7, switched on. The accuracy given here is also
// the saved one that wide mode compares against, so tests overwrite the draft's text fields
// afterwards to imitate typing.
OfficeDraft stored(int accuracy, bool extended, int radius = 120)
{
    AttendanceOffice o;
    o.id = 7;
    o.latitude = 21.0285;
    o.longitude = 105.8542;
    o.radius = radius;
    o.accuracy = accuracy;
    return OfficeDraft::fromOffice(o, extended);
}

} // namespace

// Works on plain values without widgets, backend or event loop; the device time is passed in where
// it matters.
class OfficeAreaDraftTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bounds_data();
    void bounds();
    void clearedAreaOnlyWhenSavedAndOff();
    void coordinateText_data();
    void coordinateText();
    void diagramStep_data();
    void diagramStep();
    void mapAddresses();
    void deviceFix_data();
    void deviceFix();
};

void OfficeAreaDraftTest::bounds_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<int>("savedAccuracy");
    QTest::addColumn<QString>("radius");
    QTest::addColumn<QString>("accuracy");
    QTest::addColumn<bool>("valid");
    // Radius rows pin both ends of 100 to 150 and the first whole number outside each. Text is
    // trimmed before it is read, and a fraction is refused, not rounded.
    QTest::newRow("radius 100") << false << 30 << "100" << "30" << true;
    QTest::newRow("radius 150 with spaces") << false << 30 << " 150 " << "30" << true;
    QTest::newRow("radius 99") << false << 30 << "99" << "30" << false;
    QTest::newRow("radius 151") << false << 30 << "151" << "30" << false;
    QTest::newRow("radius not whole") << false << 30 << "120.5" << "30" << false;
    // With extended off, the accuracy limit is 35 inclusive, and zero is refused.
    QTest::newRow("accuracy 35") << false << 30 << "120" << "35" << true;
    QTest::newRow("accuracy 36") << false << 30 << "120" << "36" << false;
    QTest::newRow("accuracy 0") << false << 30 << "120" << "0" << false;
    QTest::newRow("narrow mode refuses 50") << false << 30 << "120" << "50" << false;
    // A saved accuracy that is low for wide mode stays valid as long as it is unchanged, so an old
    // area can still be saved. With 20 stored, 20 passes but 21 does not, although 21 is the
    // larger number.
    QTest::newRow("wide mode keeps stored 20") << true << 20 << "120" << "20" << true;
    QTest::newRow("wide mode refuses another 21") << true << 20 << "120" << "21" << false;
    QTest::newRow("wide mode 50") << true << 20 << "120" << "50" << true;
    QTest::newRow("wide mode 200") << true << 20 << "120" << "200" << true;
    QTest::newRow("wide mode 201") << true << 20 << "120" << "201" << false;
}

void OfficeAreaDraftTest::bounds()
{
    QFETCH(bool, extended);
    QFETCH(int, savedAccuracy);
    QFETCH(QString, radius);
    QFETCH(QString, accuracy);
    QFETCH(bool, valid);
    OfficeDraft d = stored(savedAccuracy, extended);
    d.radius = radius;
    d.accuracy = accuracy;
    const std::optional<AttendanceOffice> parsed = d.parse();
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(parsed->radius, radius.trimmed().toInt());
        // The id must survive parsing, since it ties the edited draft to the saved area.
        QCOMPARE(parsed->id, std::optional<qint64>(7));
    }
}

void OfficeAreaDraftTest::clearedAreaOnlyWhenSavedAndOff()
{
    OfficeDraft saved = stored(30, false);
    // An area without a position is accepted only when it is both saved and switched off. The
    // steps change one condition at a time: first no position while still on, then off.
    saved.latitude.reset();
    saved.longitude.reset();
    QVERIFY(!saved.parse()); // still switched on
    saved.enabled = false;
    QVERIFY(saved.parse());
    QVERIFY(!saved.parse()->latitude);

    // A new area starts from defaults that are valid for its mode, accuracy 50 in wide mode and 35
    // in narrow mode, so the position is the one thing left to supply.
    const OfficeDraft added = OfficeDraft::added(true);
    QCOMPARE(added.radius, QStringLiteral("100"));
    QCOMPARE(added.accuracy, QStringLiteral("50"));
    QVERIFY(!added.parse()); // a new area needs a position
    QCOMPARE(OfficeDraft::added(false).accuracy, QStringLiteral("35"));
}

void OfficeAreaDraftTest::coordinateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Exactly two numbers split by a comma are needed, latitude first. Spaces around either part
    // and extra decimals do no harm.
    QTest::newRow("plain") << "21.123456,106.123456" << true;
    QTest::newRow("spaces around") << "  21.1 ,  106.9  " << true;
    QTest::newRow("many decimals") << "21.12345678901, -106.1" << true;
    QTest::newRow("three parts") << "21.1, 106.1, 5" << false;
    QTest::newRow("one part") << "21.1" << false;
    // Both values are within range, yet the pair is refused as a position.
    QTest::newRow("zero zero") << "0, 0" << false;
    // Limits differ by part: 90.1 is too large for a latitude, and 180.5 is too large for a
    // longitude.
    QTest::newRow("latitude out of range") << "90.1, 100" << false;
    QTest::newRow("longitude out of range") << "10, 180.5" << false;
    QTest::newRow("words") << "hà nội, 105" << false;
    QTest::newRow("empty part") << "21.1, " << false;
}

void OfficeAreaDraftTest::coordinateText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(officePoint(text).has_value(), valid);
}

void OfficeAreaDraftTest::diagramStep_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<double>("dLatitude");
    QTest::addColumn<double>("dLongitude");
    // Both steps come to about 30 m, so a pixel is about 3 m. A degree of latitude is about 111.3
    // km, which gives 30 / 111300 = 0.00027. A degree of longitude shrinks by cos 21° = 0.934,
    // which gives 0.000289. Screen y grows downwards, so a positive dy lowers the latitude.
    QTest::newRow("10 px east at 21°") << 21.0 << 105.0 << 10.0 << 0.0 << true << 0.0 << 0.000289;
    QTest::newRow("10 px down at 21°") << 21.0 << 105.0 << 0.0 << 10.0 << true << -0.000269 << 0.0;
    // Here the cosine is nearly zero and a few metres become hundreds of degrees of longitude, so
    // the move is refused.
    QTest::newRow("near the north pole") << 89.99995 << 10.0 << 10.0 << 10.0 << false << 0.0 << 0.0;
    // 15 m west would be about 154 degrees, ending near -144, which is still a legal longitude. A
    // range check on the result alone would therefore let this row through.
    QTest::newRow("near the south pole") << -89.99995 << 10.0 << -5.0 << 0.0 << false << 0.0 << 0.0;
    // 100 px is about 300 m, or 0.0027 degrees at this latitude, ending at 180.0026. The move is
    // refused, not wrapped round to -180; the next row stops at 179.990274 and is allowed.
    QTest::newRow("past the date line") << 10.0 << 179.9999 << 100.0 << 0.0 << false << 0.0 << 0.0;
    QTest::newRow("up to the date line") << 10.0 << 179.99 << 10.0 << 0.0 << true << 0.0 << 0.000274;
}

void OfficeAreaDraftTest::diagramStep()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(bool, moves);
    QFETCH(double, dLatitude);
    QFETCH(double, dLongitude);
    const std::optional<OfficePoint> to = movedOfficePoint({latitude, longitude}, dx, dy);
    QCOMPARE(to.has_value(), moves);
    if (moves) {
        // A millionth of a degree is about 0.1 m, fine enough to tell the two axes' scales apart.
        QVERIFY2(std::abs(to->first - latitude - dLatitude) < 0.000001, qPrintable(QString::number(to->first, 'f', 8)));
        QVERIFY2(std::abs(to->second - longitude - dLongitude) < 0.000001, qPrintable(QString::number(to->second, 'f', 8)));
        // One point in each coordinate shows that both are written with decimals and with a dot as
        // the separator, so the comma between them stays unambiguous.
        QCOMPARE(officePointText(*to).count(u'.'), 2);
    }
}

void OfficeAreaDraftTest::mapAddresses()
{
    QCOMPARE(officeMapUrl().toString(), QStringLiteral("https://www.google.com/maps/"));
    // The comma inside the query value has to be percent-encoded, while the text passed in keeps
    // it plain.
    QCOMPARE(officeMapUrl(QStringLiteral("21.0285,105.8542")).toString(),
             QStringLiteral("https://www.google.com/maps/search/?api=1&query=21.0285%2C105.8542"));
    // A saved area starts with its own position as the map query, in the same text form.
    QCOMPARE(stored(30, false).mapQuery, std::optional<QString>(QStringLiteral("21.0285,105.8542")));
}

void OfficeAreaDraftTest::deviceFix_data()
{
    QTest::addColumn<QString>("accuracyField");
    QTest::addColumn<double>("fixAccuracy");
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<bool>("mocked");
    QTest::addColumn<bool>("accepted");
    // A fix must be at least as precise as the accuracy typed in the field, the limit itself
    // included. The saved accuracy is 30 in these rows, so accepting 35 shows that the field
    // counts and not the stored value.
    QTest::newRow("35 m for a 35 m area") << "35" << 35.0 << 1000 << false << true;
    QTest::newRow("36 m for a 35 m area") << "35" << 36.0 << 1000 << false << false;
    // Age is limited on both sides, to the millisecond: up to 20 s old, and up to 5 s in the
    // future to allow for small clock differences.
    QTest::newRow("exactly 20 s old") << "35" << 10.0 << 20000 << false << true;
    QTest::newRow("older than 20 s") << "35" << 10.0 << 20001 << false << false;
    QTest::newRow("5 s ahead") << "35" << 10.0 << -5000 << false << true;
    QTest::newRow("more than 5 s ahead") << "35" << 10.0 << -5001 << false << false;
    QTest::newRow("mocked however precise") << "35" << 1.0 << 0 << true << false;
    // Without a readable limit there is nothing to measure the fix against, so even a 5 m fix is
    // refused.
    QTest::newRow("invalid accuracy field") << "abc" << 5.0 << 0 << false << false;
    // NaN makes every ordered comparison false, so a check written only as "greater than the
    // limit" would accept it. Zero passes such a check too, which is why both have their own row.
    QTest::newRow("no accuracy reported") << "35" << qQNaN() << 0 << false << false;
    QTest::newRow("zero accuracy") << "35" << 0.0 << 0 << false << false;
}

void OfficeAreaDraftTest::deviceFix()
{
    QFETCH(QString, accuracyField);
    QFETCH(double, fixAccuracy);
    QFETCH(int, ageMs);
    QFETCH(bool, mocked);
    QFETCH(bool, accepted);
    OfficeDraft d = stored(30, false);
    d.accuracy = accuracyField;
    // A fixed time keeps the age boundaries exact; with the real clock the 20000 and 20001 ms rows
    // could not be told apart reliably.
    const QDateTime now = QDateTime(QDate(2027, 1, 1), QTime(8, 0), Qt::UTC);
    // A negative age moves the fix into the future: -5001 gives a time 5.001 s after now.
    AttendancePositionFix fix{21.03, 105.85, fixAccuracy, now.addMSecs(-ageMs), mocked};
    QCOMPARE(AttendanceSettingsFormState::acceptableFix(d, fix, now), accepted);
}

QTEST_GUILESS_MAIN(OfficeAreaDraftTest)
#include "office_area_draft_test.moc"
