#pragma once

#include "core/models/shared_record.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <vector>

namespace vudar {

// The recruitment pipeline's stages, in order; `key` is the server's value.
class LeadStage {
public:
    enum class Id { newLead, consulting, followUp, contacted, interview, waitingResponse, converted, unqualified, closed };

    constexpr LeadStage(Id id = Id::newLead) : m_id(id) {}

    static const LeadStage newLead;
    static const LeadStage consulting;
    static const LeadStage followUp;
    static const LeadStage contacted;
    static const LeadStage interview;
    static const LeadStage waitingResponse;
    static const LeadStage converted;
    static const LeadStage unqualified;
    static const LeadStage closed;

    // Every stage, in pipeline order.
    static QList<LeadStage> values();

    constexpr Id id() const { return m_id; }
    constexpr bool operator==(const LeadStage &) const = default;

    QString key() const;
    QString label() const;

    // The stage whose key is the value's text, trimmed, in any case; member names are no keys.
    static std::optional<LeadStage> fromKey(const boost::json::value *value);
    static std::optional<LeadStage> fromKey(const QString &text);

private:
    Id m_id;
};

inline constexpr LeadStage LeadStage::newLead{LeadStage::Id::newLead};
inline constexpr LeadStage LeadStage::consulting{LeadStage::Id::consulting};
inline constexpr LeadStage LeadStage::followUp{LeadStage::Id::followUp};
inline constexpr LeadStage LeadStage::contacted{LeadStage::Id::contacted};
inline constexpr LeadStage LeadStage::interview{LeadStage::Id::interview};
inline constexpr LeadStage LeadStage::waitingResponse{LeadStage::Id::waitingResponse};
inline constexpr LeadStage LeadStage::converted{LeadStage::Id::converted};
inline constexpr LeadStage LeadStage::unqualified{LeadStage::Id::unqualified};
inline constexpr LeadStage LeadStage::closed{LeadStage::Id::closed};

// The lead list's phone filter; every key but that of `all` is sent as "phone_filter".
class LeadPhoneFilter {
public:
    enum class Id { all, hasPhone, noPhone };

    constexpr LeadPhoneFilter(Id id = Id::all) : m_id(id) {}

    static const LeadPhoneFilter all;
    static const LeadPhoneFilter hasPhone;
    static const LeadPhoneFilter noPhone;

    static QList<LeadPhoneFilter> values();

    constexpr Id id() const { return m_id; }
    constexpr bool operator==(const LeadPhoneFilter &) const = default;

    QString key() const;
    QString label() const;

private:
    Id m_id;
};

inline constexpr LeadPhoneFilter LeadPhoneFilter::all{LeadPhoneFilter::Id::all};
inline constexpr LeadPhoneFilter LeadPhoneFilter::hasPhone{LeadPhoneFilter::Id::hasPhone};
inline constexpr LeadPhoneFilter LeadPhoneFilter::noPhone{LeadPhoneFilter::Id::noPhone};

// The fields of a lead.
struct LeadData {
    QString id;
    QString name = QStringLiteral("Lead");
    // Normalised; absent when the server says there is none, even with a number present.
    std::optional<QString> phone;
    QString status = QStringLiteral("new");
    std::optional<LeadStage> stage;
    std::optional<QString> stageName;
    std::optional<qint64> stageConversationId;
    // 1 to 20 digits without a leading zero.
    std::optional<QString> conversationId;
    std::optional<qint64> stageLockVersion;
    bool canUpdateStage = false;
    std::optional<QDateTime> createdAt;
    std::optional<QString> sourceName;
    std::optional<QString> ownerName;
    std::optional<QString> avatarUrl;
    std::optional<QString> email;
    std::optional<QString> campaign;
    std::optional<QString> positionName;
    std::vector<boost::json::object> timeline;
    QDateTime updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
};

// A contact being worked towards a hire; shared and immutable (SharedRecord).
class Lead : public SharedRecord<LeadData> {
public:
    using Data = LeadData;

    // The lead of an empty map.
    Lead() = default;
    explicit Lead(Data data) : SharedRecord(std::move(data)) {}

    // Throws rt::TypeError when "timeline" is there and not a list; anything else unexpected
    // falls back to the defaults.
    static Lead fromJson(const boost::json::object &map);
    // For the local database; fromJson reads it back.
    boost::json::object toJson() const;
};

// A client company a lead may be converted into.
struct LeadCompanyOption {
    qint64 id = 0;
    QString name;
};

// The lead's existing conversion.
struct LeadConversionRecord {
    std::optional<qint64> companyId;
    std::optional<QString> companyName;
    // yyyy-MM-dd.
    std::optional<QString> startDate;
    QString status;
    std::optional<qint64> conversionVersion;

    static LeadConversionRecord fromJson(const boost::json::object &map);
};

// What the server allows and proposes for converting a lead. Never fails on malformed members.
struct LeadConversionContext {
    QList<LeadCompanyOption> companies;
    bool canConvert = false;
    bool canEdit = false;
    std::optional<qint64> defaultCompanyId;
    std::optional<QString> defaultCompanyName;
    std::optional<QString> startDate;
    std::optional<LeadConversionRecord> conversion;
    std::optional<qint64> stageConversationId;
    std::optional<qint64> stageLockVersion;

    static LeadConversionContext fromJson(const boost::json::object &map);
};

} // namespace vudar
