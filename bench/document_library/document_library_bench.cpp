// Two halves. Reading the document library's pages of 12 from the fake server on loopback: per
// page, from the answer to the list's rows (the client's decode, the strict page parse, the rows
// the list shows), beside a bare Boost.JSON parse of the same body; prints the medians and the
// ratio. Then a record's page of 50 documents, read by the documents screen from the fake backend
// and flicked from top to bottom over 5 s, beside a bare ListView of 50 rows of two Texts of the
// same height: each kind runs in a process of its own several times; prints the median frame
// count, p50 and p95 frame times and peak memory of both, and the ratios. Run it under Xvfb:
//     xvfb-run -s "-screen 0 1280x720x24" build/debug/bench/document_library/bench_document_library

#include "core/network/api_client_core.h"
#include "features/attendance/attendance_page_fixture.h"
#include "features/documents/management_documents_state.h"
#include "features/management/library/document_library_state.h"
#include "support/bare_gets.h"
#include "support/fake_server/demo_server.h"
#include "support/fake_server/session_registry.h"
#include "support/median.h"
#include "support/scroll_bench.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QStringListModel>
#include <boost/json/parse.hpp>

#include <cstdio>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

constexpr int kRounds = 2000;
constexpr int kDocuments = 50;
constexpr int kRuns = 5;
constexpr int kFlickMs = 5000;

const QString documentsPath = QStringLiteral("/api/erp-mobile/v1/management/companies/201/documents");

const QByteArray kBareView = R"(
import QtQuick
ListView {
    id: list
    objectName: "bareList"
    required property var rows
    required property int rowHeight
    model: rows
    reuseItems: true
    delegate: Item {
        required property string display
        // Not the view's: pooled rows outlive it at the end.
        width: parent ? parent.width : 0
        height: list.rowHeight
        Text { x: 52; y: 12; text: display }
        Text { x: 52; y: 34; text: display; font.pixelSize: 12 }
    }
}
)";

// A record's page of 50 documents as the ERP answers it: PDFs and Word files, a few with dates.
json::object documentsPage()
{
    json::array items;
    for (int i = 0; i < kDocuments; ++i) {
        const qint64 id = 5000 + i;
        const bool pdf = i % 3 != 1;
        json::object item{{"id", id},
                          {"title", QStringLiteral("Hợp đồng cung ứng lao động số %1").arg(i + 1).toStdString()},
                          {"file_name", QStringLiteral("Hop-dong-%1.%2").arg(i + 1).arg(pdf ? u"pdf"_qs : u"docx"_qs).toStdString()},
                          {"mime_type", pdf ? "application/pdf" : "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
                          {"created_at", "2026-11-02T02:30:00Z"},
                          {"download_path", (documentsPath + QStringLiteral("/%1/download").arg(id)).toStdString()}};
        if (i % 4 == 0)
            item["effective_date"] = "2026-11-01";
        if (i % 8 == 0)
            item["expiry_date"] = "2027-10-31";
        items.push_back(std::move(item));
    }
    return json::object{{"ok", true}, {"data", json::object{{"items", std::move(items)}, {"page", 1}, {"has_more", false}}}};
}

// The frames of a flick of `list` from its top to its bottom over kFlickMs, then the peak.
int flick(QQuickWindow *window, QObject *list)
{
    const qreal end = list->property("contentHeight").toReal() - list->property("height").toReal();
    QPropertyAnimation animation(list, "contentY");
    animation.setStartValue(list->property("contentY"));
    animation.setEndValue(std::max<qreal>(0, end + list->property("originY").toReal()));
    animation.setDuration(kFlickMs);
    const std::vector<double> frames = scrollFrames(window, &animation, kFlickMs);
    if (frames.empty())
        return 1;
    printRun(frames);
    return 0;
}

// One run of one kind: "frames p50 p95 peak" on stdout. Both kinds stand as a page in the same
// application frame, over the same provider graph and fake backend.
int flickOnce(const QString &kind)
{
    AttendancePage p("Item {}");
    const AuthSessionPtr session = p.signInDirector();
    p.g.backend.on("GET", documentsPath, Response::json(documentsPage()));
    if (!session || !p.load())
        return 1;
    QStringListModel titles;
    QQmlComponent bare(&p.h.engine());
    if (kind == u"bare") {
        QStringList rows;
        for (int i = 0; i < kDocuments; ++i)
            rows << QStringLiteral("Hợp đồng cung ứng lao động số %1").arg(i + 1);
        titles.setStringList(rows);
        bare.setData(kBareView, QUrl());
        if (!bare.isReady()) {
            std::fprintf(stderr, "%s\n", qPrintable(bare.errorString()));
            return 1;
        }
        const int height = qEnvironmentVariableIntValue("BENCH_ROW_HEIGHT");
        p.navigator()->push(rt::Route::page(&bare, {{QStringLiteral("rows"), QVariant::fromValue(static_cast<QObject *>(&titles))},
                                                    {QStringLiteral("rowHeight"), height > 0 ? height : 72}}));
    } else {
        const ManagementItem record = ManagementItem::fromJson(json::object{{"id", 201}, {"title", "Công ty TNHH Sao Mai"}});
        p.navigator()->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementDocumentsScreen.qml")),
                                            {{QStringLiteral("container"), QVariant::fromValue(p.handle.get())},
                                             {QStringLiteral("session"), QVariant::fromValue(session)},
                                             {QStringLiteral("record"), QVariant::fromValue(record)},
                                             {QStringLiteral("scope"), int(ManagementDocumentScope::customer)}}));
    }
    const QString name = kind == u"bare" ? QStringLiteral("bareList") : QStringLiteral("documentsList");
    QObject *list = nullptr;
    const bool shown = pumpUntil([&] {
        list = p.h.findObject(name);
        return list && list->property("visible").toBool() && list->property("count").toInt() == kDocuments;
    });
    if (!shown) {
        std::fprintf(stderr, "the rows did not show: %s\n", qPrintable(p.h.errors()));
        return 1;
    }
    // The push has settled.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return flick(p.h.window(), list);
}

