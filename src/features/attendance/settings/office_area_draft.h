#pragma once

// One office area as the settings form edits it: the texts of its fields, its position and what
// the area card may do with it, and the coordinate reading and the diagram's metres-to-degrees
// step that the coordinates dialog uses.

#include "core/attendance/attendance_settings.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace vudar {

struct OfficeDraft {
    std::optional<qint64> id;
    // The stored position "lat,lon", kept as loaded for "Xem bản đồ".
    std::optional<QString> mapQuery;
    bool enabled = false;
    std::optional<double> latitude;
    std::optional<double> longitude;
    QString radius;
    QString accuracy;
    std::optional<int> savedAccuracy;
    bool extendedAccuracy = false;
    bool positionChanged = false;

    static OfficeDraft fromOffice(const AttendanceOffice &office, bool extendedAccuracy);
    static OfficeDraft added(bool extendedAccuracy);

    bool hasPosition() const { return latitude && longitude; }
    std::optional<int> validAccuracy() const;
    std::optional<AttendanceOffice> parse() const;
};

using OfficeDraftPtr = std::shared_ptr<OfficeDraft>;

using OfficePoint = std::pair<double, double>;

// The shortest decimal form that reads back as the same number, never with an exponent.
QString plainCoordinate(double value);
// "lat, lon" with exactly six decimals each.
QString officePointText(const OfficePoint &point);
// Two decimal numbers separated by one comma, spaces allowed around each; none when not valid.
std::optional<OfficePoint> officePoint(const QString &text);

// Metres per pixel of the diagram.
inline constexpr double officeDiagramScale = 3.0;
// The point moved by (dx right, dy down) pixels; none near the poles, where a pixel east has no
// meaning, or when the result is not a valid position.
std::optional<OfficePoint> movedOfficePoint(const OfficePoint &from, double dx, double dy);

// The public map page, or its search page for "lat,lon".
QUrl officeMapUrl(const std::optional<QString> &query = std::nullopt);

} // namespace vudar
