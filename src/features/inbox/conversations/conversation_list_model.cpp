/*
 * Keeps the conversation rows of a list view and computes what each tile shows. The functions in
 * the tile namespace turn one conversation into texts, colours and a thumbnail, and data() calls
 * them on every read, so nothing derived is cached. setConversations() changes the old list into
 * the new one by removals, moves and insertions instead of a reset. For that m_rowById must mirror
 * the positions in m_rows, which reindex() restores after rows shift. Time and media permission
 * come from outside through setNow() and setMediaPreview(), which announce just the roles that
 * depend on them.
 */
#include "features/inbox/conversations/conversation_list_model.h"

#include "core/models/chat_message.h"
#include "core/utils/vietnam_time.h"

#include <QRegularExpression>
#include <QSet>

namespace vudar::inbox {

namespace tile {

namespace {
const QColor kSlate(0x64, 0x74, 0x8B);

// The message type decides first; the trimmed text is tried as a media placeholder when the type
// names no medium. An empty result means that the kind is unknown.
std::optional<MessageMedia> mediaOf(const ConversationData &c)
{
    if (auto kind = MessageMedia::fromType(c.lastMessageType))
        return kind;
    return MessageMedia::fromPlaceholder(c.lastMessage.value_or(QString()).trimmed());
}
} // namespace

// Removes the first '#' wherever it stands, trims, and then demands exactly six hexadecimal
// digits. "#22c55e" becomes the colour 0x22C55E, while "#fff", an eight-digit value or an empty
// text gives the slate grey.
QColor stageColor(const QString &text)
{
    static const QRegularExpression six(QStringLiteral("\\A[0-9A-Fa-f]{6}\\z"));
    QString rest = text;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.remove(hash, 1);
    rest = rest.trimmed();
    if (!six.match(rest).hasMatch())
        return kSlate;
    return QColor::fromRgb(rest.toUInt(nullptr, 16));
}

QString unreadText(qint64 count)
{
    // 99 is still written out; 100 becomes "99+".
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

bool slaOverdue(const ConversationData &c, const QDateTime &now)
{
    // A flag that is present wins even when it is false. The due time is compared only without
    // one, and an invalid now then counts as not overdue.
    if (c.isSlaOverdue)
        return *c.isSlaOverdue;
    return c.slaDueAt && now.isValid() && *c.slaDueAt < now && !c.isAnswered;
}

QString stageLabel(const ConversationData &c)
{
    if (c.inboxStageName && !c.inboxStageName->trimmed().isEmpty())
        return *c.inboxStageName;
    return c.status;
}

QString ownerText(const ConversationData &c)
{
    const QString name = c.ownerName.value_or(QString()).trimmed();
    if (name.isEmpty())
        return c.assignmentLabel();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.split(blanks, Qt::SkipEmptyParts);
    // Keeps the last two words to fit the tile: a name of four words "A B C D" gives "C D", and a
    // single word stays whole. ownerAccessible() carries the full name.
    return words.mid(qMax<qsizetype>(0, words.size() - 2)).join(QLatin1Char(' '));
}

QString ownerAccessible(const ConversationData &c)
{
    const QString name = c.ownerName.value_or(QString()).trimmed();
    return name.isEmpty() ? c.assignmentLabel() : QStringLiteral("Phụ trách: ") + name;
}

QString previewText(const ConversationData &c)
{
    if (const auto kind = mediaOf(c))
        return kind->label();
    const QString text = c.lastMessage.value_or(QString()).trimmed();
    return text.isEmpty() ? QStringLiteral("Chưa có nội dung") : text;
}

// Picks the picture for the last message. A video without a poster, or one that may not be
// fetched, is still shown but has no path. An unknown kind tries the poster first and then the
// image thumbnail; other kinds show nothing.
Thumbnail thumbnail(const ConversationData &c, bool mayFetch)
{
    const std::optional<MessageMedia> kind = mediaOf(c);
    Thumbnail t;
    if (mayFetch && (!kind || *kind == MessageMedia::video))
        t.path = c.lastMessageVideoPosterPath();
    // Set before the image path is tried, because here a path can only be a poster and so marks an
    // unknown kind as video. After the next step the same test would mark images too.
    t.video = (kind && *kind == MessageMedia::video) || t.path.has_value();
    if (!t.path && mayFetch && (!kind || *kind == MessageMedia::image))
        t.path = c.lastMessageThumbnailPath();
    t.shown = t.path.has_value() || t.video;
    return t;
}

} // namespace tile

ConversationListModel::ConversationListModel(QObject *parent) : QAbstractListModel(parent) {}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ConversationData &c = *m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return c.id;
    case NameRole:
    case Qt::DisplayRole:
        return c.customerName;
    case AvatarRole:
        return c.customerAvatarUrl ? QVariant(*c.customerAvatarUrl) : QVariant();
    case TimeRole:
        // A time at or before the epoch is taken as no time and drawn as a dash.
        return c.updatedAt.toMSecsSinceEpoch() <= 0 ? QStringLiteral("—") : VietnamTime::relative(c.updatedAt, m_now);
    case PreviewRole:
        return tile::previewText(c);
    case UnreadRole:
        return c.unreadCount > 0;
    case UnreadTextRole:
        return tile::unreadText(c.unreadCount);
    case UnreadAccessibleRole:
        return QString::number(c.unreadCount) + QStringLiteral(" chưa đọc");
    case StageLabelRole:
        return tile::stageLabel(c);
    case StageColorRole:
        // The fallback is the same grey as kSlate, so a missing colour and a malformed one look
        // alike.
        return tile::stageColor(c.inboxStageColor.value_or(QStringLiteral("#64748B")));
    case HighPriorityRole:
        return c.priority == u"high";
    case SlaOverdueRole:
        return tile::slaOverdue(c, m_now);
    case UnansweredRole:
        return c.lastCustomerInboundAt.has_value() && !c.isAnswered;
    case OwnerTextRole:
        return tile::ownerText(c);
    case OwnerAccessibleRole:
        return tile::ownerAccessible(c);
    case ThumbnailShownRole:
        return tile::thumbnail(c, m_mediaAllowed).shown;
    case ThumbnailVideoRole:
        return tile::thumbnail(c, m_mediaAllowed).video;
    case ThumbnailUrlRole: {
        const tile::Thumbnail t = tile::thumbnail(c, m_mediaAllowed);
        // Without a path or a function to build the address the URL is empty, even if
        // ThumbnailShownRole is true for a video.
        return t.path && m_mediaUrl ? m_mediaUrl(*t.path) : QUrl();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {{IdRole, "conversationId"},
            {NameRole, "customerName"},
            {AvatarRole, "avatarUrl"},
            {TimeRole, "timeText"},
            {PreviewRole, "previewText"},
            {UnreadRole, "unread"},
            {UnreadTextRole, "unreadText"},
            {UnreadAccessibleRole, "unreadAccessible"},
            {StageLabelRole, "stageLabel"},
            {StageColorRole, "stageColor"},
            {HighPriorityRole, "highPriority"},
            {SlaOverdueRole, "slaOverdue"},
            {UnansweredRole, "unanswered"},
            {OwnerTextRole, "ownerText"},
            {OwnerAccessibleRole, "ownerAccessible"},
            {ThumbnailShownRole, "thumbnailShown"},
            {ThumbnailVideoRole, "thumbnailVideo"},
            {ThumbnailUrlRole, "thumbnailUrl"}};
}

// Example: A B C is to become C A D. B is removed, leaving A C; C moves from row 1 to row 0; A is
// then already at row 1; D is inserted at row 2. Surviving rows keep their identity for the view.
void ConversationListModel::setConversations(const QList<Conversation> &rows)
{
    if (m_rows.isEmpty() || rows.isEmpty()) {
        // Filling an empty list or emptying one: one range.
        if (!m_rows.isEmpty()) {
            beginRemoveRows({}, 0, int(m_rows.size()) - 1);
            m_rows.clear();
            m_rowById.clear();
            endRemoveRows();
        }
        if (!rows.isEmpty()) {
            beginInsertRows({}, 0, int(rows.size()) - 1);
            m_rows = rows;
            reindex();
            endInsertRows();
        }
        return;
    }

    QSet<QString> wanted;
    wanted.reserve(rows.size());
    for (const Conversation &c : rows)
        wanted.insert(c->id);
    // Removals, one contiguous range at a time from the end.
    for (int row = int(m_rows.size()) - 1; row >= 0;) {
        if (wanted.contains(m_rows.at(row)->id)) {
            --row;
            continue;
        }
        // Widens the range upwards over unwanted neighbours. If rows 1 and 2 of four go, first is
        // 1, two rows are removed and the scan resumes at row 0.
        int first = row;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1)->id))
            --first;
        beginRemoveRows({}, first, row);
        m_rows.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
    reindex();

