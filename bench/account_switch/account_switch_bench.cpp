// A change of account through the application's provider graph against the fake backend.
//
// Time: from the moment the backend answers the second user's sign-in to the new graph's first
// successful request (its capabilities read, bound to the new principal), against a bare read of
// the same answer through a fresh REST client of that user. Median of several runs of many
// switches each.
//
// Memory: the process's peak and resident size after the first and after the 50th of 50
// alternating sign-ins, and their ratio; each sequence runs in a fresh process (this program
// started again with --memory), median of several.

#include "core/network/mobile_capabilities_read.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "core/providers/realtime_providers.h"
#include "core/providers/session_providers.h"
#include "core/repositories/repository_providers.h"
#include "core/update/app_update_service.h"
#include "support/median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <vector>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

constexpr int kSwitchesPerRun = 40;
constexpr int kRuns = 7;
constexpr int kMemorySignIns = 50;
constexpr int kMemoryRuns = 5;

// kB of a /proc/self/status line ("VmHWM:", "VmRSS:").
long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return 0;
}

QString whoAsks(const RecordedRequest &request)
{
    const QByteArray authorization = request.header("Authorization");
    const qsizetype start = authorization.indexOf("access-");
    return start < 0 ? QString() : QString::fromLatin1(authorization.mid(start + 7, 1));
}

// The graph with every per-principal provider kept built, as a running shell keeps them, and a
// backend that signs in whoever is named and answers capabilities naming their owner.
struct Bench {
    Bench()
    {
        g.backend.on("POST", api(QStringLiteral("/auth/login")), [this](const RecordedRequest &request) {
            const QString user = QString::fromStdString(std::string(request.json()->as_object().at("identifier").as_string()));
            answered.start();
            return Response::json(sessionAnswer({.id = user}, QStringLiteral("t%1").arg(++signIns)));
        });
        g.backend.on("GET", api(QStringLiteral("/users/me/capabilities")), [](const RecordedRequest &request) {
            return Response::json(json::object{{"ok", true},
                                               {"data", json::object{{"role_code", ("user" + whoAsks(request)).toStdString()},
                                                                     {"view_own_metrics", true}}}});
        });
        keep.push_back(g.container->listen(realtimeClientProvider, [](const auto &) {}));
        keep.push_back(g.container->listen(appUpdateServiceProvider, [](const auto &) {}));
        keep.push_back(g.container->listen(inboxRepositoryProvider, [](const auto &) {}));
        keep.push_back(g.container->listen(leadRepositoryProvider, [](const auto &) {}));
        keep.push_back(g.container->listen(insightsRepositoryProvider, [](const auto &) {}));
        keep.push_back(g.container->listen(realtimeScopeProvider, [](const auto &) {}));
        keep.push_back(g.container->listen(verifiedCapabilitiesProvider, [this](const std::optional<MobileCapabilities> &c) {
            if (c && c->roleCode == "user" + expected)
                served = answered.nsecsElapsed() / 1000.0;
        }));
        g.restored();
    }

    // Microseconds from the sign-in answer to the new graph's capabilities.
    double signIn(const QString &user)
    {
        expected = user;
        served = -1;
        waitForTask(g.auth()->signInWithPassword(user, QString(), QStringLiteral("pw")));
        if (!pumpUntil([this] { return served >= 0; }))
            std::fprintf(stderr, "the new graph never answered\n");
        return served;
    }

    GraphFixture g;
    std::vector<rt::Subscription> keep;
    QElapsedTimer answered;
    QString expected;
    double served = -1;
    int signIns = 0;
};

// The same answer read once through a fresh client of the signed-in user.
double bareRead(Bench &bench)
{
    const AuthSessionPtr session = waitForTask(bench.g.store.readSession());
    QElapsedTimer timer;
    timer.start();
    auto client = std::make_shared<ApiClient>(bench.g.config, bench.g.store,
                                              ApiClientOptions::signedIn(session->principalNamespace()));
    waitForTask(readMobileCapabilities(client, session));
    return timer.nsecsElapsed() / 1000.0;
}

int memoryRun()
{
    Bench bench;
    long firstPeak = 0;
    long firstResident = 0;
    for (int i = 1; i <= kMemorySignIns; ++i) {
        bench.signIn(i % 2 ? QStringLiteral("7") : QStringLiteral("8"));
        pumpEvents(5);
        // What the test harness records of each exchange is not the application's.
        bench.g.backend.clearRequests();
        bench.g.storage->clearJournal();
        if (i == 1) {
            firstPeak = statusKb("VmHWM:");
            firstResident = statusKb("VmRSS:");
        }
    }
    std::printf("%ld %ld %ld %ld\n", firstPeak, statusKb("VmHWM:"), firstResident, statusKb("VmRSS:"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--memory")))
        return memoryRun();

    std::vector<double> graph;
    std::vector<double> bare;
    for (int run = 0; run < kRuns; ++run) {
        Bench bench;
        bench.signIn(QStringLiteral("8")); // the first user; not a change of account
        std::vector<double> switches;
        std::vector<double> reads;
        for (int i = 0; i < kSwitchesPerRun; ++i) {
            switches.push_back(bench.signIn(i % 2 ? QStringLiteral("8") : QStringLiteral("7")));
            reads.push_back(bareRead(bench));
        }
        graph.push_back(median(switches));
        bare.push_back(median(reads));
    }
    const double graphUs = median(graph);
    const double bareUs = median(bare);
    std::printf("change of account: sign-in answer to the new graph's first answer %.0f us (median of %d runs of %d)\n",
                graphUs, kRuns, kSwitchesPerRun);
    std::printf("bare read of the same answer through a fresh client          %.0f us\n", bareUs);
    std::printf("ratio %.2f\n", graphUs / bareUs);

    std::vector<double> peakFirst, peakLast, residentFirst, residentLast, peakRatio, residentRatio;
    for (int run = 0; run < kMemoryRuns; ++run) {
        QProcess child;
        child.start(app.applicationFilePath(), {QStringLiteral("--memory")});
        child.waitForFinished(-1);
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 4) {
            std::fprintf(stderr, "memory run %d failed\n", run);
            return 1;
        }
        peakFirst.push_back(f[0].toDouble());
        peakLast.push_back(f[1].toDouble());
        residentFirst.push_back(f[2].toDouble());
        residentLast.push_back(f[3].toDouble());
        peakRatio.push_back(f[1].toDouble() / f[0].toDouble());
        residentRatio.push_back(f[3].toDouble() / f[2].toDouble());
    }
    std::printf("peak memory after sign-in 1: %.0f kB, after sign-in %d: %.0f kB, ratio %.3f (median of %d processes)\n",
                median(peakFirst), kMemorySignIns, median(peakLast), median(peakRatio), kMemoryRuns);
    std::printf("resident after sign-in 1:    %.0f kB, after sign-in %d: %.0f kB, ratio %.3f\n", median(residentFirst),
                kMemorySignIns, median(residentLast), median(residentRatio));
    return 0;
}
