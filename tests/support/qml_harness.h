#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace vudar::testing {

// Loads real QML the way the application does (import path qrc:/qt/qml, Material style, every
// static QML module of the application) into a window of its own, shown offscreen.
// Items are found by objectName. One harness per test function keeps state from leaking.
class QmlHarness {
public:
    explicit QmlHarness(QSize windowSize = {800, 600});
    ~QmlHarness();
    QmlHarness(const QmlHarness &) = delete;
    QmlHarness &operator=(const QmlHarness &) = delete;

    QQmlEngine &engine() { return *m_engine; }

    // The root object fills the window (or is the window, for a Window root). False on errors,
    // which errors() then lists.
    bool load(const QUrl &url, const QVariantMap &initialProperties = {});
    bool loadInline(const QByteArray &qml, const QVariantMap &initialProperties = {},
                    const QUrl &baseUrl = QUrl(QStringLiteral("qrc:/test/Inline.qml")));

    QQuickWindow *window() const { return m_window; }
    QObject *root() const { return m_root; }
    QQuickItem *rootItem() const { return qobject_cast<QQuickItem *>(m_root.data()); }
    QString errors() const { return m_errors.join(QLatin1Char('\n')); }

    // The first object below the root (the root included) with that objectName, also looking
    // through the window's popups.
    QObject *findObject(const QString &objectName) const;
    template <typename T = QQuickItem>
    T *find(const QString &objectName) const
    {
        return qobject_cast<T *>(findObject(objectName));
    }

    // Waits until the window has been exposed and drawn at least once.
    bool waitForFrame();
    bool grabToPng(const QString &path);

private:
    bool finish(class QQmlComponent &component, const QVariantMap &initialProperties);

    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<QQuickWindow> m_ownWindow;
    QPointer<QObject> m_root;
    QStringList m_errors;
    QSize m_size;
};

} // namespace vudar::testing
