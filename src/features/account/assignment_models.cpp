/*
 * Three flat list models hold JSON objects and read one field or a few out of a row when a view
 * asks for a role. Rows are replaced as a whole under a model reset, so nothing is parsed or
 * cached when entries arrive. The staff model also holds a set of selected user ids, which is set
 * apart from its rows and matched to them by id. Its static helpers read the same fields, so
 * counts made elsewhere agree with what a row shows.
 */
#include "features/account/assignment_models.h"

#include "core/models/json_readers.h"
#include "core/utils/vietnam_time.h"
#include "features/account/session_list_model.h"

#include <QLocale>

namespace vudar {

namespace json = boost::json;

namespace {

// Only a JSON string gives text here. A missing key, null or a number gives an empty QString, so
// callers can compare the result without checking first. Ids are read through jsonText directly
// instead, without this string-only test.
QString textAt(const json::object &entry, const char *key)
{
    const json::value *value = entry.if_contains(key);
    return value && value->is_string() ? jsonText(value) : QString();
}

// Proves that the index belongs to this model, lies within its rows and has no parent. The data()
// methods index m_entries by row without another bounds check, so this must come first.
template <class Model>
bool validRow(const Model &model, const QModelIndex &index)
{
    return model.checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid
                                       | QAbstractItemModel::CheckIndexOption::ParentIsInvalid);
}

} // namespace

// --- Staff ----------------------------------------------------------------------------------------

AgentListModel::AgentListModel(QObject *parent) : QAbstractListModel(parent) {}

// A valid parent is a row of this flat list, and rows have no children.
int AgentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QString AgentListModel::userId(const json::object &entry)
{
    return jsonText(entry.if_contains("user_id"));
}

bool AgentListModel::isBusy(const json::object &entry)
{
    const QString presence = textAt(entry, "presence_status");
    // Availability counts only while the presence is "online": offline staff whose availability is
    // "busy" are not busy here.
    return presence == u"busy" || (presence == u"online" && textAt(entry, "availability") == u"busy");
}

// Excludes busy staff, so an entry is never both online and busy and can be counted once.
bool AgentListModel::isOnline(const json::object &entry)
{
    return textAt(entry, "presence_status") == u"online" && !isBusy(entry);
}

// A known availability wins over the presence: "available" with presence "busy" still gives the
// ready text. The presence is asked only when the availability is absent or unknown, and an empty
// line means neither had anything to say.
QString AgentListModel::availabilityLine(const json::object &entry)
{
    const QString availability = textAt(entry, "availability");
    if (availability == u"paused")
        return QStringLiteral("Tạm dừng nhận tin");
    if (availability == u"busy")
        return QStringLiteral("Đang bận");
    if (availability == u"available")
        return QStringLiteral("Sẵn sàng nhận tin");
    if (availability == u"disabled")
        return QStringLiteral("Chưa được cấp quyền phân phối");
    if (textAt(entry, "presence_status") == u"busy")
        return QStringLiteral("Đang bận");
    return {};
}

