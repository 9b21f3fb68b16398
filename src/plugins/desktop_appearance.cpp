/*
 * Reads the desktop's colour scheme over D-Bus and passes it to SystemBrightness. The constructor
 * subscribes to change signals and then starts one asynchronous read; the reply and every later
 * signal go through the same fromColorScheme conversion. An unusable value is passed on as no
 * preference, while a failed read passes on nothing.
 */
#include "plugins/desktop_appearance.h"

#include "core/theme/system_brightness.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

namespace vudar::plugins {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal wraps the value in one variant ("ReadOne") or two (the older "Read").
QVariant unwrapped(QVariant value)
{
    // Peels at most three wrappers and stops at the first plain value: a "Read" answer of
    // variant(variant(1)) takes two passes to reach 1.
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopAppearance::DesktopAppearance(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Any sender on the portal's path: the portal's name may change owner while the program runs.
    // The slot's argument type must be known by name before the first connection to it.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before the read is sent, so a change made while the reply is still on its way is
    // not missed.
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    read(QStringLiteral("ReadOne"));
}

std::optional<Brightness> DesktopAppearance::fromColorScheme(const QVariant &value)
{
    const QVariant plain = unwrapped(value);
    bool ok = false;
    const uint scheme = plain.toUInt(&ok);
    // The type is checked as well as the conversion, because toUInt would also accept the string
    // "1".
    if (!ok || (plain.metaType() != QMetaType::fromType<uint>() && plain.metaType() != QMetaType::fromType<int>()))
        return std::nullopt;
    if (scheme == 1)
        return Brightness::Dark;
    if (scheme == 2)
        return Brightness::Light;
    return std::nullopt;
}

void DesktopAppearance::read(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kGroup << kKey;
    // The watcher is a child of this object, so a reply that comes after its destruction runs no
    // callback.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        if (reply.isError()) {
            // A portal older than "ReadOne" still has "Read".
            if (method == u"ReadOne" && reply.error().type() == QDBusError::UnknownMethod)
                read(QStringLiteral("Read"));
            // An error leaves m_read false and the preference as it was. The retry happens at most
            // once, since a failing "Read" does not match the test above.
            return;
        }
        m_read = true;
        SystemBrightness::instance()->setDesktopPreference(fromColorScheme(QVariant::fromValue(reply.value())));
    });
}

void DesktopAppearance::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The signal covers every portal setting, so others are dropped here.
    if (group == kGroup && key == kKey)
        SystemBrightness::instance()->setDesktopPreference(fromColorScheme(QVariant::fromValue(value)));
}

void registerDesktopAppearance()
{
    static bool started = false;
    if (started || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Set only once a GUI application exists, so a call made too early has no effect and can be
    // repeated.
    started = true;
    new DesktopAppearance(QDBusConnection::sessionBus(), QCoreApplication::instance());
}

} // namespace vudar::plugins
