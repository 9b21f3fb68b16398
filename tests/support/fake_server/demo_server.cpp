/*
 * Turns each request that reaches the fake backend into an API answer drawn from the generated
 * data set. The constructor builds the data, starts the backend with a single catch-all route and
 * lets each resource area add its entries to the server's own route table. A request then passes
 * through dispatch(), which calls answer() to find the route, check the session and run the
 * handler, and afterwards adds the text prefix and the log line. Handlers share the data, sessions
 * and realtime hub held by the server, and build their answers with the static helpers at the end.
 */
#include "support/fake_server/demo_server.h"

#include "support/fake_server/realtime_hub.h"
#include "support/fake_server/routes.h"
#include "support/fake_server/session_registry.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdio>
#include <set>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

GenerateOptions generateOptions(const ServerOptions &options)
{
    GenerateOptions generate;
    generate.conversations = options.conversations;
    // Without a fixed time the data set is anchored at the start of the server, so two runs differ
    // in their times; a repeatable set needs `now` in the options.
    generate.now = options.now.isValid() ? options.now : QDateTime::currentDateTimeUtc();
    return generate;
}

} // namespace

std::unique_ptr<DemoServer> DemoServer::sample(int conversations)
{
    ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = conversations;
    // The port is left at 0, so several of these servers can run side by side.
    return std::make_unique<DemoServer>(options);
}

// Asks the running backend for both addresses, since the free port is known only once it has
// started.
AppConfig DemoServer::testConfig() const
{
    return AppConfig::forTesting(m_backend->url(QStringLiteral("/api/v1")), m_backend->wsUrl(QStringLiteral("/api/v1/realtime")));
}

// Members are initialised in the order the class declares them, which this list depends on: the
// data set reads m_options, the argument having been moved from, and the hub is given m_data.
// Moving a declaration in the class would break it.
DemoServer::DemoServer(ServerOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)),
      m_data(DemoData::generate(DemoData::loadSeed(m_options.seedPath), generateOptions(m_options))),
      m_backend(std::make_unique<FakeBackend>(m_options.port, nullptr)),
      m_sessions(std::make_unique<SessionRegistry>(m_options.tokenLifetime)),
      m_realtime(std::make_unique<RealtimeHub>(m_data))
{
    // One route of the fake backend hands every request to this server's own table, which knows about
    // sessions and conditions on the query.
    m_backend->on("*", QRegularExpression(QStringLiteral("/.*")), [this](const RecordedRequest &r) { return dispatch(r); });
    // The backend keeps a record of every request for tests to read; a long-running server has no use for it.
    connect(m_backend.get(), &FakeBackend::requestReceived, this, [this] {
        // The whole record is emptied at the 201st request, not just its oldest entries, so a test
        // that reads requests has to do so before that many have come.
        if (m_backend->requestCount() > 200)
            m_backend->clearRequests();
    });
    // A stalled connection is never what the server does of its own accord.
    m_backend->setStallLimit(std::chrono::hours(24));

    // The order of these calls sets precedence, because answer() searches from the last route to
    // the first. Where two areas match the same request, moving a call changes which one replies.
    installAuthRoutes(*this);
    installUserRoutes(*this);
    installInboxRoutes(*this);
    installPersonalZaloRoutes(*this);
    installLeadRoutes(*this);
    installNotificationRoutes(*this);
    installRealtimeRoutes(*this);
    installControlRoutes(*this);
    installChatSampleRoutes(*this);
    installConversationToolRoutes(*this);
    installAnalyticsRoutes(*this);
    installUpdateRoutes(*this);
    installBranchCrmRoutes(*this);
    installAttendanceRoutes(*this);
    installBranchQueueRoutes(*this);
    installAttendanceSettingsRoutes(*this);
    installTeamDetailRoutes(*this);
    installTeamMapRoutes(*this);
    installInternalRoutes(*this);
    installBranchInternalRoutes(*this);
    installAccountRoutes(*this);
    installManagementRoutes(*this);
    installManagementCustomerRoutes(*this);
    installManagementOfficerRoutes(*this);
    installManagementOfficerAccountRoutes(*this);
    installKpiRewardRoutes(*this);

    // Started last, when the data and the routes are in place. With 0 or less the timer never runs
    // and no customer writes unprompted.
    if (m_options.eventIntervalSeconds > 0) {
        connect(&m_customerTimer, &QTimer::timeout, this, [this] { receiveCustomerMessage(*this, {}, {}); });
        m_customerTimer.start(std::chrono::seconds(m_options.eventIntervalSeconds));
    }
}

