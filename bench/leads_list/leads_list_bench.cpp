// Flicking through the leads list: 5,000 of the fake server's leads (--leads), read as the lead
// repository reads them, in the leads screen's list model and rows, scrolled from top to bottom over
// 5 s, beside the inbox benchmark's bare ListView of as many rows of two Texts with the same row
// height. Each kind runs in a process of its own (so peak memory is its own) several times; prints
// the median frame count, p50 and p95 frame times and peak memory of both, and the ratios.
// Run it under Xvfb:
//     xvfb-run -s "-screen 0 1280x720x24" build/debug/bench/leads_list/bench_leads_list

#include "features/vudar/lead_list_model.h"
#include "support/fake_server/demo_data.h"
#include "support/median.h"
#include "support/qml_harness.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QStringListModel>

#include <cstdio>
#include <vector>

using namespace vudar;
using vudar::testing::median;
using namespace vudar::testing::demo;

namespace {

constexpr int kRuns = 5;
constexpr int kScrollMs = 5000;

const QByteArray kLeadsView = R"(
import QtQuick
import Vudar.Vudar
import Vudar.Widgets
ListView {
    id: list
    required property var rows
    model: rows
    reuseItems: true
    delegate: LeadTile { width: ListView.view.width; contactShown: true }
    NumberAnimation on contentY { id: scroll; running: false; from: 0; to: list.contentHeight - list.height; duration: 5000 }
    function start() { scroll.start() }
}
)";
const QByteArray kBareView = R"(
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

qint64 peakKiB()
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

// One run of one kind: "frames p50 p95 peak" on stdout.
int runOnce(const QString &kind, int leads)
{
    GenerateOptions options;
    // About 45 % of the conversations have a lead.
    options.conversations = leads * 9 / 4 + 100;
    options.now = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    DemoData data = DemoData::generate(DemoData::loadSeed(QStringLiteral(VUDAR_FAKE_SERVER_SEED)), options);
    const std::size_t count = std::min<std::size_t>(std::size_t(leads), data.leads.size());

    leads::LeadListModel leadRows;
    QStringListModel bareRows;
    if (kind == u"leads") {
        QList<Lead> rows;
        rows.reserve(qsizetype(count));
        for (std::size_t i = 0; i < count; ++i)
            rows.append(Lead::fromJson(data.leadRecord(data.leads.at(i))));
        leadRows.setNow(options.now);
        leadRows.setLeads(rows);
    } else {
        QStringList rows;
        for (std::size_t i = 0; i < count; ++i)
            rows << Lead::fromJson(data.leadRecord(data.leads.at(i)))->name;
        bareRows.setStringList(rows);
    }

    vudar::testing::QmlHarness h({420, 720});
    QObject *model = kind == u"leads" ? static_cast<QObject *>(&leadRows) : &bareRows;
    if (!h.loadInline(kind == u"leads" ? kLeadsView : kBareView, {{QStringLiteral("rows"), QVariant::fromValue(model)}})) {
        std::fprintf(stderr, "%s\n", qPrintable(h.errors()));
        return 1;
    }
    h.waitForFrame();
    std::vector<double> frames;
    QElapsedTimer clock;
    const QMetaObject::Connection counting = QObject::connect(h.window(), &QQuickWindow::frameSwapped, h.window(), [&] {
        if (clock.isValid())
            frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
    });
    QMetaObject::invokeMethod(h.root(), "start");
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < kScrollMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(counting);
    if (frames.empty())
        return 1;
    const std::size_t shown = frames.size();
    std::sort(frames.begin(), frames.end());
    std::printf("%zu %.2f %.2f %lld\n", shown, frames[shown / 2], frames[std::min(shown - 1, shown * 95 / 100)],
                peakKiB());
    return 0;
}

struct Figures {
    std::vector<double> frames, p50, p95, peak;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("leads"), QStringLiteral("How many leads."), QStringLiteral("n"), QStringLiteral("5000")});
    parser.addOption({QStringLiteral("run"), QStringLiteral("One run of one kind (leads or bare)."), QStringLiteral("kind")});
    parser.process(app);
    const int leads = parser.value(QStringLiteral("leads")).toInt();
    if (parser.isSet(QStringLiteral("run")))
        return runOnce(parser.value(QStringLiteral("run")), leads);

    Figures figures[2];
    const QString kinds[2] = {QStringLiteral("bare"), QStringLiteral("leads")};
    for (int run = 0; run < kRuns; ++run) {
        for (int k = 0; k < 2; ++k) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--run"), kinds[k], QStringLiteral("--leads"), QString::number(leads)});
            child.waitForFinished(120000);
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
    auto show = [](const char *name, const Figures &f) {
        std::printf("%-6s frames %6.0f  p50 %6.2f ms  p95 %6.2f ms  peak %8.0f KiB\n", name, median(f.frames),
                    median(f.p50), median(f.p95), median(f.peak));
    };
    std::printf("%d leads, %d ms scroll, median of %d runs\n", leads, kScrollMs, kRuns);
    show("bare", figures[0]);
    show("leads", figures[1]);
    std::printf("ratios: frames %.3f (target >= 0.95)  p95 %.3f (target <= 1.2)  peak %.3f (target <= 1.2)\n",
                median(figures[1].frames) / median(figures[0].frames), median(figures[1].p95) / median(figures[0].p95),
                median(figures[1].peak) / median(figures[0].peak));
    return 0;
}
