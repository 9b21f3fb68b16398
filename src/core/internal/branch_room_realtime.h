#pragma once

// Hints that a branch room changed: a websocket that the company backend opens per branch after a
// ticket request. A hint only says "fetch the room again"; it carries no message. The channel
// reconnects with a capped back-off while its grant holds and stops for good when the server
// refuses the ticket. It never reports a failure: it only stops emitting.

#include "core/config/app_config.h"
#include "core/internal/branch_room.h"
#include "core/network/realtime_handshake.h"
#include "runtime/broadcast.h"
#include "runtime/cancel_token.h"
#include "runtime/clock.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace vudar {

class ApiClient;

// The right to open the channel for one scope; a change of any field retires it.
struct BranchRealtimeGrant {
    qint64 branchId = 0;
    QString credentialGeneration;
    QString deviceId;
    QString erpRole;
    QString principal;
    QString sessionRole;
    QString userId;
    bool operator==(const BranchRealtimeGrant &) const = default;
};

inline size_t qHash(const BranchRealtimeGrant &g, size_t seed = 0) noexcept
{
    return qHashMulti(seed, g.branchId, g.credentialGeneration, g.deviceId, g.erpRole, g.principal, g.sessionRole, g.userId);
}

struct BranchRoomHintsKey {
    BranchRealtimeGrant grant;
    BranchRoomScope scope;
    bool operator==(const BranchRoomHintsKey &) const = default;
};

inline size_t qHash(const BranchRoomHintsKey &k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.grant, k.scope);
}

// An opened socket (the caller owns and deletes it) and the force-close of its upgrade client.
struct BranchRoomLink {
    QWebSocket *socket = nullptr;
    std::function<void()> closeUpgrade;
};

using BranchRoomDial = std::function<BranchRoomLink(const RealtimeHandshake &handshake, std::chrono::milliseconds connectTimeout)>;

// Opens the socket through a RoomRealtimeUpgradeClient (a GET upgrade, no redirects).
BranchRoomLink dialBranchRoom(const RealtimeHandshake &handshake, std::chrono::milliseconds connectTimeout);

// One channel owner per hint-stream key.
class BranchRoomRealtime : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds stepLimit{12000};
    static constexpr qsizetype maxFrameLength = 2048;

    BranchRoomRealtime(std::shared_ptr<ApiClient> client, AppConfig config, BranchRealtimeGrant grant,
                       std::function<bool()> isCurrent, BranchRoomDial dial, std::shared_ptr<rt::Clock> clock = {},
                       QObject *parent = nullptr);
    ~BranchRoomRealtime() override;

    // Hint numbers, the first one 1. The channel starts with start() (its first listener).
    rt::Broadcast<qint64> &hints() { return m_hints; }
    void start();
    // Once: no timer, socket or request survives it, and the stream closes.
    void dispose();

    bool isAttempting() const { return m_attempt != nullptr; }
    int hintCount() const { return m_hintCount; }
    // The delay of the scheduled attempt; none when none is scheduled.
    std::optional<std::chrono::milliseconds> pendingRetry() const;

    // min(5 × 2^min(n, 3), 30) seconds after n attempts without a ready event.
    static std::chrono::milliseconds backoffDelay(int attempts);
    // A lower-case version-4 UUID.
    static bool isDeviceId(const QString &id);
    // A revision text in 0 … 2^64 − 1 without leading zero.
    static bool isRevision(const QString &text);

private:
    struct Attempt;
    using AttemptPtr = std::shared_ptr<Attempt>;

    bool owns(const AttemptPtr &attempt) const;
    void end(AttemptPtr attempt, bool retry);
    static QCoro::Task<> connectNow(QPointer<BranchRoomRealtime> self, AttemptPtr attempt);
    void openSocket(const AttemptPtr &attempt, const RealtimeHandshake &handshake);
    void socketConnected(const AttemptPtr &attempt, const QString &hello);
    void frame(const AttemptPtr &attempt, const QString &text);
    void hint();

    std::shared_ptr<ApiClient> m_client;
    AppConfig m_config;
    BranchRealtimeGrant m_grant;
    std::function<bool()> m_isCurrent;
    BranchRoomDial m_dial;
    std::shared_ptr<rt::Clock> m_clock;
    rt::Broadcast<qint64> m_hints;
    AttemptPtr m_attempt;
    rt::ClockTimer m_retry;
    std::optional<std::chrono::milliseconds> m_retryDelay;
    bool m_disposed = false;
    int m_attempts = 0;
    qint64 m_hintCount = 0;
};

namespace build {
std::optional<BranchRealtimeGrant> branchRealtimeGrant(rt::Ref &ref, BranchRoomScope scope);
void branchRoomHints(rt::Ref &ref, BranchRoomHintsKey key, rt::StreamSink<qint64> sink);
} // namespace build

// The dial seam: tests and other platforms put another dial here.
inline const rt::Provider<BranchRoomDial> branchRoomDialProvider{[](rt::Ref &) -> BranchRoomDial { return dialBranchRoom; }};
// The clock of the back-off and the time limits; tests move a manual one.
inline const rt::Provider<std::shared_ptr<rt::Clock>> branchRoomClockProvider{
    [](rt::Ref &) -> std::shared_ptr<rt::Clock> { return rt::Clock::system(); }};

// Present while a session, the scope resolution, branch_internal_realtime and connectivity allow it.
inline const auto branchRealtimeGrantProvider =
    rt::Provider<std::optional<BranchRealtimeGrant>>::family<BranchRoomScope>(build::branchRealtimeGrant).autoDispose();
// The hints of one grant and scope; never retried by itself; released with its last listener.
inline const auto branchRoomHintsProvider =
    rt::StreamProvider<qint64>::family<BranchRoomHintsKey>(build::branchRoomHints).autoDispose();

} // namespace vudar
