// How a page's state object reaches the provider container: the view is given a handle, passes
// it to its page as a required property, and the page's state object watches through it. Real
// QML, offscreen.

#include "runtime/container_handle.h"
#include "runtime/handle_watcher.h"
#include "runtime/provider.h"
#include "support/greeting_providers.h"
#include "support/page_host.h"
#include "support/provider_test_support.h"

#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqml.h>

#include <memory>

namespace rt = vudar::rt;
using vudar::testing::greetingProvider;
using vudar::testing::HostedPage;
using vudar::testing::loadHostedPage;
using vudar::testing::nameIs;
using vudar::testing::nameProvider;
using vudar::testing::QmlHarness;

namespace {

// A page's state object written the way screens write theirs.
class GreetingState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY containerChanged REQUIRED)
    Q_PROPERTY(QString greeting READ greeting NOTIFY greetingChanged)

public:
    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container)
    {
        if (m_container == container)
            return;
        m_container = container;
        emit containerChanged();
    }
    QString greeting() const { return m_greeting; }

    void classBegin() override {}
    void componentComplete() override
    {
        if (!m_container)
            return;
        // Views may be torn down after their container: the watch lets go of it with the handle.
        m_watch.start(m_container, this, [this](rt::ProviderWatcher &w) {
            const QString greeting = w.watch(greetingProvider);
            if (greeting != m_greeting) {
                m_greeting = greeting;
                emit greetingChanged();
            }
        });
    }

signals:
    void containerChanged();
    void greetingChanged();

private:
    QPointer<rt::ContainerHandle> m_container;
    rt::HandleWatcher m_watch;
    QString m_greeting;
};

// A root view that hands its container to its home page, as the application's root view does.
const HostedPage kView{.page = R"(Page {
    id: page
    required property ContainerHandle container
    GreetingState { id: state; container: page.container }
    Label { objectName: "greeting"; text: state.greeting }
})",
                       .imports = {"QtQuick.Controls", "Vudar.Test"}};

struct View {
    rt::ProviderContainer container;
    std::unique_ptr<rt::ContainerHandle> handle;
    QmlHarness h;

    explicit View(QString name) : container({nameIs(std::move(name))}), handle(std::make_unique<rt::ContainerHandle>(container)) {}
    bool load() { return loadHostedPage(h, handle.get(), kView); }
    QString greeting() const
    {
        auto *label = h.find(QStringLiteral("greeting"));
        return label ? label->property("text").toString() : QStringLiteral("<missing>");
    }
};

} // namespace

class ContainerHandleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qmlRegisterType<GreetingState>("Vudar.Test", 1, 0, "GreetingState"); }

    // Two views, two containers: each page reads and follows the container its view was given.
    void eachPageWatchesTheContainerItsViewWasGiven()
    {
        View lan(QStringLiteral("Lan"));
        View minh(QStringLiteral("Minh"));
        QVERIFY2(lan.load(), qPrintable(lan.h.errors()));
        QVERIFY2(minh.load(), qPrintable(minh.h.errors()));
        QCOMPARE(lan.greeting(), QStringLiteral("Xin chào, Lan"));
        QCOMPARE(minh.greeting(), QStringLiteral("Xin chào, Minh"));

        lan.container.read(nameProvider.notifier())->set(QStringLiteral("chị Lan"));
        QTRY_COMPARE(lan.greeting(), QStringLiteral("Xin chào, chị Lan"));
        QCOMPARE(minh.greeting(), QStringLiteral("Xin chào, Minh"));
        QVERIFY2(lan.h.errors().isEmpty(), qPrintable(lan.h.errors()));
    }

    // When the handle goes first (the owner of the container is torn down before the views),
    // the page stops watching, so its providers are released while the container still exists.
    void pageLetsGoOfTheContainerWithItsHandle()
    {
        View view(QStringLiteral("Lan"));
        QVERIFY2(view.load(), qPrintable(view.h.errors()));
        QVERIFY(view.container.exists(greetingProvider));

        view.handle.reset();
        QTRY_VERIFY(!view.container.exists(greetingProvider));
        view.container.read(nameProvider.notifier())->set(QStringLiteral("Minh"));
        vudar::testing::pumpEvents();
        QCOMPARE(view.greeting(), QStringLiteral("Xin chào, Lan"));
    }

    // Only the owner of a container makes its handle.
    void qmlCannotMakeAHandle()
    {
        QmlHarness h;
        QVERIFY(!h.loadInline("import QtQuick\nimport Vudar.Widgets\nItem { property var c: ContainerHandle {} }"));
        QVERIFY2(h.errors().contains(QStringLiteral("given to pages by the root view")), qPrintable(h.errors()));
    }
};

QTEST_MAIN(ContainerHandleTest)
#include "container_handle_test.moc"
