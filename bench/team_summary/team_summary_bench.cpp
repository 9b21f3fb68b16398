// The staff report of a day of 500 employees, each with a check-in and a check-out thumbnail:
// 1. from the answer to the rows in the report's model (decode, the report checks, the one shared
//    answer the rows read, and a screenful of rows drawn with their texts and photo references),
//    beside a bare Boost.JSON parse of the body;
// 2. the peak memory of the thumbnails as the page holds them (the bytes its loader keeps and the
//    picture each view decodes), beside the same thumbnails held as bare QImages.
// Each figure is the median of several rounds; each memory round is a process of its own.

#include "core/attendance/team_attendance_summary.h"
#include "features/attendance/supervision/attendance_photo_view.h"
#include "features/attendance/supervision/team_summary_state.h"
#include "support/median.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdio>

using namespace vudar;
using vudar::testing::median;
namespace json = boost::json;

namespace {

constexpr int employees = 500;
constexpr int rounds = 9;
constexpr int answersPerRound = 40;
constexpr int memoryRounds = 5;
// The rows a report page shows at once.
constexpr int screenful = 12;
const QDate day(2026, 3, 2);

QByteArray answerBody()
{
    const QDateTime midnight(day, QTime(0, 0), Qt::UTC);
    json::array items;
    for (int i = 0; i < employees; ++i) {
        items.push_back(json::object{
            {"employee_id", 1000 + i},
            {"branch_id", 3},
            {"display_name", ("Nhân viên số " + QString::number(i)).toStdString()},
            {"branch_name", "Chi nhánh Bình Dương"},
            {"check_in_at", midnight.addSecs(3600 + i % 50 * 60).toString(Qt::ISODate).toStdString()},
            {"check_out_at", midnight.addSecs(10 * 3600 + i % 40 * 60).toString(Qt::ISODate).toStdString()},
            {"needs_review", i % 9 == 4},
            {"preview_photos", json::array{"checkin", "checkout"}}});
    }
    const json::object data{{"today", "2026-03-05"},
                            {"date", day.toString(Qt::ISODate).toStdString()},
                            {"branches", json::array{json::object{{"id", 3}, {"name", "Chi nhánh Bình Dương"}}}},
                            {"counts", json::object{{"employees", employees}, {"arrived", employees}, {"departed", employees}, {"needs_review", 56}}},
                            {"items", std::move(items)},
                            {"monthly_available", true}};
    return QByteArray::fromStdString(json::serialize(json::object{{"ok", true}, {"data", data}}));
}

// A thumbnail as the ERP sends it: 104 pixels square, WebP where the plugin is present.
QByteArray thumbnail(int seed)
{
    QImage image(104, 104, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 120, 160));
    QPainter painter(&image);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(52, 42), 15 + seed % 5, 15);
    painter.drawRect(34, 62, 36, 26);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, QImageWriter::supportedImageFormats().contains("webp") ? "webp" : "jpeg", 80);
    return bytes;
}

qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// One memory round: the growth of the peak resident set while 1,000 thumbnails are held.
int memoryRound(bool asThePageHoldsThem)
{
    QList<QByteArray> encoded;
    for (int i = 0; i < 2 * employees; ++i)
        encoded.append(thumbnail(i));
    const qint64 before = statusKb("VmHWM:");
    QList<QByteArray> kept;
    QList<QImage> images;
    for (const QByteArray &bytes : std::as_const(encoded)) {
        if (asThePageHoldsThem) {
            // The loader keeps a copy of the answer's bytes; the view decodes from it.
            QByteArray received(bytes.constData(), bytes.size());
            images.append(AttendancePhotoView::decode(received, true));
            kept.append(std::move(received));
        } else {
            images.append(QImage::fromData(bytes));
        }
    }
    qint64 pixels = 0;
    for (const QImage &image : std::as_const(images))
        pixels += image.sizeInBytes();
    const qint64 after = statusKb("VmHWM:");
    std::printf("%lld %lld\n", after - before, pixels);
    return 0;
}

qint64 measured(const QString &mode)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), mode});
    child.waitForFinished(60000);
    return child.readAllStandardOutput().split(' ').first().toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--memory") == 0)
        return memoryRound(qstrcmp(argv[2], "page") == 0);

    const QByteArray body = answerBody();
    std::printf("answer: %lld bytes, %d employees, %d thumbnails\n", qint64(body.size()), employees, 2 * employees);
    TeamSummaryQuery query;
    query.date = day;
    query.branch = 3;
    TeamSummaryModel model;
    std::vector<double> bare;
    std::vector<double> page;
    std::size_t sink = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < answersPerRound; ++i) {
            const json::value value = json::parse(std::string_view(body.constData(), std::size_t(body.size())));
            sink += value.as_object().size();
        }
        bare.push_back(double(timer.nsecsElapsed()) / answersPerRound / 1000.0);
        timer.restart();
        for (int i = 0; i < answersPerRound; ++i) {
            // What the report does with an answer: the decode, its checks, the shared answer, the rows
            // and the first screenful drawn.
            json::value value = json::parse(std::string_view(body.constData(), std::size_t(body.size())));
            json::object data = std::move(value.as_object().at("data").as_object());
            validateTeamSummary(data, query);
            model.setReport(std::make_shared<const json::object>(std::move(data)), false, nullptr, std::nullopt);
            for (int row = 0; row < screenful; ++row) {
                const QModelIndex index = model.index(row);
                for (const int role : model.roleNames().keys())
                    sink += std::size_t(model.data(index, role).isValid());
            }
            sink += std::size_t(model.rowCount());
        }
        page.push_back(double(timer.nsecsElapsed()) / answersPerRound / 1000.0);
    }
    const double bareMedian = median(bare);
    const double pageMedian = median(page);
    std::printf("bare Boost.JSON parse:        %9.1f us per answer (median of %d rounds)\n", bareMedian, rounds);
    std::printf("answer to the report's rows:  %9.1f us per answer (median of %d rounds)\n", pageMedian, rounds);
    std::printf("ratio: %.2f (target at most 1.5)   [%zu]\n", pageMedian / bareMedian, sink % 10);

    std::vector<qint64> held;
    std::vector<qint64> bareImages;
    for (int round = 0; round < memoryRounds; ++round) {
        held.push_back(measured(QStringLiteral("page")));
        bareImages.push_back(measured(QStringLiteral("bare")));
    }
    const qint64 heldMedian = median(held);
    const qint64 bareMedianKb = median(bareImages);
    std::printf("peak memory, thumbnails as the page holds them: %6lld KiB (median of %d processes)\n", heldMedian, memoryRounds);
    std::printf("peak memory, the same as bare QImages:          %6lld KiB (median of %d processes)\n", bareMedianKb, memoryRounds);
    std::printf("ratio: %.2f (target at most 1.2)\n", bareMedianKb > 0 ? double(heldMedian) / double(bareMedianKb) : 0.0);
    return 0;
}
