#pragma once

#include "core/network/realtime_client.h"
#include "core/network/realtime_event.h"
#include "runtime/provider.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// Keeps a connection on the scope it is given, one change after another: a connect waits for the
// disconnection that came before it, and is skipped when its scope is no longer current by then.
class RealtimeScopeFollower {
public:
    using Connect = std::function<QCoro::Task<>(RealtimeScope)>;
    using Disconnect = std::function<QCoro::Task<>()>;
    // Whether the owner is still there and `scope` is still the one to connect.
    using StillCurrent = std::function<bool(const RealtimeScope &scope)>;

    RealtimeScopeFollower(Connect connect, Disconnect disconnect, StillCurrent stillCurrent);

    // A new value of the scope: none disconnects.
    void follow(std::optional<RealtimeScope> scope);

private:
    struct State;
    static QCoro::Task<> run(std::shared_ptr<State> state, std::optional<RealtimeScope> scope);

    std::shared_ptr<State> m_state;
};

namespace build {
std::optional<RealtimeScope> realtimeScope(rt::Ref &ref);
void realtimeEvents(rt::Ref &ref, rt::StreamSink<RealtimeEvent> sink);
} // namespace build

// Who the realtime connection is for and what it carries; none when the signed-in user gets no
// realtime feed (signed out, a branch director, or a company user who may not see the inbox).
inline const rt::Provider<std::optional<RealtimeScope>> realtimeScopeProvider{build::realtimeScope};

// The events of the realtime connection. While anything listens, the connection follows
// realtimeScopeProvider; a connect never starts before the disconnection before it has ended.
inline const auto realtimeEventsProvider = rt::StreamProvider<RealtimeEvent>(build::realtimeEvents).autoDispose();

} // namespace vudar
