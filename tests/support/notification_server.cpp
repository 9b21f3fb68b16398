/*
 * Plays a notification server on the session bus, so a test can see what the code under test
 * sends. canServe() comes first, because start() can claim the name only while no other server
 * holds it. From then on the bus calls the slots, and Notify() records what it gets in `notified`
 * for the test to read.
 */
#include "support/notification_server.h"

#include <QDBusConnectionInterface>

namespace vudar::testing {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// A name of its own gives a connection apart from sessionBus(), so the server has its own unique
// bus name.
const QString kConnection = QStringLiteral("test-notification-server");
} // namespace

bool NotificationServer::canServe(QString *why)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        *why = QStringLiteral("No D-Bus session bus: the desktop notification facility cannot be tried here");
        return false;
    }
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(kService)) {
        *why = QStringLiteral("A notification server already runs on this session bus; this test needs its own");
        return false;
    }
    return true;
}

bool NotificationServer::start()
{
    if (m_serving)
        return true;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
    // The object goes up before the name, so a client that sees the service already finds the
    // object behind it. Any failing step leaves m_serving false.
    m_serving = bus.isConnected()
             && bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
             && bus.registerService(kService);
    return m_serving;
}

uint NotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
{
    Q_UNUSED(appIcon);
    Q_UNUSED(expireTimeout);
    notified.append({appName, replacesId, summary, body, actions, hints});
    // A replacement keeps its id. Otherwise the id follows the record just appended: the first
    // call gives 101, and a new one after a replacement gives 103, since replacements count too.
    return replacesId != 0 ? replacesId : uint(notified.size() + 100);
}

QString NotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    // QtDBus sends the non-const reference parameters back as further results after the returned
    // name.
    vendor = QStringLiteral("test");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test-server");
}

} // namespace vudar::testing
