// What the chat shows off in the demo: a few recent conversations gain photos, a document, a voice
// note, internal notes and a failed send, and one Messenger conversation is outside its reply
// window. The sample files are served from a range of attachment ids of their own.
#include "support/fake_server/routes.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

constexpr int firstSampleFile = 990001;

// Drawn without text: the server runs without a GUI application.
QByteArray samplePhoto(QColor colour, QColor stripe)
{
    QImage image(640, 420, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    for (int x = 0; x < image.width(); x += 80)
        painter.fillRect(x, 0, 40, image.height(), stripe);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

json::object attachment(int id, const char *mime, const char *name)
{
    return {{"id", std::to_string(id)}, {"mime_type", mime}, {"original_name", name}};
}

json::object note(DemoData &data, const ConversationRow &row, const QString &text, const QDateTime &at)
{
    return {{"id", jsonText(QStringLiteral("note:") + QString::number(data.nextId()))},
            {"conversation_id", jsonText(row.id)},
            {"direction", "internal_note"},
            {"text", jsonText(text)},
            {"sent_at", jsonText(apiTime(at))}};
}

} // namespace

void installChatSampleRoutes(DemoServer &server)
{
    DemoData &data = server.data();
    const QDateTime now = server.now();
    std::vector<ConversationRow *> facebook;
    for (ConversationRow &row : data.conversations)
        if (row.channel && row.channel->connectorKey == u"facebook" && row.assignee && facebook.size() < 3)
            facebook.push_back(&row);
    if (facebook.size() < 2)
        return;

    ConversationRow &shop = *facebook[0];
    data.addMessage(shop, true, QStringLiteral("Shop ơi, mẫu này còn màu xanh không?"), now.addSecs(-50 * 60));
    data.addMessage(shop, true, QStringLiteral("[Ảnh]"), now.addSecs(-49 * 60),
                    json::array{attachment(firstSampleFile, "image/png", "mau-xanh.png")});
    data.addMessage(shop, false, QStringLiteral("Dạ còn ạ, em gửi chị thêm ảnh thật"), now.addSecs(-40 * 60));
    data.addMessage(shop, false, QStringLiteral("[Ảnh]"), now.addSecs(-39 * 60),
                    json::array{attachment(firstSampleFile + 1, "image/png", "anh-that.png")});
    data.addMessage(shop, false, QStringLiteral("bang-gia.pdf"), now.addSecs(-30 * 60),
                    json::array{attachment(firstSampleFile + 2, "application/pdf", "bang-gia.pdf")});
    data.addMessage(shop, true, QStringLiteral("[Âm thanh]"), now.addSecs(-20 * 60),
                    json::array{attachment(firstSampleFile + 3, "audio/mp4", "ghi-am.m4a")});
    json::object &failed = data.addMessage(shop, false, QStringLiteral("Chị cho em xin số điện thoại nhé"), now.addSecs(-10 * 60));
    failed["delivery_status"] = "failed";
    data.notes(shop.id).push_back(note(data, shop, QStringLiteral("Khách quan tâm màu xanh, hẹn chiều gọi lại"), now.addSecs(-35 * 60)));
    shop.lastCustomerInboundAt = now.addSecs(-20 * 60);

    // The customer wrote more than a day ago: Messenger no longer lets the page answer.
    ConversationRow &late = *facebook[1];
    data.addMessage(late, true, QStringLiteral("Cho mình hỏi lịch làm việc"), now.addSecs(-30 * 3600));
    late.lastCustomerInboundAt = now.addSecs(-30 * 3600);
    data.notes(late.id).push_back(note(data, late, QStringLiteral("Chờ khách nhắn lại để mở hạn gửi"), now.addSecs(-29 * 3600)));

    struct Sample {
        QByteArray bytes;
        QByteArray mime;
    };
    auto files = std::make_shared<QHash<QString, Sample>>();
    files->insert(QString::number(firstSampleFile), {samplePhoto(QColor(38, 120, 200), QColor(60, 150, 230)), "image/png"});
    files->insert(QString::number(firstSampleFile + 1), {samplePhoto(QColor(30, 150, 110), QColor(50, 180, 140)), "image/png"});
    files->insert(QString::number(firstSampleFile + 2),
                  {QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"), "application/pdf"});
    files->insert(QString::number(firstSampleFile + 3), {QByteArray(2048, '\0'), "audio/mp4"});
    server.authorized("GET", DemoServer::api(QStringLiteral("/attachments/(99[0-9]{4})")),
                      [files](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &m) {
                          const auto found = files->constFind(m.captured(1));
                          if (found == files->constEnd())
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy tệp."));
                          return Response::bytes(found->bytes, found->mime);
                      });
}

} // namespace vudar::testing::demo
