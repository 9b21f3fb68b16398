// The KPI reward views against the fake server's sample data: the texts of the rows and figures,
// the sections each summary opens, the configuration lists and their paging, the editor's save,
// preview and lock, the delegation's reason and change, the card, and the branch echo.

#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "core/repositories/kpi_reward_providers.h"
#include "features/dashboard/kpi/kpi_config_section_state.h"
#include "features/dashboard/kpi/kpi_delegation_state.h"
#include "features/dashboard/kpi/kpi_editor_state.h"
#include "features/dashboard/kpi/kpi_reward_screen_state.h"
#include "features/dashboard/kpi/kpi_reward_texts.h"
#include "runtime/container_handle.h"
#include "shared/widgets/panels/panels.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "support/fake_server/demo_server.h"
#include "support/wait_for_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::demo::DemoServer;
using vudar::testing::demo::ServerOptions;
namespace json = boost::json;

// Runs the KPI reward states against a fake ERP server living in the test process. The first tests
// call the text, section and ranking functions directly on JSON literals. The later ones build a
// Demo, sign a user in, keep a summary alive, open a state and then drive it through the routes it
// pushes on the navigator, answering a dialog by popping its route. What was saved is judged by
// the requests the server recorded, so a test must pump events until a state settles before it
// counts them.
Q_DECLARE_METATYPE(QList<vudar::KpiSection>)

namespace {

// Each Demo starts its own server, so the request counts a test reads begin with that test.
std::unique_ptr<DemoServer> startServer()
{
    ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 20;
    return std::make_unique<DemoServer>(options);
}

// Recorded requests are looked up by full path, so the /api/v1 that the app has in its base
// address is spelled out here.
const QString rewards = QStringLiteral("/api/v1/kpi/rewards");

// One signed-in app for one test: the server, the provider graph pointed at it, and a host object
// with a navigator and snack bars. The order of the members matters, as they are built from top to
// bottom and each may use those above it.
struct Demo {
    // Must stay first: the graph's configuration below reads the server's addresses while the
    // members are being built.
    std::unique_ptr<DemoServer> server = startServer();
    GraphFixture g{{rt::overrideWithValue(appConfigProvider,
                                          AppConfig::forTestingErp(server->backend().url(QStringLiteral("/api/v1")),
                                                                   server->backend().wsUrl(QStringLiteral("/api/v1/realtime"))))}};
    std::unique_ptr<rt::ContainerHandle> handle = std::make_unique<rt::ContainerHandle>(*g.container);
    QObject host;
    rt::Navigator navigator;
    rt::SnackBars snackBars;
    // Collects the texts in the order they were shown, so a test can still see a message after its
    // bar has gone.
    QStringList snacks;
    // A subscription lives as long as its entry here; summaryOf adds one for each query.
    std::vector<rt::Subscription> keep;

    Demo()
    {
        g.connectivity->set(true);
        // Route and snack bar requests from states under this host end up in the two members
        // below, which is where the tests look for them.
        rt::HostLink *link = rt::HostLink::attach(&host);
        link->setNavigator(&navigator);
        link->setSnackBars(&snackBars);
        // The signal may also come when no bar is left, so only a bar on display is recorded.
        QObject::connect(&snackBars, &rt::SnackBars::currentChanged, &host, [this] {
            if (snackBars.showing())
                snacks << snackBars.text();
        });
    }
    ~Demo()
    {
        // The subscriptions go first, then the handle, while the host and the navigator still
        // exist. Left to the reverse order of declaration, the handle would outlive both.
        keep.clear();
        handle.reset();
    }

    // Signs in with the sample user's own password and code, and gives true only once a session
    // exists. An unknown login gives false. It may be called again on the same Demo to switch
    // users, which is how the tests make an open editor or screen lose its owner.
    bool signIn(const QString &login)
    {
        const demo::DemoUser *user = server->data().userByLogin(login);
        g.restored();
        // A result that tests true is the failure of the sign-in, hence the early false.
        if (!user || waitForTask(g.auth()->signInWithPassword(user->login, user->mfaCode, user->password)))
            return false;
        // The capabilities are settled before any test goes on, as rights read earlier could still
        // change under it.
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        return sessionOf(g.container->read(authControllerProvider)) != nullptr;
    }

    std::optional<KpiOwner> owner() { return g.container->read(kpiRewardOwnerProvider); }

    // Keeps the summary of the query alive and waits for it.
    bool summaryOf(const KpiRewardQuery &query)
    {
        keep.push_back(g.container->listen(kpiRewardSummaryProvider(query), [](const auto &) {}));
        // True means only that loading is over, which an error fulfils too; a test that needs data
        // has to check hasData() itself.
        return pumpUntil([&] { return !g.container->read(kpiRewardSummaryProvider(query)).isLoading(); });
    }

    // Counts by path and method without regard to the query, so the preview of a rule and its
    // save, both a POST to /rules, add up in one count.
    int requests(const QString &path, QByteArrayView method = {}) const
    {
        return int(server->backend().requestsTo(path, method).size());
    }

    bool answer(const QString &route, const QVariant &result)
    {
        if (!pumpUntil([&] { return navigator.find(route).has_value(); }))
            return false;
        // The pop names no route, so the awaited one must be on top when this runs. An invalid
        // result stands for going back. The events pumped next let the code waiting for the answer
        // resume before the test looks at it.
        navigator.pop(result);
        pumpEvents();
        return true;
    }

