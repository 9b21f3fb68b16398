// Cost of the read-through cache over a plain REST read against the loopback backend: one read
// at a time (session read, key, snapshot write), and a burst of identical reads, which the cache
// answers with one request. Prints medians of several rounds and the ratios.

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/network/read_through_cache.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "support/fake_backend.h"
#include "support/wait_for_task.h"
#include "support/median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <boost/json/parse.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vudar;
using vudar::testing::median;
using vudar::testing::waitForTask;
namespace json = boost::json;

namespace {

// Each round adds one figure to each of the four series, so the medians are taken over 7 values. A
// full run makes 7 × (200 + 200 + 20 + 20) = 3080 reads.
constexpr int rounds = 7;
constexpr int sequentialReads = 200;
constexpr int burst = 20;

// Takes the shared pointer by value, so the coroutine frame holds the client until the last reply
// is in.
QCoro::Task<> directBurst(std::shared_ptr<ApiClient> client)
{
    std::vector<QCoro::Task<ApiResponse>> reads;
    // A QCoro task starts running when it is called, not when it is awaited. All 20 reads are
    // therefore under way before the first co_await; awaiting inside this loop would turn the
    // burst into sequential reads.
    for (int i = 0; i < burst; ++i)
        reads.push_back(client->get(QStringLiteral("/conversations"), {{QStringLiteral("page"), QStringLiteral("1")}}));
    for (auto &read : reads)
        co_await read;
}

// The cache is copied into the coroutine frame and so outlives every read started from it. The
// path and query are the same for all reads, which is what lets them share a request.
QCoro::Task<> cachedBurst(ReadThroughCache cache)
{
    std::vector<QCoro::Task<CachedRead>> reads;
    // The callback ignores its value, so no consumer's work is timed.
    for (int i = 0; i < burst; ++i)
        reads.push_back(cache.get(QStringLiteral("/conversations"), {{QStringLiteral("page"), QStringLiteral("1")}},
                                  [](const json::value &) {}));
    for (auto &read : reads)
        co_await read;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::FakeBackend backend;
    json::array rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back(json::object{{"id", std::to_string(i + 1)}, {"name", "Khách hàng"}, {"unread", i % 3}});
    backend.on("GET", QStringLiteral("/api/v1/conversations"), testing::Response::json(json::object{{"data", rows}}));

    auto storage = std::make_shared<InMemorySecureStorage>();
    const SecureTokenStore store(storage, BackendProfile::company);
    // The session is saved before the client, database and cache are used, as all three are given
    // this store. The string passed to client and database repeats its backend profile, workspace
    // 1 and user 7.
    waitForTask(store.saveSession(AuthSession::fromJson(json::parse(
        R"({"access_token":"a","refresh_token":"r","expires_in":3600,"device_id":"d","backend_profile":"erp-vxrp",
            "session_generation":"g","user":{"id":7,"workspace_id":1}})").as_object())));
    const AppConfig config = AppConfig::forTesting(backend.url(QStringLiteral("/api/v1")), backend.wsUrl(QStringLiteral("/api/v1/realtime")));
    auto client = std::make_shared<ApiClient>(config, store, ApiClientOptions::signedIn(QStringLiteral("erp-vxrp|1|7")));
    auto db = std::make_shared<LocalDatabase>(store, QStringLiteral("erp-vxrp|1|7"));
    const ReadThroughCache cache(client, db, store);

    std::vector<double> direct, cached, directBursts, cachedBursts;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < sequentialReads; ++i)
            waitForTask(client->get(QStringLiteral("/conversations"), {{QStringLiteral("page"), QStringLiteral("1")}}));
        // Nanoseconds to microseconds, then per read: 50,000,000 ns over 200 reads gives 250 us.
        direct.push_back(double(timer.nsecsElapsed()) / 1e3 / sequentialReads);

        timer.restart();
        for (int i = 0; i < sequentialReads; ++i)
            waitForTask(cache.get(QStringLiteral("/conversations"), {{QStringLiteral("page"), QStringLiteral("1")}},
                                  [](const json::value &) {}));
        cached.push_back(double(timer.nsecsElapsed()) / 1e3 / sequentialReads);

        timer.restart();
        waitForTask(directBurst(client));
        // A burst is kept as the total for its 20 reads, not divided by their number.
        directBursts.push_back(double(timer.nsecsElapsed()) / 1e3);

        timer.restart();
        waitForTask(cachedBurst(cache));
        cachedBursts.push_back(double(timer.nsecsElapsed()) / 1e3);
    }

    // In both ratios a value above 1 means the cache is slower: bursts of 4000 us direct and 400
    // us cached print 0.10.
    const double d = median(direct), c = median(cached), db_ = median(directBursts), cb = median(cachedBursts);
    std::printf("one read at a time: direct %.1f us, cached %.1f us, cached/direct %.2f\n", d, c, c / d);
    std::printf("burst of %d identical reads: direct %.1f us, cached %.1f us, cached/direct %.2f\n", burst, db_, cb, cb / db_);
    return 0;
}
