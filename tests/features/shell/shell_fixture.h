// The shell's state over the real provider graph and the fake backend: a signed-in user whose
// capabilities the test chooses, realtime events the test sends, and the test clock.
#pragma once

#include "core/network/realtime_event.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "core/providers/realtime_providers.h"
#include "features/shell/app_shell_state.h"
#include "runtime/broadcast.h"
#include "runtime/container_handle.h"

#include <boost/json/object.hpp>

#include <memory>

namespace vudar::testing {

inline const TestUser staff{};
inline const TestUser director{.id = QStringLiteral("8"), .role = QStringLiteral("director"),
                               .roleCode = QStringLiteral("branch_director")};

// Matches the `director` user above; a test that needs another capability edits the returned map
// before passing it to start().
inline boost::json::object directorCapabilities(bool withBranch = true)
{
    boost::json::object map{{"role_code", "branch_director"}, {"branch_crm_read", true}, {"view_inbox", true},
                            {"view_workspace", false}, {"read_scope", "assigned"}};
    // Without a branch the key is absent, not null.
    if (withBranch)
        map["branch_crm_branch_id"] = 12;
    return map;
}

// Made before the graph, which follows it.
struct EventSource {
    std::shared_ptr<rt::Broadcast<RealtimeEvent>> events = std::make_shared<rt::Broadcast<RealtimeEvent>>();
};

// The order of the bases matters: the constructor hands `events` to withEvents() while
// GraphFixture is being initialised, so EventSource must already be built by then.
struct ShellGraph : EventSource, GraphFixture {
    explicit ShellGraph(std::vector<rt::ProviderOverride> extra = {}, TestErp erp = TestErp::companyOriginOnly)
        : GraphFixture(withEvents(events, std::move(extra)), BackendProfile::company, erp)
    {
    }

    static std::vector<rt::ProviderOverride> withEvents(const std::shared_ptr<rt::Broadcast<RealtimeEvent>> &events,
                                                        std::vector<rt::ProviderOverride> extra)
    {
        // The lambda keeps its own shared pointer, so the broadcast lives as long as the override
        // does.
        extra.push_back(rt::overrideWith(realtimeEventsProvider, [events](rt::Ref &, rt::StreamSink<RealtimeEvent> sink) {
            sink.follow(*events);
        }));
        return extra;
    }

    // Signs `user` in with these capabilities and starts a shell over the graph.
    AppShellState &start(const TestUser &user, const boost::json::object &capabilities)
    {
        // The backend has its answer before sign-in, and the wait then lets the provider settle,
        // so the shell starts on these capabilities and not on a loading state.
        answerCapabilities(capabilities);
        session = signIn(user);
        waitForSettled(*container, mobileCapabilitiesProvider);
        return startShell();
    }

    AppShellState &startShell()
    {
        // The handle comes first because the shell is given a plain pointer to it.
        handle = std::make_unique<rt::ContainerHandle>(*container);
        shell = std::make_unique<AppShellState>();
        shell->setContainer(handle.get());
        shell->start();
        pumpEvents();
        return *shell;
    }

    // The events are numbered from "0" on each call: `times` = 3 adds "0", "1" and "2" before the
    // loop is pumped once, so the shell receives them as one burst.
    void send(const QString &type, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            events->add(RealtimeEvent(QString::number(i), type, {}));
        pumpEvents();
    }

    qsizetype requestsTo(const QString &path) { return backend.requestsTo(api(path), "GET").size(); }

    // The shell goes before the handle it points to, and both go before the base that holds the
    // container.
    ~ShellGraph()
    {
        shell.reset();
        handle.reset();
    }

    AuthSessionPtr session;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<AppShellState> shell;
};

} // namespace vudar::testing
