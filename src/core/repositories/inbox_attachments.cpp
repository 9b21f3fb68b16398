#include "core/repositories/inbox_repository_core.h"

#include "core/models/notification_session.h"
#include "core/utils/own_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

namespace json = boost::json;

namespace vudar {

namespace {

QString text(const char *literal)
{
    return QString::fromUtf8(literal);
}

ApiFailure sizeOutOfRange()
{
    return ApiFailure(text("Tệp phải có dung lượng từ 1 byte đến 25 MB."));
}

bool sizeWithinLimit(qint64 size)
{
    return size >= 1 && size <= InboxRepository::maxAttachmentBytes;
}

// By the extension alone: the table's whole-name patterns ("README", "Makefile") are no extension.
QString mimeTypeOfName(const QString &fileName)
{
    static const QMimeDatabase mimeTypes;
    const QString suffix = QFileInfo(fileName).suffix();
    const QList<QMimeType> byExtension =
        suffix.isEmpty() ? QList<QMimeType>() : mimeTypes.mimeTypesForFileName(QStringLiteral("file.") + suffix);
    return byExtension.isEmpty() ? QStringLiteral("application/octet-stream") : byExtension.first().name();
}

// The principal's staging folder, resolved: no link anywhere below the support directory.
std::optional<QString> stagingRoot(const QString &supportDirectory, const QString &folder, bool create)
{
    return resolveOwnFolder(supportDirectory, {QStringLiteral("outbox_attachments"), folder}, create);
}

QCoro::Task<> requireSameSession(inbox::CorePtr core, AuthSessionPtr expected)
{
    if (!expected)
        co_return;
    const AuthSessionPtr stored = co_await inbox::readSession(core);
    if (!isSameNotificationSession(stored, expected))
        throw ApiFailure(text("Phiên đăng nhập đã thay đổi."));
}

// A complete copy under the staging folder, so that the user may move or delete the original
// while the file waits to be sent.
QString stageAttachment(const QString &source, const QString &uuid, const QString &fileName, const std::optional<QString> &root)
{
    const ApiFailure unsafe(text("Không thể lưu tệp an toàn để gửi lại."));
    if (!root)
        throw unsafe;
    static const QRegularExpression extensionPattern(QRegularExpression::anchoredPattern(QStringLiteral("\\.[a-z0-9]{1,10}")));
    const QString suffix = QFileInfo(fileName).suffix();
    const QString extension = suffix.isEmpty() ? QString() : (QLatin1Char('.') + suffix).toLower();
    const QString target =
        QDir(*root).filePath(extensionPattern.match(extension).hasMatch() ? uuid + extension : uuid);
    const QString partial = target + QStringLiteral(".partial");

    // Removes a link there too, so the copy cannot be written through one.
    QFile::remove(partial);
    if (!QFile::copy(source, partial) || QFileInfo(partial).size() != QFileInfo(source).size()) {
        QFile::remove(partial);
        throw unsafe;
    }
    QFile::remove(target);
    if (!moveOnto(partial, target)) {
        QFile::remove(partial);
        throw unsafe;
    }
    return target;
}

// Built outside the coroutines: GCC 12 miscompiles braced JSON literals inside them.
json::object attachmentPayload(const QString &uuid, const QString &staged, const QString &fileName, const QString &mimeType,
                               qint64 size, const QString &principal)
{
    return json::object{{"local_id", uuid.toStdString()},
                        {"file_path", staged.toStdString()},
                        {"file_name", fileName.toStdString()},
                        {"mime_type", mimeType.toStdString()},
                        {"file_size", size},
                        {"_client_principal", principal.toStdString()}};
}

// Records how an upload failed. The entry keeps whatever state it reached when the local store
// refuses (the account changed meanwhile): the upload's own failure is what the user must see.
QCoro::Task<> keepFailedUpload(inbox::CorePtr core, QString uuid, std::optional<HttpError> transport)
{
    try {
        if (!transport) {
            co_await core->database->updateMessageDeliveryStatus(uuid, QStringLiteral("failed"));
            co_await core->database->markOutboxPermanent(uuid);
            co_return;
        }
        const ApiFailure failure = ApiFailure::fromTransport(*transport);
        if (const auto window = MessengerWindowState::fromErrorCode(failure.code())) {
            co_await core->database->markMessengerWindowBlocked(uuid, *window);
            co_return;
        }
        co_await core->database->updateMessageDeliveryStatus(uuid, QStringLiteral("failed"));
        if (inbox::isTransient(*transport))
            co_await core->database->scheduleOutboxRetry(uuid, 1);
        else
            co_await core->database->markOutboxPermanent(uuid);
    } catch (...) {
    }
}

// After a failed file send: its staged copy stays only while its entry may still be sent (due
// later, or parked for a retry by hand). A copy whose entry was never written or is blocked for
// good would otherwise stay on the disk for ever.
QCoro::Task<> discardUnlessQueued(inbox::CorePtr core, QString uuid, QString staged, bool queued)
{
    if (!queued) {
        // Made by this send and named by its fresh UUID: nothing else refers to it, whichever
        // account is signed in by now.
        QFile::remove(staged);
        co_return;
    }
    bool needed = true;
    try {
        const std::optional<OutboxEntry> entry = co_await core->database->outboxEntry(uuid);
        const std::optional<json::object> payload = entry ? inbox::decodedPayload(*entry) : std::nullopt;
        needed = payload && !inbox::isWindowBlocked(*payload);
    } catch (...) {
        // The local store cannot tell (it refuses once the account changed): keep the copy.
    }
    if (!needed)
        co_await inbox::discardStagedCopy(core, staged);
}

QCoro::Task<ChatMessage> sendStaged(inbox::CorePtr core, QString conversationId, QString uuid, QString staged, QString fileName,
                                    QString mimeType, qint64 size, QString principal, InboxRepository::Progress progress,
                                    AuthSessionPtr expectedSession, std::function<void()> onStaged);

QCoro::Task<ChatMessage> sendAttachmentNow(inbox::CorePtr core, QString conversationId, QString filePath,
                                           InboxRepository::Progress progress, AuthSessionPtr expectedSession,
                                           std::function<void()> onStaged)
{
    co_await requireSameSession(core, expectedSession);
    const QString principal = co_await core->client->verifiedPrincipal();

    const QFileInfo source(filePath);
    if (!source.exists() || !source.isFile())
        throw ApiFailure(text("Không tìm thấy tệp đã chọn."));
    const qint64 size = source.size();
    if (!sizeWithinLimit(size))
        throw sizeOutOfRange();

    const QString uuid = inbox::newUuid();
    const QString fileName = source.fileName();
    const QString mimeType = mimeTypeOfName(fileName);
    const QString staged = stageAttachment(source.absoluteFilePath(), uuid, fileName,
                                           stagingRoot(core->supportDirectory, InboxRepository::stagingFolderName(principal), true));
    // Set once the entry is written, when the caller hears that the file is queued.
    const auto queued = std::make_shared<bool>(false);
    std::function<void()> whenQueued = [queued, onStaged] {
        *queued = true;
        if (onStaged)
            onStaged();
    };
    std::exception_ptr failed;
    try {
        co_return co_await sendStaged(core, conversationId, uuid, staged, fileName, mimeType, size, principal, progress,
                                      expectedSession, std::move(whenQueued));
    } catch (...) {
        failed = std::current_exception();
    }
    co_await discardUnlessQueued(core, uuid, staged, *queued);
    std::rethrow_exception(failed);
}

// Queues the staged copy (pending message and entry), uploads it and records how that ended.
QCoro::Task<ChatMessage> sendStaged(inbox::CorePtr core, QString conversationId, QString uuid, QString staged, QString fileName,
                                    QString mimeType, qint64 size, QString principal, InboxRepository::Progress progress,
                                    AuthSessionPtr expectedSession, std::function<void()> onStaged)
{
    const json::object payload = attachmentPayload(uuid, staged, fileName, mimeType, size, principal);
    json::object pending = inbox::pendingMessageJson(uuid, conversationId, QStringLiteral("outbound"), core->options.clock->now());
    pending["media_url"] = staged.toStdString();
    pending["mime_type"] = mimeType.toStdString();
    pending["original_name"] = fileName.toStdString();

    const inbox::InitialSend running(uuid);
    const QString verified = co_await core->client->verifiedPrincipal();
    if (verified != principal)
        throw ApiFailure(text("Tài khoản đã thay đổi."));
    co_await requireSameSession(core, expectedSession);
    co_await core->database->stageSend(ChatMessage::fromJson(pending), QStringLiteral("attachment"), payload);
    if (onStaged)
        onStaged();

    std::optional<HttpError> transport;
    std::exception_ptr otherFailure;
    try {
        // Named, not a braced temporary: GCC 12 destroys those inside co_await too early.
        inbox::StagedUpload upload{conversationId, fileName, staged, uuid, mimeType};
        const ChatMessage confirmed = co_await inbox::uploadAttachment(core, std::move(upload), progress, expectedSession);
        co_await core->database->confirmSend(confirmed);
        co_await inbox::discardStagedCopy(core, staged);
        co_return confirmed;
    } catch (const HttpException &failure) {
        transport = failure.error();
    } catch (...) {
        otherFailure = std::current_exception();
    }
    if (otherFailure) {
        co_await keepFailedUpload(core, uuid, std::nullopt);
        std::rethrow_exception(otherFailure);
    }
    const ApiFailure failure = ApiFailure::fromTransport(*transport);
    co_await keepFailedUpload(core, uuid, transport);
    throw failure;
}

QCoro::Task<QFileInfo> previewNow(inbox::CorePtr core, QString path)
{
    std::optional<QString> owned;
    try {
        owned = co_await inbox::ownedStagingPath(core, path);
    } catch (...) {
    }
    if (!owned)
        throw ApiFailure(text("Không còn bản xem trước của tệp này."));
    co_return QFileInfo(*owned);
}

} // namespace

namespace inbox {

QCoro::Task<std::optional<QString>> ownedStagingPath(CorePtr core, QString path)
{
    const QString folder = co_await core->store.stagingNamespace();
    const std::optional<QString> root = stagingRoot(core->supportDirectory, folder, false);
    if (!root)
        co_return std::nullopt;
    // The path's own folder resolved by the file system ("x/.." with x a link leads where the link
    // does), then a plain file of that folder that is no link itself.
    co_return resolveOwnFile(*root, path);
}

QCoro::Task<> deleteStagedAttachment(CorePtr core, QString path)
{
    if (path.isEmpty())
        co_return;
    const std::optional<QString> owned = co_await ownedStagingPath(core, path);
    if (owned)
        QFile::remove(*owned);
}

QCoro::Task<> discardStagedCopy(CorePtr core, QString path)
{
    try {
        co_await deleteStagedAttachment(std::move(core), std::move(path));
    } catch (...) {
    }
}

QCoro::Task<ChatMessage> uploadAttachment(CorePtr core, StagedUpload upload, InboxRepository::Progress progress,
                                          AuthSessionPtr expectedSession)
{
    const std::optional<QString> owned = co_await ownedStagingPath(core, upload.path);
    if (!owned)
        throw ApiFailure(QString::fromUtf8("Tệp chờ gửi thuộc tài khoản khác."));
    QFile file(*owned);
    if (!file.exists())
        throw ApiFailure(QString::fromUtf8("Tệp chờ gửi không còn trên thiết bị."));
    if (!sizeWithinLimit(file.size()))
        throw sizeOutOfRange();
    if (!file.open(QIODevice::ReadOnly))
        throw ApiFailure(QString::fromUtf8("Tệp chờ gửi không còn trên thiết bị."));
    const QByteArray bytes = file.readAll();
    file.close();
    if (!sizeWithinLimit(bytes.size()))
        throw sizeOutOfRange();

    const QString trimmed = upload.fileName.trimmed();
    const QString uploadName = QFileInfo(trimmed.isEmpty() ? *owned : trimmed).fileName();
    const QString mimeType = !upload.mimeType.trimmed().isEmpty() ? upload.mimeType : mimeTypeOfName(uploadName);

    MultipartForm form;
    form.addField(QStringLiteral("local_id"), upload.uuid);
    form.addField(QStringLiteral("type"), QStringLiteral("attachment"));
    form.addFile(QStringLiteral("file"), bytes, uploadName, mimeType.toUtf8());

    RequestOptions options;
    options.headers.set("Idempotency-Key", upload.uuid.toUtf8());
    options.onSendProgress = progress;
    if (expectedSession) {
        options.expectedPrincipal = expectedSession->principalNamespace();
        options.expectedCredentialGeneration = expectedSession->credentialGeneration();
    }
    const ApiResponse response =
        co_await core->client->post(conversationPath(upload.conversationId, QStringLiteral("messages")), form, options);
    co_return confirmedSend(response, upload.conversationId, upload.uuid, QStringLiteral("outbound"));
}

} // namespace inbox

QCoro::Task<ChatMessage> InboxRepository::sendAttachment(QString conversationId, QString filePath, Progress onProgress,
                                                         AuthSessionPtr expectedSession,
                                                         std::function<void()> onStaged) const
{
    return sendAttachmentNow(m_core, std::move(conversationId), std::move(filePath), std::move(onProgress),
                             std::move(expectedSession), std::move(onStaged));
}

QCoro::Task<QFileInfo> InboxRepository::stagedAttachmentPreview(QString path) const
{
    return previewNow(m_core, std::move(path));
}

} // namespace vudar