// Defined here because the header only declares SessionRegistry and RealtimeHub, and deleting them
// through unique_ptr needs their full types.
DemoServer::~DemoServer() = default;

void DemoServer::authorized(QByteArray method, const QString &pattern, Handler handler, Condition condition)
{
    // Anchoring makes the pattern cover the whole path; otherwise one for /leads would also match
    // /leads/5. Only the session handler is filled in, and the flag before it tells answer() which
    // of the two to call.
    m_routes.push_back(Route{std::move(method), QRegularExpression(QRegularExpression::anchoredPattern(pattern)),
                             std::move(condition), true, std::move(handler), {}});
}

void DemoServer::open(QByteArray method, const QString &pattern, OpenHandler handler, Condition condition)
{
    m_routes.push_back(Route{std::move(method), QRegularExpression(QRegularExpression::anchoredPattern(pattern)),
                             std::move(condition), false, {}, std::move(handler)});
}

namespace {

// The members whose text a screen shows as it comes; ids, codes, times and addresses are left.
bool readableKey(std::string_view key)
{
    // Names are matched exactly, so a new field that a screen shows gets no prefix until it is
    // added here.
    static const std::set<std::string_view> keys{
        "name", "title", "summary", "body", "text", "message", "label", "description", "reason", "report", "item",
        "original_name", "file_name", "filename", "caption", "subtitle", "address", "campaign", "job_need",
        "last_message_preview", "review_note", "evidence_text", "interested_company", "status_label",
        "request_label", "request_type_label", "user_name", "branch_name", "assignee_name", "worker_name",
        "department_name", "company_name", "channel_name", "author_name", "display_name", "customer_name",
        "subject_display_name", "stage_name", "inbox_stage_name", "site_name", "source_name", "position_name",
        "page_name", "owner_name", "group_name", "creator_name", "contact_name", "connector_name", "assigned_name",
        "area_name"};
    return keys.contains(key);
}

// Lists of texts shown one by one.
bool readableListKey(std::string_view key)
{
    return key == "checklist" || key == "options" || key == "labels" || key == "items";
}

// Changes the answer in place at any depth. With the prefix "X", {"data":{"id":"7","name":"An"}}
// keeps its id and gets the name "XAn". A bare text in a list is changed only when the list's key
// is one of the readable ones.
void prefixTexts(boost::json::value &value, const boost::json::string &prefix)
{
    if (value.is_array()) {
        for (boost::json::value &item : value.get_array())
            prefixTexts(item, prefix);
        return;
    }
    if (!value.is_object())
        return;
    for (auto &member : value.get_object()) {
        boost::json::value &v = member.value();
        if (v.is_string() && readableKey(member.key())) {
            v = boost::json::string(prefix).append(v.get_string());
        } else if (v.is_array() && readableListKey(member.key())) {
            for (boost::json::value &item : v.get_array()) {
                if (item.is_string())
                    item = boost::json::string(prefix).append(item.get_string());
                else
                    prefixTexts(item, prefix);
            }
        } else {
            // Also reached by a readable key whose value is not a text, such as a "message" that
            // holds a map, so the fields inside are still looked at.
            prefixTexts(v, prefix);
        }
    }
}

} // namespace

Response DemoServer::dispatch(const RecordedRequest &request)
{
    Response response;
    try {
        response = answer(request);
    } catch (const std::exception &e) {
        // An exception from a handler ends here as a 500 answer, so one failing route does not
        // stop the server.
        response = failure(500, "server_error", QStringLiteral("Máy chủ thử gặp lỗi: ") + QString::fromUtf8(e.what()));
    }
    // Runs after the handler and after the catch, so error messages get the prefix too. The first
    // character sorts out bodies that are not JSON, and one that fails to parse is passed on
    // unchanged.
    if (!m_textPrefix.isEmpty() && !response.body.isEmpty() && (response.body.front() == '{' || response.body.front() == '[')) {
        boost::system::error_code error;
        boost::json::value answer = boost::json::parse(std::string_view(response.body.constData(), size_t(response.body.size())), error);
        if (!error) {
            prefixTexts(answer, jsonText(m_textPrefix));
            response.body = QByteArray::fromStdString(boost::json::serialize(answer));
        }
    }
    if (m_options.logRequests) {
        std::printf("%s %s %d\n", request.method.constData(), qPrintable(request.path), response.status);
        // Output to a pipe or file is buffered, so without the flush the lines would show up late.
        std::fflush(stdout);
    }
    return response;
}

