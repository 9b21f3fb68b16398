// Flicking through the leads list: 5,000 of the fake server's leads (--leads), read as the lead
// repository reads them, in the leads screen's list model and rows, scrolled from top to bottom over
// 5 s, beside the inbox benchmark's bare ListView of as many rows of two Texts with the same row
// height. Each kind runs in a process of its own (so peak memory is its own) several times; prints
// the median frame count, p50 and p95 frame times and peak memory of both, and the ratios.
// Run it under Xvfb:
//     xvfb-run -s "-screen 0 1280x720x24" build/debug/bench/leads_list/bench_leads_list

#include "features/vudar/lead_list_model.h"
#include "support/fake_server/demo_data.h"
#include "support/qml_harness.h"
#include "support/scroll_bench.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStringListModel>

#include <cstdio>
#include <vector>

using namespace vudar;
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
    if (!h.loadInline(kind == u"leads" ? kLeadsView : vudar::testing::kBareScrollView, {{QStringLiteral("rows"), QVariant::fromValue(model)}})) {
        std::fprintf(stderr, "%s\n", qPrintable(h.errors()));
        return 1;
    }
    h.waitForFrame();
    const std::vector<double> frames = vudar::testing::scrollFrames(h.window(), h.root(), kScrollMs);
    if (frames.empty())
        return 1;
    vudar::testing::printRun(frames);
    return 0;
}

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

    std::printf("%d leads, %d ms scroll, median of %d runs\n", leads, kScrollMs, kRuns);
    return vudar::testing::compareWithBare(QStringLiteral("leads"), {QStringLiteral("--leads"), QString::number(leads)},
                                           kRuns, 120000, leads);
}
