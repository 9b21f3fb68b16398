#include "features/dashboard/staff/staff_analytics.h"

#include "core/models/json_readers.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"
#include "features/dashboard/overview/dashboard_figures.h"

#include <algorithm>

namespace vudar {

namespace json = boost::json;

namespace {

const json::array *arrayOf(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value ? value->if_array() : nullptr;
}

QString textOf(const json::object &map, std::string_view key, const QString &fallback = {})
{
    const json::value *value = map.if_contains(key);
    return value && value->is_string() ? jsonTextForm(*value) : fallback;
}

// The value as the server sent it; `missing` when absent or null.
QString sentText(const json::object &map, std::string_view key, const QString &missing)
{
    const json::value *value = map.if_contains(key);
    return value && !value->is_null() ? jsonTextForm(*value) : missing;
}

} // namespace

const QStringList &staffSortKeys()
{
    static const QStringList keys{QStringLiteral("replies"), QStringLiteral("response"), QStringLiteral("sla"),
                                  QStringLiteral("completion"), QStringLiteral("name")};
    return keys;
}

QString staffSortLabel(const QString &key)
{
    if (key == u"replies")
        return QStringLiteral("Tin trả lời");
    if (key == u"response")
        return QStringLiteral("Phản hồi nhanh");
    if (key == u"sla")
        return QStringLiteral("Quá SLA");
    if (key == u"completion")
        return QStringLiteral("Tỷ lệ hoàn thành");
    return QStringLiteral("Tên nhân viên");
}

QList<int> staffAnalyticsOrder(const json::object &report, const QString &search, const QString &sortKey)
{
    QList<int> order;
    const json::array *staff = arrayOf(report, "staff");
    if (!staff)
        return order;
    const QString q = search.trimmed().toLower();
    for (int i = 0; i < int(staff->size()); ++i) {
        const json::object *employee = (*staff)[std::size_t(i)].if_object();
        if (!employee)
            continue;
        const QString haystack = (textOf(*employee, "user_name") + u' ' + textOf(*employee, "role")).toLower();
        if (q.isEmpty() || haystack.contains(q))
            order.append(i);
    }
    const auto employee = [staff](int i) -> const json::object & { return (*staff)[std::size_t(i)].get_object(); };
    if (sortKey == u"name") {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            // Character codes, so lower case sorts after upper case.
            return textOf(employee(a), "user_name") < textOf(employee(b), "user_name");
        });
    } else if (sortKey == u"response") {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const std::optional<double> x = apiNum(employee(a).if_contains("avg_response_seconds"));
            const std::optional<double> y = apiNum(employee(b).if_contains("avg_response_seconds"));
            if (!x || !y)
                return x.has_value() && !y.has_value();
            return *x < *y;
        });
    } else {
        const char *key = sortKey == u"sla"          ? "sla_due"
                          : sortKey == u"completion" ? "completion_rate"
                                                     : "successful_reply_count";
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return apiNum(employee(a).if_contains(key)).value_or(0) > apiNum(employee(b).if_contains(key)).value_or(0);
        });
    }
    return order;
}

StaffPresence staffPresence(const json::object &employee)
{
    const QString status = textOf(employee, "account_state") == u"active" ? textOf(employee, "presence_status")
                                                                           : QStringLiteral("inactive");
    if (status == u"online")
        return {QStringLiteral("Online"), QColor(0xff2e7d32)};
    if (status == u"busy")
        return {QStringLiteral("Bận"), QColor(0xffffa000)};
    if (status == u"inactive")
        return {QStringLiteral("Đã ngừng hoạt động"), QColor(0xff9e9e9e)};
    return {QStringLiteral("Offline"), QColor(0xff607d8b)};
}

