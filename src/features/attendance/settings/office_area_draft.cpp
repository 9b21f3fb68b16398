/*
 * Turns the field texts of an office area into checked values and back. A draft starts from a
 * stored office or from the defaults for a new one, and parse() gives an office only when radius,
 * accuracy and position pass together. officePoint and officePointText read and write coordinates,
 * and movedOfficePoint turns a shift on the diagram into degrees. Each result depends on the
 * arguments or the draft alone.
 */
#include "features/attendance/settings/office_area_draft.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace vudar {

namespace {

// Digits only: a sign, a decimal point or an inner space gives none, and toInt refuses what does
// not fit an int, such as "3000000000".
std::optional<int> wholeNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int value = t.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> decimal(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t)
        if ((c < u'0' || c > u'9') && c != u'.' && c != u'-' && c != u'+')
            return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

OfficeDraft OfficeDraft::fromOffice(const AttendanceOffice &office, bool extendedAccuracy)
{
    OfficeDraft d;
    d.id = office.id;
    d.enabled = office.enabled;
    d.latitude = office.latitude;
    d.longitude = office.longitude;
    d.radius = QString::number(office.radius);
    d.accuracy = QString::number(office.accuracy);
    // Kept beside the editable text so that validAccuracy can recognise the stored value.
    d.savedAccuracy = office.accuracy;
    d.extendedAccuracy = extendedAccuracy;
    if (office.latitude && office.longitude)
        d.mapQuery = plainCoordinate(*office.latitude) + u',' + plainCoordinate(*office.longitude);
    return d;
}

OfficeDraft OfficeDraft::added(bool extendedAccuracy)
{
    OfficeDraft d;
    d.radius = QStringLiteral("100");
    d.accuracy = extendedAccuracy ? QStringLiteral("50") : QStringLiteral("35");
    d.extendedAccuracy = extendedAccuracy;
    return d;
}

std::optional<int> OfficeDraft::validAccuracy() const
{
    const std::optional<int> value = wholeNumber(accuracy);
    if (!value)
        return std::nullopt;
    // With extended accuracy a stored 30 stays valid while unchanged, but 30 typed over a stored
    // 60 fails; without it the limit is 1 to 35, whatever was stored.
    const bool valid = extendedAccuracy ? (value == savedAccuracy || (*value >= 50 && *value <= 200))
                                        : (*value >= 1 && *value <= 35);
    return valid ? value : std::nullopt;
}

std::optional<AttendanceOffice> OfficeDraft::parse() const
{
    const std::optional<int> r = wholeNumber(radius);
    const std::optional<int> a = validAccuracy();
    if (!r || !a)
        return std::nullopt;
    // Without a position, only an office that already has an id and is disabled can pass.
    if (hasPosition()) {
        if (!validOfficeLocation(*latitude, *longitude, *r, *a))
            return std::nullopt;
    } else if (!id || enabled) {
        return std::nullopt;
    }
    AttendanceOffice office;
    office.id = id;
    office.latitude = hasPosition() ? latitude : std::nullopt;
    office.longitude = hasPosition() ? longitude : std::nullopt;
    office.radius = *r;
    office.accuracy = *a;
    office.enabled = enabled;
    return office;
}

QString plainCoordinate(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString officePointText(const OfficePoint &point)
{
    return QString::number(point.first, 'f', 6) + QStringLiteral(", ") + QString::number(point.second, 'f', 6);
}

std::optional<OfficePoint> officePoint(const QString &text)
{
    // A decimal comma is not understood: "10,5, 106,7" splits into four parts and gives none.
    const QStringList parts = text.trimmed().split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<double> latitude = decimal(parts[0]);
    const std::optional<double> longitude = decimal(parts[1]);
    if (!latitude || !longitude || !validOfficeCoordinates(*latitude, *longitude))
        return std::nullopt;
    return OfficePoint{*latitude, *longitude};
}

std::optional<OfficePoint> movedOfficePoint(const OfficePoint &from, double dx, double dy)
{
    constexpr double metresPerDegree = 111320.0;
    // A degree of longitude shrinks with the cosine of the latitude. At latitude 60 the cosine is
    // 0.5, so 10 pixels right are 30 m, or 30 / 55660 = 0.00054 degrees.
    const double c = std::abs(std::cos(from.first * M_PI / 180.0));
    if (c < 0.001)
        return std::nullopt;
    // Pixels grow downwards and latitude grows northwards, hence the minus for dy.
    const OfficePoint to{from.first - dy * officeDiagramScale / metresPerDegree,
                         from.second + dx * officeDiagramScale / (c * metresPerDegree)};
    if (!validOfficeCoordinates(to.first, to.second))
        return std::nullopt;
    return to;
}

QUrl officeMapUrl(const std::optional<QString> &query)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("www.google.com"));
    if (!query) {
        url.setPath(QStringLiteral("/maps/"));
        return url;
    }
    url.setPath(QStringLiteral("/maps/search/"));
    // Encoded beforehand, so the comma between the coordinates travels as %2C.
    url.setQuery(QStringLiteral("api=1&query=") + QString::fromLatin1(QUrl::toPercentEncoding(*query)), QUrl::StrictMode);
    return url;
}

} // namespace vudar
