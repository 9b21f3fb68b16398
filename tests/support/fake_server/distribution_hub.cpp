/*
 * Plays the server side of automatic lead distribution over the shared demo data: JSON answers
 * about pages and policies, and websocket clients that watch one page. Each Facebook page gets its
 * policy at construction, and later answers read that policy together with the staff and
 * conversations as they then stand. A client needs a ticket from issueTicket, is handed in through
 * adopt, and stays unready with page id 0 until its first accepted frame spends that ticket. Only
 * then do announce and close reach it by page. Changing a policy sends nothing by itself, so
 * announce has to be called after the change.
 */
#include "support/fake_server/distribution_hub.h"

#include <QRandomGenerator>

#include <boost/json/parse.hpp>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// How each member of staff shows, in turn: connection and availability.
struct Look {
    // Both strings go out as they stand in the presence_status and availability fields of
    // settings().
    const char *presence;
    const char *availability;
};
constexpr Look kLooks[] = {{"online", "available"}, {"online", "busy"}, {"offline", "available"},
                           {"busy", "available"},   {"offline", "paused"}};

} // namespace

DistributionHub::DistributionHub(DemoData &data, QObject *parent) : QObject(parent), m_data(data)
{
    // Everyone but the last member of staff receives at first; automatic distribution is on for the
    // first page and off for the second.
    bool first = true;
    for (const DemoChannel &channel : m_data.channels) {
        if (channel.channelType != u"facebook_page")
            continue;
        Policy policy;
        policy.active = first;
        // Every page after the first starts inactive with least_load, not just the second.
        policy.mode = first ? QStringLiteral("online_only") : QStringLiteral("least_load");
        // Written as i + 1 < size because size() - 1 would wrap around for an empty staff list.
        // With one employee the policy has no members.
        for (size_t i = 0; i + 1 < m_data.employees.size(); ++i)
            policy.members.insert(m_data.employees[i].id);
        m_policies.insert(channel.id.toLongLong(), policy);
        first = false;
    }
}

json::array DistributionHub::pages(bool withBranchName) const
{
    json::array pages;
    for (const DemoChannel &channel : m_data.channels) {
        if (channel.channelType != u"facebook_page")
            continue;
        json::object page{{"id", channel.id.toLongLong()}, {"name", jsonText(channel.name)}, {"branch_id", m_data.branchId}};
        if (withBranchName)
            page["branch_name"] = jsonText(m_data.branchName);
        pages.push_back(std::move(page));
    }
    return pages;
}

bool DistributionHub::hasPage(qint64 pageId) const
{
    return m_policies.contains(pageId);
}

json::object DistributionHub::settings(std::optional<qint64> branch, std::optional<qint64> pageId) const
{
    // Without a branch the answer says null and each page carries its branch_name instead.
    json::object answer{{"branch_id", branch ? json::value(*branch) : json::value(nullptr)},
                        {"channel_id", pageId ? json::value(*pageId) : json::value(nullptr)},
                        {"pages", pages(!branch)}};
    if (!pageId)
        return answer;
    // value() copies and inserts nothing. An unknown page reads as a default Policy: active,
    // online_only, nobody receiving.
    const Policy policy = m_policies.value(*pageId);
    json::array members;
    for (size_t i = 0; i < m_data.employees.size(); ++i) {
        const DemoEmployee &employee = m_data.employees[i];
        // The looks repeat by position: with five of them, the sixth employee (index 5) is online
        // and available again.
        const Look &look = kLooks[i % std::size(kLooks)];
        int open = 0;
        QDateTime last;
        // Open conversations are counted over all channels, not only the requested page.
        for (const ConversationRow &row : m_data.conversations)
            if (row.assignee == &employee) {
                ++open;
                // An invalid QDateTime sorts before any valid one, so the first dated row replaces
                // the empty start value.
                last = std::max(last, row.createdAt);
            }
        json::object member{{"user_id", employee.id.toLongLong()},
                            {"user_name", jsonText(employee.name)},
                            {"presence_status", look.presence},
                            {"availability", look.availability},
                            {"can_receive", policy.members.contains(employee.id)},
                            {"avatar_url", nullptr},
                            {"open_count", open}};
        if (last.isValid())
            member["last_assigned_at"] = jsonText(apiTime(last));
        members.push_back(std::move(member));
    }
    json::array history;
    for (const ConversationRow &row : m_data.conversations) {
        // History holds the first eight matching rows in data set order; nothing is sorted here.
        if (history.size() >= 8)
            break;
        if (!row.channel || row.channel->id.toLongLong() != *pageId || !row.assignee)
            continue;
        history.push_back(json::object{{"conversation_id", row.id.toLongLong()},
                                       {"employee", jsonText(row.assignee->name)},
                                       {"created_at", jsonText(apiTime(row.createdAt))}});
    }
    answer["policy"] = json::object{{"is_active", policy.active},
                                    {"distribution_mode", jsonText(policy.mode)},
                                    {"members", std::move(members)},
                                    {"history", std::move(history)}};
    return answer;
}

