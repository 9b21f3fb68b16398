// The staff attendance report (a day of every employee of branch 3 and the per-day counts of a
// month), and one employee's attendance day as the company ERP verified it, with its check-in
// photo (JPEG) and check-out photo (PNG) at full size and as WebP thumbnails.

#include "support/fake_server/routes.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

constexpr qint64 branchId = 3;

// Boost.JSON does not take a QString, so the value goes through a UTF-8 std::string, which keeps
// the Vietnamese letters.
json::string text(const QString &value)
{
    return json::string(value.toStdString());
}

// Shapes only: the fake server runs without a GUI application, so it has no fonts.
QByteArray picture(QColor tint, const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(tint);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    // A head above a body, placed in fractions of the size so that thumbnail and full photo show
    // the same figure. At 960 by 720 the circle is centred on (480, 288) with radius 137, and the
    // rectangle starts at (320, 432).
    painter.drawEllipse(QPoint(size.width() / 2, size.height() * 2 / 5), size.width() / 7, size.width() / 7);
    painter.drawRect(QRect(size.width() / 3, size.height() * 3 / 5, size.width() / 3, size.height() / 4));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

const char *thumbnailFormat()
{
    // Qt writes WebP through an optional image plugin, so a machine without it gets JPEG
    // thumbnails. The caller derives the content type from this same result, which keeps it in
    // line with the bytes.
    return QImageWriter::supportedImageFormats().contains("webp") ? "webp" : "jpeg";
}

// The additional branch a director works in, else the home branch.
qint64 askedBranch(const RecordedRequest &request)
{
    // A missing header, or one that is not a number, converts to 0 and so ends up at branch 3, as
    // a negative one does.
    const qint64 branch = request.header("X-ZOZ-Management-Branch").toLongLong();
    return branch > 0 ? branch : branchId;
}

const char *branchName(qint64 branch)
{
    // Ids other than 4 share the name of branch 3, so an unknown branch still has a label.
    return branch == 4 ? "Chi nhánh Thủ Đức" : "Chi nhánh Bình Dương";
}

// A photo names the branch of the day it belongs to.
Response photoAnswer(QByteArray bytes, const QByteArray &type, const RecordedRequest &request)
{
    Response response = Response::bytes(std::move(bytes), type);
    // Echoed from the branch_id query parameter, whereas the JSON answers echo the request header.
    response.headers.set("X-ZOZ-Management-Branch", request.queryValue(QStringLiteral("branch_id")).toUtf8());
    return response;
}

// The order matters: the report numbers its rows by position here and employeeName maps an id back
// to a position, so a name inserted in the middle shifts the ids after it.
const QStringList staffNames{QStringLiteral("Trần Thị Mai"), QStringLiteral("Phạm Thu Trang"), QStringLiteral("Đỗ Minh Quân"),
                              QStringLiteral("Lê Văn Hùng"), QStringLiteral("Vũ Thị Lan"), QStringLiteral("Hoàng Văn Nam"),
                              QStringLiteral("Bùi Thị Hoa"), QStringLiteral("Nguyễn Văn Quản")};

QString employeeName(qint64 id)
{
    // Reverses the report's numbering: id 7 is position 0 and the others count from 41, so 43
    // gives position 2, Đỗ Minh Quân. An id beyond the list, such as 60 with position 19, gets a
    // generic name with its number.
    const qint64 index = id == 7 ? 0 : id - 41;
    return index >= 0 && index < staffNames.size() ? staffNames.at(index) : QStringLiteral("Nhân viên ") + QString::number(id);
}

Response reportAnswer(const RecordedRequest &r, json::object data)
{
    json::object body{{"ok", true}, {"data", std::move(data)}};
    const QByteArray branch = r.header("X-ZOZ-Management-Branch");
    // The branch id is repeated only for a request that carried the header; otherwise the field is
    // absent.
    if (!branch.isEmpty())
        body["management_branch_id"] = branch.toLongLong();
    return Response::json(body);
}

} // namespace

