// The sign-in screen loaded offscreen over the real provider graph, with the browser replaced by
// a list of what would have been opened; driven through its controls' objectNames.
#pragma once

#include "core/platform/app_links.h"
#include "core/platform/external_browser.h"
#include "core/providers/graph_fixture.h"
#include "features/auth/login_screen_state.h"
#include "runtime/container_handle.h"
#include "support/qml_harness.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

#include <vector>

namespace vudar::testing {

// Loads the sign-in QML in a test window and lets tests act on it by typing, clicking and pressing
// Enter. The provider graph is built with a recording URL opener and a private app-links object,
// then handed to the QML through a container handle. Tests call load() first, since the item and
// state lookups go through the loaded root.
inline const QUrl loginScreenUrl(QStringLiteral("qrc:/qt/qml/Vudar/Auth/LoginScreen.qml"));
// Member order matters: building g calls withBrowser(), which copies links, so links must be
// initialised before g, and handle needs g's container.
struct Screen {
    // `extra` overrides come after the browser's, so they win.
    explicit Screen(BackendProfile profile = BackendProfile::company, std::vector<rt::ProviderOverride> extra = {})
        : g(withBrowser(std::move(extra)), profile)
    {
    }
    // The handle goes first and events are pumped while the window and the graph still exist, so
    // work queued by its release can run before they are destroyed.
    ~Screen()
    {
        handle.reset();
        pumpEvents();
    }

    std::vector<rt::ProviderOverride> withBrowser(std::vector<rt::ProviderOverride> extra)
    {
        // The address is recorded even when browserOpens is false. The flag is read at each call,
        // so a test can flip it halfway through.
        extra.insert(extra.begin(), rt::overrideWithValue(externalUrlOpenerProvider, ExternalUrlOpener([this](const QUrl &address) {
                                                              opened << address;
                                                              return browserOpens;
                                                          })));
        extra.insert(extra.begin(), rt::overrideWithValue(appLinksProvider, links));
        return extra;
    }

    QList<QUrl> opened;
    bool browserOpens = true;
    // The program's app links, as the platform would hand them over.
    std::shared_ptr<AppLinks> links = std::make_shared<AppLinks>();
    GraphFixture g;
    std::unique_ptr<rt::ContainerHandle> handle = std::make_unique<rt::ContainerHandle>(*g.container);
    QmlHarness h{QSize(1280, 720)};

    bool load()
    {
        g.restored();
        return h.load(loginScreenUrl, {{QStringLiteral("container"), QVariant::fromValue(handle.get())}});
    }
    auth::LoginScreenState *state() const { return h.root()->property("loginState").value<auth::LoginScreenState *>(); }
    QQuickItem *item(const QString &name) const { return h.find<QQuickItem>(name); }
    // An item that was not created counts as not shown, the same as a hidden one.
    bool shows(const QString &name) const
    {
        auto *i = item(name);
        return i && i->isVisible();
    }
    QString text(const QString &name) const { return item(name)->property("text").toString(); }
    // Typing adds to what the field already holds; nothing is cleared first.
    void type(const QString &field, const QString &text)
    {
        auto *i = item(field);
        QVERIFY2(i, qPrintable(field));
        i->forceActiveFocus();
        typeText(text);
    }
    // Key presses carrying these characters, into whatever has the focus.
    void typeText(const QString &text)
    {
        // The key code is 0 and only the text is set, so characters without a key of their own,
        // such as Vietnamese letters, can be typed too.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(h.window(), &press);
            QCoreApplication::sendEvent(h.window(), &release);
        }
    }
    void click(const QString &name)
    {
        auto *i = item(name);
        QVERIFY2(i, qPrintable(name));
        // The item's centre is mapped to scene coordinates because mouseClick expects a position
        // in the window.
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    }
    void pressEnter() { QTest::keyClick(h.window(), Qt::Key_Return); }
    AuthSessionPtr session() const { return sessionOf(g.container->read(authControllerProvider)); }
    QList<vudar::testing::RecordedRequest> logins() const { return g.backend.requestsTo(api(QStringLiteral("/auth/login")), "POST"); }
};

} // namespace vudar::testing
