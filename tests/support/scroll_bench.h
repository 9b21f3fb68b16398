// What the list benchmarks share: the frame times of a timed scroll, the peak memory, and the
// comparison of two kinds, each run in a process of its own (so that its peak is its own).
#pragma once

#include "support/median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vudar::testing {

// The bare list a scroll is measured beside: rows of two texts, 100 high, scrolled from top to
// bottom over 5 s by start().
inline const QByteArray kBareScrollView = R"(
import QtQuick
ListView {
    id: list
    required property var rows
    model: rows
    reuseItems: true
    delegate: Item {
        required property string display
        width: ListView.view.width
        height: 100
        Text { y: 20; text: display }
        Text { y: 50; text: display }
    }
    NumberAnimation on contentY { id: scroll; running: false; from: 0; to: list.contentHeight - list.height; duration: 5000 }
    function start() { scroll.start() }
}
)";

inline qint64 peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The times between the frames `window` swaps while `root`'s start() runs, for `ms`.
inline std::vector<double> scrollFrames(QQuickWindow *window, QObject *root, int ms)
{
    std::vector<double> frames;
    QElapsedTimer clock;
    const QMetaObject::Connection counting = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (clock.isValid())
            frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
    });
    QMetaObject::invokeMethod(root, "start");
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(counting);
    return frames;
}

// A child run's line: "frames p50 p95 peak".
inline void printRun(std::vector<double> frames)
{
    const std::size_t count = frames.size();
    std::sort(frames.begin(), frames.end());
    std::printf("%zu %.2f %.2f %lld\n", count, frames[count / 2], frames[std::min(count - 1, count * 95 / 100)],
                peakKiB());
}

// Runs this program `runs` times with "--run KIND" and `arguments` for the bare kind and then
// `kind`; prints the medians of both and the ratios against the targets, and with the number of
// `rows` each peak per row and what a row of `kind` holds beyond a bare one. 0, or 1 when a run failed.
inline int compareWithBare(const QString &kind, const QStringList &arguments, int runs, int timeoutMs, int rows = 0)
{
    struct Figures {
        std::vector<double> frames, p50, p95, peak;
    } figures[2];
    const QString kinds[2] = {QStringLiteral("bare"), kind};
    for (int run = 0; run < runs; ++run) {
        for (int k = 0; k < 2; ++k) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--run"), kinds[k]} + arguments);
            child.waitForFinished(timeoutMs);
            const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
            if (child.exitCode() != 0 || values.size() != 4) {
                std::fprintf(stderr, "run %s failed: %s\n", qPrintable(kinds[k]), child.readAllStandardError().constData());
                return 1;
            }
            figures[k].frames.push_back(values[0].toDouble());
            figures[k].p50.push_back(values[1].toDouble());
            figures[k].p95.push_back(values[2].toDouble());
            figures[k].peak.push_back(values[3].toDouble());
        }
    }
    for (int k = 0; k < 2; ++k)
        std::printf("%-6s frames %6.0f  p50 %6.2f ms  p95 %6.2f ms  peak %8.0f KiB\n", qPrintable(kinds[k]),
                    median(figures[k].frames), median(figures[k].p50), median(figures[k].p95), median(figures[k].peak));
    std::printf("ratios: frames %.3f (target >= 0.95)  p95 %.3f (target <= 1.2)  peak %.3f (target <= 1.2)\n",
                median(figures[1].frames) / median(figures[0].frames), median(figures[1].p95) / median(figures[0].p95),
                median(figures[1].peak) / median(figures[0].peak));
    if (rows > 0)
        std::printf("per row: bare %.2f KiB, %s %.2f KiB, %.2f KiB more\n", median(figures[0].peak) / rows, qPrintable(kind),
                    median(figures[1].peak) / rows, (median(figures[1].peak) - median(figures[0].peak)) / rows);
    return 0;
}

} // namespace vudar::testing