void installTeamDetailRoutes(DemoServer &server)
{
    // The handler runs after this function has returned and keeps a copy of this pointer, so the
    // server has to outlive its routes.
    DemoServer *s = &server;
    server.authorized(
        "GET", DemoServer::erp(QStringLiteral("/attendance/smart/team-summary")),
        [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
            if (!user.isBranchDirector() && user.role != u"admin")
                return DemoServer::failure(403, "forbidden", QStringLiteral("Không có quyền."));
            // Days are counted at UTC+7: after the shift, the UTC date reads as the local one.
            // 18:30 UTC on 4 March becomes 01:30 on 5 March, so today is the 5th.
            const QDate today = s->now().toUTC().addSecs(7 * 3600).date();
            const qint64 branch = askedBranch(r);
            const json::array branches{json::object{{"id", branch}, {"name", branchName(branch)}}};
            const QString month = r.queryValue(QStringLiteral("month"));
            if (!month.isEmpty()) {
                // 2025-03 becomes 2025-03-01. Text that does not parse gives an invalid date,
                // which skips the loop, and the answer is a success with no days and zero counts.
                const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
                json::array days;
                int total = 0;
                for (int d = 1; first.isValid() && d <= first.daysInMonth(); ++d) {
                    const QDate day(first.year(), first.month(), d);
                    // dayOfWeek runs from 1 for Monday to 7 for Sunday. Weekends and days after
                    // today get no entry, rather than one with zeros.
                    if (day > today || day.dayOfWeek() > 5)
                        continue;
                    // True for the 4th, 13th, 22nd and 31st, the same test that the detail route
                    // makes for a missing check-out.
                    const int review = d % 9 == 4 ? 1 : 0;
                    total += int(staffNames.size());
                    days.push_back(json::object{{"date", text(day.toString(Qt::ISODate))},
                                                {"counts", json::object{{"employee_days", staffNames.size()},
                                                                        {"arrived", staffNames.size()},
                                                                        {"departed", staffNames.size() - review},
                                                                        {"needs_review", review}}}});
                }
                return reportAnswer(r, json::object{{"today", text(today.toString(Qt::ISODate))},
                                                    {"month", text(month)},
                                                    {"branches", branches},
                                                    {"counts", json::object{{"employee_days", total},
                                                                            {"arrived", total},
                                                                            {"departed", total},
                                                                            {"needs_review", 0}}},
                                                    {"days", std::move(days)}});
            }
            const QString asked = r.queryValue(QStringLiteral("date"));
            const QDate day = asked.isEmpty() ? today : QDate::fromString(asked, Qt::ISODate);
            const QDateTime midnight(day, QTime(0, 0), Qt::UTC);
            json::array items;
            int arrived = 0;
            int departed = 0;
            int review = 0;
            for (int i = 0; i < staffNames.size(); ++i) {
                // The ids run 7, then 42 to 48, and must stay in step with employeeName.
                json::object item{{"employee_id", i == 0 ? 7 : 41 + i},
                                  {"branch_id", branch},
                                  {"display_name", text(staffNames.at(i))},
                                  {"branch_name", branchName(branch)}};
                // Position 5 has no check-in on any day, which gives the report an absent
                // employee.
                if (day.dayOfWeek() <= 5 && i != 5) {
                    ++arrived;
                    // Offsets count from 00:00 UTC, and arrivals are a minute apart: 01:50 UTC for
                    // the first person and 01:57 for the last, 08:50 and 08:57 at UTC+7.
                    item["check_in_at"] = text(midnight.addSecs(3600 + (50 + i) * 60).toString(Qt::ISODate));
                    json::array photos{"checkin"};
                    // Positions 2 and 5 fail this test and 5 is already left out, so a weekday has
                    // 7 arrived, 6 departed and 1 to review.
                    if (i % 3 != 2) {
                        ++departed;
                        item["check_out_at"] = text(midnight.addSecs(10 * 3600 + (25 + i) * 60).toString(Qt::ISODate));
                        photos.push_back("checkout");
                    } else {
                        ++review;
                        item["needs_review"] = true;
                    }
                    item["preview_photos"] = std::move(photos);
                }
                // Absent people are listed too, without times or photos, so there are 8 items even
                // on a weekend.
                items.push_back(std::move(item));
            }
            return reportAnswer(r, json::object{{"today", text(today.toString(Qt::ISODate))},
                                                {"date", text(day.toString(Qt::ISODate))},
                                                {"branches", branches},
                                                {"counts", json::object{{"employees", staffNames.size()},
                                                                        {"arrived", arrived},
                                                                        {"departed", departed},
                                                                        {"needs_review", review}}},
                                                {"items", std::move(items)},
                                                {"monthly_available", true}});
        });

    server.authorized(
        "GET", DemoServer::erp(QStringLiteral("/attendance/smart/team-detail")),
        [](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
            const QString employee = r.queryValue(QStringLiteral("employee_id"));
            const QString day = r.queryValue(QStringLiteral("work_date"));
            const QDate date = QDate::fromString(day, Qt::ISODate);
            // toLongLong gives 0 for an absent or non-numeric id, so one comparison covers those
            // and negative ids.
            if (employee.toLongLong() <= 0 || !date.isValid())
                return DemoServer::failure(422, "invalid", QStringLiteral("Yêu cầu không hợp lệ."));
            const QString photo = r.queryValue(QStringLiteral("photo"));
            // A photo parameter switches the answer from JSON to image bytes. This comes before
            // the weekday check, so a photo is returned for a weekend as well.
            if (!photo.isEmpty()) {
                const bool thumb = r.queryValue(QStringLiteral("size")) == u"thumb";
                // A value other than checkin counts as the check-out photo.
                const bool checkIn = photo == u"checkin";
                const QColor tint = checkIn ? QColor(0x2E, 0x6B, 0x8F) : QColor(0x6B, 0x4E, 0x8F);
                if (thumb) {
                    const char *format = thumbnailFormat();
                    // string_view compares the characters; comparing the two char pointers would
                    // compare addresses.
                    return photoAnswer(picture(tint, QSize(104, 104), format),
                                       format == std::string_view("webp") ? "image/webp" : "image/jpeg", r);
                }
                return checkIn ? photoAnswer(picture(tint, QSize(960, 720), "jpeg"), "image/jpeg", r)
                               : photoAnswer(picture(tint, QSize(960, 720), "png"), "image/png", r);
            }
            // Weekends have no data; every ninth day has no check-out and asks for a review.
            json::object data{{"employee_id", employee.toLongLong()},
                              {"work_date", text(day)},
                              {"branch_id", askedBranch(r)},
                              {"subject_display_name", text(employeeName(employee.toLongLong()))},
                              {"branch_name", branchName(askedBranch(r))}};
            // On a weekend the check-in, review_required and camera_events fields are absent, not
            // null or false.
            if (date.dayOfWeek() <= 5) {
                const QDateTime midnight(date, QTime(0, 0), Qt::UTC);
                const bool missing = date.day() % 9 == 4;
                // These times are the same for all employees: in at 01:56 UTC, last observed at
                // 09:40 and, below, out at 10:31, which is 08:56, 16:40 and 17:31 at UTC+7.
                data["check_in_at"] = text(midnight.addSecs(3600 + 56 * 60).toString(Qt::ISODate));
                data["last_observed_at"] = text(midnight.addSecs(9 * 3600 + 40 * 60).toString(Qt::ISODate));
                data["review_required"] = missing;
                json::object camera{{"checkin", json::object{{"photo_available", true},
                                                             {"status", "Đã xác minh khuôn mặt"},
                                                             {"location", "Văn phòng chính · Đại lộ Bình Dương, Thủ Dầu Một"},
                                                             {"coordinates", json::object{{"latitude", 10.9804}, {"longitude", 106.6519}}}}}};
                // On the 13th (13 % 9 is 4) the check-out time and the checkout event are left out
                // together, so neither appears without the other.
                if (!missing) {
                    data["check_out_at"] = text(midnight.addSecs(10 * 3600 + 31 * 60).toString(Qt::ISODate));
                    camera["checkout"] = json::object{{"photo_available", true},
                                                      {"status", "Đã xác minh khuôn mặt"},
                                                      {"location", "Văn phòng chính"},
                                                      {"coordinates", json::object{{"latitude", 10.9804}, {"longitude", 106.6519}}}};
                }
                data["camera_events"] = std::move(camera);
            }
            json::object body{{"ok", true}, {"data", std::move(data)}};
            const QByteArray branch = r.header("X-ZOZ-Management-Branch");
            if (!branch.isEmpty())
                body["management_branch_id"] = branch.toLongLong();
            return Response::json(body);
        });
}

} // namespace vudar::testing::demo
