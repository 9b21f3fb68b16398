// What a desktop's notification server does, as far as the desktop notification facility uses it:
// exported on a connection of its own to the private session bus that ctest starts for
// *_dbus_test files, as a separate server program would be.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace vudar::testing {

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notified {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // False, with the reason, when there is no session bus or another server already runs on it.
    static bool canServe(QString *why);

    // Owns the service name on its own bus connection; false when it cannot.
    bool start();

    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    QList<Notified> notified;
    QList<uint> closed;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id) { closed.append(id); }
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    bool m_serving = false;
};

} // namespace vudar::testing