    // Positions collected here stay right until the end: they are added in rising order, and later
    // steps shift only rows behind them.
    QList<int> changed;
    for (int target = 0; target < rows.size(); ++target) {
        const Conversation &next = rows.at(target);
        const int current = m_rowById.value(next->id, -1);
        if (current == target) {
            if (!(m_rows.at(target) == next)) {
                // The row is replaced on any inequality, but the view hears of it only if the JSON
                // text differs.
                if (m_rows.at(target).toJsonText() != next.toJsonText())
                    changed.append(target);
                m_rows[target] = next;
            }
            continue;
        }
        // Rows before target are already in their final order, so a known conversation further
        // down is pulled up. Target is read as a position before the removal, which suits
        // beginMoveRows() since the move goes upwards.
        if (current > target) {
            beginMoveRows({}, current, current, {}, target);
            const bool differs = m_rows.at(current).toJsonText() != next.toJsonText();
            m_rows.removeAt(current);
            m_rows.insert(target, next);
            endMoveRows();
            if (differs)
                changed.append(target);
        } else {
            beginInsertRows({}, target, target);
            m_rows.insert(target, next);
            endInsertRows();
        }
        // The shift has changed the positions from target on, and the next lookup in m_rowById
        // relies on them.
        reindex(target);
    }
    // An empty role list tells the view that every role may have changed.
    changedRows(changed, {});
}

