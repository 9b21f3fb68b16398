#include "core/providers/media_providers.h"

#include "core/platform/attachment_opener.h"
#include "core/providers/session_providers.h"

#include <QRegularExpression>

namespace vudar {

bool isVideoPosterPath(const QString &path)
{
    static const QRegularExpression poster(
        QRegularExpression::anchoredPattern(QStringLiteral("/attachments/[1-9][0-9]{0,18}\\?variant=poster")));
    return poster.match(path).hasMatch();
}

namespace {

// The type and the announced size of a poster answer (an AnswerProgress while it arrives, then
// the ApiResponse), checked before its body is read.
template <typename Answer>
bool acceptablePosterHead(const Answer &answer)
{
    const QByteArray type = answer.header("Content-Type").value_or(QByteArray());
    const qsizetype semicolon = type.indexOf(';');
    if ((semicolon < 0 ? type : type.left(semicolon)).trimmed().toLower() != "image/jpeg")
        return false;
    if (const std::optional<QByteArray> length = answer.header("Content-Length")) {
        bool isNumber = false;
        const qint64 announced = length->trimmed().toLongLong(&isNumber);
        if (isNumber && announced > posterByteLimit)
            return false;
    }
    return true;
}

bool isJpeg(const QByteArray &bytes)
{
    return bytes.size() >= 4 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xD8;
}

QCoro::Task<QByteArray> readPoster(std::shared_ptr<ApiClient> client, QString path)
{
    RequestOptions options;
    options.headers.set("Accept", "image/jpeg");
    options.responseType = ResponseType::bytes;
    // A poster that is not a small JPEG is cut off as soon as that shows: by its headers, or once
    // its body passes the limit. Other answers go through the client's own rules (a 401 refreshes).
    options.admitAnswer = [](const AnswerProgress &answer) {
        if (answer.status < 200 || answer.status > 299)
            return true;
        return acceptablePosterHead(answer) && answer.received <= posterByteLimit;
    };
    ApiResponse response;
    try {
        response = co_await client->get(std::move(path), {}, std::move(options));
    } catch (const HttpException &) {
        co_return QByteArray(); // shown as a missing poster, not as an error
    }
    if (response.bytes.isEmpty())
        co_return QByteArray();
    if (!acceptablePosterHead(response) || response.bytes.size() > posterByteLimit || !isJpeg(response.bytes))
        co_return QByteArray();
    co_return response.bytes;
}

} // namespace

QCoro::Task<QByteArray> readMediaBytes(std::shared_ptr<ApiClient> client, QString path)
{
    if (!AttachmentOpener::isTrustedBackendMediaPath(path))
        throw ApiFailure(QStringLiteral("Đường dẫn ảnh không hợp lệ."));
    path = path.trimmed();
    if (isVideoPosterPath(path)) {
        QByteArray poster = co_await readPoster(std::move(client), std::move(path));
        co_return poster;
    }
    RequestOptions options;
    options.responseType = ResponseType::bytes;
    const ApiResponse response = co_await client->get(std::move(path), {}, std::move(options));
    co_return response.bytes;
}

QCoro::Task<QByteArray> build::mediaBytes(rt::Ref ref, QString path)
{
    co_return co_await readMediaBytes(ref.watch(apiClientProvider), std::move(path));
}

QCoro::Task<QByteArray> build::liveMediaBytes(rt::Ref ref, LiveMediaKey key)
{
    co_return co_await readMediaBytes(ref.watch(apiClientProvider), std::move(key.path));
}

} // namespace vudar
