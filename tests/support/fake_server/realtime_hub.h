// The fake server's inbox websockets: one-time tickets, the authenticate and ready exchange, the event feed
// with its cursor (missed events are replayed from a short log, or a resync is asked for), and the
// personal Zalo subscription.
#pragma once

#include "support/fake_server/demo_data.h"
#include "support/fake_websocket.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <boost/json/object.hpp>

#include <deque>
#include <functional>
#include <vector>

namespace vudar::testing::demo {

class RealtimeHub : public QObject {
public:
    static inline const QString protocol = QStringLiteral("zoviri.realtime.v2");

    RealtimeHub(const DemoData &data, QObject *parent = nullptr);

    // A ticket of the company inbox form, valid once and for a minute.
    QString issueTicket(const DemoUser &user, const QDateTime &now);
    // Takes over a socket the moment it is accepted.
    void adopt(FakeSocket *socket);

    // Sends the event to every ready socket of a user in the audience (everyone when it is empty) and
    // keeps it for replay; returns its id, which is also the new cursor.
    qint64 publish(const QString &type, boost::json::object data, const std::function<bool(const DemoUser &)> &audience = {});
    // {"type":"personal_zalo_changed"} to the sockets that subscribed to it; how many got it.
    int publishPersonalZaloChange();
    // Sockets that are signed in and ready.
    int readySockets() const;
    // Users with a ready socket.
    QSet<QString> connectedUsers() const;

private:
    struct Client {
        QPointer<FakeSocket> socket;
        const DemoUser *user = nullptr;
        bool zaloSubscribed = false;
    };
    struct Logged {
        qint64 id = 0;
        boost::json::object frame;
        QSet<QString> users;
    };
    void received(FakeSocket *socket, const QString &text);
    void authenticate(Client &client, const boost::json::object &frame);

    const DemoData &m_data;
    std::vector<Client> m_clients;
    struct Ticket {
        QString userId;
        QDateTime expiresAt;
    };
    QHash<QString, Ticket> m_tickets;
    std::deque<Logged> m_log;
    // Starts from the clock, so a client that outlived a restart of the server never sees ids it already has.
    qint64 m_cursor;
};

} // namespace vudar::testing::demo
