#pragma once

#include "runtime/container_handle.h"
#include "shared/widgets/controls/media_images.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderWatcher;
}

namespace vudar::chat {

// Where one photo of a conversation comes from: the media image address of its backend path, or
// of the staged copy of an attachment still being sent, under the signed-in session's scope (so
// another sign-in's photo is never shown), and the width it is decoded to. The bytes are fetched
// and decoded by the media image provider, off the UI thread.
class ChatPhotoSource : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY inputChanged)
    Q_PROPERTY(bool staged READ staged WRITE setStaged NOTIFY inputChanged)
    Q_PROPERTY(bool thumbnail READ thumbnail WRITE setThumbnail NOTIFY inputChanged)
    // When given, the photo belongs to an internal room: it is read afresh for this view (the
    // object tells viewers apart) and again after each realtime event of the internal rooms,
    // rather than from the session's shared pictures.
    Q_PROPERTY(QObject *liveView READ liveView WRITE setLiveView NOTIFY inputChanged)
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY inputChanged)
    // The logical width of the screen the photo is shown on.
    Q_PROPERTY(qreal screenWidth READ screenWidth WRITE setScreenWidth NOTIFY inputChanged)
    // Empty while no session is signed in or the path is not one of a photo.
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    // In physical pixels.
    Q_PROPERTY(int decodeWidth READ decodeWidth NOTIFY inputChanged)
    // What an Image's sourceSize.width takes: the decode width in logical pixels.
    Q_PROPERTY(qreal requestWidth READ requestWidth NOTIFY inputChanged)

public:
    explicit ChatPhotoSource(QObject *parent = nullptr);
    ~ChatPhotoSource() override;

    QString path() const { return m_path; }
    void setPath(const QString &path);
    bool staged() const { return m_staged; }
    void setStaged(bool staged);
    bool thumbnail() const { return m_thumbnail; }
    void setThumbnail(bool thumbnail);
    QObject *liveView() const { return m_liveView; }
    void setLiveView(QObject *view);
    qreal devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(qreal ratio);
    qreal screenWidth() const { return m_screenWidth; }
    void setScreenWidth(qreal width);

    QUrl source() const { return m_source; }
    int decodeWidth() const { return decodeWidthFor(m_thumbnail, m_devicePixelRatio, m_screenWidth); }
    qreal requestWidth() const { return decodeWidth() / std::max<qreal>(m_devicePixelRatio, 1); }

    // A thumbnail: ⌈ratio × 240⌉, at most 960. Full size: ⌈max(screen width, 320) × ratio × 2⌉,
    // at most 2560.
    static int decodeWidthFor(bool thumbnail, qreal devicePixelRatio, qreal screenWidth);

signals:
    void inputChanged();
    void sourceChanged();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    void updateSource();

    QString m_path;
    bool m_staged = false;
    bool m_thumbnail = true;
    QPointer<QObject> m_liveView;
    // Each realtime event of a live photo gives its bytes a new address.
    int m_liveReads = 0;
    qreal m_devicePixelRatio = 1;
    qreal m_screenWidth = 0;

    widgets::MediaImageBinding m_binding;
    QString m_scope;
    std::optional<QString> m_principal;
    QUrl m_source;
};

} // namespace vudar::chat