QVariant AgentListModel::data(const QModelIndex &index, int role) const
{
    if (!validRow(*this, index))
        return {};
    const json::object &entry = m_entries[size_t(index.row())];
    switch (role) {
    case UserIdRole:
        return userId(entry);
    case NameRole: {
        QString name = textAt(entry, "user_name");
        if (name.isEmpty())
            name = textAt(entry, "name");
        return name.isEmpty() ? QStringLiteral("Nhân viên") : name;
    }
    case AvatarRole: {
        const QString url = textAt(entry, "avatar_url");
        // An invalid QVariant, not an empty string, tells the delegate that there is no picture.
        return url.isEmpty() ? QVariant() : QVariant(url);
    }
    case SelectedRole: {
        const QString id = userId(entry);
        // An entry without an id never shows as selected, even if the set held an empty string.
        return !id.isEmpty() && m_selection.contains(id);
    }
    case ConnectionRole: {
        const QString presence = textAt(entry, "presence_status");
        // Busy staff are still connected. Offline is claimed only for an explicit "offline"; a
        // missing or unknown presence gets its own text, while ConnectedRole is false for both.
        if (presence == u"online" || presence == u"busy")
            return QStringLiteral("Online");
        return presence == u"offline" ? QStringLiteral("Offline") : QStringLiteral("Chưa rõ kết nối");
    }
    case ConnectedRole: {
        const QString presence = textAt(entry, "presence_status");
        return presence == u"online" || presence == u"busy";
    }
    case OpenCountRole:
        return QString::number(apiInt(entry.if_contains("open_count"))) + QStringLiteral(" hội thoại đang mở");
    case AvailabilityRole:
        return availabilityLine(entry);
    case LastAssignedRole: {
        // Shown as the server wrote it, without the time conversion that historyTime() does.
        const QString at = jsonText(entry.if_contains("last_assigned_at"));
        return at.isEmpty() ? QString() : QStringLiteral("Nhận gần nhất: ") + at;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> AgentListModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one here breaks its bindings.
    return {{UserIdRole, "userId"},         {NameRole, "name"},
            {AvatarRole, "avatarUrl"},      {SelectedRole, "selected"},
            {ConnectionRole, "connection"}, {ConnectedRole, "connected"},
            {OpenCountRole, "openCount"},   {AvailabilityRole, "availabilityLine"},
            {LastAssignedRole, "lastAssigned"}};
}

// Leaves m_selection as it was; a caller with a new selection passes it to setSelection()
// afterwards.
void AgentListModel::setEntries(std::vector<json::object> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void AgentListModel::setSelection(const QSet<QString> &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    // An empty model has no first row to name in the signal. Only SelectedRole depends on the set,
    // so views need not read the other roles again.
    if (!m_entries.empty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), {SelectedRole});
}

// --- History --------------------------------------------------------------------------------------

HistoryListModel::HistoryListModel(QObject *parent) : QAbstractListModel(parent) {}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QString HistoryListModel::historyTime(const json::value *value)
{
    if (!value || !value->is_string())
        return {};
    const std::optional<QDateTime> moment = parseApiTime(*value);
    if (!moment)
        return {};
    // The device's own zone and the application's locale, unlike the rest of the system.
    const QDateTime local = moment->toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QLocale::ShortFormat) + u' ' + locale.toString(local.time(), QLocale::ShortFormat);
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!validRow(*this, index))
        return {};
    const json::object &entry = m_entries[size_t(index.row())];
    switch (role) {
    case TitleRole:
        return QStringLiteral("Hội thoại #") + jsonText(entry.if_contains("conversation_id"));
    case EmployeeRole: {
        const json::value *employee = entry.if_contains("employee");
        // A missing or null employee shows a dash.
        return !employee || employee->is_null() ? QStringLiteral("—") : jsonText(employee);
    }
    case TimeRole:
        return historyTime(entry.if_contains("created_at"));
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    return {{TitleRole, "title"}, {EmployeeRole, "employee"}, {TimeRole, "time"}};
}

void HistoryListModel::setEntries(std::vector<json::object> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

// --- Pages ----------------------------------------------------------------------------------------

PageListModel::PageListModel(QObject *parent) : QAbstractListModel(parent) {}

int PageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant PageListModel::data(const QModelIndex &index, int role) const
{
    if (!validRow(*this, index))
        return {};
    const json::object &entry = m_entries[size_t(index.row())];
    switch (role) {
    case PageIdRole:
        return jsonText(entry.if_contains("id"));
    case LabelRole: {
        const QString name = textAt(entry, "name");
        const QString branch = textAt(entry, "branch_name");
        // The branch is added only when asked for and present: "A" with branch "B" reads "A · B",
        // otherwise just "A".
        return m_withBranch && !branch.isEmpty() ? name + QStringLiteral(" · ") + branch : name;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> PageListModel::roleNames() const
{
    return {{PageIdRole, "pageId"}, {LabelRole, "label"}};
}

void PageListModel::setEntries(std::vector<json::object> entries, bool withBranch)
{
    beginResetModel();
    m_entries = std::move(entries);
    // Changed inside the reset, because every label depends on it and views read the labels again
    // afterwards.
    m_withBranch = withBranch;
    endResetModel();
}

// The pointer leads into m_entries and is valid only until the next setEntries().
const json::object *PageListModel::find(const QString &pageId) const
{
    for (const json::object &entry : m_entries)
        if (jsonText(entry.if_contains("id")) == pageId)
            return &entry;
    return nullptr;
}

// Gives the row of the first match, or -1 when no page has the id.
int PageListModel::indexOf(const QString &pageId) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (jsonText(m_entries[i].if_contains("id")) == pageId)
            return int(i);
    return -1;
}

} // namespace vudar
