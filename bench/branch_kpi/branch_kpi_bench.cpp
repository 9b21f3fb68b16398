// A branch's KPI plan of 1,000 employee targets (the fake server's plans of 2030 come whole), in
// batch mode.
// 1. From the answer to the fields' texts (the client's decode, the strict plan parse and the text
//    each field shows), beside a bare Boost.JSON parse of the body.
// 2. The real page's batch fields flicked from top to bottom over 5 s, beside a bare ListView of as
//    many rows of two Texts with the same row height; each kind in a process of its own, several
//    times: the median frame count, p50 and p95 frame times and peak memory, and the ratios.
// Run it under Xvfb:
//     xvfb-run -s "-screen 0 1280x720x24" build/debug/bench/branch_kpi/bench_branch_kpi

#include "core/organization/branch_kpi_plan.h"
#include "features/management/organization/branch_kpi_state.h"
#include "support/fake_server/session_registry.h"
#include "support/paging_bench.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStringListModel>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

constexpr int kRuns = 5;
constexpr int kRounds = 200;
constexpr int kScrollMs = 5000;
const QString kMonth = QStringLiteral("2030-01");

const QByteArray kPageView = R"(
import QtQuick
import Vudar.Widgets
import Vudar.Management
BranchKpiPage {
    id: page
    width: 420
    height: 720
    month: "2030-01"
    function fields(item) {
        if (item.objectName === "branchKpiFields")
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = fields(item.children[i])
            if (found)
                return found
        }
        return null
    }
    NumberAnimation { id: scroll; property: "contentY"; from: 0; duration: 5000 }
    function start() {
        const list = fields(page)
        scroll.target = list
        scroll.to = list.contentHeight - list.height
        scroll.start()
    }
}
)";
const QByteArray kBareView = R"(
import QtQuick
ListView {
    id: list
    required property var rows
    width: 420
    height: 720
    model: rows
    reuseItems: true
    delegate: Item {
        required property string display
        width: ListView.view.width
        height: 56
        Text { x: 16; y: 18; text: display }
        Text { x: 300; y: 18; text: display }
    }
    NumberAnimation on contentY { id: scroll; running: false; from: 0; to: list.contentHeight - list.height; duration: 5000 }
    function start() { scroll.start() }
}
)";

demo::ServerOptions serverOptions()
{
    demo::ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 4;
    return options;
}

QUrl planUrl(const demo::DemoServer &server)
{
    return server.baseUrl().resolved(QUrl(QStringLiteral("/api/erp-mobile/v1/management/kpi-targets?period=") + kMonth));
}

// One flick of one kind: "frames p50 p95 peak" on stdout.
int runOnce(const QString &kind)
{
    demo::DemoServer server(serverOptions());
    const demo::DemoUser *admin = server.data().userByLogin(QStringLiteral("quantri"));
    if (!admin)
        return 1;
    QmlHarness h({420, 720});
    QStringListModel bareRows;
    std::unique_ptr<DemoPageGraph> graph;
    if (kind == u"kpi") {
        graph = std::make_unique<DemoPageGraph>(server);
        if (!graph->signIn(*admin) || !graph->load(h, kPageView))
            return 1;
        ManagementBranchKpiState *state = nullptr;
        pumpUntil([&] { return (state = h.root()->findChild<ManagementBranchKpiState *>()) && !state->loading(); },
                  std::chrono::seconds(20));
        if (!state || !state->plan() || state->fields()->rowCount() != 1000)
            return 1;
    } else {
        QStringList rows;
        for (int i = 0; i < 1000; ++i)
            rows << QStringLiteral("Nhân viên %1").arg(i + 1);
        bareRows.setStringList(rows);
        if (!h.loadInline(kBareView, {{QStringLiteral("rows"), QVariant::fromValue(&bareRows)}}))
            return 1;
    }
    h.waitForFrame();
    const std::vector<double> frames = scrollFrames(h.window(), h.root(), kScrollMs);
    if (frames.empty())
        return 1;
    printRun(frames);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("run"), QStringLiteral("One flick of one kind (kpi or bare)."), QStringLiteral("kind")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("run")))
        return runOnce(parser.value(QStringLiteral("run")));

    // 1. The answer to the fields' texts.
    demo::DemoServer server(serverOptions());
    const demo::DemoUser *admin = server.data().userByLogin(QStringLiteral("quantri"));
    if (!admin)
        return 1;
    const auto &issued = server.sessions().issue(*admin, QStringLiteral("bench"), QStringLiteral("bench"), server.now());
    QNetworkAccessManager network;
    const std::vector<QByteArray> bodies
        = fetchPages(network, [&server](int) { return planUrl(server); }, issued.accessToken.toUtf8(), 1);
    if (bodies.empty() || bodies.front().isEmpty())
        return 1;
    PagingFigures f{.rowsName = "answer to the fields:", .bodyBytes = qint64(bodies.front().size())};
    timeAnswers(bodies, kRounds, f, [](const json::object &data) {
        const BranchKpiPlan plan = BranchKpiPlan::parse(data, std::nullopt, kMonth, false);
        qsizetype texts = 0;
        for (const BranchKpiTarget &target : plan.employee)
            texts += QString::number(target.target).size();
        return texts;
    });
    std::printf("answer: %lld bytes, %d targets\n", f.bodyBytes, 1000);
    std::printf("bare Boost.JSON parse:   %9.1f us (median)\n", median(f.bare));
    std::printf("answer to the fields:    %9.1f us (median)\n", median(f.rows));
    std::printf("ratio: %.2f (target at most 3)   [%zu]\n", median(f.rows) / median(f.bare), f.sink % 10);

    // 2. The flick, beside the bare list.
    std::printf("1000 batch fields, %d ms flick, median of %d runs\n", kScrollMs, kRuns);
    return compareWithBare(QStringLiteral("kpi"), {}, kRuns, 120000, 1000);
}
