// What the chat shows off in the demo: a few recent conversations gain photos (PNG and JPEG), a
// price list as a PDF, a voice note as an m4a, internal notes and a failed send; another one's
// last message is a customer's photo, so its row in the inbox has a thumbnail; and one Messenger
// conversation is outside its reply window. The sample files are served from a range of
// attachment ids of their own: the photos drawn here, the document and the voice note read from
// the fixtures beside the seed.
#include "support/fake_server/chat_samples.h"

#include "support/fake_server/routes.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <stdexcept>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Drawn without text: the server runs without a GUI application.
QByteArray samplePhoto(QColor colour, QColor stripe, const char *format)
{
    QImage image(640, 420, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    for (int x = 0; x < image.width(); x += 80)
        painter.fillRect(x, 0, 40, image.height(), stripe);
    painter.fillRect(220, 120, 200, 180, colour.darker(140));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error(std::string("cannot draw a sample photo as ") + format);
    return bytes;
}

QByteArray fixture(const ServerOptions &options, const QString &name)
{
    QFile file(QFileInfo(options.seedPath).absoluteDir().filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the sample file " + file.fileName().toStdString());
    return file.readAll();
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

QHash<QString, SampleFile> sampleFiles(const ServerOptions &options)
{
    QHash<QString, SampleFile> files;
    files.insert(QString::number(kSamplePhotoPng),
                 {samplePhoto(QColor(38, 120, 200), QColor(60, 150, 230), "PNG"), "image/png"});
    files.insert(QString::number(kSamplePhotoJpeg),
                 {samplePhoto(QColor(30, 150, 110), QColor(50, 180, 140), "JPEG"), "image/jpeg"});
    files.insert(QString::number(kSamplePdf), {fixture(options, QStringLiteral("sample_price_list.pdf")), "application/pdf"});
    files.insert(QString::number(kSampleVoiceNote), {fixture(options, QStringLiteral("sample_voice_note.m4a")), "audio/mp4"});
    files.insert(QString::number(kSampleCustomerPhoto),
                 {samplePhoto(QColor(200, 110, 40), QColor(230, 150, 70), "JPEG"), "image/jpeg"});
    return files;
}

void installChatSampleRoutes(DemoServer &server)
{
    DemoData &data = server.data();
    const QDateTime now = server.now();
    // Conversations of a sample account, so that whoever signs in as that user finds them under
    // "Của tôi": the two most recent ones, and one whose customer last wrote over a day ago.
    const auto ofSampleUser = [&data](const ConversationRow &row) {
        return row.channel && row.channel->connectorKey == u"facebook" && row.assignee && data.userById(row.assignee->id);
    };
    std::vector<ConversationRow *> recent;
    ConversationRow *late = nullptr;
    for (ConversationRow &row : data.conversations) {
        if (!ofSampleUser(row))
            continue;
        if (recent.size() < 2)
            recent.push_back(&row);
        else if (!late && row.lastAt < now.addSecs(-26 * 3600) && row.lastCustomerInboundAt.isValid())
            late = &row;
    }
    if (recent.size() < 2 || !late)
        return;

    ConversationRow &shop = *recent[0];
    data.addMessage(shop, true, QStringLiteral("Shop ơi, mẫu này còn màu xanh không?"), now.addSecs(-50 * 60));
    data.addMessage(shop, true, QStringLiteral("[Ảnh]"), now.addSecs(-49 * 60),
                    json::array{attachment(kSamplePhotoPng, "image/png", "mau-xanh.png")});
    data.addMessage(shop, false, QStringLiteral("Dạ còn ạ, em gửi chị thêm ảnh thật"), now.addSecs(-40 * 60));
    data.addMessage(shop, false, QStringLiteral("[Ảnh]"), now.addSecs(-39 * 60),
                    json::array{attachment(kSamplePhotoJpeg, "image/jpeg", "anh-that.jpg")});
    data.addMessage(shop, false, QStringLiteral("bang-gia.pdf"), now.addSecs(-30 * 60),
                    json::array{attachment(kSamplePdf, "application/pdf", "bang-gia.pdf")});
    data.addMessage(shop, true, QStringLiteral("[Âm thanh]"), now.addSecs(-20 * 60),
                    json::array{attachment(kSampleVoiceNote, "audio/mp4", "ghi-am.m4a")});
    json::object &failed = data.addMessage(shop, false, QStringLiteral("Chị cho em xin số điện thoại nhé"), now.addSecs(-10 * 60));
    failed["delivery_status"] = "failed";
    data.notes(shop.id).push_back(note(data, shop, QStringLiteral("Khách quan tâm màu xanh, hẹn chiều gọi lại"), now.addSecs(-35 * 60)));
    shop.lastCustomerInboundAt = now.addSecs(-20 * 60);

    // The customer wrote more than a day ago: Messenger no longer lets the page answer.
    data.notes(late->id).push_back(note(data, *late, QStringLiteral("Chờ khách nhắn lại để mở hạn gửi"), late->lastAt.addSecs(60)));

    // The last word is a photo: the inbox row shows it.
    ConversationRow &photo = *recent[1];
    data.addMessage(photo, true, QStringLiteral("Đây là ảnh chụp màn hình lỗi ạ"), now.addSecs(-6 * 60));
    data.addMessage(photo, true, QStringLiteral("[Ảnh]"), now.addSecs(-5 * 60),
                    json::array{attachment(kSampleCustomerPhoto, "image/jpeg", "man-hinh.jpg")});

    auto files = std::make_shared<QHash<QString, SampleFile>>(sampleFiles(server.options()));
    server.authorized("GET", DemoServer::api(QStringLiteral("/attachments/(99[0-9]{4})")),
                      [files](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &m) {
                          const auto found = files->constFind(m.captured(1));
                          if (found == files->constEnd())
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy tệp."));
                          return Response::bytes(found->bytes, found->mime);
                      });
}

} // namespace vudar::testing::demo