QString DistributionHub::issueTicket(qint64 pageId, const QDateTime &now)
{
    // The distribution form: "rtld01." and 200 to 850 URL-safe characters.
    QByteArray bytes(180, Qt::Uninitialized);
    // 180 bytes are exactly 45 quint32 values, so the whole uninitialized buffer gets filled. They
    // encode to 240 characters, 247 with the prefix. A new size must stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QString ticket = QStringLiteral("rtld01.")
        + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // Expired tickets are swept only here, which keeps unused ones from piling up.
    m_tickets.removeIf([&now](const auto &entry) { return entry.value().expiresAt <= now; });
    m_tickets.insert(ticket, Ticket{pageId, now.addSecs(60)});
    return ticket;
}

void DistributionHub::adopt(FakeSocket *socket)
{
    m_clients.push_back(Client{socket, 0});
    connect(socket, &FakeSocket::textReceived, this, [this, socket](const QString &text) { received(socket, text); });
    connect(socket, &FakeSocket::disconnected, this, [this, socket] {
        std::erase_if(m_clients, [socket](const Client &c) { return c.socket == socket || c.socket.isNull(); });
        // deleteLater, because the socket is still emitting the signal that runs this handler.
        socket->deleteLater();
    });
}

json::object DistributionHub::frame(const char *type, qint64 pageId) const
{
    return json::object{{"type", type}, {"page_id", pageId}, {"branch_id", m_data.branchId}};
}

void DistributionHub::received(FakeSocket *socket, const QString &text)
{
    auto client = std::find_if(m_clients.begin(), m_clients.end(), [socket](const Client &c) { return c.socket == socket; });
    // Only the first accepted frame counts; whatever a ready client sends later is ignored.
    if (client == m_clients.end() || client->pageId != 0)
        return;
    boost::system::error_code error;
    const json::value value = json::parse(text.toStdString(), error);
    const json::object *map = error ? nullptr : value.if_object();
    const json::value *ticket = map ? map->if_contains("ticket") : nullptr;
    const QString key = ticket && ticket->is_string() ? QString::fromStdString(std::string(ticket->get_string())) : QString();
    const auto found = m_tickets.constFind(key);
    // All refusals share one close code and reason. The end check must come before found is
    // dereferenced.
    if (!map || map->if_contains("type") == nullptr || found == m_tickets.cend()
        || found->expiresAt <= QDateTime::currentDateTimeUtc()) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid ticket"));
        return;
    }
    // The page id is copied before the removal, which invalidates found. Removing the ticket is
    // what makes it valid once.
    client->pageId = found->pageId;
    m_tickets.remove(key);
    socket->sendJson(frame("lead_distribution.ready", client->pageId));
}

int DistributionHub::announce(qint64 pageId)
{
    int sent = 0;
    for (const Client &client : m_clients)
        if (client.socket && client.pageId == pageId) {
            client.socket->sendJson(frame("lead_distribution.updated", pageId));
            ++sent;
        }
    return sent;
}

int DistributionHub::close(qint64 pageId, int code)
{
    int closed = 0;
    // Loops over a copy, since closing a socket can run the disconnected handler, which erases
    // from m_clients.
    for (const Client &client : std::vector<Client>(m_clients))
        if (client.socket && client.pageId == pageId) {
            client.socket->close(QWebSocketProtocol::CloseCode(code), QStringLiteral("closed on request"));
            ++closed;
        }
    return closed;
}

} // namespace vudar::testing::demo
