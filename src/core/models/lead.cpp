/*
 * Turns server or locally stored JSON into leads and conversion contexts, and writes leads back
 * out. Lead::fromJson fills a plain Data through the helpers of the unnamed namespace and the
 * record readers, then hands it to an immutable Lead. Lead::toJson writes member names that
 * fromJson also reads, so both must change together. Stages and phone filters are small ids whose
 * texts come from constant tables indexed by the id, which ties the table order to the enum order.
 */
#include "core/models/lead.h"

#include "core/models/record_json.h"
#include "core/utils/vietnam_time.h"
#include "core/utils/vietnamese_phone.h"
#include "runtime/errors.h"

#include <QRegularExpression>
#include <boost/json/array.hpp>

namespace vudar {

namespace json = boost::json;
using record::firstOf;
using record::jsonString;
using record::jsonText;
using record::jsonTime;
using record::putWhenPresent;
using record::text;

namespace {

// Zero-terminated UTF-16 literals, so the tables stay constexpr; key() and label() build a new
// QString on each call.
struct KeyLabel {
    const char16_t *key;
    const char16_t *label;
};

// In member order.
constexpr KeyLabel kStages[] = {
    {u"new", u"Mới"},
    {u"consulting", u"Đang tư vấn"},
    {u"callback", u"Cần gọi lại"},
    {u"contacted", u"Đã liên hệ"},
    {u"interview", u"Hẹn phỏng vấn"},
    {u"waiting", u"Chờ phản hồi"},
    {u"success", u"Thành công"},
    {u"not_suitable", u"Không phù hợp"},
    {u"cancelled_spam", u"Hủy/Spam"},
};

// Indexed by LeadPhoneFilter::Id, so a row moved or added without the same change in the enum
// gives wrong keys and labels.
constexpr KeyLabel kPhoneFilters[] = {
    {u"all", u"Tất cả"},
    {u"has_phone", u"Có SĐT"},
    {u"no_phone", u"Chưa có SĐT"},
};

// A text "true" or the number 1 gives false, so rights read through this stay off unless a real
// JSON true was sent.
bool isJsonTrue(const json::value *value)
{
    return value && value->is_bool() && value->get_bool();
}

// Takes integers sent as numbers or as text, since integerText reads the text form: "12" and 12
// both give 12, while -1 gives nothing.
std::optional<qint64> nonNegativeInteger(const json::value *value)
{
    const std::optional<qint64> number = record::integerText(value);
    return number && *number >= 0 ? number : std::nullopt;
}

std::optional<qint64> positiveInteger(const json::value *value)
{
    const std::optional<qint64> number = nonNegativeInteger(value);
    return number && *number > 0 ? number : std::nullopt;
}

// Checks the shape only, not the calendar: "2024-13-45" passes. The text is not trimmed, and \z
// also refuses a trailing line break.
std::optional<QString> dateText(const json::value *value)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{4}-[0-9]{2}-[0-9]{2}\\z"));
    const std::optional<QString> t = text(value);
    return t && pattern.match(*t).hasMatch() ? t : std::nullopt;
}

// An explicit has_phone of false wins over any number present. Otherwise the first candidate that
// normalises is taken, so an unusable "phone_normalized" still lets "phone" be tried.
std::optional<QString> leadPhone(const json::object &map)
{
    if (const json::value *flag = map.if_contains("has_phone"); flag && flag->is_bool() && !flag->get_bool())
        return std::nullopt;
    for (std::string_view key : {"phone_normalized", "phone", "normalized_phone"}) {
        if (const std::optional<QString> candidate = text(map.if_contains(key))) {
            if (std::optional<QString> phone = VietnamesePhone::normalize(*candidate))
                return phone;
        }
    }
    return std::nullopt;
}

std::optional<QString> leadConversationId(const json::object &map)
{
    // Up to 20 digits can exceed 64 bits, so the id is kept as text. "0" and "007" do not match.
    static const QRegularExpression pattern(QStringLiteral("\\A[1-9][0-9]{0,19}\\z"));
    // An explicit null means the lead has no conversation, whatever the stage says.
    const json::value *value = map.contains("conversation_id") ? map.if_contains("conversation_id") : map.if_contains("stage_conversation_id");
    const std::optional<QString> t = text(value);
    if (!t)
        return std::nullopt;
    const QString trimmed = t->trimmed();
    return pattern.match(trimmed).hasMatch() ? std::optional<QString>(trimmed) : std::nullopt;
}

std::vector<json::object> leadTimeline(const json::object &map)
{
    // An absent or null timeline is an empty one. Items that are not objects are dropped, so a
    // lead written back may hold fewer entries than it was read from.
    std::vector<json::object> items;
    const json::value *value = record::present(map, "timeline");
    if (!value)
        return items;
    if (!value->is_array())
        throw rt::TypeError(QStringLiteral("Lead timeline is not a list"));
    for (const json::value &item : value->get_array()) {
        if (item.is_object())
            items.push_back(item.get_object());
    }
    return items;
}

} // namespace

