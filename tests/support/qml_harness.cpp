#include "support/qml_harness.h"

#include "app/app_main.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTest>

// The static QML modules are imported here, once for every test executable that loads QML.
#include "vudar_qml_plugin_imports.h"

namespace vudar::testing {

QmlHarness::QmlHarness(QSize windowSize) : m_size(windowSize)
{
    // Must come before the first engine loads QtQuick.Controls. The program's style, also when
    // run outside CTest (which names it in the environment): Qt reports its fallback style as
    // the style's name before any is set, so the name is no test of whether one was chosen.
    static const bool styled = [] {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
            QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styled);
    m_engine = std::make_unique<QQmlEngine>();
    app::prepareEngine(*m_engine);
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, m_engine.get(), [this](const QList<QQmlError> &w) {
        for (const auto &e : w)
            m_errors << e.toString();
    });
}

QmlHarness::~QmlHarness()
{
    // The root before the window before the engine, as a real view tears down.
    delete m_root.data();
    m_ownWindow.reset();
    m_engine.reset();
}

bool QmlHarness::load(const QUrl &url, const QVariantMap &initialProperties)
{
    QQmlComponent component(m_engine.get(), url, QQmlComponent::PreferSynchronous);
    return finish(component, initialProperties);
}

bool QmlHarness::loadInline(const QByteArray &qml, const QVariantMap &initialProperties, const QUrl &baseUrl)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, baseUrl);
    return finish(component, initialProperties);
}

bool QmlHarness::finish(QQmlComponent &component, const QVariantMap &initialProperties)
{
    if (component.isError()) {
        for (const auto &e : component.errors())
            m_errors << e.toString();
        return false;
    }
    QObject *object = component.createWithInitialProperties(initialProperties);
    if (!object) {
        for (const auto &e : component.errors())
            m_errors << e.toString();
        return false;
    }
    m_root = object;
    if (auto *w = qobject_cast<QQuickWindow *>(object)) {
        m_window = w;
        if (!w->isVisible())
            w->show();
        return true;
    }
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        m_errors << QStringLiteral("the root is neither an Item nor a Window");
        return false;
    }
    m_ownWindow = std::make_unique<QQuickWindow>();
    m_window = m_ownWindow.get();
    m_window->resize(m_size);
    item->setParentItem(m_window->contentItem());
    item->setSize(m_window->size());
    QObject::connect(m_window, &QWindow::widthChanged, item, [item](int w) { item->setWidth(w); });
    QObject::connect(m_window, &QWindow::heightChanged, item, [item](int h) { item->setHeight(h); });
    m_window->show();
    return true;
}

QObject *QmlHarness::findObject(const QString &objectName) const
{
    if (!m_root)
        return nullptr;
    if (m_root->objectName() == objectName)
        return m_root;
    // Items parented visually but owned elsewhere (overlays, popups) are found through the
    // window's content as well.
    if (auto *o = m_root->findChild<QObject *>(objectName))
        return o;
    if (m_window && m_window->contentItem()) {
        if (auto *o = m_window->contentItem()->findChild<QObject *>(objectName))
            return o;
        const auto items = m_window->contentItem()->childItems();
        QList<QQuickItem *> queue(items.begin(), items.end());
        while (!queue.isEmpty()) {
            auto *i = queue.takeFirst();
            if (i->objectName() == objectName)
                return i;
            queue.append(i->childItems());
        }
    }
    return nullptr;
}

bool QmlHarness::waitForFrame()
{
    if (!m_window)
        return false;
    if (!QTest::qWaitForWindowExposed(m_window))
        return false;
    QSignalSpy swapped(m_window.data(), &QQuickWindow::frameSwapped);
    m_window->update();
    return swapped.wait(30000) || swapped.count() > 0;
}

bool QmlHarness::grabToPng(const QString &path)
{
    if (!m_window)
        return false;
    const QImage image = m_window->grabWindow();
    return !image.isNull() && image.save(path, "PNG");
}

} // namespace vudar::testing