Response DemoServer::answer(const RecordedRequest &request)
{
    // The control paths stay open, as otherwise no request could end the pause.
    if (m_paused && !request.path.startsWith(QStringLiteral("/__control/")))
        return failure(503, "server_paused", QStringLiteral("Máy chủ thử đang tạm dừng."));
    // Separates the two failures at the end: 405 when some route fits the path but not the method,
    // 404 when none fits. A route whose condition does not hold counts as not fitting.
    bool pathKnown = false;
    for (auto route = m_routes.rbegin(); route != m_routes.rend(); ++route) {
        const QRegularExpressionMatch match = route->path.match(request.path);
        if (!match.hasMatch() || (route->condition && !route->condition(request)))
            continue;
        pathKnown = true;
        // Goes on searching, because an earlier route may serve the same path with this method.
        if (route->method != request.method)
            continue;
        if (!route->needsSession)
            return route->openHandler(request, match);
        const QByteArray authorization = request.header("Authorization");
        const QString token = authorization.startsWith("Bearer ") ? QString::fromLatin1(authorization.mid(7)) : QString();
        // Judged by the server's own clock, so a test that moves the clock forward can let tokens
        // expire. A missing token, an unknown one and a session whose user does not exist all end
        // in the same 401.
        const IssuedSession *session = token.isEmpty() ? nullptr : m_sessions->byAccessToken(token, now());
        const DemoUser *user = session ? m_data.userById(session->userId) : nullptr;
        if (!user)
            return failure(401, "unauthenticated", QStringLiteral("Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại."));
        return route->handler(request, *user, match);
    }
    if (pathKnown)
        return failure(405, "method_not_allowed", QStringLiteral("Máy chủ thử không hỗ trợ thao tác này."));
    return failure(404, "not_found", QStringLiteral("Máy chủ thử chưa có địa chỉ này."));
}

Response DemoServer::ok(json::value data, json::object meta)
{
    json::object body{{"ok", true}, {"data", std::move(data)}};
    if (!meta.empty())
        body["meta"] = std::move(meta);
    return Response::json(body);
}

Response DemoServer::failure(int status, std::string_view code, const QString &message)
{
    return Response::json(json::object{{"ok", false}, {"code", code}, {"message", jsonText(message)}}, status);
}

json::object DemoServer::body(const RecordedRequest &request)
{
    std::optional<json::value> value = request.json();
    // A body that is not valid JSON, or is a list, gives the same empty map as no body, so a
    // handler sees only missing keys.
    if (value && value->is_object())
        return std::move(value->get_object());
    return {};
}

QString DemoServer::text(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
    // Numbers become their digits, so a client may send an id as 7 or "7". Missing, null, boolean
    // and fractional values all give an empty text instead of an error.
    if (value->is_int64())
        return QString::number(value->get_int64());
    if (value->is_uint64())
        return QString::number(value->get_uint64());
    return {};
}

QDateTime DemoServer::vietnamMidnight(const QDateTime &now)
{
    const QDateTime local = now.toUTC().addSecs(7 * 3600);
    // The shifted date is labelled UTC only for the arithmetic, and the seven hours are then taken
    // off again. 18:30 UTC on a Monday is 01:30 on Tuesday in Vietnam, whose midnight is 17:00 UTC
    // on Monday.
    return QDateTime(local.date(), QTime(0, 0), Qt::UTC).addSecs(-7 * 3600);
}

DemoServer::Window DemoServer::window(const RecordedRequest &request, const QString &cursorKey, int standard, int largest)
{
    bool ok = false;
    const int asked = request.queryValue(QStringLiteral("limit")).toInt(&ok);
    // A cursor that is missing, negative or not a number starts at 0. With a standard of 20 and a
    // largest of 100, a limit of 500 gives 100, while 0, -3 or "abc" gives 20.
    return Window{std::max<qsizetype>(0, request.queryValue(cursorKey).toLongLong()),
                  ok && asked > 0 ? std::min(asked, largest) : standard};
}

} // namespace vudar::testing::demo
