/*
 * Turns the server's session entries into display rows and serves them to QML.
 * DeviceSession::fromJson reads every field through the tolerant helpers above it, so a missing or
 * oddly typed value becomes an empty text or false instead of an error. The model then orders the
 * rows, and current() depends on the order that setEntries sets up.
 */
#include "features/account/session_list_model.h"

#include "core/utils/vietnam_time.h"

#include <boost/json/serialize.hpp>

namespace vudar {

namespace json = boost::json;

namespace {

const QString appName = QStringLiteral("DEZUR UVODE");

} // namespace

QString jsonText(const json::value *value)
{
    if (!value || value->is_null())
        return {};
    // A string is copied directly, because serialize would add quotes and escapes around it.
    if (value->is_string())
        return QString::fromUtf8(value->as_string().data(), qsizetype(value->as_string().size()));
    return QString::fromStdString(json::serialize(*value));
}

// The JSON parser stores 1 as int64; the uint64 branch serves values held as unsigned. A floating
// 1.0 matches no branch and reads as false.
bool truthy(const json::value *value)
{
    if (!value)
        return false;
    if (value->is_bool())
        return value->as_bool();
    if (value->is_int64())
        return value->as_int64() == 1;
    if (value->is_uint64())
        return value->as_uint64() == 1;
    if (value->is_string())
        return value->as_string() == "1" || value->as_string() == "true";
    return false;
}

QString formatSessionTime(const QString &text)
{
    const std::optional<QDateTime> moment = parseApiTime(text);
    if (!moment)
        return text.isEmpty() ? QStringLiteral("Chưa xác định") : text;
    const QDateTime wall = VietnamTime::wallClock(*moment);
    // A moment of 02:05 UTC on 4 March 2025 gives "09:05 04/03/2025".
    return wall.toString(QStringLiteral("HH:mm dd/MM/")) + QString::number(wall.date().year());
}

DeviceSession DeviceSession::fromJson(const json::object &entry)
{
    DeviceSession session;
    session.id = jsonText(entry.if_contains("id"));
    session.current = truthy(entry.if_contains("is_current"));
    // Trimming comes before the empty check, so a name of spaces also gets the fallback.
    session.deviceName = jsonText(entry.if_contains("device_name")).trimmed();
    if (session.deviceName.isEmpty())
        session.deviceName = appName;
    session.lastSeen = formatSessionTime(jsonText(entry.if_contains("last_seen_at")));
    return session;
}

SessionListModel::SessionListModel(QObject *parent) : QAbstractListModel(parent) {}

int SessionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SessionListModel::data(const QModelIndex &index, int role) const
{
    // The row is used unchecked below, so an invalid or child index has to stop here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DeviceSession &row = m_rows[size_t(index.row())];
    switch (role) {
    case IdRole:
        return row.id;
    case DeviceNameRole:
        return row.deviceName;
    case LastSeenRole:
        return row.lastSeen;
    case CurrentRole:
        return row.current;
    case RevokingRole:
        // With nothing being revoked m_revokingId is empty, and without the first test each row
        // lacking an id would match it.
        return !row.id.isEmpty() && row.id == m_revokingId;
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionListModel::roleNames() const
{
    return {{IdRole, "sessionId"},
            {DeviceNameRole, "deviceName"},
            {LastSeenRole, "lastSeen"},
            {CurrentRole, "current"},
            {RevokingRole, "revoking"}};
}

void SessionListModel::setEntries(const std::vector<DeviceSession> &entries)
{
    std::vector<DeviceSession> rows;
    rows.reserve(entries.size());
    // Only the first current entry is taken and the loop below skips flagged ones, so at most one
    // row is current. A, B (current), C becomes B, A, C.
    const auto current = std::find_if(entries.begin(), entries.end(), [](const DeviceSession &s) { return s.current; });
    if (current != entries.end())
        rows.push_back(*current);
    for (const DeviceSession &s : entries)
        if (!s.current)
            rows.push_back(s);
    // A reset makes views rebuild their rows, so an unchanged list leaves them alone.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void SessionListModel::setRevokingId(const QString &id)
{
    if (id == m_revokingId)
        return;
    m_revokingId = id;
    // The row that held the old id and the one with the new id both change, so the whole range is
    // told. An empty model has no last row to name.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {RevokingRole});
}

// Looks at the front row only. The pointer leads into m_rows and must not be kept past a
// setEntries call.
const DeviceSession *SessionListModel::current() const
{
    return !m_rows.empty() && m_rows.front().current ? &m_rows.front() : nullptr;
}

QStringList SessionListModel::otherIds() const
{
    QStringList ids;
    for (const DeviceSession &s : m_rows)
        if (!s.current && !s.id.isEmpty() && !ids.contains(s.id))
            ids << s.id;
    return ids;
}

} // namespace vudar
