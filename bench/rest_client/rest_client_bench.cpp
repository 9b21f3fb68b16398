// The REST client's own cost per request: request and response steps, the two session reads
// against in-memory secure storage and the coroutine plumbing, against a bare
// QNetworkAccessManager GET of the same loopback answer. Prints medians of several runs and the
// ratio.

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/secure_token_store.h"
#include "support/fake_backend.h"
#include "support/wait_for_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <boost/json/object.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vudar;

namespace {

constexpr int kRequests = 2000;
constexpr int kRuns = 7;

AuthSessionPtr benchSession()
{
    boost::json::object user{{"id", "42"}, {"workspace_id", "1"}, {"name", "Chi"}, {"role", "employee"}};
    boost::json::object map{{"access_token", "acc-1"},    {"refresh_token", "ref-1"},
                            {"expires_at", "2030-01-01T00:00:00Z"}, {"user", user},
                            {"device_id", "dev-1"},       {"backend_profile", "zoviri"}};
    return AuthSession::fromJson(map);
}

// Microseconds per request of `count` sequential bare GETs on one manager.
double bareRun(QNetworkAccessManager &manager, const QUrl &url, int count)
{
    QEventLoop loop;
    int left = count;
    QElapsedTimer timer;
    std::function<void()> next = [&] {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/json");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = manager.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            if (reply->error() != QNetworkReply::NoError || reply->readAll().isEmpty()) {
                std::fprintf(stderr, "bare request failed\n");
                std::exit(1);
            }
            reply->deleteLater();
            if (--left == 0)
                loop.quit();
            else
                next();
        });
    };
    timer.start();
    next();
    loop.exec();
    return double(timer.nsecsElapsed()) / 1000.0 / count;
}

QCoro::Task<void> clientLoop(ApiClient *client, int count)
{
    for (int i = 0; i < count; ++i) {
        const ApiResponse response = co_await client->get(QStringLiteral("/ping"));
        if (response.statusCode != 200)
            throw std::runtime_error("client request failed");
    }
}

double clientRun(ApiClient &client, int count)
{
    QElapsedTimer timer;
    timer.start();
    test::waitForTask(clientLoop(&client, count), std::chrono::minutes(5));
    return double(timer.nsecsElapsed()) / 1000.0 / count;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    test::waitForTask(store.saveSession(benchSession()));
    const AppConfig config = AppConfig::forTesting(backend.url(QStringLiteral("/api/v1")),
                                                   backend.wsUrl(QStringLiteral("/api/v1/realtime")),
                                                   BackendProfile::zoviri);
    ApiClient client(config, store, ApiClientOptions::signedIn(QStringLiteral("zoviri|1|42")));
    QNetworkAccessManager manager;
    const QUrl url = backend.url(QStringLiteral("/api/v1/ping"));

    // Warm both paths (connections, caches) before timing.
    bareRun(manager, url, 200);
    clientRun(client, 200);

    std::vector<double> bare;
    std::vector<double> ours;
    for (int run = 0; run < kRuns; ++run) {
        backend.clearRequests();
        bare.push_back(bareRun(manager, url, kRequests));
        backend.clearRequests();
        ours.push_back(clientRun(client, kRequests));
    }
    const double bareMedian = median(bare);
    const double clientMedian = median(ours);
    std::printf("bare QNetworkAccessManager GET: %.1f us/request (median of %d runs of %d)\n", bareMedian, kRuns,
                kRequests);
    std::printf("ApiClient GET:                  %.1f us/request (median of %d runs of %d)\n", clientMedian, kRuns,
                kRequests);
    std::printf("ratio: %.3f\n", clientMedian / bareMedian);
    return 0;
}