// ---- LeadStage ----

QList<LeadStage> LeadStage::values()
{
    return {newLead, consulting, followUp, contacted, interview, waitingResponse, converted, unqualified, closed};
}

QString LeadStage::key() const
{
    return QString::fromUtf16(kStages[std::size_t(m_id)].key);
}

QString LeadStage::label() const
{
    return QString::fromUtf16(kStages[std::size_t(m_id)].label);
}

std::optional<LeadStage> LeadStage::fromKey(const json::value *value)
{
    return fromKey(record::textOr(value, QString()));
}

// Compares with the keys, not the member names: " Callback " becomes "callback" and gives
// followUp, while "followUp" matches nothing. An absent value arrives as an empty text, which
// equals no key.
std::optional<LeadStage> LeadStage::fromKey(const QString &text)
{
    const QString key = text.trimmed().toLower();
    for (LeadStage stage : values()) {
        if (stage.key() == key)
            return stage;
    }
    return std::nullopt;
}

// ---- LeadPhoneFilter ----

QList<LeadPhoneFilter> LeadPhoneFilter::values()
{
    return {all, hasPhone, noPhone};
}

QString LeadPhoneFilter::key() const
{
    return QString::fromUtf16(kPhoneFilters[std::size_t(m_id)].key);
}

QString LeadPhoneFilter::label() const
{
    return QString::fromUtf16(kPhoneFilters[std::size_t(m_id)].label);
}

// ---- Lead ----

Lead Lead::fromJson(const json::object &map)
{
    // Starts with the defaults declared in LeadData; several lines below pass the current field as
    // the fallback, so those defaults are stated in one place.
    Data l;
    l.id = record::textOr(firstOf(map, {"id", "lead_id"}), QString());
    // Only JSON strings count as names here, and they come back trimmed; a blank display_name
    // moves on to the next key.
    l.name = record::firstNonBlankText(map, {"display_name", "name", "customer_name"}).value_or(l.name);
    l.phone = leadPhone(map);
    l.status = record::textOr(record::present(map, "status"), l.status);
    // firstOf chooses by presence, not by meaning: a non-null stage_key that names no known stage
    // leaves the stage absent, and status is not tried.
    l.stage = LeadStage::fromKey(firstOf(map, {"stage_key", "status"}));
    l.stageName = text(map.if_contains("stage_name"));
    l.stageConversationId = record::integerText(map.if_contains("stage_conversation_id"));
    l.conversationId = leadConversationId(map);
    l.stageLockVersion = record::integerText(map.if_contains("stage_lock_version"));
    l.canUpdateStage = isJsonTrue(map.if_contains("can_update_stage"));
    l.createdAt = parseApiTime(map.if_contains("created_at"));
    l.sourceName = text(firstOf(map, {"source_name", "source"}));
    l.ownerName = text(map.if_contains("owner_name"));
    l.avatarUrl = text(map.if_contains("avatar_url"));
    l.email = text(firstOf(map, {"email_normalized", "email"}));
    l.campaign = text(map.if_contains("campaign"));
    l.positionName = text(map.if_contains("position_name"));
    l.timeline = leadTimeline(map);
    // Uses the first of the three that is not null; if it gives no time, updatedAt stays at the
    // epoch, so the field always holds a valid date unless the parser itself returns an invalid
    // one.
    l.updatedAt = parseApiTime(firstOf(map, {"cursor_at", "last_interaction_at", "updated_at"})).value_or(l.updatedAt);
    return Lead(std::move(l));
}

