#pragma once

#include "core/models/conversation.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vudar::inbox {

// The inbox rows: one shared conversation a row, one role per shown fact. A new list is merged
// into the rows (removals, moves, inserts and changed rows each told as their own range), so a
// refresh that changes a few conversations never resets the view.
class ConversationListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the inbox screen")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        AvatarRole,
        TimeRole,
        PreviewRole,
        UnreadRole,
        UnreadTextRole,
        UnreadAccessibleRole,
        StageLabelRole,
        StageColorRole,
        HighPriorityRole,
        SlaOverdueRole,
        UnansweredRole,
        OwnerTextRole,
        OwnerAccessibleRole,
        ThumbnailShownRole,
        ThumbnailVideoRole,
        ThumbnailUrlRole,
    };
    Q_ENUM(Role)

    // The media address of a backend path, empty when pictures may not be fetched.
    using MediaUrl = std::function<QUrl(const QString &path)>;

    explicit ConversationListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Makes the rows `rows`, in that order, by ranges.
    void setConversations(const QList<Conversation> &rows);
    const QList<Conversation> &conversations() const { return m_rows; }
    std::optional<Conversation> conversation(const QString &id) const;
    int rowOf(const QString &id) const { return m_rowById.value(id, -1); }

    // The display clock's time: relative times and the worked-out SLA follow it.
    void setNow(const QDateTime &now);
    // Whether previews may be fetched (live data of the own source, shown) and how.
    void setMediaPreview(bool allowed, MediaUrl url);

private:
    void reindex(int from = 0);
    void changedRows(const QList<int> &rows, const QList<int> &roles);

    QList<Conversation> m_rows;
    QHash<QString, int> m_rowById;
    QDateTime m_now;
    bool m_mediaAllowed = false;
    MediaUrl m_mediaUrl;
};

// The facts of a row as the tile shows them.
namespace tile {
// The opaque colour of six hexadecimal digits after an optional "#", else slate grey.
QColor stageColor(const QString &text);
QString unreadText(qint64 count);
bool slaOverdue(const ConversationData &c, const QDateTime &now);
QString stageLabel(const ConversationData &c);
// The last two words of the owner name, else the assignment label.
QString ownerText(const ConversationData &c);
QString ownerAccessible(const ConversationData &c);
QString previewText(const ConversationData &c);
struct Thumbnail {
    bool shown = false;
    bool video = false;
    std::optional<QString> path;
};
Thumbnail thumbnail(const ConversationData &c, bool mayFetch);
} // namespace tile

} // namespace vudar::inbox
