// The editor of one branch's reward rules over the real provider graph: its right is the branch
// rule context's, followed live while the sheet is open.

#include "core/management/management_branch_selection.h"
#include "core/providers/graph_fixture.h"
#include "features/dashboard/kpi/kpi_editor_state.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"

#include <QSignalSpy>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

class KpiBranchRewardEditorTest : public QObject {
    Q_OBJECT

private slots:
    // The section's right holds for the access revision the editor was opened under; moving it
    // (a change of branch, a refused access) turns the open editor lost, for good.
    void theRightIsFollowedLive()
    {
        GraphFixture g;
        g.signIn(TestUser{});
        rt::ContainerHandle handle(*g.container);
        const qint64 opened = g.container->read(managementAccessRevisionProvider);
        KpiBranchRules rules;
        rules.allowed = [&g, opened](rt::ProviderWatcher *watch) {
            const qint64 now = watch ? watch->watch(managementAccessRevisionProvider)
                                     : g.container->read(managementAccessRevisionProvider);
            return now == opened;
        };
        rules.save = [](json::object, bool) -> QCoro::Task<json::object> { co_return json::object{}; };
        KpiEditorInputs inputs;
        inputs.kind = KpiConfigKind::rules;
        inputs.branchRules = std::move(rules);
        inputs.scope = QStringLiteral("branch");
        KpiEditorState editor(&handle, std::move(inputs));
        QVERIFY(!editor.lost());
        QCOMPARE(editor.confirmRight(), KpiEditorState::Right::Held);

        QSignalSpy changed(&editor, &KpiEditorState::changed);
        g.container->read(managementAccessRevisionProvider.notifier())->invalidate();
        QVERIFY(pumpUntil([&] { return editor.lost(); }));
        QVERIFY(changed.count() > 0);
        QCOMPARE(editor.confirmRight(), KpiEditorState::Right::Gone);
    }
};

QTEST_GUILESS_MAIN(KpiBranchRewardEditorTest)
#include "kpi_branch_reward_editor_test.moc"
