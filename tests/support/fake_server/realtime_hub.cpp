/*
 * Keeps the inbox websocket clients and pushes events to them. A socket enters through adopt, must
 * spend a ticket from issueTicket in its first frame, and from then on counts as ready and
 * receives what publish sends to its user. Published events get consecutive ids from one cursor
 * and stay in a bounded log, which authenticate reads to replay what a returning client missed.
 * Personal Zalo hints go past the log and reach only sockets that subscribed.
 */
#include "support/fake_server/realtime_hub.h"

#include <QRandomGenerator>

#include <boost/json/parse.hpp>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Events kept for replay; publish drops the oldest beyond this number.
constexpr std::size_t kLogLength = 500;
// Closed with this when the first frame is not a valid authenticate frame.
const auto kUnauthorized = QWebSocketProtocol::CloseCode(4401);

} // namespace

// The hub holds a reference to data, so data must outlive it. Events raise the cursor by one, so a
// restarted hub begins above the old ids as long as fewer events than milliseconds have passed.
RealtimeHub::RealtimeHub(const DemoData &data, QObject *parent)
    : QObject(parent), m_data(data), m_cursor(QDateTime::currentMSecsSinceEpoch())
{
}

QString RealtimeHub::issueTicket(const DemoUser &user, const QDateTime &now)
{
    // The company inbox form: "rtinb2." and 200 to 890 URL-safe characters.
    QByteArray bytes(180, Qt::Uninitialized);
    // fillRange writes whole 32-bit words, so the byte count must be a multiple of 4: 180 bytes
    // are 45 words. In Base64 they become 240 characters, with no padding to drop.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QString ticket = QStringLiteral("rtinb2.")
        + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // Expired tickets are swept whenever a new one is issued, so those that were never used do not
    // pile up.
    m_tickets.removeIf([&now](const auto &entry) { return entry.value().expiresAt <= now; });
    m_tickets.insert(ticket, Ticket{user.id, now.addSecs(60)});
    return ticket;
}

// The client starts without a user and gets no events until it authenticates. The handlers capture
// the socket rather than the Client, because entries move when the vector grows or shrinks.
void RealtimeHub::adopt(FakeSocket *socket)
{
    m_clients.push_back(Client{socket, nullptr, false});
    connect(socket, &FakeSocket::textReceived, this, [this, socket](const QString &text) { received(socket, text); });
    connect(socket, &FakeSocket::disconnected, this, [this, socket] {
        std::erase_if(m_clients, [socket](const Client &c) { return c.socket == socket || c.socket.isNull(); });
        // A long-running server would otherwise keep every socket it ever accepted.
        socket->deleteLater();
    });
}

void RealtimeHub::received(FakeSocket *socket, const QString &text)
{
    auto client = std::find_if(m_clients.begin(), m_clients.end(), [socket](const Client &c) { return c.socket == socket; });
    if (client == m_clients.end())
        return;
    // With an error code, malformed JSON is reported here instead of thrown through the signal
    // handler.
    boost::system::error_code error;
    json::value value = json::parse(text.toStdString(), error);
    if (error || !value.is_object()) {
        socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("frames are JSON maps"));
        return;
    }
    const json::object &frame = value.get_object();
    const json::value *type = frame.if_contains("type");
    // The view points into value, so value must live as long as kind is used. A missing or
    // non-string type becomes an empty kind, which closes a new socket and is ignored on a ready
    // one.
    const std::string_view kind = type && type->is_string() ? std::string_view(type->get_string()) : std::string_view();
    if (!client->user) {
        if (kind == "authenticate")
            authenticate(*client, frame);
        else
            socket->close(kUnauthorized, QStringLiteral("authenticate first"));
        return;
    }
    if (kind == "ping") {
        socket->sendJson(json::object{{"type", "pong"}});
        return;
    }
    // Subscribing twice has no further effect, and no reply is sent. Other sources and unknown
    // kinds are ignored.
    const json::value *source = frame.if_contains("source");
    if ((kind == "subscribe" || kind == "unsubscribe") && source && source->is_string() && source->get_string() == "zalo_personal")
        client->zaloSubscribed = kind == "subscribe";
}

