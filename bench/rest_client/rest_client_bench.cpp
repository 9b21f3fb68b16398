// The REST client's own cost per request: request and response steps, the two session reads
// against in-memory secure storage and the coroutine plumbing, against a bare
// QNetworkAccessManager GET of the same loopback answer with the same request headers. Prints
// medians of several runs of wall time and of process CPU time per request, and their ratios.
// The machine's load moves both a good deal: compare runs taken together. Part of the gap is the
// one event-loop turn the client takes before resuming a caller, so that a caller may destroy the
// client as soon as it has its answer.

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/secure_token_store.h"
#include "support/bare_gets.h"
#include "support/fake_backend.h"
#include "support/wait_for_task.h"
#include "support/median.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <boost/json/object.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

using namespace vudar;
using vudar::testing::median;

namespace {

constexpr int kRequests = 1000;
constexpr int kRuns = 15;

AuthSessionPtr benchSession()
{
    boost::json::object user{{"id", "42"}, {"workspace_id", "1"}, {"name", "Chi"}, {"role", "employee"}};
    boost::json::object map{{"access_token", "acc-1"},
                            {"refresh_token", "ref-1"},
                            {"expires_at", "2030-01-01T00:00:00Z"},
                            {"user", user},
                            {"device_id", "dev-1"},
                            {"backend_profile", "zoviri"}};
    return AuthSession::fromJson(map);
}

struct Sample {
    double wallUs = 0;
    double cpuUs = 0;
};

double processCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

Sample measure(const std::function<void()> &run, int count)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuNs();
    run();
    const double cpu = processCpuNs() - cpuStart;
    const double wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return {wall / 1000.0 / count, cpu / 1000.0 / count};
}

void bareRun(QNetworkAccessManager &manager, const QUrl &url, int count)
{
    testing::bareGets(manager, url, count, "acc-1", "dev-1");
}

QCoro::Task<void> clientLoop(ApiClient *client, int count)
{
    for (int i = 0; i < count; ++i) {
        const ApiResponse response = co_await client->get(QStringLiteral("/ping"));
        if (response.statusCode != 200 || !response.data.is_object())
            throw std::runtime_error("client request failed");
    }
}

void clientRun(ApiClient &client, int count)
{
    testing::waitForTask(clientLoop(&client, count), std::chrono::minutes(5));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::FakeBackend backend;
    backend.on("GET", QStringLiteral("/api/v1/ping"),
               testing::Response::json(boost::json::object{{"ok", true}, {"data", boost::json::object{{"id", 1}}}}));

    auto storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store(storage, BackendProfile::zoviri);
    testing::waitForTask(store.saveSession(benchSession()));
    const AppConfig config = AppConfig::forTesting(backend.url(QStringLiteral("/api/v1")),
                                                   backend.wsUrl(QStringLiteral("/api/v1/realtime")),
                                                   BackendProfile::zoviri);
    ApiClient client(config, store, ApiClientOptions::signedIn(QStringLiteral("zoviri|1|42")));
    QNetworkAccessManager manager;
    const QUrl url = backend.url(QStringLiteral("/api/v1/ping"));

    // Warm both paths (connections, caches) before timing.
    bareRun(manager, url, 200);
    clientRun(client, 200);

    // For profiling one side alone: BENCH_ONLY=bare or BENCH_ONLY=client (BENCH_RUNS runs).
    if (const QByteArray only = qgetenv("BENCH_ONLY"); !only.isEmpty()) {
        for (int run = 0; run < kRuns; ++run) {
            backend.clearRequests();
            storage->clearJournal();
            const Sample s = measure(
                [&] {
                    if (only == "bare")
                        bareRun(manager, url, kRequests);
                    else
                        clientRun(client, kRequests);
                },
                kRequests);
            std::printf("run %d: wall %.1f us, cpu %.1f us\n", run, s.wallUs, s.cpuUs);
        }
        return 0;
    }

    std::vector<double> bareWall, bareCpu, clientWall, clientCpu;
    for (int run = 0; run < kRuns; ++run) {
        // Alternate the order, so neither side always runs on a warmer or a busier machine.
        for (int side = 0; side < 2; ++side) {
            backend.clearRequests();
            storage->clearJournal();
            if ((run + side) % 2 == 0) {
                const Sample s = measure([&] { bareRun(manager, url, kRequests); }, kRequests);
                bareWall.push_back(s.wallUs);
                bareCpu.push_back(s.cpuUs);
            } else {
                const Sample s = measure([&] { clientRun(client, kRequests); }, kRequests);
                clientWall.push_back(s.wallUs);
                clientCpu.push_back(s.cpuUs);
            }
        }
    }
    std::printf("medians of %d runs of %d requests each\n", kRuns, kRequests);
    std::printf("bare QNetworkAccessManager GET: wall %.1f us, cpu %.1f us per request\n", median(bareWall),
                median(bareCpu));
    std::printf("ApiClient GET:                  wall %.1f us, cpu %.1f us per request\n", median(clientWall),
                median(clientCpu));
    std::printf("ratio: wall %.3f, cpu %.3f\n", median(clientWall) / median(bareWall),
                median(clientCpu) / median(bareCpu));
    return 0;
}
