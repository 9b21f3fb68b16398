// The overview's answer is one provider for every reader. The shell reads the same fourteen-day
// overview for its counters from a file of its own; this file stands for it, and declares a qHash
// of the project's namespace before anything else, as such a file does through the model headers
// it includes first. The overview state, built elsewhere, and a watcher here must meet on one
// answer: one request, and once the page has it, the reader here has it too.

#include <QHash>

#include <cstddef>

namespace vudar {
struct ReaderTag {
    friend bool operator==(const ReaderTag &, const ReaderTag &) = default;
};
inline std::size_t qHash(const ReaderTag &, std::size_t seed = 0)
{
    return seed;
}
} // namespace vudar

#include "core/providers/feed_providers.h"
#include "features/account/account_fixture.h"
#include "features/dashboard/overview/dashboard_screen_state.h"
#include "runtime/provider_watcher.h"
#include "support/qml_harness.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

const QString dashboardPath = api(QStringLiteral("/analytics/dashboard"));
const QString funnelPath = api(QStringLiteral("/analytics/lead-360"));

const json::object workspaceCapabilities{{"role_code", "admin"}, {"view_workspace", true}, {"view_staff_metrics", true},
                                         {"read_scope", "workspace"}};

json::object answer(json::object data)
{
    data["scope"] = "workspace";
    return json::object{{"ok", true}, {"data", std::move(data)}};
}

std::optional<qint64> unreadIn(const std::optional<rt::AsyncValue<DashboardFigures>> &state)
{
    const DashboardFigures *figures = state ? state->valueOrNull() : nullptr;
    const json::object *live = figures ? std::get_if<json::object>(figures) : nullptr;
    const json::value *unread = live ? live->if_contains("unread") : nullptr;
    return unread && unread->is_int64() ? std::optional<qint64>(unread->get_int64()) : std::nullopt;
}

} // namespace

class DashboardSharedAnswerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whichever starts first, the page or the shell's counters, they read one answer: what
    // the page's refresh brings, the shell has too.
    void thePageAndTheShellReadOneAnswer_data()
    {
        QTest::addColumn<bool>("shellFirst");
        QTest::newRow("page first") << false;
        QTest::newRow("shell first") << true;
    }
    void thePageAndTheShellReadOneAnswer()
    {
        QFETCH(bool, shellFirst);
        AccountGraph g;
        g.backend.on("GET", dashboardPath, Response::json(answer(json::object{{"unread", 3}})));
        g.backend.on("GET", funnelPath, Response::json(answer(json::object{{"funnel", json::object{{"new", 1}}}})));
        g.signInWith(admin, workspaceCapabilities);

        std::optional<rt::AsyncValue<DashboardFigures>> shellSees;
        rt::ProviderWatcher shell(*g.container, [&](rt::ProviderWatcher &w) { shellSees = w.watch(dashboardProvider(14)); });
        auto page = std::make_unique<DashboardScreenState>(&g.host);
        page->setContainer(g.handle.get());
        page->setActive(true);
        if (shellFirst)
            shell.start();
        page->componentComplete();
        if (!shellFirst)
            shell.start();
        const auto settled = [&] {
            return pumpUntil([&] {
                return !page->refreshing() && page->content() != DashboardScreenState::Content::Loading
                       && page->funnelState() != DashboardScreenState::Funnel::FunnelLoading;
            });
        };
        QVERIFY(settled());
        QCOMPARE(page->content(), DashboardScreenState::Content::Full);
        QVERIFY(pumpUntil([&] { return unreadIn(shellSees) == 3; }));
        QCOMPARE(g.backend.requestsTo(dashboardPath).size(), 1);

        g.backend.on("GET", dashboardPath, Response::json(answer(json::object{{"unread", 5}})));
        page->refresh();
        QVERIFY(settled());
        QVERIFY(pumpUntil([&] { return unreadIn(shellSees) == 5; }));
        QCOMPARE(g.backend.requestsTo(dashboardPath).size(), 2);
        page.reset();
    }
};

QTEST_MAIN(DashboardSharedAnswerTest)
#include "dashboard_shared_answer_test.moc"
