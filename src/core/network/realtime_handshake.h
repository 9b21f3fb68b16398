#pragma once

#include "core/config/app_config.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

namespace vudar {

// What is needed to open and authenticate one realtime socket, made only from a ticket answer that
// passed every check: the ticket's form, an address the backend profile allows and the scope it
// was issued for. Every refusal is an rt::FormatException carrying one of the messages below, and
// no socket is opened for it.
struct RealtimeHandshake {
    static inline const QString invalidEndpointMessage = QStringLiteral("Invalid realtime endpoint or credential.");
    static inline const QString unsupportedSourceMessage = QStringLiteral("Unsupported source realtime protocol.");
    static inline const QString companyUnavailableMessage = QStringLiteral("Company realtime protocol is unavailable.");
    static inline const QString roomUnavailableMessage = QStringLiteral("Internal room realtime is unavailable.");
    static inline const QString invalidRoomTicketMessage = QStringLiteral("Invalid internal room realtime ticket.");
    static inline const QString invalidDistributionTicketMessage = QStringLiteral("Invalid Lead distribution realtime ticket.");

    static inline const QString inboxProtocol = QStringLiteral("zoviri.realtime.v2");
    static inline const QString internalProtocol = QStringLiteral("zoviri.internal.v1");
    static inline const QString distributionProtocol = QStringLiteral("zoviri.lead-distribution.v1");

    // The largest cursor the server's JSON numbers carry exactly (2^53 - 1).
    static constexpr qint64 maxCursor = 9007199254740991LL;

    QUrl url;
    // Offered in the upgrade request; empty for the Zoviri-profile inbox.
    QStringList protocols;
    // The first frame after the socket opens; none when the ticket travels in the address.
    std::optional<boost::json::object> authenticateMessage;

    // Inbox socket of either profile. `answer` is the unwrapped ticket answer; `cursor` the stored
    // event cursor (out of range reads as 0).
    static RealtimeHandshake fromTicket(const AppConfig &config, const boost::json::object &answer, qint64 cursor);
    // Company internal room socket; `body` is the raw answer body, none when the status was not 200.
    static RealtimeHandshake internalRoom(const AppConfig &config, const std::optional<boost::json::value> &body,
                                          const QDateTime &now = QDateTime::currentDateTimeUtc());
    // One branch's room socket, issued for `branchId` and `userId`.
    static RealtimeHandshake branchRoom(const AppConfig &config, const std::optional<boost::json::value> &body,
                                        qint64 branchId, const QString &userId,
                                        const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Lead distribution socket of one branch and one page.
    static RealtimeHandshake leadDistribution(const AppConfig &config, const std::optional<boost::json::value> &body,
                                              qint64 branchId, qint64 pageId);

    // The authenticate frame as JSON text; empty without one.
    QString authenticateText() const;

    // The ticket kinds, each with the prefix its issuer gives it.
    enum class TicketKind { companyInbox, internalRoom, branchRoom, leadDistribution };
    static QLatin1StringView ticketPrefix(TicketKind kind);
    // Prefix, a dot and a run of URL-safe Base64 characters of the kind's length.
    static bool isTicketOfKind(const QString &ticket, TicketKind kind);
};

} // namespace vudar
