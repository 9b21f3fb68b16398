// The fake server: the fake backend's HTTP and websocket server on 127.0.0.1, answering the API from the
// sample data set as the real backend would (sign-in, inbox, leads, notifications, realtime).
//
// Each resource area registers its routes in a file of its own (install*Routes, routes.h); a later feature
// adds its area the same way. Routes registered later win over earlier ones for the same request.
#pragma once

#include "core/config/app_config.h"
#include "support/fake_backend.h"
#include "support/fake_server/demo_data.h"

#include <QObject>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace vudar::testing::demo {

class RealtimeHub;
class SessionRegistry;

struct ServerOptions {
    // 0 picks a free port.
    quint16 port = 0;
    int conversations = 300;
    // A customer writes somewhere every this many seconds; 0 for never.
    int eventIntervalSeconds = 0;
    std::chrono::seconds tokenLifetime{3600};
    QString seedPath;
    // The data set's time anchor; the start time when invalid.
    QDateTime now;
    // One line per request on standard output: method, path and status (never headers or bodies).
    bool logRequests = false;
    // Officers of the ERP's management sample that are not archived (three pages by default).
    int managementOfficers = 47;
    // Workers of the ERP's sample (three pages by default).
    int managementWorkers = 45;
};

class DemoServer : public QObject {
public:
    using Handler = std::function<Response(const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &)>;
    using OpenHandler = std::function<Response(const RecordedRequest &, const QRegularExpressionMatch &)>;
    using Condition = std::function<bool(const RecordedRequest &)>;

    // Throws std::runtime_error when the seed cannot be read or the port cannot be opened.
    explicit DemoServer(ServerOptions options, QObject *parent = nullptr);
    ~DemoServer() override;

    // The sample seed's server with this many conversations on a free port, for tests that run it in-process.
    static std::unique_ptr<DemoServer> sample(int conversations);
    // The application's configuration with its addresses at this server.
    AppConfig testConfig() const;

    FakeBackend &backend() { return *m_backend; }
    DemoData &data() { return m_data; }
    SessionRegistry &sessions() { return *m_sessions; }
    RealtimeHub &realtime() { return *m_realtime; }
    const ServerOptions &options() const { return m_options; }
    QUrl baseUrl() const { return m_backend->baseUrl(); }
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }
    // A test's own clock, for what the server answers about "now" (today's attendance, its month).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // While set, every text of a JSON answer that a person reads (names, titles, messages, file
    // names, options, checklist items) starts with it: for tests of how screens show outside text.
    void setTextPrefix(QString prefix) { m_textPrefix = std::move(prefix); }
    // While paused every request but the control ones is answered 503, as a backend that is down.
    void setPaused(bool paused) { m_paused = paused; }
    bool paused() const { return m_paused; }

    // A route whose caller must present a valid access token. `pattern` is the whole path (see api()).
    // With a condition, the route answers only the requests it holds for.
    void authorized(QByteArray method, const QString &pattern, Handler handler, Condition condition = {});
    // A route anyone may call.
    void open(QByteArray method, const QString &pattern, OpenHandler handler, Condition condition = {});
    // Who takes over an inbox-address socket that chose this sub-protocol; set before the inbox
    // address is installed.
    void adoptSockets(const QString &protocol, std::function<void(FakeSocket *)> adopt) { m_adopters.insert(protocol, std::move(adopt)); }
    const QHash<QString, std::function<void(FakeSocket *)>> &socketAdopters() const { return m_adopters; }

    // "/api/v1" followed by the pattern.
    static QString api(const QString &pattern) { return QStringLiteral("/api/v1") + pattern; }
    // The company ERP's prefix followed by the pattern.
    static QString erp(const QString &pattern) { return QStringLiteral("/api/erp-mobile/v1") + pattern; }

    // {"ok":true,"data":…,"meta":…}; no meta when it is empty.
    static Response ok(boost::json::value data, boost::json::object meta = {});
    // {"ok":false,"code":…,"message":…} with this status.
    static Response failure(int status, std::string_view code, const QString &message);
    // The body as a JSON map; an empty map when it is none.
    static boost::json::object body(const RecordedRequest &request);
    static QString text(const boost::json::object &map, std::string_view key);
    // Midnight in Vietnam (UTC+7) of the day `now` falls on, in UTC: where "today" begins.
    static QDateTime vietnamMidnight(const QDateTime &now);
    // A page of a list: the offset that the request's cursor names and its "limit", from 1 to `largest`
    // (`standard` when not given).
    struct Window {
        qsizetype offset = 0;
        qsizetype limit = 0;
    };
    static Window window(const RecordedRequest &request, const QString &cursorKey, int standard, int largest);

private:
    struct Route {
        QByteArray method;
        QRegularExpression path;
        Condition condition;
        bool needsSession = true;
        Handler handler;
        OpenHandler openHandler;
    };
    Response dispatch(const RecordedRequest &request);
    Response answer(const RecordedRequest &request);

    ServerOptions m_options;
    DemoData m_data;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<SessionRegistry> m_sessions;
    std::unique_ptr<RealtimeHub> m_realtime;
    std::vector<Route> m_routes;
    QHash<QString, std::function<void(FakeSocket *)>> m_adopters;
    QTimer m_customerTimer;
    bool m_paused = false;
    std::function<QDateTime()> m_clock;
    QString m_textPrefix;
};

} // namespace vudar::testing::demo
