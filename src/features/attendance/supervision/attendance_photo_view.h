#pragma once

#include "core/attendance/attendance_evidence_photo.h"
#include "runtime/container_handle.h"
#include "runtime/handle_watcher.h"
#include "shared/widgets/controls/fitted_image.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vudar {

// One evidence photo, drawn from the bytes the loader holds while this view watches them. The
// decoded picture lives in this item only and goes with it; it is drawn from one texture of
// itself, so a zoom that grows the item costs no memory of its own.
class AttendancePhotoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Its own container, not ScreenState's: a painted item cannot take a QObject base.
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY changed)
    // An AttendancePhotoRef.
    Q_PROPERTY(QVariant photo READ photo WRITE setPhoto NOTIFY changed)
    Q_PROPERTY(bool thumbnail READ thumbnail WRITE setThumbnail NOTIFY changed)
    // Covers the box (cropping) instead of fitting inside it.
    Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY stateChanged)

public:
    explicit AttendancePhotoView(QQuickItem *parent = nullptr);

    // Decoded no larger than needed: a thumbnail at twice its box, a picture at most 2048 a side.
    static QImage decode(const QByteArray &bytes, bool thumbnail);
    ~AttendancePhotoView() override;

    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container);
    QVariant photo() const { return m_photo; }
    void setPhoto(const QVariant &photo);
    bool thumbnail() const { return m_thumbnail; }
    void setThumbnail(bool thumbnail);
    bool cover() const { return m_cover; }
    void setCover(bool cover);
    bool loading() const { return m_loading; }
    bool shown() const { return !m_image.isNull(); }

    void componentComplete() override;

signals:
    void changed();
    void stateChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &now, const QRectF &before) override;

private:
    void restart();
    void rebuild(rt::ProviderWatcher &w);

    QPointer<rt::ContainerHandle> m_container;
    rt::HandleWatcher m_watch;
    QVariant m_photo;
    bool m_thumbnail = false;
    bool m_cover = false;
    bool m_complete = false;
    bool m_loading = true;
    QByteArray m_bytes;
    QImage m_image;
    widgets::FittedImageNode m_node;
};

} // namespace vudar
