// A long support request in the record detail: the fake server's request 9603, 300 messages (every
// third with an attachment) and 30 internal notes, all on one page (the detail is not paged).
// 1. Scrolled from top to bottom over 5 s on the real detail page, and a customer's 100 sites on
//    the real sites page, each beside a bare ListView of as many rows of two texts (the bare list
//    of bench/inbox_scroll); each kind in a process of its own, several times: frame count, p95
//    frame and peak memory, and their ratios.
// 2. The answer to the thread's rows (the client's decode, the record, the message and note rows),
//    beside a bare Boost.JSON parse of the same body.
// 3. A passive poll whose answer carries one more message, halfway down the thread: from the poll
//    to the frame that shows it, beside a bare GET and parse of the same answer; the rows added and
//    whether the scroll position held.
// Prints the medians and the ratios. Run it under Xvfb:
//     xvfb-run -a -s "-screen 0 1280x720x24" build/debug/bench/management_detail/bench_management_detail

#include "core/network/api_client_core.h"
#include "features/management/detail/management_detail_state.h"
#include "runtime/app_lifecycle.h"
#include "support/fake_server/session_registry.h"
#include "support/paging_bench.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QNetworkReply>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

constexpr int kRuns = 5;
constexpr int kScrollMs = 5000;
constexpr qint64 kRecord = 9603;
constexpr int kMessages = 300;
constexpr int kNotes = 30;
constexpr int kRounds = 40;
constexpr int kPolls = 12;
constexpr qint64 kCustomer = 201;
constexpr int kSites = 100;

const QByteArray kDetailView = R"(
import QtQuick
import Vudar.Widgets
import Vudar.Management
Item {
    id: root
    required property ContainerHandle container
    required property var session
    property var flick: null
    ManagementDetailPage {
        anchors.fill: parent
        container: root.container
        session: root.session
        module: 5
        recordId: 9603
        statusOptions: []
        initialSection: 0
        changeCallback: null
    }
    NumberAnimation {
        id: scroll
        target: root.flick
        property: "contentY"
        from: root.flick ? root.flick.originY : 0
        to: root.flick ? root.flick.originY + root.flick.contentHeight - root.flick.height : 0
        duration: 5000
    }
    function start() { scroll.start() }
}
)";

const QByteArray kSitesView = R"(
import QtQuick
import Vudar.Widgets
import Vudar.Management
Item {
    id: root
    required property ContainerHandle container
    required property var session
    property var flick: null
    CustomerSitesPage {
        anchors.fill: parent
        container: root.container
        session: root.session
        customerId: 201
        customerTitle: "Công ty Điện tử Hòa Bình"
    }
    NumberAnimation {
        id: scroll
        target: root.flick
        property: "contentY"
        from: root.flick ? root.flick.originY : 0
        to: root.flick ? root.flick.originY + root.flick.contentHeight - root.flick.height : 0
        duration: 5000
    }
    function start() { scroll.start() }
}
)";

// Adds sites to the customer until it has kSites.
bool fillSites(QNetworkAccessManager &network, demo::DemoServer &server, const QByteArray &token)
{
    const QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/api/erp-mobile/v1/management/companies/%1/sites").arg(kCustomer)));
    int count = 0;
    bareGets(network, url, 1, token, "bench", [&count](const QByteArray &body) {
        count = int(json::parse(std::string_view(body.constData(), std::size_t(body.size()))).at("data").at("items").as_array().size());
    });
    for (int i = count; i < kSites; ++i) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + token);
        request.setRawHeader("X-Workspace-Id", "1");
        request.setRawHeader("X-Device-Id", "bench");
        const json::object site{{"site_name", QStringLiteral("Địa điểm %1").arg(i + 1).toStdString()},
                                {"full_address", QStringLiteral("Lô %1, KCN Sóng Thần, Dĩ An").arg(i + 1).toStdString()},
                                {"province", "Bình Dương"},
                                {"contact_name", "Chị Hạnh"},
                                {"contact_phone", "0274 3765 888"},
                                {"notes", "Ca ngày vào cổng số 2."},
                                {"is_active", true},
                                {"is_default", false}};
        QNetworkReply *reply = network.post(request, QByteArray::fromStdString(json::serialize(site)));
        while (!reply->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return false;
    }
    return true;
}

