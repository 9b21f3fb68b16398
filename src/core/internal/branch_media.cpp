/*
 * Decides by file extension and size what a branch room may carry, and applies the same two rules
 * when a file is picked, sent, confirmed by a receipt and downloaded. A draft records the size at
 * picking; multipart() measures the file again, and the receipt must repeat the draft's name and
 * size. The download runs through two callbacks that share one DownloadRead with the waiting
 * coroutine. They stop the transfer at the first mismatch and leave a flag, from which the
 * coroutine chooses the failure to throw.
 */
#include "core/internal/branch_media.h"

#include <QFileInfo>
#include <QHash>

namespace vudar {

namespace json = boost::json;

namespace {

struct AllowedType {
    const char *extension;
    QStringList types;
};

// Extensions must be written in lower case, because the lookup lowers only the file's own. Where
// two types are listed the order matters: webm is sent as video/webm, while a receipt or download
// marked audio/webm is accepted too.
const QList<AllowedType> &allowList()
{
    static const QList<AllowedType> list{
        {"jpg", {QStringLiteral("image/jpeg")}},
        {"jpeg", {QStringLiteral("image/jpeg")}},
        {"png", {QStringLiteral("image/png")}},
        {"webp", {QStringLiteral("image/webp")}},
        {"gif", {QStringLiteral("image/gif")}},
        {"mp4", {QStringLiteral("video/mp4")}},
        {"m4v", {QStringLiteral("video/mp4")}},
        {"mov", {QStringLiteral("video/quicktime")}},
        {"webm", {QStringLiteral("video/webm"), QStringLiteral("audio/webm")}},
        {"m4a", {QStringLiteral("audio/mp4")}},
        {"mp3", {QStringLiteral("audio/mpeg")}},
        {"wav", {QStringLiteral("audio/wav")}},
        {"ogg", {QStringLiteral("audio/ogg")}},
        {"opus", {QStringLiteral("audio/ogg")}},
        {"aac", {QStringLiteral("audio/aac")}},
        {"pdf", {QStringLiteral("application/pdf")}},
        {"txt", {QStringLiteral("text/plain")}},
        {"csv", {QStringLiteral("text/csv")}},
        {"docx", {QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")}},
        {"xlsx", {QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")}},
    };
    return list;
}

bool withinCap(qint64 size)
{
    // 1 and 20,971,520 pass; 0 and 20,971,521 do not.
    return size >= 1 && size <= branchMediaMaxBytes;
}

ApiFailure downloadFailure(const char *message)
{
    return ApiFailure(QString::fromUtf8(message));
}

// Filled by the download callbacks and read once the request has ended. The flags keep the reason
// for a stop, which the cancellation alone would not tell.
struct DownloadRead {
    QByteArray bytes;
    bool notPromised = false;
    bool overgrown = false;
    // The head was the promised file's: what fails after it is a body that ended short.
    bool admitted = false;
};

} // namespace

QStringList branchMediaTypes(const QString &fileName)
{
    // Only the part after the last dot counts: "scan.v2.PDF" is looked up as "pdf", while "notes"
    // and "notes." admit nothing.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    const QString extension = fileName.mid(dot + 1).toLower();
    for (const AllowedType &allowed : allowList())
        if (extension == QLatin1StringView(allowed.extension))
            return allowed.types;
    return {};
}

QStringList branchMediaExtensions()
{
    QStringList extensions;
    for (const AllowedType &allowed : allowList())
        extensions.append(QString::fromLatin1(allowed.extension));
    return extensions;
}

ApiFailure BranchMediaDraft::pickRefused()
{
    return ApiFailure(QStringLiteral("Chọn một ảnh, video, bản ghi âm hoặc tệp tối đa 20 MB."));
}

ApiFailure BranchMediaDraft::changedFailure()
{
    return MultipartForm::streamedFileChanged();
}

BranchMediaDraft BranchMediaDraft::fromFile(QString path, std::optional<VoiceClip> clip)
{
    const QFileInfo info(path);
    QString name = info.fileName().trimmed();
    // A label of 1:05 gives "Ghi âm 1-05.m4a", with the colon kept out of the file name.
    if (clip)
        name = QStringLiteral("Ghi âm ") + clip->durationLabel().replace(QStringLiteral(":"), QStringLiteral("-")) + QStringLiteral(".m4a");
    // A missing path or a directory becomes size 0, which the cap test refuses.
    const qint64 size = info.isFile() ? info.size() : 0;
    if (branchMediaTypes(name).isEmpty() || !withinCap(size)) {
        // No draft will own the recording after a refusal, so it is discarded here before the
        // throw.
        if (clip)
            clip->discard();
        throw pickRefused();
    }
    return BranchMediaDraft{std::move(path), std::move(name), size, std::move(clip)};
}

MultipartForm BranchMediaDraft::multipart(const QList<std::pair<QString, QString>> &fields) const
{
    const QStringList types = branchMediaTypes(name);
    const QFileInfo info(file);
    // The draft may have waited since it was picked: recorded at 5,000 bytes and now 5,200 on
    // disk, it is refused before the form is built.
    if (types.isEmpty() || !withinCap(size) || !info.isFile() || info.size() != size)
        throw changedFailure();
    MultipartForm form;
    for (const auto &[key, value] : fields)
        form.addField(key, value);
    form.addStreamedFile(QStringLiteral("file"), file, size, name, types.constFirst().toUtf8());
    return form;
}

bool BranchMediaDraft::matchesReceipt(const InternalAttachment &attachment) const
{
    // The type may be any that the name admits, not just the one sent; name and size must be
    // equal.
    return isBranchAttachment(attachment) && attachment.bytes == size && attachment.name == name
        && branchMediaTypes(name).contains(attachment.mime);
}

void BranchMediaDraft::discard() const
{
    if (voiceClip)
        voiceClip->discard();
}

bool branchMediaMatchesReceipt(const json::value *attachments, const std::optional<BranchMediaDraft> &draft)
{
    if (!draft)
        return !attachments || attachments->is_null() || (attachments->is_array() && attachments->get_array().empty());
    // Two attachments fail even if one of them is the right one.
    if (!attachments || !attachments->is_array() || attachments->get_array().size() != 1
        || !attachments->get_array().front().is_object())
        return false;
    try {
        return draft->matchesReceipt(InternalAttachment::fromJson(attachments->get_array().front()));
    } catch (const ApiFailure &) {
        // An attachment that cannot be parsed counts as no match, so the caller gets false and not
        // an exception.
        return false;
    }
}

bool isBranchAttachment(const InternalAttachment &attachment)
{
    return !attachment.path.isEmpty() && withinCap(attachment.bytes) && branchMediaTypes(attachment.name).contains(attachment.mime);
}

QCoro::Task<QByteArray> readBranchAttachment(std::shared_ptr<ApiClient> client, InternalAttachment attachment,
                                             RequestOptions options, rt::CancelToken cancel)
{
    // Checked before the request, which also limits the reserve() below to the cap.
    if (!isBranchAttachment(attachment))
        throw downloadFailure("Tệp Nội bộ không hợp lệ.");
    auto read = std::make_shared<DownloadRead>();
    const qint64 size = attachment.bytes;
    const QByteArray mime = attachment.mime.toUtf8();
    read->bytes.reserve(size);
    options.responseType = ResponseType::bytes;
    options.cancel = cancel;
    options.admitAnswer = [read, cancel, size, mime](const AnswerProgress &answer) {
        // Error answers go on as the client's own failures.
        if (answer.status < 200 || answer.status > 299)
            return true;
        // Parameters and letter case are dropped, so "Video/MP4; codecs=x" compares as
        // "video/mp4". A missing header becomes an empty type, which never matches.
        const QByteArray type = answer.header("content-type").value_or(QByteArray()).split(';').constFirst().trimmed().toLower();
        bool ok = answer.status == 200 && type == mime;
        // The announced length may be absent; the sink and the final count then hold the size
        // alone. When present, it must parse as a number and equal the size.
        if (const std::optional<QByteArray> length = answer.header("content-length")) {
            bool number = false;
            ok = ok && length->trimmed().toLongLong(&number) == size && number;
        }
        if (!ok) {
            read->notPromised = true;
            cancel.cancel();
        }
        read->admitted = ok;
        return ok;
    };
    options.bodySink = [read, cancel, size](QByteArrayView piece) {
        // Tested before appending: with 990 of 1,000 bytes held, a piece of 20 is refused and the
        // buffer never exceeds the promised size.
        if (read->bytes.size() + piece.size() > size) {
            read->overgrown = true;
            cancel.cancel();
            return false;
        }
        read->bytes.append(piece);
        return true;
    };
    const QString path = attachment.path;
    ApiResponse response;
    std::exception_ptr failure;
    try {
        response = co_await client->get(path, {}, std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    // The flags are read before the caught failure, because a stop made by the callbacks may
    // surface as a failure too and would hide the real reason.
    if (read->notPromised)
        throw downloadFailure("ERP chưa xác minh được tệp này.");
    if (read->overgrown)
        throw downloadFailure("Dung lượng tệp tải về không khớp.");
    // Nothing was admitted yet, so the client's own failure, such as an HTTP error status, goes on
    // unchanged.
    if (failure && !read->admitted)
        std::rethrow_exception(failure);
    // A body that ends at 900 of 1,000 bytes is caught here even if the client reported no
    // failure.
    if (failure || response.statusCode != 200 || read->bytes.size() != size || cancel.isCancelled())
        throw downloadFailure("Tải tệp chưa hoàn tất.");
    // The bytes are a member of the shared state, not a local, so without the move they would be
    // copied.
    co_return std::move(read->bytes);
}

} // namespace vudar