    // The dashboard card shown, then its screen asked for: the properties of the screen's route.
    std::optional<QVariantMap> rewardRoute(KpiRewardCardState &card)
    {
        // Parent and container are set before componentComplete(), the order QML creation follows,
        // since the card starts its work there.
        card.setParent(&host);
        card.setContainer(handle.get());
        card.componentComplete();
        if (!pumpUntil([&] { return card.body() == KpiRewardCardState::Body::Content; }) || !card.shown())
            return std::nullopt;
        card.openScreen();
        if (!pumpUntil([&] { return navigator.find(u"kpi/rewards"_qs).has_value(); }))
            return std::nullopt;
        // Takes row 0, so no other route may be open when the card is asked for its screen.
        return navigator.index(0).data(rt::Navigator::PropertiesRole).toMap();
    }

    // The screen of that route, shown with its summary.
    bool showScreen(KpiRewardScreenState &screen, const QVariantMap &route, bool configuration)
    {
        screen.setParent(&host);
        screen.setContainer(handle.get());
        // Owner and query come from the card's route, so the screen is bound to the sign-in the
        // card was shown under. The configuration flag is the caller's and replaces the one in the
        // route.
        screen.setOwner(route.value(u"owner"_qs));
        screen.setQuery(route.value(u"query"_qs));
        screen.setConfiguration(configuration);
        screen.componentComplete();
        return pumpUntil([&] { return screen.body() == KpiRewardScreenState::Body::Content; });
    }

    // The screen opened from the dashboard card, shown with its summary.
    bool openRewardScreen(KpiRewardCardState &card, KpiRewardScreenState &screen, bool configuration)
    {
        const std::optional<QVariantMap> route = rewardRoute(card);
        return route && showScreen(screen, *route, configuration);
    }

    // Finds the first open route of that name and gives the object stored under the property. The
    // result is null if there is no such route, no such property or an object of another type. The
    // pointer is borrowed: a test that goes on after the route may have closed holds it in a
    // QPointer.
    template <typename T>
    T *routeObject(const QString &route, const char *property)
    {
        for (int i = 0; i < navigator.rowCount(); ++i) {
            const QModelIndex index = navigator.index(i);
            if (index.data(rt::Navigator::NameRole).toString() == route)
                return qobject_cast<T *>(index.data(rt::Navigator::PropertiesRole).toMap().value(QLatin1String(property)).value<QObject *>());
        }
        return nullptr;
    }
};

// A month query given by a day inside the month: the 17th stands for all of 2026-12, the form the
// targets are listed and saved under.
KpiRewardQuery december()
{
    return KpiRewardQuery{std::nullopt, QStringLiteral("2026-12-17"), std::nullopt, KpiRewardPeriod::month};
}

json::object obj(const char *text)
{
    // Throws on malformed text and on anything but an object, so a bad literal never reaches the
    // function under test as an empty map.
    return json::parse(text).as_object();
}

} // namespace

class KpiRewardDemoServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rankingLines_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<QString>("line");
        // 3 of 8 is 37.5%; the pending one is shown but doesn't count towards the target.
        QTest::newRow("percent") << R"({"verified_count": 3, "pending_count": 1, "target_count": 8})" << false
                                 << u"3 đã xác minh · 1 chờ đối soát · 37.5% chỉ tiêu"_qs;
        // A target of 0 leaves the percentage out, as there is nothing to divide by.
        QTest::newRow("no target") << R"({"verified_count": 3, "target_count": 0, "reward_vnd": 1500000})" << false
                                   << u"3 đã xác minh · 0 chờ đối soát · Thưởng 1.500.000 ₫"_qs;
        // A reward that is present but null is announced as undetermined. The next row has the
        // same count of 2 but no reward key, and stays silent.
        QTest::newRow("undetermined") << R"({"verified_count": 1, "reward_vnd": null, "undetermined_count": 2})" << false
                                      << u"1 đã xác minh · 0 chờ đối soát · Thưởng chưa xác định"_qs;
        QTest::newRow("no reward key") << R"({"verified_count": 1, "undetermined_count": 2})" << false
                                       << u"1 đã xác minh · 0 chờ đối soát"_qs;
        // For a summary the percentage is taken from target_verified_count, 4 of 5, while the line
        // still begins with all 9 verified. Using the 9 would give 180%.
        QTest::newRow("summary base") << R"({"verified_count": 9, "target_verified_count": 4, "target_count": 5})" << true
                                      << u"9 đã xác minh · 0 chờ đối soát · 80.0% chỉ tiêu"_qs;
        // The count is clamped to the largest qint64 and the text "NaN" reads as 0. The percentage
        // is worked out on the doubles, where 1e300 over 1e300 is 100%.
        QTest::newRow("huge and not finite") << R"({"verified_count": 1e300, "pending_count": "NaN", "target_count": 1e300})" << false
                                             << u"9223372036854775807 đã xác minh · 0 chờ đối soát · 100.0% chỉ tiêu"_qs;
        // 1e307 times 100 is past the largest double, about 1.8e308. The line must end at 1000.0%
        // and not print an infinity.
        QTest::newRow("base past the range") << R"({"target_verified_count": 1e307, "target_count": 1})" << true
                                             << u"0 đã xác minh · 0 chờ đối soát · 1000.0% chỉ tiêu"_qs;
        // −4 of 8 would be −50%; the percentage stops at 0.
        QTest::newRow("negative base") << R"({"target_verified_count": -4, "target_count": 8})" << true
                                       << u"0 đã xác minh · 0 chờ đối soát · 0.0% chỉ tiêu"_qs;
    }
    void rankingLines()
    {
        QFETCH(QString, row);
        QFETCH(bool, summary);
        QFETCH(QString, line);
        QCOMPARE(kpiRankingLine(obj(row.toUtf8().constData()), summary), line);
    }

    void rowTexts()
    {
        // The target's id is the text "2" and the department's the number 2: the name is found
        // because ids are compared after reading, not by JSON type.
        const json::object options = obj(R"({"departments": [{"id": 2, "name": "Phòng 2"}], "companies": [{"id": 5, "name": "Sao Mai"}]})");
        KpiRowText t = kpiConfigRowText(KpiConfigKind::targets, obj(R"({"target_type": "department", "target_id": "2", "target_count": 12})"), options);
        QCOMPARE(t.title, u"Phòng 2"_qs);
        QCOMPARE(t.subtitle, u"12 lượt · Phòng ban"_qs);
        // No employees are among the options, so the row falls back to the general title and
        // doesn't fail.
        QCOMPARE(kpiConfigRowText(KpiConfigKind::targets, obj(R"({"target_type": "employee", "target_id": 9})"), options).title, u"Chỉ tiêu"_qs);
        // A rule with neither dates nor an enabled flag shows dashes and counts as switched off.
        t = kpiConfigRowText(KpiConfigKind::rules, obj(R"({"company_id": 5})"), options);
        QCOMPARE(t.title, u"Sao Mai"_qs);
        QCOMPARE(t.subtitle, u"— → — · Đã tắt"_qs);
        // A blank company name counts as none, and a status outside the known ones reads as
        // undetermined.
        t = kpiConfigRowText(KpiConfigKind::reconcile, obj(R"({"company_name": "  ", "status": "lost"})"), options);
        QCOMPARE(t.title, u"Hồ sơ chuyển đổi"_qs);
        QCOMPARE(t.subtitle, u"— · Chưa xác định"_qs);
        QCOMPARE(kpiReconcileActions(u"verified"_qs, false), (QStringList{u"adjust"_qs, u"cancel"_qs}));
        QCOMPARE(kpiReconcileActions(u"pending"_qs, false), QStringList{u"cancel"_qs});
        QCOMPARE(kpiReconcileActions(u"cancelled"_qs, true), QStringList{});
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The same 409 reads differently by kind: for a rule it may also mean overlapping periods,
        // for a target or a record only that it has changed.
        QTest::newRow("rule 409") << int(KpiConfigKind::rules) << 409
                                  << u"Chính sách bị trùng thời gian hiệu lực hoặc đã thay đổi. Kiểm tra lại trước khi lưu."_qs;
        QTest::newRow("target 409") << int(KpiConfigKind::targets) << 409 << u"Bản ghi đã thay đổi. Mở lại mục này để tải dữ liệu mới."_qs;
        QTest::newRow("record 409") << int(KpiConfigKind::reconcile) << 409 << u"Bản ghi đã thay đổi. Mở lại mục này để tải dữ liệu mới."_qs;
        QTest::newRow("401") << int(KpiConfigKind::rules) << 401 << u"Phiên hoặc quyền xử lý đã thay đổi."_qs;
        QTest::newRow("422") << int(KpiConfigKind::targets) << 422 << u"ERP từ chối dữ liệu. Kiểm tra lại các trường đã nhập."_qs;
        // Status 0 in this table means a failure without an HTTP status, as when the answer
        // doesn't confirm what was saved. The failure's own message is not what the user sees.
        QTest::newRow("echo refused") << int(KpiConfigKind::targets) << 0 << u"Chưa lưu được thay đổi. Vui lòng thử lại."_qs;
    }
    void failureTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, text);
        const ApiFailure failure(u"ERP chưa xác nhận chỉ tiêu KPI đã lưu."_qs, status ? std::optional<int>(status) : std::nullopt);
        QCOMPARE(kpiEditorFailureText(KpiConfigKind(kind), std::make_exception_ptr(failure)), text);
    }

    void sections_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("configuration");
        QTest::addColumn<bool>("branchRules");
        // A list of sections can be a test column only because its metatype is declared at the top
        // of the file.
        QTest::addColumn<QList<KpiSection>>("sections");
        using S = KpiSection;
        // In a team the right to resolve is what opens reconciliation, and it does so even while
        // only reading.
        QTest::newRow("resolve only, reading") << R"({"scope": "team", "capabilities": {"resolve": true}})" << false
                                               << false << QList<S>{S::overview, S::ranking, S::reconcile};
        QTest::newRow("targets only, configuration") << R"({"scope": "team", "capabilities": {"manage_targets": true}})" << true
                                                     << false << QList<S>{S::overview, S::targets, S::ranking};
        // The same right as the row above, but the branch scope brings reconciliation without the
        // right to resolve.
        QTest::newRow("targets only, branch") << R"({"scope": "branch", "capabilities": {"manage_targets": true}})" << true
                                              << false << QList<S>{S::overview, S::targets, S::ranking, S::reconcile};
        // "true" as text grants nothing, and the right to delegate opens no section of its own, so
        // just the two common ones remain.
        QTest::newRow("manage, configuration") << R"({"scope": "workspace", "capabilities": {"manage": "true", "delegate": true}})" << true
                                               << false << QList<S>{S::overview, S::ranking};
        QTest::newRow("everything") << R"({"scope": "workspace", "capabilities": {"manage": true}})" << true
                                    << false << QList<S>{S::overview, S::targets, S::rules, S::ranking, S::reconcile};
        // The branch's own right over its rules opens the rules section with no capability at all,
        // but only in configuration: the next row reads the same summary without it.
        QTest::newRow("branch rules, configuration") << R"({"scope": "branch", "capabilities": {}})" << true << true
                                                     << QList<S>{S::overview, S::rules, S::ranking, S::reconcile};
        QTest::newRow("branch rules, reading") << R"({"scope": "branch", "capabilities": {}})" << false << true
                                               << QList<S>{S::overview, S::ranking, S::reconcile};
    }
    void sections()
    {
        QFETCH(QString, summary);
        QFETCH(bool, configuration);
        QFETCH(bool, branchRules);
        QFETCH(QList<KpiSection>, sections);
        QCOMPARE(kpiRewardSections(obj(summary.toUtf8().constData()), configuration, branchRules), sections);
    }

    void rankingOrder()
    {
        // The text "7" counts as 7 and puts employee 3 first. Lan and An tie at 2, and the name
        // decides, so employee 2 comes before employee 1 although listed after.
        const json::object data = obj(R"({"scope": "team", "ranking": [
            {"employee_id": 1, "employee_name": "Lan", "verified_count": 2},
            {"employee_id": 2, "employee_name": "An", "verified_count": 2},
            {"employee_id": 3, "verified_count": "7"}]})");
        const auto rows = kpiRankingRows(data, u"1"_qs);
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows[0].at("employee_id").as_int64(), 3);
        QCOMPARE(rows[1].at("employee_id").as_int64(), 2);
        json::object personal = data;
        // In the personal scope only the viewer's row is left; the viewer's id is text and the
        // row's a number.
        personal["scope"] = "personal";
        QCOMPARE(kpiRankingRows(personal, u"1"_qs).size(), size_t(1));
    }

    void reasonDialog_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("error");
        // Blanks are trimmed before counting, so five characters are only two letters here.
        QTest::newRow("two letters") << u"ab   "_qs << QVariant() << u"Nhập lý do từ 3 đến 250 ký tự."_qs;
        QTest::newRow("three, trimmed") << u"  abc  "_qs << QVariant(u"abc"_qs) << QString();
        // Three groups of four make twelve digits, and the spaces between them don't hide the
        // number. The next row has 4 + 4 + 3 = 11 and passes, separators kept as typed.
        QTest::newRow("identity card") << u"số 0123 4567 8901"_qs << QVariant() << u"Không nhập số CCCD trong lý do."_qs;
        QTest::newRow("eleven digits") << u"số 0123-4567.890"_qs << QVariant(u"số 0123-4567.890"_qs) << QString();
        QTest::newRow("250") << QString(250, u'x') << QVariant(QString(250, u'x')) << QString();
    }
    void reasonDialog()
    {
        QFETCH(QString, reason);
        QFETCH(QVariant, answer);
        QFETCH(QString, error);
        KpiGrantReasonState dialog(u"Quản"_qs, false);
        QCOMPARE(dialog.title(), u"Thu hồi quyền quản lý KPI"_qs);
        dialog.reason()->setText(reason);
        // A refused reason gives an invalid QVariant and leaves its text on the field; an accepted
        // one gives the trimmed reason and clears the error.
        QCOMPARE(dialog.accept(), answer);
        QCOMPARE(dialog.reason()->error(), error);
    }

    void targetsListAndSave()
    {
        Demo d;
        QVERIFY(d.signIn(u"quantri"_qs));
        const auto owner = d.owner();
        QVERIFY(owner);
        QVERIFY(d.summaryOf(december()));
        KpiConfigSectionState list(d.handle.get(), KpiConfigKind::targets, december(), *owner, true, false, &d.host);
        QCOMPARE(list.monthLabel(), u"Tháng 2026-12"_qs);
        QVERIFY(pumpUntil([&] { return list.load() == KpiConfigSectionState::Load::Ready; }));
        QVERIFY(list.allowed());
        QCOMPARE(list.rows()->count(), 3);
        QCOMPARE(list.rows()->lines().at(1).title, u"Phạm Minh Tuấn"_qs);
        QCOMPARE(list.rows()->lines().at(2).subtitle, u"30 lượt · Phòng ban"_qs);

        // A new target: the required employee first, then the count.
        list.open(-1);
        QVERIFY(pumpUntil([&] { return d.navigator.find(u"kpi/editor"_qs).has_value(); }));
        auto *editor = d.routeObject<KpiEditorState>(u"kpi/editor"_qs, "editor");
        QVERIFY(editor);
        QVERIFY(!editor->lost());
        // Nothing has been chosen yet: the field gets its error and no request may go out.
        editor->submit();
        QCOMPARE(editor->targetField()->error(), u"Chọn Nhân viên."_qs);
        QCOMPARE(d.requests(rewards + u"/targets"_qs, "PUT"), 0);
        // choose() takes a position in the list, not an id: the third entry is employee 9, the id
        // found in the request below.
        editor->targetField()->choose(2);
        // Zero is a valid target count; only an empty or unreadable amount would stop the save.
        editor->amount()->setText(u"0"_qs);
        editor->submit();
        // The editor closes its own route once the save has gone through, so the route's absence
        // marks the end of it.
        QVERIFY(pumpUntil([&] { return !d.navigator.find(u"kpi/editor"_qs); }));
        const auto sent = d.server->backend().requestsTo(rewards + u"/targets"_qs, "PUT");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json()->as_object().at("target_id").as_int64(), 9);
        QCOMPARE(sent.first().json()->as_object().at("target_count").as_int64(), 0);
        QCOMPARE(sent.first().json()->as_object().at("month").as_string(), "2026-12");
    }

    void ruleIsPreviewedConfirmedThenSaved()
    {
        Demo d;
        QVERIFY(d.signIn(u"quantri"_qs));
        QVERIFY(d.summaryOf(december()));
        KpiConfigSectionState list(d.handle.get(), KpiConfigKind::rules, december(), *d.owner(), true, false, &d.host);
        QVERIFY(pumpUntil([&] { return list.load() == KpiConfigSectionState::Load::Ready; }));
        QCOMPARE(list.rows()->lines().at(1).title, u"Nhà máy Điện tử Sao Mai"_qs);
        QCOMPARE(list.rows()->lines().at(2).subtitle, u"— → — · Đã tắt"_qs);
        // Opening an existing row, unlike -1 for a new one, makes the editor ask for a reason.
        list.open(0);
        QVERIFY(pumpUntil([&] { return d.navigator.find(u"kpi/editor"_qs).has_value(); }));
        auto *editor = d.routeObject<KpiEditorState>(u"kpi/editor"_qs, "editor");
        QVERIFY(editor && editor->reasonShown());
        // The reason of an edit follows the common rule, before anything is sent.
        editor->reason()->setText(u"sửa 0123 4567 8901"_qs);
        editor->submit();
        QCOMPARE(editor->reason()->error(), u"Không nhập số CCCD trong lý do."_qs);
        editor->reason()->setText(u"Điều chỉnh theo hợp đồng mới"_qs);
        editor->amount()->setText(u"650000"_qs);
        editor->submit();
        QVERIFY(pumpUntil([&] { return d.navigator.find(u"kpi/confirm"_qs).has_value(); }));
        auto *confirm = d.routeObject<KpiConfirmState>(u"kpi/confirm"_qs, "confirmation");
        QVERIFY(confirm && confirm->allowed());
        QCOMPARE(confirm->text(), u"650.000 ₫ mỗi lượt · 2026-01-01 đến 2027-12-31"_qs);
        // This one POST is the preview, sent before the user confirms anything.
        QCOMPARE(d.requests(rewards + u"/rules"_qs, "POST"), 1);
        QVERIFY(d.answer(u"kpi/confirm"_qs, true));
        QVERIFY(pumpUntil([&] { return !d.navigator.find(u"kpi/editor"_qs); }));
        const auto posts = d.server->backend().requestsTo(rewards + u"/rules"_qs, "POST");
        QCOMPARE(posts.size(), 2);
        // The second POST has no preview parameter, which makes it the real save.
        QCOMPARE(posts.last().queryValue(u"preview"_qs), QString());
        const json::object body = posts.last().json()->as_object();
        QCOMPARE(body.at("rule_id").as_int64(), 1);
        // The version read with the rule goes back with the edit, next to the rule's id, so the
        // server can tell if the rule has changed meanwhile.
        QCOMPARE(body.at("version").as_int64(), 3);
        QCOMPARE(body.at("reason").as_string(), "Điều chỉnh theo hợp đồng mới");
    }

    void ruleChecksBeforePreview()
    {
        Demo d;
        QVERIFY(d.signIn(u"quantri"_qs));
        QVERIFY(d.summaryOf(december()));
        KpiConfigSectionState list(d.handle.get(), KpiConfigKind::rules, december(), *d.owner(), true, false, &d.host);
        QVERIFY(pumpUntil([&] { return list.load() == KpiConfigSectionState::Load::Ready; }));
        list.open(-1);
        QVERIFY(pumpUntil([&] { return d.navigator.find(u"kpi/editor"_qs).has_value(); }));
        auto *editor = d.routeObject<KpiEditorState>(u"kpi/editor"_qs, "editor");
        // Submitted empty, the editor names the missing company first; the period and the tiers
        // are looked at once that is chosen.
        editor->submit();
        QCOMPARE(editor->companyField()->error(), u"Chọn Công ty / nhà máy."_qs);
        editor->companyField()->choose(1);
        QVERIFY(editor->siteShown());
        // This mode pays by tiers. With a company and valid dates but no tier yet, the error is
        // the general one, as there is no field to put it on.
        editor->chooseMode(1);
        editor->pickStarts(u"2027-01-01"_qs);
        editor->pickEnds(u"2027-03-31"_qs);
        editor->submit();
        QCOMPARE(editor->errorText(), u"Kiểm tra công ty, thời gian hiệu lực và các mức thưởng."_qs);
        editor->addTier();
        editor->tiers()->tiers().first().minCount->setText(u"0"_qs);
        editor->tiers()->tiers().first().amount->setText(u"100000000000000"_qs);
        editor->submit();
        QCOMPARE(editor->tiers()->tiers().first().minCount->error(), u"Nhập số từ 1."_qs);
        // Fifteen digits are refused before sending.
        QCOMPARE(editor->tiers()->tiers().first().amount->error(), u"Nhập số từ 0."_qs);
        // Zero rather than one: not even the preview, which goes to the same path, may be sent
        // while a field is wrong.
        QCOMPARE(d.requests(rewards + u"/rules"_qs, "POST"), 0);
    }

    void editorLocksWhenTheOwnerChanges()
    {
        Demo d;
        QVERIFY(d.signIn(u"quantri"_qs));
        QVERIFY(d.summaryOf(december()));
        KpiConfigSectionState list(d.handle.get(), KpiConfigKind::targets, december(), *d.owner(), true, false, &d.host);
        QVERIFY(pumpUntil([&] { return list.load() == KpiConfigSectionState::Load::Ready; }));
        list.open(0);
        QVERIFY(pumpUntil([&] { return d.navigator.find(u"kpi/editor"_qs).has_value(); }));
        // The change of user may destroy the editor or leave it open but lost. The QPointer lets
        // the test accept both.
        QPointer<KpiEditorState> editor = d.routeObject<KpiEditorState>(u"kpi/editor"_qs, "editor");
        QVERIFY(!editor->creating());
        QVERIFY(d.signIn(u"quanly"_qs));
        QVERIFY(pumpUntil([&] { return !editor || editor->lost(); }));
        QVERIFY(!list.allowed());
        if (editor) {
            // If the editor is still there, submitting it must do nothing; the events are pumped
            // so that a wrongly started request would reach the server before the count.
            editor->submit();
            pumpEvents();
        }
        QCOMPARE(d.requests(rewards + u"/targets"_qs, "PUT"), 0);
    }

    void reconcilePages()
    {
        Demo d;
        QVERIFY(d.signIn(u"quantri"_qs));
        QVERIFY(d.summaryOf(december()));
        KpiConfigSectionState list(d.handle.get(), KpiConfigKind::reconcile, december(), *d.owner(), false, true, &d.host);
        QVERIFY(pumpUntil([&] { return list.load() == KpiConfigSectionState::Load::Ready; }));
        QCOMPARE(list.rows()->count(), 3);
        QVERIFY(list.moreShown());
        // The second call comes while the first page is still on its way and must be ignored: two
        // GETs in all, the first page and one more, and 3 + 3 = 6 rows.
        list.loadMore();
        list.loadMore();
        QVERIFY(pumpUntil([&] { return !list.loadingMore(); }));
        QCOMPARE(d.requests(rewards + u"/reconcile"_qs, "GET"), 2);
        QCOMPARE(list.rows()->count(), 6);
        // Two more rounds of three bring 6 rows to 12. The limit of five keeps a list that always
        // claims more from looping forever.
        for (int i = 0; i < 5 && list.moreShown(); ++i) {
            list.loadMore();
            QVERIFY(pumpUntil([&] { return !list.loadingMore(); }));
        }
        QVERIFY(!list.moreShown());
        QCOMPARE(list.rows()->count(), 12);
        // A status change forgets the pages.
        list.chooseStatus(2);
        QVERIFY(pumpUntil([&] { return list.load() == KpiConfigSectionState::Load::Ready; }));
        QCOMPARE(list.rows()->lines().first().subtitle.endsWith(u"Đã xác minh"_qs), true);
        QCOMPARE(list.status(), u"verified"_qs);
    }

    void reconcileDecision()
    {
        Demo d;
        QVERIFY(d.signIn(u"quantri"_qs));
        QVERIFY(d.summaryOf(december()));
        KpiConfigSectionState list(d.handle.get(), KpiConfigKind::reconcile, december(), *d.owner(), true, true, &d.host);
        QVERIFY(pumpUntil([&] { return list.load() == KpiConfigSectionState::Load::Ready; }));
        list.open(0);
        QVERIFY(pumpUntil([&] { return d.navigator.find(u"kpi/editor"_qs).has_value(); }));
        auto *editor = d.routeObject<KpiEditorState>(u"kpi/editor"_qs, "editor");
        // The actions and the assignments come with the record's detail, which loads after the
        // editor opens, so they can't be read before this.
        QVERIFY(pumpUntil([&] { return editor->detail() == KpiEditorState::Detail::DetailReady; }));
        QCOMPARE(editor->actionLabels(), (QStringList{u"Liên kết phân công"_qs, u"Hủy chuyển đổi"_qs}));
        QCOMPARE(editor->assignmentField()->names().last(), u"Phân công #4002"_qs);
        editor->reason()->setText(u"Đúng người lao động"_qs);
        // The first action, linking an assignment, is the one selected at the start, so a reason
        // alone isn't enough.
        editor->submit();
        QCOMPARE(editor->assignmentField()->error(), u"Chọn Phân công."_qs);
        // Position 0 is assignment 4001, the one before the last name checked above.
        editor->assignmentField()->choose(0);
        editor->submit();
        QVERIFY(pumpUntil([&] { return d.navigator.find(u"kpi/confirm"_qs).has_value(); }));
        QCOMPARE(d.routeObject<KpiConfirmState>(u"kpi/confirm"_qs, "confirmation")->text(), u"Lý do: Đúng người lao động"_qs);
        QVERIFY(d.answer(u"kpi/confirm"_qs, true));
        QVERIFY(pumpUntil([&] { return !d.navigator.find(u"kpi/editor"_qs); }));
        const auto posts = d.server->backend().requestsTo(rewards + u"/reconcile/400"_qs, "POST");
        // A single POST: a decision is confirmed without a preview request, unlike a rule.
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().json()->as_object().at("assignment_id").as_int64(), 4001);
    }

    void delegation()
    {
        Demo d;
        QVERIFY(d.signIn(u"quantri"_qs));
        QVERIFY(d.summaryOf(december()));
        KpiDelegationState panel(d.handle.get(), *d.owner(), december(), &d.host);
        QVERIFY(panel.allowed());
        QVERIFY(pumpUntil([&] { return panel.load() == KpiDelegationState::Load::Ready; }));
        QCOMPARE(panel.managers()->lines().at(0).action, u"Thu hồi"_qs);
        QCOMPARE(panel.managers()->lines().at(2).subtitle, u"Phòng ban"_qs);
        // Going back sends nothing and frees the buttons.
        panel.change(1);
        // While one manager's change is open, the whole panel is busy: row 0 is disabled although
        // row 1 is being changed.
        QVERIFY(panel.busy());
        QVERIFY(!panel.managers()->lines().at(0).actionEnabled);
        QCOMPARE(d.routeObject<KpiGrantReasonState>(u"kpi/grant-reason"_qs, "reasonDialog")->title(), u"Ủy quyền quản lý KPI"_qs);
        QVERIFY(d.answer(u"kpi/grant-reason"_qs, QVariant()));
        QVERIFY(!panel.busy());
        QCOMPARE(d.requests(rewards + u"/grants"_qs, "PUT"), 0);
        panel.change(1);
        QVERIFY(d.answer(u"kpi/grant-reason"_qs, u"Phụ trách tuyển dụng quý 1"_qs));
        // Both conditions are needed: the change must be finished and the list read again, or the
        // rows below could still be the old ones.
        QVERIFY(pumpUntil([&] { return !panel.busy() && panel.load() == KpiDelegationState::Load::Ready; }));
        const auto puts = d.server->backend().requestsTo(rewards + u"/grants"_qs, "PUT");
        QCOMPARE(puts.size(), 1);
        // The user's id travels as text, not as a number.
        QCOMPARE(puts.first().json()->as_object().at("user_id").as_string(), "41");
        QCOMPARE(puts.first().json()->as_object().at("enabled").as_bool(), true);
        // The same row offered to grant before; now it offers to revoke, so the list shows the new
        // state.
        QCOMPARE(panel.managers()->lines().at(1).action, u"Thu hồi"_qs);
        QVERIFY(d.snacks.isEmpty());
    }

    void screenAndCard()
    {
        Demo d;
        QVERIFY(d.signIn(u"quanly"_qs));
        KpiRewardCardState card;
        const std::optional<QVariantMap> route = d.rewardRoute(card);
        QVERIFY(route);
        QCOMPARE(card.view()->ranking()->count(), 5);
        QCOMPARE(card.view()->ranking()->lines().first().title, u"Trần Thị Mai"_qs);
        QCOMPARE(card.view()->ranking()->lines().at(1).title, u"Phạm Minh Tuấn"_qs);
        // The screen is built from these properties, and showScreen reads the owner and the query
        // by these very names, so a renamed key would leave it without them.
        for (const char *key : {"container", "owner", "query", "configuration"})
            QVERIFY2(route->contains(QLatin1String(key)), key);

        KpiRewardScreenState screen;
        QVERIFY(d.showScreen(screen, *route, false));
        QCOMPARE(screen.sectionLabels(), (QStringList{u"Tổng quan"_qs, u"Top chuyển đổi"_qs, u"Đối soát"_qs}));
        QVERIFY(screen.settingsShown());
        QCOMPARE(screen.totalsLine(), u"39 đã xác minh · 11 chờ đối soát · 92.5% chỉ tiêu · Thưởng 12.000.000 ₫"_qs);
        // The third label is reconciliation, and selecting it makes the screen create the list for
        // that kind.
        screen.selectSection(2);
        QVERIFY(screen.list());
        QCOMPARE(screen.list()->kind(), KpiConfigKind::reconcile);
        // Another sign-in: the screen is lost for good, and the card starts afresh.
        QVERIFY(d.signIn(u"nhanvien"_qs));
        QVERIFY(pumpUntil([&] { return screen.lost(); }));
        QCOMPARE(screen.body(), KpiRewardScreenState::Body::Locked);
        QVERIFY(pumpUntil([&] { return card.body() == KpiRewardCardState::Body::Content; }));
        // The new user sees a ranking of one row and no choice of employee, so nothing of the
        // manager's five rows is left on the card.
        QCOMPARE(card.view()->ranking()->count(), 1);
        QVERIFY(!card.view()->employeeShown());
    }

    void aSaveReadsTheScreensListAgain()
    {
        Demo d;
        QVERIFY(d.signIn(u"quantri"_qs));
        KpiRewardCardState card;
        KpiRewardScreenState screen;
        QVERIFY(d.openRewardScreen(card, screen, true));
        // The position is looked up by label, since it depends on which sections the summary
        // opens.
        screen.selectSection(int(screen.sectionLabels().indexOf(u"Chính sách thưởng"_qs)));
        // The QPointer turns null when the screen replaces the list, which the wait after the save
        // relies on.
        QPointer<KpiConfigSectionState> list = screen.list();
        QVERIFY(list && list->kind() == KpiConfigKind::rules);
        QVERIFY(pumpUntil([&] { return list->load() == KpiConfigSectionState::Load::Ready; }));
        // Counted before the edit, so that the last check can ask for exactly one more read.
        const int listed = d.requests(rewards + u"/rules"_qs, "GET");

        list->open(0);
        QVERIFY(pumpUntil([&] { return d.navigator.find(u"kpi/editor"_qs).has_value(); }));
        auto *editor = d.routeObject<KpiEditorState>(u"kpi/editor"_qs, "editor");
        QVERIFY(editor);
        editor->reason()->setText(u"Điều chỉnh theo hợp đồng mới"_qs);
        editor->amount()->setText(u"650000"_qs);
        editor->submit();
        QVERIFY(pumpUntil([&] { return d.navigator.find(u"kpi/confirm"_qs).has_value(); }));
        QVERIFY(d.answer(u"kpi/confirm"_qs, true));
        QVERIFY(pumpUntil([&] { return !d.navigator.find(u"kpi/editor"_qs); }));
        // The summary reads the same as before; the list is made afresh all the same, and
        // asks for the rules again, so the saved rule shows.
        QVERIFY(pumpUntil([&] {
            // The old list gone, a new one in place and loaded: without the first condition the
            // wait could end on the list from before the save.
            return !list && screen.list() && screen.list()->load() == KpiConfigSectionState::Load::Ready;
        }));
        QCOMPARE(screen.list()->kind(), KpiConfigKind::rules);
        QCOMPARE(d.requests(rewards + u"/rules"_qs, "GET"), listed + 1);
    }

    void branchRulesWaitForTheManagementBlock()
    {
        Demo d;
        QVERIFY(d.signIn(u"giamdoc"_qs));
        KpiRewardCardState card;
        KpiRewardScreenState screen;
        QVERIFY(d.openRewardScreen(card, screen, true));
        // The management catalogue grants the branch its reward rules: the section is offered,
        // and says where its block will open rather than listing the company's rules.
        QVERIFY(pumpUntil([&] { return screen.sectionLabels().contains(u"Chính sách thưởng"_qs); }));
        // Safe to look up only now: the label appears after the catalogue has arrived, and before
        // that the index would be −1.
        screen.selectSection(int(screen.sectionLabels().indexOf(u"Chính sách thưởng"_qs)));
        QVERIFY(screen.branchRulesShown());
        QVERIFY(!screen.list());
        QCOMPARE(d.requests(rewards + u"/rules"_qs, "GET"), 0);
    }

    void branchEchoIsChecked()
    {
        Demo d;
        QVERIFY(d.signIn(u"giamdoc"_qs));
        // For this user the owner may come later than the sign-in, so it is awaited before it is
        // dereferenced.
        QVERIFY(pumpUntil([&] { return d.owner().has_value(); }));
        QCOMPARE(d.owner()->branchId, std::optional<qint64>(3));
        QVERIFY(d.summaryOf(december()));
        QVERIFY(d.g.container->read(kpiRewardSummaryProvider(december())).hasData());
        KpiConfigSectionState list(d.handle.get(), KpiConfigKind::targets, december(), *d.owner(), true, false, &d.host);
        QVERIFY(pumpUntil([&] { return list.load() != KpiConfigSectionState::Load::Loading; }));
        QCOMPARE(list.load(), KpiConfigSectionState::Load::Ready);
        // The branch of the owner, 3, goes out as a header with the request; the answer has to
        // confirm the same scope.
        QCOMPARE(d.server->backend().requestsTo(rewards + u"/targets"_qs).last().header("X-VUR-Branch-Crm-Scope"), QByteArray("3"));

        QNetworkAccessManager manager;
        // A control path of the fake server, outside the API, which makes its KPI answers stop
        // confirming the scope asked for.
        QNetworkRequest control(d.server->backend().url(u"/__control/kpi-rewards"_qs));
        control.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = manager.post(control, QByteArrayLiteral(R"({"broken": true})"));
        // The switch must have taken effect before the refresh, or the list could still get a good
        // answer.
        QVERIFY(pumpUntil([reply] { return reply->isFinished(); }));
        reply->deleteLater();
        list.refresh();
        // The wait counts on refresh() going to Loading at once, as the list stood at Ready just
        // before.
        QVERIFY(pumpUntil([&] { return list.load() != KpiConfigSectionState::Load::Loading; }));
        // The rows read earlier don't hide the failure: an answer whose scope isn't confirmed is
        // refused as a whole.
        QCOMPARE(list.load(), KpiConfigSectionState::Load::Failed);
        QCOMPARE(list.error().value<widgets::PanelError>().message, u"ERP chưa xác nhận phạm vi KPI."_qs);
    }
};

QTEST_MAIN(KpiRewardDemoServerTest)
#include "kpi_reward_demo_server_test.moc"
