// Cost of loading one 60-conversation page beside the bare Boost.JSON parse of the same body:
// the client's decode, scope and list checks, the records, and the local writes on the
// database's worker (the offline snapshot, which runs beside the records, and the conversation
// copies that the page waits for). Prints the median per page of several rounds and the ratio.
// Then the whole load through InboxRepository over loopback HTTP from the fake backend, beside a
// bare QNetworkAccessManager GET and parse of the same answer: what a screen waits for. The machine's load moves all figures a good deal:
// compare runs taken together.

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/network/api_client_core.h"
#include "core/network/read_through_cache.h"
#include "core/repositories/inbox_repository.h"
#include "core/repositories/inbox_repository_core.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "support/bare_gets.h"
#include "support/fake_backend.h"
#include "support/wait_for_task.h"
#include "support/median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace vudar;
using vudar::testing::median;
using vudar::testing::waitForTask;
namespace json = boost::json;

namespace {

constexpr int rounds = 9;
constexpr int pagesPerRound = 200;

std::string pageBody()
{
    json::array items;
    for (int i = 0; i < 60; ++i) {
        items.push_back(json::object{
            {"id", 1000 + i},
            {"contact_name", "Nguyễn Thị Lan " + std::to_string(i)},
            {"contact_avatar", "https://cdn.example.vn/avatars/" + std::to_string(i) + ".jpg"},
            {"connector_name", "Messenger"},
            {"channel_name", "Tuyển dụng Hà Nội"},
            {"assigned_user_id", i % 4 == 0 ? json::value(nullptr) : json::value(17 + i % 5)},
            {"assigned_name", "Trần Văn Minh"},
            {"last_message_preview", "Dạ em muốn hỏi về vị trí công nhân ca đêm ạ"},
            {"last_message_type", "text"},
            {"phone_normalized", "09123456" + std::to_string(10 + i)},
            {"contact_id", std::to_string(5000 + i)},
            {"contact_status", "lead"},
            {"channel_id", "12"},
            {"connector_key", "facebook"},
            {"channel_type", "facebook_page"},
            {"conversation_type", "direct"},
            {"priority", i % 7 == 0 ? "high" : "normal"},
            {"assignment_state", "assigned"},
            {"inbox_stage_id", "3"},
            {"inbox_stage_name", "Đang tư vấn"},
            {"inbox_stage_color", "#1E88E5"},
            {"inbox_stage_lock_version", 4},
            {"effective_sla_due_at", "2026-01-01T09:30:00Z"},
            {"is_sla_overdue", i % 9 == 0},
            {"last_customer_inbound_at", "2026-01-01T08:00:00Z"},
            {"messenger_window", {{"state", "open"}, {"expires_at", "2026-01-02T08:00:00Z"}}},
            {"is_answered", i % 2 == 0},
            {"last_message_at", "2026-01-01T08:0" + std::to_string(i % 10) + ":00Z"},
            {"unread_count", i % 3}});
    }
    return json::serialize(json::object{
        {"data", items},
        {"meta", {{"scope", "assigned"}, {"next_cursor", "eyJpZCI6MTA2MH0"}, {"filter_counts", {{"all", 842}, {"mine", 60}}}}}});
}

// `count` bare GETs one after another, each answer parsed.
void bareLoads(QNetworkAccessManager &manager, const QUrl &url, int count, std::size_t &sink)
{
    vudar::testing::bareGets(manager, url, count, "a", "d", [&sink](const QByteArray &bytes) {
        sink += json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size()))).as_object().size();
    });
}

