// The memory a zoomed picture costs: a decoded 2048 × 1536 picture (about the most a decoded
// picture may be) shown full screen at 1920 × 1080 in the attachment viewer, at zoom 1 and at zoom 5
// (its largest), panned across the picture as a user would. The evidence gallery's photo draws
// through the same node. Each figure is the growth of the peak resident set from before the
// picture was decoded, the median of several processes, each round a process of its own; the
// zoomed figure should stay within 1.2 times the unzoomed one.

#include "features/documents/attachment_view_state.h"
#include "support/median.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>

using namespace vudar;
using vudar::testing::median;

namespace {

constexpr int memoryRounds = 5;
constexpr QSize screen(1920, 1080);
constexpr QSize picture(2048, 1536);
// Where the zoomed picture is looked at: the corners and the middle.
constexpr double pans[][2] = {{0, 0}, {1, 0}, {0.5, 0.5}, {0, 1}, {1, 1}};

qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// A photo as a phone takes it, JPEG-encoded.
QByteArray photoBytes()
{
    QImage image(picture, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < picture.height(); y += 64)
        for (int x = 0; x < picture.width(); x += 64)
            painter.fillRect(x, y, 64, 64, QColor::fromHsv((x / 64 * 7 + y / 64 * 13) % 360, 90, 200));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// One memory round: the picture decoded, shown and panned at `zoom`; prints the growth in KiB.
int memoryRound(int zoom)
{
    const QByteArray bytes = photoBytes();
    QQuickWindow window;
    window.resize(screen);
    window.show();
    window.grabWindow();
    const qint64 before = statusKb("VmHWM:");
    auto *viewer = new AttachmentImage(window.contentItem());
    viewer->setImage(QImage::fromData(bytes));
    viewer->setSize(QSizeF(screen * zoom));
    for (const auto &pan : pans) {
        viewer->setPosition(QPointF(-pan[0] * screen.width() * (zoom - 1), -pan[1] * screen.height() * (zoom - 1)));
        window.grabWindow();
    }
    const qint64 after = statusKb("VmHWM:");
    std::printf("%lld\n", after - before);
    return 0;
}

qint64 measured(int zoom)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), QString::number(zoom)});
    child.waitForFinished(120000);
    return child.readAllStandardOutput().trimmed().toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The scene graph's own renderer, the same on every machine the bench runs on.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--memory") == 0)
        return memoryRound(QByteArray(argv[2]).toInt());

    std::printf("picture %d x %d on a %d x %d screen, panned over %zu places\n", picture.width(), picture.height(),
                screen.width(), screen.height(), std::size(pans));
    std::vector<qint64> one;
    std::vector<qint64> five;
    for (int round = 0; round < memoryRounds; ++round) {
        one.push_back(measured(1));
        five.push_back(measured(5));
    }
    const qint64 oneKb = median(one);
    const qint64 fiveKb = median(five);
    std::printf("peak memory at zoom 1: %7lld KiB (median of %d processes)\n", oneKb, memoryRounds);
    std::printf("peak memory at zoom 5: %7lld KiB (median of %d processes)\n", fiveKb, memoryRounds);
    std::printf("ratio: %.2f (target at most 1.2)\n", oneKb > 0 ? double(fiveKb) / double(oneKb) : 0.0);
    return 0;
}
