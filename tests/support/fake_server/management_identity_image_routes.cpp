// The stored pictures of identity-card sides: an officer's under the management root, a worker's
// under the workers root, the latter only for a client that asks as the worker card's foreground
// preview. A side that is not stored, or a record the user does not see, answers 404.
//
// Rules of POST /__control/management: "card-picture" (the answer is no picture though it says
// PNG), "card-huge" (a picture of 6,001 × 4,000 pixels), "card-late" (answered after 3 s).

#include "support/fake_server/routes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace vudar::testing::demo {

namespace {

// Shapes only: the fake server runs without fonts. Each side and record looks its own.
QByteArray cardPicture(qint64 id, bool front)
{
    QImage image(856, 540, QImage::Format_RGB32);
    image.fill(front ? QColor(0xDC, 0xE9, 0xF5) : QColor(0xF3, 0xE6, 0xD2));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xB0, 0x1E, 0x23));
    painter.drawRect(QRect(0, 0, 856, 70));
    painter.setBrush(QColor(0x4A, 0x5C, 0x70 + int(id % 5) * 20));
    if (front) {
        painter.drawRoundedRect(QRect(48, 120, 220, 280), 12, 12);
        for (int line = 0; line < 5; ++line)
            painter.drawRect(QRect(310, 140 + line * 56, 460 - line * 40, 22));
    } else {
        painter.drawRect(QRect(48, 110, 760, 40));
        for (int line = 0; line < 3; ++line)
            painter.drawRect(QRect(48, 190 + line * 50, 520, 20));
        painter.drawRect(QRect(620, 300, 180, 180));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray hugePicture()
{
    QImage image(6001, 4000, QImage::Format_Mono);
    image.fill(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void installManagementIdentityImageRoutes(DemoServer &server, ManagementShared shared)
{
    const auto picture = [shared](const RecordedRequest &r, const DemoUser &user, bool worker, qint64 id, const QString &side) {
        if (!shared.sideStored(r, user, worker, id, side))
            return DemoServer::failure(404, "not_found", QStringLiteral("Ảnh giấy tờ không khả dụng."));
        if (worker && r.header("X-ZOZ-Worker-Identity-Preview") != "foreground-v1")
            return DemoServer::failure(403, "preview_required", QStringLiteral("Ảnh CCCD chỉ xem trong ứng dụng."));
        if (shared.breaks("card-picture"))
            return Response::bytes(QByteArray("not a picture at all"), "image/png");
        if (shared.breaks("card-huge"))
            return Response::bytes(hugePicture(), "image/png");
        Response answer = Response::bytes(cardPicture(id, side == u"front"), "image/png");
        if (shared.breaks("card-late"))
            return std::move(answer).withDelay(std::chrono::seconds(3));
        return answer;
    };
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/officers/([0-9]+)/identity/(front|back)")),
                      [picture](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          return picture(r, user, false, m.captured(1).toLongLong(), m.captured(2));
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/workers/([0-9]+)/identity/(front|back)")),
                      [picture](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          return picture(r, user, true, m.captured(1).toLongLong(), m.captured(2));
                      });
}

} // namespace vudar::testing::demo