QCoro::Task<std::size_t> repositoryLoads(const InboxRepository *repository, int count)
{
    ConversationQuery query;
    query.filter = QStringLiteral("all");
    std::size_t items = 0;
    for (int i = 0; i < count; ++i) {
        const ConversationPage page = co_await repository->conversationsPage(query, QStringLiteral("assigned"));
        items += std::size_t(page.items.size());
    }
    co_return items;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string text = pageBody();
    // As the client receives it.
    const QByteArray bytes = QByteArray::fromStdString(text);

    auto storage = std::make_shared<InMemorySecureStorage>();
    const SecureTokenStore store(storage, BackendProfile::zoviri);
    const AuthSessionPtr session = AuthSession::fromJson(json::parse(
        R"({"access_token":"a","refresh_token":"r","expires_in":3600,"device_id":"d","backend_profile":"zoviri","user":{"id":7,"workspace_id":1}})")
                                                             .as_object());
    waitForTask(store.saveSession(session));
    auto database = std::make_shared<LocalDatabase>(store, session->principalNamespace());
    const QString key = QStringLiteral("http-v1:bench");
    const QString scope = QStringLiteral("assigned");

    std::vector<double> bare, full, writes;
    std::size_t sink = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < pagesPerRound; ++i)
            sink += json::parse(text).as_object().size();
        bare.push_back(double(timer.nsecsElapsed()) / pagesPerRound / 1000.0);

        qint64 writing = 0;
        timer.restart();
        for (int i = 0; i < pagesPerRound; ++i) {
            // In the order of a live load: decoded as the client decodes a list page, checked,
            // its snapshot started from the received text, then read and stored.
            json::value body = *apiclient::decodeJson(bytes, true);
            inbox::validateConversationList(body, scope, false);
            const CachedRead answer(std::move(body));
            QElapsedTimer local;
            local.start();
            QCoro::Task<> snapshot = database->writeHttpSnapshotText(key, bytes);
            writing += local.nsecsElapsed();
            const ConversationPage page = inbox::conversationPageOf(answer);
            local.restart();
            waitForTask(database->upsertConversations(session->user().workspaceId, page.items));
            // Queued before the conversations, so stored by now: the page costs both writes.
            waitForTask(std::move(snapshot));
            writing += local.nsecsElapsed();
            sink += std::size_t(page.items.size());
        }
        full.push_back(double(timer.nsecsElapsed()) / pagesPerRound / 1000.0);
        writes.push_back(double(writing) / pagesPerRound / 1000.0);
    }

    const double bareMedian = median(bare);
    const double fullMedian = median(full);
    std::printf("60-conversation page, %zu bytes, median of %d rounds of %d pages\n", text.size(), rounds, pagesPerRound);
    std::printf("bare Boost.JSON parse:        %8.1f us\n", bareMedian);
    std::printf("page load (parse, checks, records, local writes): %8.1f us (local writes %.1f us)\n", fullMedian,
                median(writes));
    std::printf("ratio: %.2f (target: at most 2)\n", fullMedian / bareMedian);

    // The same page over loopback HTTP.
    testing::FakeBackend backend;
    backend.on("GET", QStringLiteral("/api/v1/conversations"), testing::Response::rawJson(QByteArray::fromStdString(text)));
    const AppConfig config = AppConfig::forTesting(backend.url(QStringLiteral("/api/v1")),
                                                   backend.wsUrl(QStringLiteral("/api/v1/realtime")), BackendProfile::zoviri);
    auto client = std::make_shared<ApiClient>(config, store, ApiClientOptions::signedIn(session->principalNamespace()));
    QTemporaryDir support;
    const InboxRepository repository(client, database, store, support.path());
    QNetworkAccessManager manager;
    const QUrl url = backend.url(QStringLiteral("/api/v1/conversations?filter=all&scope=assigned&limit=60"));
    constexpr int loadsPerRound = 100;
    bareLoads(manager, url, 20, sink);
    sink += waitForTask(repositoryLoads(&repository, 20));
    std::vector<double> bareHttp, fullHttp;
    for (int round = 0; round < rounds; ++round) {
        // Alternating which side goes first, so neither always meets a warmer or busier machine.
        for (int side = 0; side < 2; ++side) {
            backend.clearRequests();
            storage->clearJournal();
            QElapsedTimer timer;
            timer.start();
            if ((round + side) % 2 == 0) {
                bareLoads(manager, url, loadsPerRound, sink);
                bareHttp.push_back(double(timer.nsecsElapsed()) / loadsPerRound / 1000.0);
            } else {
                sink += waitForTask(repositoryLoads(&repository, loadsPerRound), std::chrono::minutes(5));
                fullHttp.push_back(double(timer.nsecsElapsed()) / loadsPerRound / 1000.0);
            }
        }
    }
    std::printf("over loopback HTTP, median of %d rounds of %d pages\n", rounds, loadsPerRound);
    std::printf("bare GET and parse:           %8.1f us\n", median(bareHttp));
    std::printf("InboxRepository page load:    %8.1f us\n", median(fullHttp));
    std::printf("ratio: %.2f\n", median(fullHttp) / median(bareHttp));
    return sink == 0 ? 1 : 0;
}
