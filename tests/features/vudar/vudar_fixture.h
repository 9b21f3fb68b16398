// The leads screen's state on the application's provider graph over the fake backend, with a
// navigator, snack bars and a recording link opener.
#pragma once

#include "core/platform/external_browser.h"
#include "core/providers/graph_fixture.h"
#include "features/vudar/lead_detail_sheet.h"
#include "features/vudar/vudar_screen_state.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "support/fake_backend.h"

#include <QAbstractItemModelTester>

#include <memory>

namespace vudar::testing {

// A lead in the backend's shape with an unlocked stage. The stage conversation follows from the
// id, so lead 1 has 501 and lead 5 has 505.
inline boost::json::object leadJson(int id, const char *name, boost::json::object extra = {})
{
    boost::json::object l{{"id", id},
                          {"display_name", name},
                          {"phone_normalized", "0912345678"},
                          {"stage_key", "consulting"},
                          {"stage_conversation_id", 500 + id},
                          {"stage_lock_version", 3},
                          {"can_update_stage", true},
                          {"updated_at", "2026-01-01T08:00:00Z"}};
    // An entry in `extra` replaces the default of the same key or adds a new one, such as a
    // different "phone_normalized" or a "conversation_id".
    for (auto &entry : extra)
        l[entry.key()] = entry.value();
    return l;
}

// A page of the list. Without `cursor` the page has no "next_cursor"; `total` is left out only
// when it is nullopt, so a total of 0 would still be sent.
inline vudar::testing::Response leadsAnswer(boost::json::array items, const char *cursor = nullptr,
                                            const char *scope = "assigned", std::optional<qint64> total = std::nullopt)
{
    boost::json::object meta{{"scope", scope}};
    if (cursor)
        meta["next_cursor"] = cursor;
    if (total)
        meta["total"] = *total;
    return vudar::testing::Response::json(boost::json::object{{"data", std::move(items)}, {"meta", std::move(meta)}});
}

inline vudar::testing::Response leadAnswer(boost::json::object lead)
{
    return vudar::testing::Response::json(boost::json::object{{"data", std::move(lead)}});
}

inline QString leadsPath()
{
    return api(QStringLiteral("/vudar"));
}

// Holds what the screen needs in order of dependence: the graph, the host with its link, then the
// container handle and the state. Build it, script `g.backend`, and only then call open().
struct VudarFixture {
    // The opener captures `this` and uses `opened` and `opens`; both are declared before `g`, so
    // they exist before the graph can call it and outlive the graph.
    explicit VudarFixture(boost::json::object capabilities = {{"view_inbox", true}, {"update_vudar", true}})
        : g({rt::overrideWithValue(externalUrlOpenerProvider, ExternalUrlOpener([this](const QUrl &url) {
                opened << url.toString();
                return opens;
            }))})
    {
        g.answerCapabilities(capabilities);
        g.connectivity->set(true);
        // The state gets `host` as its parent and reaches the navigator and the snack bars through
        // this link, so the link is complete before open() makes the state.
        link = rt::HostLink::attach(&host);
        link->setNavigator(&navigator);
        link->setSnackBars(&snackBars);
    }
    // The state points to the handle, so it is destroyed first.
    ~VudarFixture()
    {
        state.reset();
        handle.reset();
    }

    // Signs in and starts the screen. Answers for the first list request must be set before this
    // call.
    void open(const QString &user = QStringLiteral("7"))
    {
        g.signIn({.id = user});
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
        state = std::make_unique<leads::VudarScreenState>(&host);
        // The tester is attached before componentComplete(), so it also checks the model signals
        // of the first load, and a broken model contract fails the running test.
        tester = std::make_unique<QAbstractItemModelTester>(state->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        state->setContainer(handle.get());
        state->componentComplete();
    }

    bool waitForStatus(const QString &status)
    {
        return pumpUntil([&] { return state->status() == status; });
    }
    QStringList names() const
    {
        QStringList out;
        for (const Lead &l : state->model()->leads())
            out << l->name;
        return out;
    }
    // Counts by whole path, as api() builds it, so reads of "/vudar/1" are not counted under
    // leadsPath().
    qsizetype requestsTo(const QString &path, const char *method = "GET") const
    {
        return g.backend.requestsTo(path, method).size();
    }
    // The sheet shown on top, if the top route is the lead detail.
    leads::LeadDetailSheetState *sheet() const
    {
        if (navigator.depth() == 0)
            return nullptr;
        const QVariantMap entry = navigator.entry(navigator.depth() - 1);
        const QVariantMap properties = entry.value(QStringLiteral("properties")).toMap();
        // The cast gives null when the top route carries no lead sheet, so null means either no
        // route or another kind of route.
        return qobject_cast<leads::LeadDetailSheetState *>(properties.value(QStringLiteral("sheet")).value<QObject *>());
    }
    // The object a route was pushed with under `name`, or null with no route open or no such
    // object.
    QObject *topProperty(const char *name) const
    {
        if (navigator.depth() == 0)
            return nullptr;
        const QVariantMap properties = navigator.entry(navigator.depth() - 1).value(QStringLiteral("properties")).toMap();
        return properties.value(QString::fromLatin1(name)).value<QObject *>();
    }

    // Each link handed to the opener is noted, even when `opens` is false and the opener reports
    // failure.
    QStringList opened;
    bool opens = true;
    GraphFixture g;
    QObject host;
    rt::HostLink *link = nullptr;
    rt::Navigator navigator;
    rt::SnackBars snackBars;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<leads::VudarScreenState> state;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace vudar::testing
