#pragma once

#include "core/models/lead.h"
#include "core/network/api_client.h"
#include "core/network/read_through_cache.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

// One page of the lead list.
struct LeadPage {
    QList<Lead> items;
    std::optional<QString> nextCursor;
    bool fromSnapshot = false;
    std::optional<QDateTime> snapshotAt;
    // "meta"."total" when it reads as an integer.
    std::optional<qint64> total;
};

// The branch and the session a conversion was opened for: the request is bound to both.
struct LeadConversionBranchScope {
    qint64 branchId = 0;
    QString credentialGeneration;
    QString principal;
};

// The backend's recruitment leads: the list (through the read-through cache), one lead, stage
// changes under the lead's optimistic lock, follow-ups, the lead's 360 profile and the conversion
// into a worker of a client company. Leads read or changed are copied into the local database
// when a session is stored. Answers that do not echo the scope, filter, stage or branch asked for
// are refused. UI thread only.
class LeadRepository {
public:
    // The same instance (copies share it), not merely an equal one.
    bool isSameAs(const LeadRepository &other) const { return m_core == other.m_core; }

    static inline const QString branchScopeHeader = QStringLiteral("X-VUR-Branch-Crm-Scope");

    LeadRepository(std::shared_ptr<ApiClient> client, std::shared_ptr<LocalDatabase> database, SecureTokenStore store,
                   ReadThroughCache::Options cacheOptions = {});

    QCoro::Task<LeadPage> listPage(bool createdToday, LeadPhoneFilter phoneFilter, QString readScope, QString search,
                                   std::optional<QString> cursor = std::nullopt) const;
    // The lead as the server answers; an answer for another lead is returned but not stored, and
    // each caller refuses it in its own words.
    QCoro::Task<Lead> detail(QString leadId, QString readScope) const;
    QCoro::Task<Lead> updateStage(Lead lead, LeadStage stage) const;

    QCoro::Task<> createFollowup(QString conversationId, QDateTime dueAt, QString title) const;
    QCoro::Task<> updateFollowup(QString conversationId, QString followupId, QString status) const;

    QCoro::Task<boost::json::object> lead360(QString conversationId) const;
    QCoro::Task<boost::json::object> saveLead360(QString conversationId, boost::json::object changes) const;

    QCoro::Task<LeadConversionContext> conversionContext(QString leadId,
                                                         std::optional<LeadConversionBranchScope> scope = std::nullopt) const;
    QCoro::Task<LeadConversionContext> saveConversion(QString leadId, std::optional<LeadConversionBranchScope> scope,
                                                      std::optional<QString> cccd, qint64 companyId,
                                                      LeadConversionContext current, std::optional<QString> reason,
                                                      QString startDate) const;

private:
    struct Core;
    static QCoro::Task<AuthSessionPtr> storedSession(SecureTokenStore store);
    static QCoro::Task<LeadPage> listPageNow(std::shared_ptr<Core> core, bool createdToday, LeadPhoneFilter phoneFilter,
                                             QString readScope, QString search, std::optional<QString> cursor);
    static QCoro::Task<Lead> detailNow(std::shared_ptr<Core> core, QString leadId, QString readScope);
    static QCoro::Task<Lead> updateStageNow(std::shared_ptr<Core> core, Lead lead, LeadStage stage);
    static QCoro::Task<> sendNow(std::shared_ptr<Core> core, QByteArray method, QString path, boost::json::object body);
    static QCoro::Task<boost::json::object> profileNow(std::shared_ptr<Core> core, QByteArray method, QString path,
                                                       std::optional<boost::json::object> body);
    static QCoro::Task<LeadConversionContext> conversionNow(std::shared_ptr<Core> core, QByteArray method, QString leadId,
                                                            std::optional<LeadConversionBranchScope> scope,
                                                            std::optional<boost::json::object> body);

    std::shared_ptr<Core> m_core;
};

} // namespace vudar
