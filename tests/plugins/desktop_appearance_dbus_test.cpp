// The desktop's light or dark preference, read from a settings portal of our own on a private
// session bus: the first read, changes as the portal announces them, a portal that only has the
// older "Read", and VUDAR_BRIGHTNESS, which still wins.

#include "core/theme/system_brightness.h"
#include "plugins/desktop_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTest>

using namespace vudar;
using namespace vudar::plugins;

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal's Settings interface with one setting, the colour scheme.
class FakeSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;
    bool hasReadOne = true;
    QDBusConnection bus{QString()};

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &group, const QString &key, const QDBusMessage &message)
    {
        if (!hasReadOne) {
            message.setDelayedReply(true);
            bus.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no ReadOne")));
            return {};
        }
        return value(group, key);
    }
    // The older form: the value inside one more variant.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        return QDBusVariant(QVariant::fromValue(value(group, key)));
    }

public:
    void change(uint next)
    {
        scheme = next;
        QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(next)));
        bus.send(signal);
    }

private:
    QDBusVariant value(const QString &group, const QString &key) const
    {
        if (group == u"org.freedesktop.appearance" && key == u"color-scheme")
            return QDBusVariant(QVariant::fromValue(scheme));
        return QDBusVariant(QVariant::fromValue(QString()));
    }
};

// The portal on a connection of its own, as another process would offer it.
struct Portal {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    FakeSettings settings;

    explicit Portal(uint scheme, bool hasReadOne = true)
    {
        settings.scheme = scheme;
        settings.hasReadOne = hasReadOne;
        settings.bus = bus;
        bus.registerObject(kPath, &settings, QDBusConnection::ExportAllSlots);
        bus.registerService(kService);
    }
    ~Portal()
    {
        bus.unregisterService(kService);
        bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }
};

} // namespace

class DesktopAppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDBusConnection::sessionBus().isConnected()); }
    void cleanup()
    {
        SystemBrightness::instance()->setDesktopPreference(std::nullopt);
        qunsetenv("VUDAR_BRIGHTNESS");
    }

    void followsThePortal_data()
    {
        QTest::addColumn<bool>("hasReadOne");
        QTest::newRow("ReadOne") << true;
        QTest::newRow("only Read") << false;
    }
    void followsThePortal()
    {
        QFETCH(bool, hasReadOne);
        // The offscreen palette is light: only the portal makes it dark.
        QCOMPARE(SystemBrightness::instance()->value(), Brightness::Light);
        Portal portal(1, hasReadOne);
        DesktopAppearance appearance;
        QTRY_COMPARE(SystemBrightness::instance()->value(), Brightness::Dark);
        // Announced until heard: the subscription reaches the bus a moment after the first read.
        const auto changesTo = [&](uint scheme, Brightness expected) {
            portal.settings.change(scheme);
            return SystemBrightness::instance()->value() == expected;
        };
        QTRY_VERIFY(changesTo(2, Brightness::Light));
        QTRY_VERIFY(changesTo(1, Brightness::Dark));
        // No preference: the palette decides again.
        QTRY_VERIFY(changesTo(0, Brightness::Light));
    }

    void environmentWins()
    {
        qputenv("VUDAR_BRIGHTNESS", "light");
        Portal portal(1);
        DesktopAppearance appearance;
        QTRY_VERIFY(appearance.hasRead());
        QCOMPARE(SystemBrightness::instance()->value(), Brightness::Light);
    }

    void schemeValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("dark") << QVariant::fromValue(uint(1)) << int(Brightness::Dark);
        QTest::newRow("light") << QVariant::fromValue(uint(2)) << int(Brightness::Light);
        QTest::newRow("no preference") << QVariant::fromValue(uint(0)) << -1;
        QTest::newRow("unknown") << QVariant::fromValue(uint(7)) << -1;
        QTest::newRow("a text") << QVariant::fromValue(QStringLiteral("1")) << -1;
        QTest::newRow("wrapped") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1))))))
                                 << int(Brightness::Dark);
    }
    void schemeValues()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        const std::optional<Brightness> read = DesktopAppearance::fromColorScheme(value);
        QCOMPARE(read ? int(*read) : -1, expected);
    }
};

QTEST_MAIN(DesktopAppearanceTest)
#include "desktop_appearance_dbus_test.moc"
