// The fake server's conversation distribution: each Fanpage's policy (on or off, mode, the staff who
// receive) and history, the one-time tickets of the distribution websocket, and the sockets that
// watch a page; a change of a page's policy is announced to every socket of that page.
#pragma once

#include "support/fake_server/demo_data.h"
#include "support/fake_websocket.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <boost/json/object.hpp>

#include <vector>

namespace vudar::testing::demo {

class DistributionHub : public QObject {
public:
    static inline const QString protocol = QStringLiteral("zoviri.lead-distribution.v1");

    struct Policy {
        bool active = true;
        QString mode = QStringLiteral("online_only");
        QSet<QString> members;
    };

    DistributionHub(DemoData &data, QObject *parent = nullptr);

    // The Fanpages of the data set: every Facebook page of the branch.
    boost::json::array pages(bool withBranchName) const;
    bool hasPage(qint64 pageId) const;
    // The settings answer of a page (none: only the pages).
    boost::json::object settings(std::optional<qint64> branch, std::optional<qint64> pageId) const;
    Policy &policy(qint64 pageId) { return m_policies[pageId]; }

    // A ticket for one page, valid once and for a minute.
    QString issueTicket(qint64 pageId, const QDateTime &now);
    void adopt(FakeSocket *socket);
    // "lead_distribution.updated" to every ready socket of the page; how many got it.
    int announce(qint64 pageId);
    // Closes every socket of the page with the code; how many there were.
    int close(qint64 pageId, int code);

private:
    struct Client {
        QPointer<FakeSocket> socket;
        qint64 pageId = 0;
    };
    void received(FakeSocket *socket, const QString &text);
    boost::json::object frame(const char *type, qint64 pageId) const;

    DemoData &m_data;
    QHash<qint64, Policy> m_policies;
    struct Ticket {
        qint64 pageId = 0;
        QDateTime expiresAt;
    };
    QHash<QString, Ticket> m_tickets;
    std::vector<Client> m_clients;
};

} // namespace vudar::testing::demo
