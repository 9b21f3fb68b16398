// The life every screen's state object takes from ScreenState, in real QML offscreen: inputs taken
// until it starts, a build that follows its providers, the container kept or followed, letting go
// with the handle, the route's pop guard and the foreground hook. Also checks that the states in
// the sources are written on the base.

#include "runtime/app_lifecycle.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"
#include "shared/widgets/screen_state.h"
#include "support/greeting_providers.h"
#include "support/page_host.h"
#include "support/provider_test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqml.h>

#include <memory>

namespace rt = vudar::rt;
using vudar::ScreenState;
using vudar::testing::greetingProvider;
using vudar::testing::HostedPage;
using vudar::testing::hostNavigator;
using vudar::testing::loadHostedPage;
using vudar::testing::nameIs;
using vudar::testing::nameProvider;
using vudar::testing::QmlHarness;

namespace {

class GreetingState : public ScreenState {
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(bool mayClose MEMBER m_mayClose NOTIFY changed)

public:
    explicit GreetingState(QObject *parent = nullptr) : ScreenState(Life{OnNewContainer::Keep, true, true}, parent) {}

    QString label() const { return m_label; }
    void setLabel(const QString &label)
    {
        if (watching() || m_label == label)
            return;
        m_label = label;
        emit changed();
    }
    QString greeting() const { return m_greeting; }

    int gone = 0;
    int builds = 0;
    QList<bool> foreground;

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override
    {
        ++builds;
        m_greeting = m_label + w.watch(greetingProvider);
        emit changed();
    }
    void containerGone() override { ++gone; }
    bool mayLeave() const override { return m_mayClose; }
    void foregroundChanged(bool resumed) override { foreground.append(resumed); }

    QString m_label;
    QString m_greeting;
    bool m_mayClose = true;
};

// A card that follows whatever container its host gives it.
class FollowingState : public ScreenState {
    Q_OBJECT
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)

public:
    explicit FollowingState(QObject *parent = nullptr) : ScreenState(Life{OnNewContainer::Restart}, parent) {}
    QString greeting() const { return m_greeting; }

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override
    {
        m_greeting = w.watch(greetingProvider);
        emit changed();
    }

    QString m_greeting;
};

// States that still declare their own container, each with why it is not on the base.
const QStringList kOffTheBase = {
    // A painted item: it is a QQuickItem, which a QObject base cannot be.
    QStringLiteral("src/features/attendance/supervision/attendance_photo_view.h"),
    QStringLiteral("src/shared/widgets/media/camera_capture.h"),
    // Not a screen's state: the context a task sheet is handed, with the container it was opened with.
    QStringLiteral("src/features/internal/tasks/internal_task_sheets.h"),
    // Watches no provider, and starts without a container when its operations are given.
    QStringLiteral("src/features/notifications/push_notification_card_state.h"),
    // Follows each change of the sign-in with the value before it, and reads its container before it starts.
    QStringLiteral("src/app/root_view_state.h"),
};

const HostedPage kView{.page = R"(Page {
    id: page
    required property ContainerHandle container
    GreetingState { objectName: "homeState"; container: page.container; label: "· " }
    FollowingState { objectName: "cardState"; container: root.cardContainer }
})",
                       .imports = {"QtQuick.Controls", "Vudar.Test"},
                       .frame = {"property ContainerHandle cardContainer: container", R"(property Component pushed: Component {
        Page {
            id: pushedPage
            required property ContainerHandle container
            GreetingState { objectName: "pushedState"; container: pushedPage.container; mayClose: false }
        }
    })"}};

struct View {
    rt::ProviderContainer container{{nameIs(QStringLiteral("Lan"))}};
    rt::ProviderContainer other{{nameIs(QStringLiteral("Minh"))}};
    std::unique_ptr<rt::ContainerHandle> handle = std::make_unique<rt::ContainerHandle>(container);
    std::unique_ptr<rt::ContainerHandle> otherHandle = std::make_unique<rt::ContainerHandle>(other);
    QmlHarness h;

    bool load() { return loadHostedPage(h, handle.get(), kView); }
    GreetingState *state(const char *name) const { return qobject_cast<GreetingState *>(h.findObject(QString::fromLatin1(name))); }
    QString greeting(const char *name) const
    {
        QObject *o = h.findObject(QString::fromLatin1(name));
        return o ? o->property("greeting").toString() : QStringLiteral("<missing>");
    }
    rt::Navigator *navigator() const { return hostNavigator(h); }
};

} // namespace

class ScreenStateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qmlRegisterType<GreetingState>("Vudar.Test", 1, 0, "GreetingState");
        qmlRegisterType<FollowingState>("Vudar.Test", 1, 0, "FollowingState");
    }

    // The page's inputs count until the state starts; then its build follows the providers.
    void takesItsInputsUntilItStartsThenFollowsItsProviders()
    {
        View v;
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        GreetingState *state = v.state("homeState");
        QVERIFY(state);
        QCOMPARE(state->greeting(), QStringLiteral("· Xin chào, Lan"));
        state->setProperty("label", QStringLiteral("× "));
        QCOMPARE(state->label(), QStringLiteral("· "));

        v.container.read(nameProvider.notifier())->set(QStringLiteral("chị Lan"));
        QTRY_COMPARE(state->greeting(), QStringLiteral("· Xin chào, chị Lan"));
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // A page keeps the container it started with; a card follows the one its host gives it.
    void aPageKeepsItsContainerACardFollowsANewOne()
    {
        View v;
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QObject *page = v.h.findObject(QStringLiteral("homeState"));
        page->setProperty("container", QVariant::fromValue(v.otherHandle.get()));
        v.h.root()->setProperty("cardContainer", QVariant::fromValue(v.otherHandle.get()));
        vudar::testing::pumpEvents();
        QCOMPARE(v.greeting("cardState"), QStringLiteral("Xin chào, Minh"));
        // The page still reads Lan's container, though the property now names the other handle.
        v.container.read(nameProvider.notifier())->set(QStringLiteral("chị Lan"));
        QTRY_COMPARE(v.greeting("homeState"), QStringLiteral("· Xin chào, chị Lan"));
        QCOMPARE(v.greeting("cardState"), QStringLiteral("Xin chào, Minh"));
    }

    // When the handle goes before the views, the states stop watching and hear of it once, and
    // their providers are released while the container still exists.
    void letsGoOfTheContainerWithItsHandle()
    {
        View v;
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        GreetingState *state = v.state("homeState");
        QVERIFY(v.container.exists(greetingProvider));
        const int builds = state->builds;

        v.handle.reset();
        QTRY_VERIFY(!v.container.exists(greetingProvider));
        QCOMPARE(state->gone, 1);
        v.container.read(nameProvider.notifier())->set(QStringLiteral("Minh"));
        vudar::testing::pumpEvents();
        QCOMPARE(state->builds, builds);
        QCOMPARE(state->greeting(), QStringLiteral("· Xin chào, Lan"));
    }

    // Back and Escape ask the state of the page on top before its route pops.
    void theRoutesPopGuardAsksTheState()
    {
        View v;
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        auto *component = v.h.root()->property("pushed").value<QQmlComponent *>();
        QVERIFY(component);
        auto task = v.navigator()->push(rt::Route::page(component, {{QStringLiteral("container"), QVariant::fromValue(v.handle.get())}}));
        QTRY_VERIFY(v.state("pushedState"));
        QTRY_VERIFY(!v.h.find<QQuickItem>(QStringLiteral("navigatorStack"))->property("busy").toBool());

        QVERIFY(!v.navigator()->maybePop());
        QCOMPARE(v.navigator()->depth(), 1);
        v.state("pushedState")->setProperty("mayClose", true);
        QVERIFY(v.navigator()->maybePop());
        QTRY_COMPARE(v.navigator()->depth(), 0);
    }

    // The foreground hook hears each move in and out of the foreground once.
    void hearsEachMoveOfTheForegroundOnce()
    {
        View v;
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        GreetingState *state = v.state("homeState");
        rt::AppLifecycle &life = rt::AppLifecycle::instance();
        life.report(rt::AppLifecycleState::hidden);
        life.report(rt::AppLifecycleState::paused);
        life.report(rt::AppLifecycleState::resumed);
        life.report(rt::AppLifecycleState::resumed);
        QCOMPARE(state->foreground, (QList<bool>{false, true}));
    }

    // A state object that declares its own container property writes out the life the base holds.
    void everyStateIsWrittenOnTheBase()
    {
        const QRegularExpression own(QStringLiteral(R"(Q_PROPERTY\(\s*vudar::rt::ContainerHandle\s*\*\s*container\b)"));
        QStringList offenders;
        for (const char *folder : {"src/features", "src/shared", "src/app"}) {
            QDirIterator it(QStringLiteral(VUDAR_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(QLatin1String("shared/widgets/screen_state.h")))
                    continue;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                if (own.match(QString::fromUtf8(file.readAll())).hasMatch())
                    offenders << path.mid(qstrlen(VUDAR_SOURCE_DIR) + 1);
            }
        }
        QStringList unlisted;
        for (const QString &path : std::as_const(offenders))
            if (!kOffTheBase.contains(path))
                unlisted << path;
        QStringList moved;
        for (const QString &path : kOffTheBase)
            if (!offenders.contains(path))
                moved << path;
        for (const QString &path : std::as_const(unlisted))
            qWarning("not on ScreenState: %s", qPrintable(path));
        for (const QString &path : std::as_const(moved))
            qWarning("on ScreenState now, leave the list: %s", qPrintable(path));
        QVERIFY(unlisted.isEmpty());
        QVERIFY(moved.isEmpty());
    }
};

QTEST_MAIN(ScreenStateTest)
#include "screen_state_test.moc"
