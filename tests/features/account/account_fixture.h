// The account page and the distribution settings over the real provider graph and the fake
// backend: a signed-in user, the navigator and snack bars a page finds through its parents, and
// the snack bar texts in the order they were shown.
#pragma once

#include "core/account/lead_distribution_realtime.h"
#include "core/platform/external_browser.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "core/providers/realtime_providers.h"
#include "runtime/broadcast.h"
#include "runtime/container_handle.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <boost/json/parse.hpp>

namespace vudar::testing {

namespace json = boost::json;

inline const TestUser staff{};
// Same role as staff but another id, for the tests in which the account changes under an open
// page.
inline const TestUser otherStaff{.id = QStringLiteral("8"), .name = QStringLiteral("Chị Hoa")};
inline const TestUser director{.id = QStringLiteral("9"), .role = QStringLiteral("director"),
                               .roleCode = QStringLiteral("branch_director")};
inline const TestUser admin{.id = QStringLiteral("10"), .role = QStringLiteral("admin"),
                            .roleCode = QStringLiteral("admin")};

// Capabilities of a director who has a branch to read. A test for a director without one passes an
// object that lacks the branch fields.
inline json::object directorCapabilities(qint64 branch = 12)
{
    return json::object{{"role_code", "branch_director"}, {"branch_crm_read", true}, {"view_inbox", true},
                        {"view_workspace", false},        {"read_scope", "assigned"}, {"branch_crm_branch_id", branch}};
}

// Made before the graph, which follows it.
struct AccountEvents {
    std::shared_ptr<rt::Broadcast<RealtimeEvent>> events = std::make_shared<rt::Broadcast<RealtimeEvent>>();
    std::shared_ptr<rt::ManualClock> channelClock = std::make_shared<rt::ManualClock>();
    // What the browser was asked to open, and whether it opens.
    struct Browser {
        QList<QUrl> opened;
        bool opens = true;
    };
    // Shared with the opener given to the graph, so a test can set opens to false later and the
    // next link fails.
    std::shared_ptr<Browser> browser = std::make_shared<Browser>();
};

// Base classes are built in the order listed, so the events, the clock and the browser exist when
// the overrides for GraphFixture capture them. With the two bases swapped, the captures would read
// members not yet constructed.
struct AccountGraph : AccountEvents, GraphFixture {
    AccountGraph()
        : GraphFixture({rt::overrideWith(realtimeEventsProvider,
                                         [events = events](rt::Ref &, rt::StreamSink<RealtimeEvent> sink) {
                                             // Whatever a test adds to the broadcast reaches the
                                             // providers as if the realtime connection had
                                             // delivered it.
                                             sink.follow(*events);
                                         }),
                        rt::overrideWithValue(leadDistributionClockProvider, std::shared_ptr<rt::Clock>(channelClock)),
                        rt::overrideWithValue(externalUrlOpenerProvider, ExternalUrlOpener([browser = browser](const QUrl &url) {
                                                  // The address is recorded even when opening is set
                                                  // to fail.
                                                  browser->opened << url;
                                                  return browser->opens;
                                              }))})
    {
        connectivity->set(true);
        hostLink = rt::HostLink::attach(&host);
        hostLink->setNavigator(&navigator);
        hostLink->setSnackBars(&snackBars);
        QObject::connect(&snackBars, &rt::SnackBars::currentChanged, &host, [this] {
            // The signal also comes when the last snack bar goes away, and that must not add an
            // entry.
            if (snackBars.showing())
                snacks << snackBars.text();
        });
    }

    void signInWith(const TestUser &user, const json::object &capabilities)
    {
        // The capabilities answer has to be in place before the sign-in, which makes the graph ask
        // for it.
        answerCapabilities(capabilities);
        session = signIn(user);
        waitForSettled(*container, mobileCapabilitiesProvider);
        handle = std::make_unique<rt::ContainerHandle>(*container);
    }

    // Pumps events once after sending. A reaction that needs a request and its answer takes
    // longer, so tests wait for that themselves.
    void send(const QString &type, json::object payload = {})
    {
        events->add(RealtimeEvent(QStringLiteral("1"), type, std::move(payload)));
        pumpEvents();
    }

    // The route of that name, popped with `result` once it is shown.
    bool answer(const QString &route, const QVariant &result)
    {
        if (!pumpUntil([&] { return navigator.find(route).has_value(); }))
            return false;
        // The pop names no route, so the one waited for has to be on top. An invalid QVariant as
        // result stands for a dismissed dialog.
        navigator.pop(result);
        pumpEvents();
        return true;
    }

    // Gives an empty map when the route is not shown, so a check on one of its texts then compares
    // with an empty string.
    QVariantMap routeProperties(const QString &route) const
    {
        for (int i = 0; i < navigator.rowCount(); ++i) {
            const QModelIndex index = navigator.index(i);
            if (index.data(rt::Navigator::NameRole).toString() == route)
                return index.data(rt::Navigator::PropertiesRole).toMap();
        }
        return {};
    }

    QObject host;
    rt::HostLink *hostLink = nullptr;
    rt::Navigator navigator;
    rt::SnackBars snackBars;
    QStringList snacks;
    AuthSessionPtr session;
    // Null until signInWith has run. As the last member it is destroyed first, before the
    // navigator, the host and the container it refers to.
    std::unique_ptr<rt::ContainerHandle> handle;
};

} // namespace vudar::testing