QList<LabelValueModel::Row> staffSummaryChips(const json::object &report)
{
    const json::value *value = report.if_contains("summary");
    static const json::object none;
    const json::object &s = value && value->is_object() ? value->get_object() : none;
    const QString zero = QStringLiteral("0");
    return {{QStringLiteral("Tin trả lời"), sentText(s, "successful_reply_count", zero)},
            {QStringLiteral("Hội thoại"), sentText(s, "replied_conversations", zero)},
            {QStringLiteral("Phản hồi đầu"), durationText(s.if_contains("first_response_seconds"))},
            {QStringLiteral("Phản hồi TB"), durationText(s.if_contains("avg_response_seconds"))},
            {QStringLiteral("Trung vị"), durationText(s.if_contains("median_response_seconds"))},
            {QStringLiteral("Lead / Có SĐT"), sentText(s, "lead_count", zero) + QStringLiteral(" / ") + sentText(s, "phone_lead_count", zero)},
            {QStringLiteral("Hoàn thành"), percentText(s.if_contains("completion_rate"))},
            {QStringLiteral("Gửi lỗi"), sentText(s, "failed_reply_count", zero)}};
}

QList<LabelValueModel::Row> staffEmployeeFigures(const json::object &e)
{
    const QString dash = QStringLiteral("—");
    const json::value *lastReply = e.if_contains("last_reply_at");
    return {{QStringLiteral("Hội thoại nhận trong kỳ"), sentText(e, "received_conversations", dash)},
            {QStringLiteral("Hội thoại đã trả lời"), sentText(e, "replied_conversations", dash)},
            {QStringLiteral("Phản hồi đầu tiên"), durationText(e.if_contains("first_response_seconds"))},
            {QStringLiteral("Phản hồi trung bình"), durationText(e.if_contains("avg_response_seconds"))},
            {QStringLiteral("Phản hồi trung vị"), durationText(e.if_contains("median_response_seconds"))},
            {QStringLiteral("Lượt khách đã phản hồi"), sentText(e, "response_sample_count", dash)},
            {QStringLiteral("Đã hoàn thành"), sentText(e, "completed_conversations", dash)},
            {QStringLiteral("Tỷ lệ hoàn thành"), percentText(e.if_contains("completion_rate"))},
            {QStringLiteral("Lead thu được"), sentText(e, "lead_count", dash)},
            {QStringLiteral("SĐT thu được"), sentText(e, "phone_lead_count", dash)},
            {QStringLiteral("Đã chuyển giao"), sentText(e, "transfer_count", dash)},
            {QStringLiteral("Đang phụ trách"), sentText(e, "open_count", dash)},
            {QStringLiteral("Chờ khách"), sentText(e, "waiting_reply_count", dash)},
            {QStringLiteral("Quá SLA"), sentText(e, "sla_due", dash)},
            {QStringLiteral("Tin gửi lỗi"), sentText(e, "failed_reply_count", dash)},
            {QStringLiteral("Trả lời gần nhất"),
             lastReply ? VietnamTime::formatApi(*lastReply, QStringLiteral("Chưa đủ dữ liệu")) : QStringLiteral("Chưa đủ dữ liệu")}};
}

QList<StaffAttentionModel::Row> staffAttentionRows(const json::object &employee)
{
    QList<StaffAttentionModel::Row> rows;
    const json::array *list = arrayOf(employee, "attention_conversations");
    if (!list)
        return rows;
    for (const json::value &entry : *list) {
        const json::object *c = entry.if_object();
        if (!c)
            continue;
        const json::value *id = c->if_contains("conversation_id");
        const json::value *overSla = c->if_contains("over_sla");
        rows.append({textOf(*c, "customer_name", QStringLiteral("Khách hàng")),
                     textOf(*c, "page_name") + QStringLiteral(" • ")
                         + textOf(*c, "last_message_preview", QStringLiteral("Chưa trả lời")),
                     overSla && apiNum(overSla) == 1.0, id && !id->is_null() ? jsonTextForm(*id) : QString()});
    }
    return rows;
}

