#pragma once

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "runtime/clock.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vudar {

class ApiClient;

// What one distribution channel watches and for whom; fixed for its life.
struct LeadDistributionTarget {
    std::shared_ptr<ApiClient> client;
    // Always given; optional only because a configuration has no empty form.
    std::optional<AppConfig> config;
    // The sign-in that opened the settings: every ticket request is bound to it.
    QString principal;
    QString generation;
    qint64 pageId = 0;
    // 0 when the page has none.
    qint64 pageBranchId = 0;
    // A branch director's branch CRM scope, sent as a header.
    std::optional<qint64> scopeBranchId;
};

// A websocket to the company ERP that says only "the distribution settings of this page changed".
// Each attempt asks for a ticket over REST, checks it, opens the socket with the channel's
// sub-protocol, authenticates and waits for ready; then every update calls the change callback.
// Failures are retried after 2, 4, 8, 16 and 32 s, then every 32 s, unless the server refused the
// channel itself (ticket refused, bad ticket or frame, wrong sub-protocol, close code 1008).
//
// An attempt counts only while its token is current: late callbacks of older attempts do nothing.
// The keep-running test is asked before every step. UI thread only; nothing here is logged.
class LeadDistributionRealtime : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds stepLimit{12000};
    static constexpr qsizetype maxFrameLength = 1000;

    LeadDistributionRealtime(LeadDistributionTarget target, std::function<bool()> keepRunning,
                             std::function<void()> onChange, std::shared_ptr<rt::Clock> clock = {},
                             QObject *parent = nullptr);
    ~LeadDistributionRealtime() override;

    // Begins an attempt unless disposed, one is running, or the keep-running test says no.
    void start();
    // Final: no timer, socket or request survives it.
    void dispose();

    bool isDisposed() const { return m_disposed; }
    bool isAttempting() const { return m_attempt != nullptr; }
    // The current attempt has accepted its ready frame.
    bool isLive() const;
    int failureCount() const { return m_failures; }
    // The delay of the scheduled reconnect, none when none is scheduled.
    std::optional<std::chrono::milliseconds> pendingReconnect() const;

    // 2 × 2^min(step, 4) seconds.
    static std::chrono::milliseconds backoffDelay(int step);

private:
    struct Attempt;
    using AttemptPtr = std::shared_ptr<Attempt>;

    bool owns(const AttemptPtr &attempt) const;
    bool mayRun() const;
    // By value: the caller may hand over the current attempt itself, which this clears.
    void end(AttemptPtr attempt, bool retry);
    void openSocket(const AttemptPtr &attempt, const QUrl &url, const QStringList &protocols, const QString &hello);
    void socketConnected(const AttemptPtr &attempt, const QString &hello);
    void frame(const AttemptPtr &attempt, const QString &text);
    static QCoro::Task<> connectNow(QPointer<LeadDistributionRealtime> self, AttemptPtr attempt);

    LeadDistributionTarget m_target;
    std::function<bool()> m_keepRunning;
    std::function<void()> m_onChange;
    std::shared_ptr<rt::Clock> m_clock;
    AttemptPtr m_attempt;
    rt::ClockTimer m_reconnect;
    std::optional<std::chrono::milliseconds> m_reconnectDelay;
    int m_failures = 0;
    bool m_disposed = false;
};

// The clock of the channels' limits and back-off; tests move a manual one.
inline const rt::Provider<std::shared_ptr<rt::Clock>> leadDistributionClockProvider{
    [](rt::Ref &) { return rt::Clock::system(); }};

} // namespace vudar
