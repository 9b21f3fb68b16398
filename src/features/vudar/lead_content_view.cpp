/*
 * Turns a lead into the texts and rows that its detail body displays. The free functions build the
 * rows and the owner line from the lead's data, and the view keeps the current lead with its phone
 * and hands the rows to its two models. A new lead enters through show, which renews everything
 * and then signals once.
 */
#include "features/vudar/lead_content_view.h"

#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"
#include "features/vudar/lead_facts.h"

namespace vudar::leads {

namespace json = boost::json;

namespace {

// A missing key and a JSON null both give an empty text, so callers have one case to test for a
// fallback.
QString member(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && !value->is_null() ? jsonTextForm(*value) : QString();
}

} // namespace

QList<std::pair<QString, QString>> leadFactRows(const LeadData &lead)
{
    QList<std::pair<QString, QString>> facts;
    // A value of blanks is left out, but one that is kept is not trimmed. The whole line goes into
    // the first text of the pair: a source named Web gives "Nguồn: Web" and an empty second text.
    const auto fact = [&facts](const char *label, const std::optional<QString> &value) {
        if (value && !value->trimmed().isEmpty())
            facts.append({QString::fromUtf8(label) + QStringLiteral(": ") + *value, QString()});
    };
    fact("Nguồn", lead.sourceName);
    fact("Email", lead.email);
    fact("Vị trí", lead.positionName);
    fact("Chiến dịch", lead.campaign);
    return facts;
}

// The title falls back from the summary to the type and then to a general word, so no row is
// without one. The time stays empty if the entry has no readable time or `now` is not valid.
QList<std::pair<QString, QString>> leadHistoryRows(const LeadData &lead, const QDateTime &now)
{
    QList<std::pair<QString, QString>> history;
    for (const json::object &entry : lead.timeline) {
        QString title = member(entry, "summary");
        if (title.isEmpty())
            title = member(entry, "type");
        if (title.isEmpty())
            title = QStringLiteral("Hoạt động");
        QString subtitle;
        if (const std::optional<QDateTime> at = parseApiTime(entry.if_contains("created_at")); at && now.isValid())
            subtitle = VietnamTime::relative(*at, now);
        history.append({title, subtitle});
    }
    return history;
}

QString leadOwnerText(const LeadData &lead)
{
    const QString owner = lead.ownerName.value_or(QString());
    return owner.isEmpty() ? QStringLiteral("Chưa phân công") : owner;
}

LeadContentView::LeadContentView(QObject *parent) : QObject(parent), m_history(this), m_facts(this) {}

void LeadContentView::show(const std::optional<Lead> &lead, const QDateTime &now, bool conversation, bool contact)
{
    const bool sameLead = lead && m_lead && (*lead)->id == (*m_lead)->id;
    m_lead = lead;
    m_phone = lead ? leadIdentityPhone(*lead) : std::nullopt;
    // A revealed phone stays revealed when the same lead is shown again, for example after a
    // reload. Another lead, or one without a phone, starts masked.
    if (!sameLead || !m_phone)
        m_phoneVisible = false;
    m_conversation = lead && conversation;
    // Kept as the host gave it, because contactShown also asks for a phone.
    m_contact = contact;
    m_facts.setRows(lead ? leadFactRows(**lead) : QList<std::pair<QString, QString>>());
    m_history.setRows(lead ? leadHistoryRows(**lead, now) : QList<std::pair<QString, QString>>());
    emit changed();
}

QString LeadContentView::phoneText() const
{
    if (!m_phone)
        return QStringLiteral("Chưa có SĐT");
    return m_phoneVisible ? *m_phone : maskedLeadPhone(*m_phone);
}

QString LeadContentView::stageText() const
{
    return m_lead ? leads::stageText(**m_lead) : QString();
}

void LeadContentView::togglePhone()
{
    // Without a phone there is nothing to reveal, and the flag must not be left up for a number
    // that arrives later.
    if (!m_phone)
        return;
    m_phoneVisible = !m_phoneVisible;
    emit changed();
}

} // namespace vudar::leads
