#pragma once

#include "core/repositories/personal_zalo_repository.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vudar::inbox {

// The rows of a personal Zalo page: the threads of the list (newest activity first) or the
// messages of one thread (newest first, shown bottom to top). Time labels follow the display clock.
class PersonalZaloListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the personal Zalo screen")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        TitleRole,    // the contact's name, or the message's text
        SubtitleRole, // the preview, else the account's name (threads only)
        TimeRole,
        DayRole, // above a message that opens a calendar day; empty otherwise
    };

    explicit PersonalZaloListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setThreads(QList<PersonalZaloThread> threads);
    void setMessages(QList<PersonalZaloMessage> messages);
    void clear();
    void setNow(const QDateTime &now);

    const QList<PersonalZaloThread> &threads() const { return m_threads; }
    const QList<PersonalZaloMessage> &messages() const { return m_messages; }
    Q_INVOKABLE QString threadIdAt(int row) const;

private:
    QString dayAt(int row) const;

    bool m_messageRows = false;
    QList<PersonalZaloThread> m_threads;
    QList<PersonalZaloMessage> m_messages;
    QDateTime m_now;
};

} // namespace vudar::inbox