void RealtimeHub::authenticate(Client &client, const json::object &frame)
{
    const json::value *ticketValue = frame.if_contains("ticket");
    const QString ticket = ticketValue && ticketValue->is_string()
        ? QString::fromUtf8(ticketValue->get_string().data(), qsizetype(ticketValue->get_string().size()))
        : QString();
    const auto found = m_tickets.constFind(ticket);
    // The user is looked up before the erase below, which invalidates found. A ticket is already
    // expired at the exact moment of expiresAt.
    const DemoUser *user = found == m_tickets.constEnd() || found->expiresAt <= QDateTime::currentDateTimeUtc()
        ? nullptr
        : m_data.userById(found->userId);
    // A known ticket is spent on its first use even when it turns out to be expired, so it cannot
    // be tried again.
    if (found != m_tickets.constEnd())
        m_tickets.erase(found);
    if (!user) {
        client.socket->close(kUnauthorized, QStringLiteral("invalid ticket"));
        return;
    }
    client.user = user;

    const json::value *cursorValue = frame.if_contains("cursor");
    const qint64 cursor = cursorValue && cursorValue->is_int64() ? cursorValue->get_int64() : 0;
    json::object ready{{"type", "ready"}, {"cursor", m_cursor}};
    // If the log holds ids 1001 to 1500, cursor 1000 is replayed from 1001, but cursor 999 asks
    // for a resync because event 1000 is gone. A missing or non-integer cursor counts as 0 and
    // gets a plain ready.
    if (cursor > 0 && cursor < m_cursor) {
        // Replay what the client missed, when the log still reaches back that far.
        if (!m_log.empty() && m_log.front().id <= cursor + 1) {
            for (const Logged &logged : m_log)
                if (logged.id > cursor && logged.users.contains(user->id))
                    client.socket->sendJson(logged.frame);
        } else {
            ready["resync_required"] = true;
        }
    } else if (cursor > m_cursor) {
        // The client is ahead of this hub, so its position means nothing here and it has to load
        // afresh.
        ready["resync_required"] = true;
    }
    // Sent after the replayed frames, so ready marks the end of the catch-up.
    client.socket->sendJson(ready);
}

qint64 RealtimeHub::publish(const QString &type, json::object data, const std::function<bool(const DemoUser &)> &audience)
{
    Logged logged;
    logged.id = ++m_cursor;
    logged.frame = json::object{{"id", logged.id}, {"type", jsonText(type)}, {"data", std::move(data)}};
    // The audience is settled now for all users, connected or not, so that a later replay reaches
    // the same people without calling the function again.
    for (const DemoUser &user : m_data.users)
        if (!audience || audience(user))
            logged.users.insert(user.id);
    for (const Client &client : m_clients)
        if (client.socket && client.user && logged.users.contains(client.user->id))
            client.socket->sendJson(logged.frame);
    m_log.push_back(std::move(logged));
    if (m_log.size() > kLogLength)
        m_log.pop_front();
    return m_cursor;
}

// Nothing is logged and the cursor does not move, so a socket that is away misses the hint for
// good.
int RealtimeHub::publishPersonalZaloChange()
{
    int sent = 0;
    for (const Client &client : m_clients) {
        if (client.socket && client.user && client.zaloSubscribed) {
            client.socket->sendJson(json::object{{"type", "personal_zalo_changed"}});
            ++sent;
        }
    }
    return sent;
}

int RealtimeHub::readySockets() const
{
    return int(std::count_if(m_clients.begin(), m_clients.end(), [](const Client &c) { return c.socket && c.user; }));
}

// A user with two ready sockets appears once here but counts twice in readySockets.
QSet<QString> RealtimeHub::connectedUsers() const
{
    QSet<QString> users;
    for (const Client &client : m_clients)
        if (client.socket && client.user)
            users.insert(client.user->id);
    return users;
}

} // namespace vudar::testing::demo