std::optional<Conversation> ConversationListModel::conversation(const QString &id) const
{
    const int row = rowOf(id);
    if (row < 0)
        return std::nullopt;
    return m_rows.at(row);
}

void ConversationListModel::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    m_now = now;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {TimeRole, SlaOverdueRole});
}

void ConversationListModel::setMediaPreview(bool allowed, MediaUrl url)
{
    m_mediaUrl = std::move(url);
    // While previews stay forbidden, no path is produced and the new function changes nothing
    // visible. While they stay allowed, the rows are announced again, as the function may build
    // other addresses.
    if (allowed == m_mediaAllowed && !allowed)
        return;
    m_mediaAllowed = allowed;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1),
                         {ThumbnailShownRole, ThumbnailVideoRole, ThumbnailUrlRole});
}

// A start above 0 overwrites entries but deletes none, so after removals it has to run from 0 to
// drop the ids that are gone.
void ConversationListModel::reindex(int from)
{
    if (from == 0)
        m_rowById.clear();
    for (int row = from; row < m_rows.size(); ++row)
        m_rowById.insert(m_rows.at(row)->id, row);
}

// Expects rows in rising order: 2, 3, 4, 7 gives one signal for 2 to 4 and one for 7. An empty
// list emits nothing.
void ConversationListModel::changedRows(const QList<int> &rows, const QList<int> &roles)
{
    // Neighbouring rows are told together.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        emit dataChanged(index(rows.at(i)), index(rows.at(j)), roles);
        i = j + 1;
    }
}

} // namespace vudar::inbox