json::object Lead::toJson() const
{
    const Data &l = **this;
    json::object map;
    map["id"] = jsonString(l.id);
    map["name"] = jsonString(l.name);
    map["phone"] = jsonText(l.phone);
    map["status"] = jsonString(l.status);
    // With stage_key left out, fromJson derives the stage from status instead.
    if (l.stage)
        map["stage_key"] = jsonString(l.stage->key());
    putWhenPresent(map, "stage_name", l.stageName);
    putWhenPresent(map, "stage_conversation_id", l.stageConversationId);
    // Written even when absent, as null. With stage_conversation_id 7 and no conversation, leaving
    // this member out would make fromJson take "7" as the conversation id.
    map["conversation_id"] = jsonText(l.conversationId);
    putWhenPresent(map, "stage_lock_version", l.stageLockVersion);
    map["can_update_stage"] = l.canUpdateStage;
    if (l.createdAt)
        map["created_at"] = jsonTime(l.createdAt);
    map["source_name"] = jsonText(l.sourceName);
    map["owner_name"] = jsonText(l.ownerName);
    map["avatar_url"] = jsonText(l.avatarUrl);
    map["email"] = jsonText(l.email);
    map["campaign"] = jsonText(l.campaign);
    map["position_name"] = jsonText(l.positionName);
    json::array timeline;
    timeline.reserve(l.timeline.size());
    // Copies each item, since the shared data is const and other holders of the lead may still
    // read it.
    for (const json::object &item : l.timeline)
        timeline.emplace_back(item);
    map["timeline"] = std::move(timeline);
    // Holds whichever of the three source times fromJson chose; cursor_at and last_interaction_at
    // are not written, so this one is found on reading back.
    map["updated_at"] = jsonTime(l.updatedAt);
    return map;
}

// ---- Conversion ----

LeadConversionRecord LeadConversionRecord::fromJson(const json::object &map)
{
    LeadConversionRecord conversion;
    // A company id of 0 counts as absent, whereas a version of 0 is kept below.
    conversion.companyId = positiveInteger(map.if_contains("company_id"));
    conversion.companyName = text(map.if_contains("company_name"));
    conversion.startDate = dateText(map.if_contains("start_date"));
    conversion.status = record::textOr(map.if_contains("status"), QString());
    conversion.conversionVersion = nonNegativeInteger(map.if_contains("version"));
    return conversion;
}

LeadConversionContext LeadConversionContext::fromJson(const json::object &map)
{
    LeadConversionContext context;
    if (const json::value *companies = map.if_contains("companies"); companies && companies->is_array()) {
        for (const json::value &item : companies->get_array()) {
            if (!item.is_object())
                continue;
            const std::optional<qint64> id = positiveInteger(item.get_object().if_contains("id"));
            const json::value *name = item.get_object().if_contains("name");
            // A company needs both a positive id and a string name, because the option has no way
            // to mark either as missing; one bad entry is skipped without losing the others.
            if (!id || !name || !name->is_string())
                continue;
            const QString trimmed = record::textOr(name, QString()).trimmed();
            if (!trimmed.isEmpty())
                context.companies.append(LeadCompanyOption{*id, trimmed});
        }
    }
    context.canConvert = isJsonTrue(map.if_contains("can_convert"));
    context.canEdit = isJsonTrue(map.if_contains("can_edit"));
    context.defaultCompanyId = positiveInteger(map.if_contains("default_company_id"));
    context.defaultCompanyName = text(map.if_contains("default_company_name"));
    context.startDate = dateText(map.if_contains("start_date"));
    // An empty object still makes a conversion record, with an empty status and no other fields;
    // null or another type leaves the conversion absent.
    if (const json::value *conversion = map.if_contains("conversion"); conversion && conversion->is_object())
        context.conversion = LeadConversionRecord::fromJson(conversion->get_object());
    // Stricter than Lead::fromJson, which keeps any integer for these two: here 0 is no
    // conversation and a negative lock version is dropped.
    context.stageConversationId = positiveInteger(map.if_contains("stage_conversation_id"));
    context.stageLockVersion = nonNegativeInteger(map.if_contains("stage_lock_version"));
    return context;
}

} // namespace vudar
