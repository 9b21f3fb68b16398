// The inbox screen's state on the application's provider graph over the fake backend.
#pragma once

#include "core/network/realtime_handshake.h"
#include "core/providers/graph_fixture.h"
#include "core/providers/realtime_providers.h"
#include "features/inbox/conversations/inbox_screen_state.h"
#include "support/fake_backend.h"

#include <QAbstractItemModelTester>

#include <memory>

namespace vudar::testing {

// Like the inbox answers, the time is given as a minute after 08:00, padded to two digits. Order
// in the list follows from it, so a larger minute means a higher row. Entries in extra replace
// defaults of the same name.
inline boost::json::object conversationJson(int id, const char *name, int minute, boost::json::object extra = {})
{
    boost::json::object c{{"id", id},
                          {"contact_name", name},
                          {"last_message_at", QStringLiteral("2026-01-01T08:%1:00Z").arg(minute, 2, 10, QLatin1Char('0')).toStdString()},
                          {"last_message_preview", "Xin chào"}};
    for (auto &entry : extra)
        c[entry.key()] = entry.value();
    return c;
}

// A list answer in the read scope "assigned" unless told.
inline vudar::testing::Response listAnswer(boost::json::array items, const char *cursor = nullptr,
                                           boost::json::object counts = {}, const char *scope = "assigned")
{
    // Without a cursor, next_cursor is left out and the list has no further page. The scope is
    // part of the answer, so a test that reads in another scope has to pass it.
    boost::json::object meta{{"scope", scope}, {"filter_counts", counts}};
    if (cursor)
        meta["next_cursor"] = cursor;
    return vudar::testing::Response::json(boost::json::object{{"data", std::move(items)}, {"meta", std::move(meta)}});
}

inline QString conversationsPath()
{
    return api(QStringLiteral("/conversations"));
}

// The capabilities are answered in the constructor, before anyone signs in; a test may replace
// them before open().
struct InboxFixture {
    explicit InboxFixture(std::vector<rt::ProviderOverride> extra = {}) : g(std::move(extra))
    {
        g.answerCapabilities(boost::json::object{{"view_inbox", true}});
    }
    // The state goes first because it was given a pointer to the handle, and both go before the
    // graph whose container the handle refers to.
    ~InboxFixture()
    {
        state.reset();
        handle.reset();
    }

    // Signs in and opens the screen, fed by `feed` when given.
    void open(const QString &user = QStringLiteral("7"), inbox::InboxFeedHandle *feed = nullptr)
    {
        g.signIn({.id = user});
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
        state = std::make_unique<inbox::InboxScreenState>();
        tester = std::make_unique<QAbstractItemModelTester>(state->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Container and feed are set before componentComplete(), in the order QML would follow:
        // properties first, then completion, which starts the screen with what it has been given.
        state->setContainer(handle.get());
        state->setFeed(feed);
        state->componentComplete();
    }

    bool waitForStatus(const QString &status)
    {
        return pumpUntil([&] { return state->status() == status; });
    }
    QStringList names() const
    {
        QStringList out;
        for (const Conversation &c : state->model()->conversations())
            out << c->customerName;
        return out;
    }
    // Counts the GET requests for the list, first pages and further pages alike, so tests compare
    // it with an earlier count or a known total.
    qsizetype listRequests() const { return g.backend.requestsTo(conversationsPath(), "GET").size(); }

    GraphFixture g;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<inbox::InboxScreenState> state;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace vudar::testing
