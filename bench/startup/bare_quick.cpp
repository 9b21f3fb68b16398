// The yardstick for start-up: the same window with an empty page and nothing else.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QFile>

#include <cstdio>

// Loads a window from inline QML, waits for its first swapped frame, prints "first-frame" and the
// VmHWM line of /proc/self/status, and quits.
int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            x: 10; y: 10; width: 1280; height: 720
            title: "DEZUR UVODE"
            visible: true
            Page { anchors.fill: parent }
        }
    )");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    // The direct connection runs this at the swap itself, on the render thread if there is one,
    // and single-shot keeps later frames from reporting again.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        QByteArray peak;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    peak = line;
        std::printf("first-frame\n%s\n", peak.constData());
        std::fflush(stdout);
        // Queued, so that quit() runs on the application's own thread rather than inside the frame
        // signal.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }, static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    return app.exec();
}
