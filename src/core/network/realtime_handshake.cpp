/*
 * Checks the server's answer to a ticket request and builds from it what a socket needs to open:
 * the address, the subprotocol and the first message to send. Each builder throws
 * rt::FormatException on a refusal, so a caller gets a complete handshake or none. fromTicket()
 * serves the inbox and puts the ticket in the address or in that message, depending on the backend
 * profile; the room and lead distribution builders accept the company profile only and use the
 * message. The room builders share internalData() and roomHandshake(), and authenticateText()
 * turns the stored message into text.
 */
#include "core/network/realtime_handshake.h"

#include "core/models/json_readers.h"

#include "runtime/errors.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <boost/json/serialize.hpp>

namespace vudar {

namespace json = boost::json;

namespace {

[[noreturn]] void refuse(const QString &message)
{
    throw rt::FormatException(message);
}

const json::value *member(const json::object &map, std::string_view key)
{
    return map.if_contains(key);
}

// A missing key, null and a non-string all give nullopt, which compares unequal to any text. That
// lets callers write textMember(...) != expected without a separate check for presence.
std::optional<QString> textMember(const json::object &map, std::string_view key)
{
    const json::value *value = member(map, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const json::string &text = value->get_string();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The "data" map of an envelope whose "ok" is true.
const json::object *envelopeData(const std::optional<json::value> &body)
{
    if (!body || !body->is_object())
        return nullptr;
    const json::object &map = body->get_object();
    const json::value *ok = member(map, "ok");
    if (!ok || !ok->is_bool() || !ok->get_bool())
        return nullptr;
    const json::value *data = member(map, "data");
    return data && data->is_object() ? &data->get_object() : nullptr;
}

std::optional<QUrl> parseAddress(const QString &text)
{
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// An instant that names its zone: a trailing "Z" or a numeric offset. A time without one would be
// read in some zone the server never meant.
std::optional<QDateTime> zonedInstant(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(\A\d{4}-\d{2}-\d{2}[Tt ]\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?([Zz]|[+-]\d{2}(:?\d{2})?)\z)"));
    // The pattern checks the shape only; a date with month 13 passes it and is refused by
    // isValid() below.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    QString iso = text;
    // The pattern guarantees a separator at index 10, where a space or "t" becomes "T". So
    // "2030-01-02 03:04:05+07:00" is read with a "T" and ends as 2030-01-01 20:04:05 UTC.
    iso[10] = u'T';
    if (iso.endsWith(u'z'))
        iso[iso.size() - 1] = u'Z';
    const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

json::object authenticateFrame(const QString &ticket, qint64 cursor)
{
    json::object frame;
    frame["type"] = "authenticate";
    frame["ticket"] = ticket.toStdString();
    frame["cursor"] = cursor;
    return frame;
}

} // namespace

QLatin1StringView RealtimeHandshake::ticketPrefix(TicketKind kind)
{
    // Fixed by the ticket issuer; compared exactly.
    switch (kind) {
    case TicketKind::companyInbox:
        return QLatin1StringView("rtinb2");
    case TicketKind::internalRoom:
        return QLatin1StringView("rtirm1");
    case TicketKind::branchRoom:
        return QLatin1StringView("rtbrm1");
    case TicketKind::leadDistribution:
        return QLatin1StringView("rtld01");
    }
    return {};
}

bool RealtimeHandshake::isTicketOfKind(const QString &ticket, TicketKind kind)
{
    qsizetype minimum = 64;
    qsizetype maximum = 64;
    switch (kind) {
    case TicketKind::companyInbox:
        minimum = 200;
        maximum = 890;
        break;
    case TicketKind::leadDistribution:
        minimum = 200;
        maximum = 850;
        break;
    case TicketKind::internalRoom:
    case TicketKind::branchRoom:
        break;
    }
    const QLatin1StringView prefix = ticketPrefix(kind);
    if (!ticket.startsWith(prefix) || ticket.size() <= prefix.size() || ticket.at(prefix.size()) != u'.')
        return false;
    // Counts what follows the dot. A room ticket thus has exactly 6 + 1 + 64 = 71 characters, and
    // a company inbox ticket at most 6 + 1 + 890 = 897, within the 900 that fromTicket() allows.
    const qsizetype runLength = ticket.size() - prefix.size() - 1;
    if (runLength < minimum || runLength > maximum)
        return false;
    for (qsizetype i = prefix.size() + 1; i < ticket.size(); ++i) {
        const char16_t c = ticket.at(i).unicode();
        const bool urlSafe = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                             c == u'-' || c == u'_';
        if (!urlSafe)
            return false;
    }
    return true;
}

RealtimeHandshake RealtimeHandshake::fromTicket(const AppConfig &config, const json::object &answer, qint64 cursor)
{
    const std::optional<QString> ticket = textMember(answer, "ticket");
    std::optional<QUrl> address;
    const json::value *url = member(answer, "url");
    // An absent or null url falls back to the configured address. A url that is not text leaves
    // address empty and is refused below, not replaced by the fallback.
    if (url && !url->is_null()) {
        if (url->is_string())
            address = parseAddress(*textMember(answer, "url"));
    } else {
        address = parseAddress(config.realtimeUri().toString());
    }
    if (!ticket || ticket->isEmpty() || ticket->size() > 900 || !address || !config.acceptsRealtimeUri(*address))
        refuse(invalidEndpointMessage);

    // A cursor out of range is replaced by 0 and does not refuse the ticket.
    if (cursor < 0 || cursor > maxCursor)
        cursor = 0;

    const json::value *protocol = member(answer, "protocol");
    RealtimeHandshake handshake;
    if (config.profile() == BackendProfile::zoviri) {
        if (protocol && !protocol->is_null())
            refuse(unsupportedSourceMessage);
        // The ticket travels in the address; nothing else of a query may ride along with it.
        QUrl target = *address;
        // One arg() call fills both places in a single pass. With chained calls, a "/" in the
        // ticket would be encoded to %2F, and the second call would take its %2 for the cursor's
        // place. The encoding also keeps a "&" in the ticket from starting another parameter.
        target.setQuery(QStringLiteral("ticket=%1&cursor=%2")
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(*ticket)), QString::number(cursor)));
        handshake.url = target;
        return handshake;
    }

    const std::optional<QString> protocolText = textMember(answer, "protocol");
    // The ticket's form is tested only from here on, because the zoviri branch above takes any
    // non-empty ticket of up to 900 characters.
    if (protocolText != inboxProtocol || address->path() != u"/inbox-ws" ||
        !isTicketOfKind(*ticket, TicketKind::companyInbox))
        refuse(companyUnavailableMessage);
    handshake.url = *address;
    handshake.protocols = {inboxProtocol};
    handshake.authenticateMessage = authenticateFrame(*ticket, cursor);
    return handshake;
}

namespace {

RealtimeHandshake roomHandshake(const AppConfig &config, const json::object &data, RealtimeHandshake::TicketKind kind,
                                const QDateTime &now)
{
    const std::optional<QString> ticket = textMember(data, "ticket");
    const std::optional<QString> expiresText = textMember(data, "expires_at");
    const std::optional<QDateTime> expires = expiresText ? zonedInstant(*expiresText) : std::nullopt;
    const std::optional<QString> urlText = textMember(data, "url");
    const std::optional<QUrl> address = urlText ? parseAddress(*urlText) : std::nullopt;

    // The order of the terms matters: each optional is tested before it is dereferenced. Unlike in
    // fromTicket(), a missing url has no fallback here, and a ticket that expires exactly at now
    // is already refused.
    const bool valid = config.profile() == BackendProfile::company && ticket &&
                       RealtimeHandshake::isTicketOfKind(*ticket, kind) && expires && *expires > now && address &&
                       address->path() == u"/inbox-ws" && config.acceptsRealtimeUri(*address) &&
                       BackendProfile::company.acceptsSocketOrigin(*address);
    if (!valid)
        refuse(RealtimeHandshake::invalidRoomTicketMessage);

    RealtimeHandshake handshake;
    handshake.url = *address;
    handshake.protocols = {RealtimeHandshake::internalProtocol};
    handshake.authenticateMessage = authenticateFrame(*ticket, 0);
    return handshake;
}

// The returned reference points into body, which must outlive it. A missing "protocol" is refused
// like a wrong one.
const json::object &internalData(const std::optional<json::value> &body)
{
    const json::object *data = envelopeData(body);
    if (!data || textMember(*data, "protocol") != RealtimeHandshake::internalProtocol)
        refuse(RealtimeHandshake::roomUnavailableMessage);
    return *data;
}

} // namespace

RealtimeHandshake RealtimeHandshake::internalRoom(const AppConfig &config, const std::optional<json::value> &body,
                                                  const QDateTime &now)
{
    return roomHandshake(config, internalData(body), TicketKind::internalRoom, now);
}

RealtimeHandshake RealtimeHandshake::branchRoom(const AppConfig &config, const std::optional<json::value> &body,
                                                qint64 branchId, const QString &userId, const QDateTime &now)
{
    const json::object &data = internalData(body);
    // The answer must name the branch and user that were asked for; with branchId 7, an answer for
    // branch 8 is refused before its ticket is looked at.
    if (!isJsonIntegerEqual(member(data, "branch_internal_branch_id"), branchId) || textMember(data, "user_id") != userId)
        refuse(roomUnavailableMessage);
    return roomHandshake(config, data, TicketKind::branchRoom, now);
}

RealtimeHandshake RealtimeHandshake::leadDistribution(const AppConfig &config, const std::optional<json::value> &body,
                                                      qint64 branchId, qint64 pageId)
{
    // The address is the configured one with its path replaced; a url in the answer is not read.
    QUrl address = config.realtimeUri();
    address.setPath(QStringLiteral("/inbox-ws"));
    const json::object *data = envelopeData(body);
    const std::optional<QString> ticket = data ? textMember(*data, "ticket") : std::nullopt;
    const bool valid = data && textMember(*data, "protocol") == distributionProtocol &&
                       isJsonIntegerEqual(member(*data, "branch_id"), branchId) &&
                       isJsonIntegerEqual(member(*data, "page_id"), pageId) && ticket &&
                       isTicketOfKind(*ticket, TicketKind::leadDistribution) &&
                       config.profile() == BackendProfile::company && config.acceptsRealtimeUri(address);
    if (!valid)
        refuse(invalidDistributionTicketMessage);

    RealtimeHandshake handshake;
    handshake.url = address;
    handshake.protocols = {distributionProtocol};
    handshake.authenticateMessage = authenticateFrame(*ticket, 0);
    return handshake;
}

QString RealtimeHandshake::authenticateText() const
{
    // This is the case for the zoviri profile, whose ticket already travels in the address, so
    // there is no message to send.
    if (!authenticateMessage)
        return {};
    return QString::fromStdString(json::serialize(*authenticateMessage));
}

} // namespace vudar
