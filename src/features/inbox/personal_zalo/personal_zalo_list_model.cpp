/*
 * Serves threads or messages as the rows of one flat model, with m_messageRows naming the kind in
 * use. Time and day texts are computed on reading from m_now, so setNow() has only to announce
 * those roles when the clock moves. Rows are shown in the order given; the newest-first order that
 * dayAt() relies on must come from the caller.
 */
#include "features/inbox/personal_zalo/personal_zalo_list_model.h"

#include "core/utils/vietnam_time.h"

namespace vudar::inbox {

PersonalZaloListModel::PersonalZaloListModel(QObject *parent) : QAbstractListModel(parent)
{
}

int PersonalZaloListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_messageRows ? m_messages.size() : m_threads.size());
}

// Only the oldest message of a day gets the label. With rows 0 and 1 on 5 May and row 2 on 4 May,
// row 0 matches row 1 and stays empty, row 1 differs from row 2 and gets its day, and row 2 gets
// its own as the last row. An older neighbour without a time counts as another day.
QString PersonalZaloListModel::dayAt(int row) const
{
    const PersonalZaloMessage &message = m_messages.at(row);
    if (!message.sentAt)
        return QString();
    // The list runs newest first: the next older message is the next row.
    if (row + 1 < m_messages.size()) {
        const PersonalZaloMessage &older = m_messages.at(row + 1);
        if (older.sentAt && VietnamTime::calendarDay(*older.sentAt) == VietnamTime::calendarDay(*message.sentAt))
            return QString();
    }
    return VietnamTime::dayLabel(*message.sentAt, m_now);
}

QVariant PersonalZaloListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (m_messageRows) {
        const PersonalZaloMessage &message = m_messages.at(index.row());
        switch (role) {
        case KeyRole:
            return message.id;
        case TitleRole:
            return message.body;
        case TimeRole:
            return message.sentAt ? VietnamTime::timelineTime(*message.sentAt, m_now) : QString();
        case DayRole:
            return dayAt(index.row());
        default:
            return {};
        }
    }
    const PersonalZaloThread &thread = m_threads.at(index.row());
    switch (role) {
    case KeyRole:
        return thread.id.value;
    case TitleRole:
        return thread.contactName;
    case SubtitleRole:
        return thread.lastMessagePreview.isEmpty() ? thread.channelName : thread.lastMessagePreview;
    case TimeRole:
        // A thread without activity shows a dash, while a message without a time shows nothing.
        return thread.lastMessageAt ? VietnamTime::relative(*thread.lastMessageAt, m_now) : QStringLiteral("—");
    default:
        return {};
    }
}

QHash<int, QByteArray> PersonalZaloListModel::roleNames() const
{
    return {{KeyRole, "key"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {TimeRole, "timeLabel"},
            {DayRole, "dayLabel"}};
}

void PersonalZaloListModel::setThreads(QList<PersonalZaloThread> threads)
{
    beginResetModel();
    m_messageRows = false;
    m_messages.clear();
    m_threads = std::move(threads);
    endResetModel();
}

void PersonalZaloListModel::setMessages(QList<PersonalZaloMessage> messages)
{
    beginResetModel();
    m_messageRows = true;
    m_threads.clear();
    m_messages = std::move(messages);
    endResetModel();
}

void PersonalZaloListModel::clear()
{
    // The kind of row is kept; only the contents go.
    beginResetModel();
    m_threads.clear();
    m_messages.clear();
    endResetModel();
}

void PersonalZaloListModel::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    m_now = now;
    // With no rows there is no valid index range to announce, so the signal is left out.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {TimeRole, DayRole});
}

QString PersonalZaloListModel::threadIdAt(int row) const
{
    // Message rows and rows out of range give an empty string.
    if (m_messageRows || row < 0 || row >= m_threads.size())
        return QString();
    return m_threads.at(row).id.value;
}

} // namespace vudar::inbox
