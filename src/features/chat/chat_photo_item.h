#pragma once

#include "runtime/container_handle.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vudar::chat {

// The bytes of one photo: a backend media path through the signed-in REST client, or the staged
// copy of an unconfirmed attachment (only inside the account's staging folder).
QCoro::Task<QByteArray> chatPhotoBytes(rt::ProviderContainer &container, QString path, bool staged);

// One photo of a conversation, as a thumbnail (covering 240 × 160) or at full size (contained).
class ChatPhotoItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY sourceChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY sourceChanged)
    Q_PROPERTY(bool staged READ staged WRITE setStaged NOTIFY sourceChanged)
    Q_PROPERTY(bool thumbnail READ thumbnail WRITE setThumbnail NOTIFY sourceChanged)
    // "loading", "ready" or "failed".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    explicit ChatPhotoItem(QQuickItem *parent = nullptr);

    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container);
    QString path() const { return m_path; }
    void setPath(const QString &path);
    bool staged() const { return m_staged; }
    void setStaged(bool staged);
    bool thumbnail() const { return m_thumbnail; }
    void setThumbnail(bool thumbnail);
    QString status() const { return m_status; }

    Q_INVOKABLE void reload();
    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    static QCoro::Task<> load(QPointer<ChatPhotoItem> self, quint64 generation);
    int decodeWidth() const;
    void setStatus(const QString &status);

    QPointer<rt::ContainerHandle> m_container;
    QString m_path;
    bool m_staged = false;
    bool m_thumbnail = true;
    QString m_status = QStringLiteral("loading");
    QImage m_image;
    quint64 m_generation = 0;
    bool m_complete = false;
};

} // namespace vudar::chat