std::unique_ptr<demo::DemoServer> startServer()
{
    demo::ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 4;
    return std::make_unique<demo::DemoServer>(options);
}

// The next read of the long request carries one more message.
bool growNext(QNetworkAccessManager &network, demo::DemoServer &server)
{
    QNetworkRequest request(server.backend().url(QStringLiteral("/__control/management")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = network.post(request, QByteArray::fromStdString(json::serialize(json::object{{"break", "grow"}, {"count", 1}})));
    while (!reply->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError;
}

// The detail page over the signed-in graph, its record shown; none when it never got there.
ManagementDetailState *showDetail(DemoPageGraph &graph, QmlHarness &h)
{
    if (!graph.load(h, kDetailView))
        return nullptr;
    ManagementDetailState *state = nullptr;
    pumpUntil([&] {
        state = h.root()->findChild<ManagementDetailState *>();
        return state && state->body() == ManagementDetailState::Body::Record;
    }, std::chrono::seconds(20));
    if (!state || state->body() != ManagementDetailState::Body::Record || state->messages().size() != kMessages)
        return nullptr;
    nextFrame(h.window());
    h.root()->setProperty("flick", QVariant::fromValue(h.root()->findChild<QObject *>(QStringLiteral("managementDetailRecord"))));
    return state;
}

// One scroll run of one kind, with `rows` rows for the bare one: "frames p50 p95 peak" on stdout.
int runOnce(const QString &kind, int rows)
{
    // Both kinds hold the fake server and the signed-in graph, so the peaks differ by what the
    // detail itself holds.
    const std::unique_ptr<demo::DemoServer> server = startServer();
    const demo::DemoUser *admin = server->data().userByLogin(QStringLiteral("quantri"));
    DemoPageGraph graph(*server);
    if (!admin || !graph.signIn(*admin))
        return 1;
    if (kind == u"bare") {
        QStringList texts;
        for (int i = 0; i < rows; ++i)
            texts << QStringLiteral("Tin nhắn %1: bảng công ca %2 còn thiếu lượt chấm.").arg(i + 1).arg(i % 3 + 1);
        QStringListModel model(texts);
        QmlHarness h({420, 720});
        if (!h.loadInline(vudar::testing::kBareScrollView, {{QStringLiteral("rows"), QVariant::fromValue(&model)}}))
            return 1;
        h.waitForFrame();
        const std::vector<double> frames = scrollFrames(h.window(), h.root(), kScrollMs);
        if (frames.empty())
            return 1;
        printRun(frames);
        return 0;
    }
    QmlHarness h({420, 720});
    if (kind == u"sites") {
        QNetworkAccessManager network;
        const auto &issued = server->sessions().issue(*admin, QStringLiteral("bench"), QStringLiteral("bench"), server->now());
        if (!fillSites(network, *server, issued.accessToken.toUtf8()) || !graph.load(h, kSitesView))
            return 1;
        QObject *list = nullptr;
        pumpUntil([&] {
            list = h.root()->findChild<QObject *>(QStringLiteral("customerSitesList"));
            return list && list->property("count").toInt() == kSites;
        }, std::chrono::seconds(20));
        if (!list || list->property("count").toInt() != kSites)
            return 1;
        nextFrame(h.window());
        h.root()->setProperty("flick", QVariant::fromValue(list));
    } else if (!showDetail(graph, h)) {
        return 1;
    }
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
    parser.addOption({QStringLiteral("run"), QStringLiteral("One scroll run of one kind (detail, sites or bare)."), QStringLiteral("kind")});
    parser.addOption({QStringLiteral("rows"), QStringLiteral("The bare list's rows."), QStringLiteral("n"), QStringLiteral("0")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("run")))
        return runOnce(parser.value(QStringLiteral("run")), parser.value(QStringLiteral("rows")).toInt());

    // 1. The scrolls, each beside the bare list of as many rows.
    std::printf("support request of %d messages and %d notes, %d ms scroll, median of %d runs\n", kMessages, kNotes, kScrollMs, kRuns);
    if (compareWithBare(QStringLiteral("detail"), {QStringLiteral("--rows"), QString::number(kMessages + kNotes)}, kRuns, 120000,
                        kMessages + kNotes)
        != 0)
        return 1;
    std::printf("customer of %d sites, %d ms scroll, median of %d runs\n", kSites, kScrollMs, kRuns);
    if (compareWithBare(QStringLiteral("sites"), {QStringLiteral("--rows"), QString::number(kSites)}, kRuns, 120000, kSites) != 0)
        return 1;

    const std::unique_ptr<demo::DemoServer> server = startServer();
    const demo::DemoUser *admin = server->data().userByLogin(QStringLiteral("quantri"));
    if (!admin)
        return 1;
    const auto &issued = server->sessions().issue(*admin, QStringLiteral("bench"), QStringLiteral("bench"), server->now());
    const QByteArray token = issued.accessToken.toUtf8();
    const QUrl record = server->baseUrl().resolved(QUrl(QStringLiteral("/api/erp-mobile/v1/management/support/%1").arg(kRecord)));
    QNetworkAccessManager network;

    // 2. The answer to the thread's rows.
    const std::vector<QByteArray> bodies = fetchPages(network, [&record](int) { return record; }, token, 1);
    if (bodies.empty())
        return 1;
    PagingFigures f{.rowsName = "answer to the thread's rows:", .bodyBytes = qint64(bodies.front().size())};
    qsizetype rows = 0;
    timeAnswers(bodies, kRounds, f, [&rows](const json::object &data) {
        const ManagementItem item = ManagementItem::fromJson(data);
        rows = managementMessageRows(item.messages, false).size() + managementMessageRows(item.internalNotes, true).size();
        return rows;
    });
    std::printf("answer: %lld bytes, %lld rows\n", f.bodyBytes, qint64(rows));
    std::printf("bare Boost.JSON parse:          %9.1f us (median)\n", median(f.bare));
    std::printf("%-31s %9.1f us (median)\n", f.rowsName, median(f.rows));
    std::printf("ratio: %.2f (target at most 3)\n", median(f.rows) / median(f.bare));

    // 3. A poll that adds one message, halfway down the thread.
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
    DemoPageGraph graph(*server);
    if (!graph.signIn(*admin))
        return 1;
    QmlHarness h({420, 720});
    ManagementDetailState *state = showDetail(graph, h);
    if (!state)
        return 1;
    auto *flick = h.root()->findChild<QObject *>(QStringLiteral("managementDetailRecord"));
    flick->setProperty("contentY", flick->property("contentHeight").toDouble() / 2);
    nextFrame(h.window());
    std::vector<double> polls;
    std::vector<double> bare;
    int added = 0;
    int kept = 0;
    for (int poll = 0; poll < kPolls; ++poll) {
        if (!growNext(network, *server))
            return 1;
        const int before = state->messageRows()->count();
        const double y = flick->property("contentY").toDouble();
        QElapsedTimer timer;
        timer.start();
        state->refreshOpenSupport();
        if (!pumpUntil([&] { return state->messageRows()->count() != before; }, std::chrono::seconds(10)))
            return 1;
        nextFrame(h.window());
        polls.push_back(double(timer.nsecsElapsed()) / 1000.0);
        added += state->messageRows()->count() - before;
        kept += flick->property("contentY").toDouble() == y ? 1 : 0;
        // The same answer as a bare GET and parse.
        timer.restart();
        bareGets(network, record, 1, token, "bench", [&f](const QByteArray &body) {
            f.sink += json::parse(std::string_view(body.constData(), std::size_t(body.size()))).as_object().size();
        });
        bare.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::printf("poll adding one message, %d polls:\n", kPolls);
    std::printf("bare GET and parse:             %9.1f us (median)\n", median(bare));
    std::printf("poll to its frame:              %9.1f us (median)\n", median(polls));
    std::printf("ratio: %.2f (target at most 3)\n", median(polls) / median(bare));
    std::printf("rows added per poll: %.2f (target 1), scroll kept in %d of %d   [%zu]\n", double(added) / kPolls, kept, kPolls,
                f.sink % 10);
    return 0;
}
