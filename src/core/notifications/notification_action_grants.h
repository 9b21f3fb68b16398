#pragma once

#include "core/models/auth_session.h"
#include "core/notifications/push_common.h"
#include "core/storage/secure_storage.h"
#include "runtime/cancel_token.h"
#include "runtime/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

class ApiClient;

// A reply or mark-read taken on a notification may run after the stored access token has expired.
// For that the company backend gives each registered device an action grant: a short token that it
// accepts with the device id in place of the access token, for those two actions only. The grant
// is kept in secure storage under a key derived from the session's identity, so a grant of an
// earlier session is never found again. All state lives in secure storage; grant values never
// reach a log.
class NotificationActionGrants {
public:
    struct Grant {
        QString value;
        QDateTime expiresAt;
    };

    // Over the default secure storage, against the company API base.
    explicit NotificationActionGrants(std::shared_ptr<SecureStorage> storage = SecureStorage::platform(),
                                      QUrl companyApiBase = BackendProfile::company.api(),
                                      std::shared_ptr<rt::Clock> clock = rt::Clock::system());

    // The company profile, not a branch director, workspace "1" and a lower-case v4 device id.
    static bool isEligible(const AuthSession &session);
    static QString storageKey(const AuthSession &session);
    static bool isGrantToken(const QString &text);
    // The grant of a stored value or an answer's data: a token of the grant's form and an expiry
    // with a time-zone designator after `now`.
    static std::optional<Grant> grantOf(const boost::json::object &map, const QDateTime &now);

    // Fetches and stores a new grant after a push registration, unless the stored one has more
    // than 30 minutes left. Never fails.
    QCoro::Task<void> refresh(std::shared_ptr<ApiClient> client, AuthSessionPtr session, OwnershipCheck stillRegistered) const;

    // Spends the stored grant on one action (no local id and text for a mark-read). None when the
    // grant does not apply (the caller goes on with its session); an empty map when the grant path
    // was taken and failed; otherwise the answer's data.
    QCoro::Task<std::optional<boost::json::object>> perform(rt::CancelToken cancel, QString conversationId, QString eventId,
                                                           std::optional<QString> localId, QString messageId,
                                                           AuthSessionPtr session, std::optional<QString> text,
                                                           OwnershipCheck stillOwnsSession) const;

    const QUrl &companyApiBase() const { return m_companyApiBase; }

private:
    std::shared_ptr<SecureStorage> m_storage;
    QUrl m_companyApiBase;
    std::shared_ptr<rt::Clock> m_clock;
};

} // namespace vudar
