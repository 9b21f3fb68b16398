#pragma once

#include "core/network/api_client.h"
#include "runtime/provider.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QCoroTask>

#include <memory>

namespace vudar {

// One view's own copy of a picture: `view` only tells instances apart (any object's address).
struct LiveMediaKey {
    QString path;
    const void *view = nullptr;
    bool operator==(const LiveMediaKey &) const = default;
};

inline size_t qHash(const LiveMediaKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.path, quintptr(key.view));
}

// The bytes of a backend media path through the signed-in client. A path that is not a backend
// path fails with "Đường dẫn ảnh không hợp lệ.". A video poster ("/attachments/ID?variant=poster")
// is a small JPEG: an answer that is not one, or is larger than posterByteLimit, gives empty bytes.
QCoro::Task<QByteArray> readMediaBytes(std::shared_ptr<ApiClient> client, QString path);

inline constexpr qint64 posterByteLimit = 98'304;

// "/attachments/ID?variant=poster", the video poster form that readMediaBytes checks as a JPEG.
bool isVideoPosterPath(const QString &path);

namespace build {
QCoro::Task<QByteArray> mediaBytes(rt::Ref ref, QString path);
QCoro::Task<QByteArray> liveMediaBytes(rt::Ref ref, LiveMediaKey key);
} // namespace build

inline const auto mediaBytesProvider = rt::FutureProvider<QByteArray>::family<QString>(build::mediaBytes).autoDispose();
// The same bytes, read afresh for each view that shows them.
inline const auto liveMediaBytesProvider =
    rt::FutureProvider<QByteArray>::family<LiveMediaKey>(build::liveMediaBytes).autoDispose();

} // namespace vudar