// The first half: the library's answer to its rows beside a bare parse.
int libraryPages()
{
    demo::ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 4;
    demo::DemoServer server(options);
    const demo::DemoUser *admin = server.data().userByLogin(QStringLiteral("quantri"));
    if (!admin)
        return 1;
    const auto &issued = server.sessions().issue(*admin, QStringLiteral("bench"), QStringLiteral("bench"), server.now());
    QNetworkAccessManager network;
    std::vector<std::pair<qint64, QByteArray>> bodies;
    for (int page = 1; page <= 2; ++page) {
        const QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/api/erp-mobile/v1/documents?q=&page=%1&per_page=12").arg(page)));
        bareGets(network, url, 1, issued.accessToken.toUtf8(), "bench",
                 [&bodies, page](const QByteArray &body) { bodies.push_back({page, body}); });
    }
    if (bodies.size() != 2)
        return 1;

    std::vector<double> bare, rows;
    std::size_t sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto &[page, body] = bodies[std::size_t(round % 2)];
        QElapsedTimer timer;
        timer.start();
        const json::value value = json::parse(std::string_view(body.constData(), std::size_t(body.size())));
        sink += value.as_object().size();
        bare.push_back(double(timer.nsecsElapsed()) / 1000.0);
        timer.restart();
        std::optional<json::value> decoded = apiclient::decodeJson(body);
        const DocumentLibraryPage parsed = DocumentLibraryPage::parse(decoded->as_object().at("data"), page);
        sink += std::size_t(documentLibraryRows(parsed).size());
        rows.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    const double bareMedian = median(bare);
    const double rowsMedian = median(rows);
    std::printf("answer: %lld bytes for the first page of 12 documents\n", qint64(bodies.front().second.size()));
    std::printf("bare Boost.JSON parse:     %9.1f us per page (median)\n", bareMedian);
    std::printf("answer to the list's rows: %9.1f us per page (median)\n", rowsMedian);
    std::printf("ratio: %.2f (target at most 3)   [%zu]\n", rowsMedian / bareMedian, sink % 10);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("run"), QStringLiteral("One flick of one kind (documents or bare)."), QStringLiteral("kind")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("run")))
        return flickOnce(parser.value(QStringLiteral("run")));
    if (libraryPages() != 0)
        return 1;
    std::printf("\na record's page of %d documents, %d ms flick, median of %d runs\n", kDocuments, kFlickMs, kRuns);
    return compareWithBare(QStringLiteral("documents"), {}, kRuns, 60000);
}
