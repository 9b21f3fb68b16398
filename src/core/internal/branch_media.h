#pragma once

// The one file a branch room message may carry: the type allow-list and size cap checked before
// anything is sent, the streamed multipart part, the receipt that must name exactly the file sent,
// and the bounded download of a room attachment.

#include "core/internal/internal_models.h"
#include "core/network/api_client.h"
#include "core/platform/voice_clip.h"

#include <QCoroTask>
#include <QStringList>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

inline constexpr qint64 branchMediaMaxBytes = 20'971'520;

// The MIME types a file name admits by its extension (lower-cased), the sent one first; none for
// a name without an allowed extension.
QStringList branchMediaTypes(const QString &fileName);
// The allowed extensions in the order the file picker offers them.
QStringList branchMediaExtensions();

// A picked file waiting to be sent.
struct BranchMediaDraft {
    QString file;
    QString name;
    qint64 size = 0;
    std::optional<VoiceClip> voiceClip;

    // The draft of a picked file: its name is the base name, trimmed (a voice clip's "Ghi âm m-ss.m4a").
    // Fails with pickRefused() for a file of another type, empty or over the cap.
    static BranchMediaDraft fromFile(QString path, std::optional<VoiceClip> clip = std::nullopt);

    // `fields` with the file streamed from disk as "file". Fails with changedFailure() when the
    // name, the size or the file's current length no longer fit.
    MultipartForm multipart(const QList<std::pair<QString, QString>> &fields) const;
    bool matchesReceipt(const InternalAttachment &attachment) const;
    // Deletes a voice recording; a user's own file stays.
    void discard() const;

    bool operator==(const BranchMediaDraft &) const = default;

    // "Chọn một ảnh, video, bản ghi âm hoặc tệp tối đa 20 MB."
    static ApiFailure pickRefused();
    // "Tệp đã thay đổi hoặc không còn đọc được."
    static ApiFailure changedFailure();
};

// The draft's receipt in the `attachments` of the message the send returns: none (absent or an
// empty list) without a draft, exactly one matching attachment with one.
bool branchMediaMatchesReceipt(const boost::json::value *attachments, const std::optional<BranchMediaDraft> &draft);

// A room attachment that may be offered: a download path, 1 byte to the cap, a type its name admits.
bool isBranchAttachment(const InternalAttachment &attachment);

// The attachment's bytes, checked as they arrive: status 200, its exact type, its announced length,
// never more than its size. Fails with "Tệp Nội bộ không hợp lệ.", "ERP chưa xác minh được tệp này.",
// "Dung lượng tệp tải về không khớp." or "Tải tệp chưa hoàn tất."; HTTP failures pass on.
QCoro::Task<QByteArray> readBranchAttachment(std::shared_ptr<ApiClient> client, InternalAttachment attachment,
                                             RequestOptions options, rt::CancelToken cancel);

} // namespace vudar