// ---- LabelValueModel ----

int LabelValueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LabelValueModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows.at(index.row());
    return role == LabelRole ? QVariant(row.label) : role == ValueRole ? QVariant(row.value) : QVariant();
}

QHash<int, QByteArray> LabelValueModel::roleNames() const
{
    return {{LabelRole, "label"}, {ValueRole, "value"}};
}

void LabelValueModel::setRows(QList<Row> rows)
{
    const bool counted = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (counted)
        emit countChanged();
}

int LabelValueModel::indexOfValue(const QString &value) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].value == value)
            return i;
    return -1;
}

// ---- StaffEmployeeModel ----

int StaffEmployeeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

const json::object *StaffEmployeeModel::employee(int row) const
{
    if (!m_report || row < 0 || row >= m_order.size())
        return nullptr;
    return &arrayOf(*m_report, "staff")->at(std::size_t(m_order[row])).get_object();
}

QVariant StaffEmployeeModel::data(const QModelIndex &index, int role) const
{
    const json::object *e = checkIndex(index, CheckIndexOption::IndexIsValid) ? employee(index.row()) : nullptr;
    if (!e)
        return {};
    switch (role) {
    case InitialRole: {
        const QString name = textOf(*e, "user_name").trimmed();
        return name.isEmpty() ? QStringLiteral("N") : name.left(1).toUpper();
    }
    case NameRole:
        return textOf(*e, "user_name", QStringLiteral("Nhân viên"));
    case PresenceRole:
        return textOf(*e, "role", QStringLiteral("nhân viên")) + QStringLiteral(" • ") + staffPresence(*e).label;
    case PresenceColorRole:
        return staffPresence(*e).color;
    case RankRole: {
        const json::value *rank = e->if_contains("rank");
        return u'#' + (rank && !rank->is_null() ? jsonTextForm(*rank) : QStringLiteral("—"));
    }
    case RepliesRole:
        return sentText(*e, "successful_reply_count", QStringLiteral("0"));
    case ExpandedRole:
        return index.row() == m_expanded;
    default:
        return {};
    }
}

QHash<int, QByteArray> StaffEmployeeModel::roleNames() const
{
    return {{InitialRole, "initial"}, {NameRole, "name"},       {PresenceRole, "presence"}, {PresenceColorRole, "presenceColor"},
            {RankRole, "rank"},       {RepliesRole, "replies"}, {ExpandedRole, "expanded"}};
}

void StaffEmployeeModel::setEmployees(StaffReportPtr report, QList<int> order)
{
    const bool counted = order.size() != m_order.size();
    beginResetModel();
    m_report = std::move(report);
    m_order = std::move(order);
    m_expanded = -1;
    endResetModel();
    if (counted)
        emit countChanged();
}

void StaffEmployeeModel::setExpanded(int row)
{
    const int old = m_expanded;
    m_expanded = row >= 0 && row < m_order.size() ? row : -1;
    for (int changed : {old, m_expanded})
        if (changed >= 0)
            emit dataChanged(index(changed), index(changed), {ExpandedRole});
}

// ---- StaffAttentionModel ----

int StaffAttentionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant StaffAttentionModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case OverSlaRole:
        return row.overSla;
    case ConversationIdRole:
        return row.conversationId;
    case OpeningRole:
        return !m_opening.isEmpty() && row.conversationId == m_opening;
    default:
        return {};
    }
}

QHash<int, QByteArray> StaffAttentionModel::roleNames() const
{
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {OverSlaRole, "overSla"},
            {ConversationIdRole, "conversationId"},
            {OpeningRole, "opening"}};
}

void StaffAttentionModel::setRows(QList<Row> rows)
{
    const bool counted = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (counted)
        emit countChanged();
}

void StaffAttentionModel::setOpening(const QString &conversationId)
{
    m_opening = conversationId;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {OpeningRole});
}

} // namespace vudar
