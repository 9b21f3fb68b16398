// The editor's re-check when the access revision moves: each answer that breaks one rule of the
// open form puts the lock panel in its place with the typed values kept, and a later good answer
// brings the form back. The ERP is scripted on the fake backend.

#include "core/management/management_branch_selection.h"
#include "core/providers/graph_fixture.h"
#include "features/management/management_editor_state.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Keeps the order given and stores both halves as text: {"Thấp", "low"} becomes {"label": "Thấp",
// "value": "low"}. A branch listed through here therefore has the string "3" as its value, while
// branch_options in goodPage() carries the number 3.
json::array pairs(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    json::array out;
    for (const auto &[label, value] : entries)
        out.push_back(json::object{{"label", label}, {"value", value}});
    return out;
}

json::object customerOptions()
{
    return json::object{{"legal_entities", json::array{json::object{{"id", 251}, {"name", "Pháp nhân Zoviri"}}}},
                        {"owners", json::array{json::object{{"branch_id", 3}, {"id", 101}, {"name", "Trần Thị Mai"}}}}};
}

// One answer serves the officers, companies and support routes alike, so it holds the fields of
// all three forms side by side. Each call builds a new object, so a case may alter its own copy
// and get the untouched answer back by calling again.
json::object goodPage()
{
    return json::object{
        {"items", json::array{}},
        {"page", 1},
        {"total_pages", 1},
        {"permissions", json::object{{"can_create", true}}},
        {"officer_work_fields", true},
        {"officer_contact_fields", true},
        {"officer_profile_fields", true},
        {"officer_type_options", pairs({{"Nội bộ", "internal"}, {"Vendor", "vendor"}})},
        {"branch_options", json::array{json::object{{"id", 3}, {"name", "Bình Dương"}}, json::object{{"id", 4}, {"name", "Thủ Đức"}}}},
        {"customer_form_options", customerOptions()},
        {"support_create_options",
         json::object{{"categories", pairs({{"Chấm công", "attendance"}, {"Lương", "payroll"}})},
                      {"priorities", pairs({{"Thấp", "low"}, {"Bình thường", "normal"}})},
                      {"branches", pairs({{"Bình Dương", "3"}, {"Thủ Đức", "4"}})},
                      {"branch_required", true}}},
    };
}

// The answer for record 201. The fingerprint is 64 times 'a', which the fingerprint case swaps for
// 64 times 'b', and "region" is there for the key case to erase.
json::object goodItem()
{
    return json::object{{"id", 201},
                        {"title", "Công ty Sao Mai"},
                        {"expected_fingerprint", std::string(64, 'a')},
                        {"edit_values", json::object{{"name", "Công ty Sao Mai"}, {"short_name", "Sao Mai"}, {"region", "Bình Dương"}}},
                        {"permissions", json::object{{"can_edit", true}}},
                        {"customer_form_options", customerOptions()}};
}

// Members are destroyed in reverse order, so the editor must stay declared after the handle whose
// raw pointer it is given. The route handlers capture this, so the object has to stay where it was
// built.
struct Recheck {
    GraphFixture g{{}, BackendProfile::company, TestErp::onTestOrigin};
    std::unique_ptr<rt::ContainerHandle> handle;
    // The handlers read page and item when a request arrives, not when they are registered.
    // Assigning to them is enough to change the next answer.
    json::object page = goodPage();
    json::object item = goodItem();
    std::unique_ptr<ManagementEditorState> editor;

    // Connectivity, capabilities and routes are set up before the sign-in, so a request made from
    // that point on already finds its scripted answer.
    Recheck()
    {
        g.connectivity->set(true);
        g.answerCapabilities({});
        for (const char *module : {"officers", "companies", "support"}) {
            g.backend.on("GET", QStringLiteral("/api/erp-mobile/v1/management/") + QLatin1String(module),
                         [this](const RecordedRequest &) { return Response::json(json::object{{"ok", true}, {"data", page}}); });
        }
        // The only single-record route scripted here, which is why every edit case uses companies
        // and the id 201.
        g.backend.on("GET", QStringLiteral("/api/erp-mobile/v1/management/companies/201"),
                     [this](const RecordedRequest &) { return Response::json(json::object{{"ok", true}, {"data", item}}); });
        g.signIn(TestUser{.id = QStringLiteral("1"), .role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")});
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
    }
    // This body runs before the members are destroyed. Dropping the editor first and then pumping
    // lets leftover events run while the container and the backend still exist.
    ~Recheck()
    {
        editor.reset();
        pumpEvents();
    }
    // The options are built from a real read through the API, so what page or item holds at this
    // moment becomes the state the form is opened with. Alter them before open() and the form
    // starts from the altered answer; alter them after it and only the re-check sees the change.
    void open(ManagementModule module, bool edit)
    {
        const AuthSessionPtr session = g.container->read(currentSessionProvider);
        const ErpManagementApiPtr api = g.container->read(managementApiProvider);
        ManagementEditorOptions options = edit
            ? managementEditOptions(module, waitForTask(api->itemDetail(session, module, 201)))
            : managementCreateOptions(module, waitForTask(api->page(session, module, 1, QString(), QString())));
        editor = std::make_unique<ManagementEditorState>(handle.get(), session, std::move(options));
        editor->start();
    }
    // Moves the access revision and returns the body the editor settles on. If the check never
    // finishes, the wait runs out and Checking is returned, so the caller's comparison fails.
    ManagementEditorState::Body recheck()
    {
        g.container->read(managementAccessRevisionProvider.notifier())->invalidate();
        // The move reaches the editor before the next turn; its check then runs.
        pumpEvents();
        // Needs the pump before it: until the move has reached the editor, the body still has its
        // old value, such as Form, and this wait would end at once with that stale value.
        pumpUntil([this] { return editor->body() != ManagementEditorState::Body::Checking; });
        return editor->body();
    }
};

} // namespace

class ManagementEditorRecheckTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names one rule to break, the module and mode to open, and a text field that this
    // form has. The module travels as an int and is cast back to the enum in the test.
    void aMovedRuleLocksTheFormUntilAGoodAnswer_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("typed");
        const int officers = int(ManagementModule::officers);
        const int companies = int(ManagementModule::companies);
        const int support = int(ManagementModule::support);
        QTest::newRow("creation") << "creation" << officers << false << "display_name";
        QTest::newRow("field switch") << "switch" << officers << false << "display_name";
        QTest::newRow("officer type") << "type" << officers << false << "display_name";
        QTest::newRow("customer option") << "customer" << companies << false << "name";
        QTest::newRow("support category") << "category" << support << false << "subject";
        QTest::newRow("branch") << "branch" << companies << false << "name";
        QTest::newRow("edit right") << "right" << companies << true << "short_name";
        QTest::newRow("fingerprint") << "fingerprint" << companies << true << "short_name";
        QTest::newRow("edit key") << "key" << companies << true << "short_name";
    }
    // Three re-checks run on one open form: an unchanged answer gives Form, an answer with one
    // change gives Denied, and the restored answer gives Form again. The text typed before the
    // first one must survive them all.
    void aMovedRuleLocksTheFormUntilAGoodAnswer()
    {
        QFETCH(QString, rule);
        QFETCH(int, module);
        QFETCH(bool, edit);
        QFETCH(QString, typed);
        Recheck r;
        r.open(ManagementModule(module), edit);
        QVERIFY(r.editor->field(typed));
        r.editor->field(typed)->setText(QStringLiteral("Đang gõ dở"));
        // An unchanged answer must leave the form open. This shows that the revision move alone
        // does not lock it, so the Denied further down comes from the one change made in between.
        QCOMPARE(r.recheck(), ManagementEditorState::Body::Form);

        // Exactly one branch runs per row. Some cases remove something (the vendor type, the
        // payroll category, the region key) and others add something (legal entity 252, branch 5),
        // since a longer list must lock the form as well as a shorter one. A row whose rule
        // matches no branch changes nothing and fails at the Denied check.
        if (rule == u"creation")
            r.page["permissions"] = json::object{{"can_create", false}};
        else if (rule == u"switch")
            r.page["officer_profile_fields"] = false;
        else if (rule == u"type")
            r.page["officer_type_options"] = pairs({{"Nội bộ", "internal"}});
        else if (rule == u"customer")
            r.page["customer_form_options"].as_object()["legal_entities"].as_array().push_back(json::object{{"id", 252}, {"name", "Phương Nam"}});
        else if (rule == u"category")
            r.page["support_create_options"].as_object()["categories"] = pairs({{"Chấm công", "attendance"}});
        else if (rule == u"branch")
            r.page["branch_options"].as_array().push_back(json::object{{"id", 5}, {"name", "Đồng Nai"}});
        else if (rule == u"right")
            r.item["permissions"] = json::object{{"can_edit", false}};
        else if (rule == u"fingerprint")
            r.item["expected_fingerprint"] = std::string(64, 'b');
        else if (rule == u"key")
            r.item["edit_values"].as_object().erase("region");

        // The fields stay readable through the state while the panel is up, which is how the kept
        // text can be checked here.
        QCOMPARE(r.recheck(), ManagementEditorState::Body::Denied);
        QCOMPARE(r.editor->panelText(), QStringLiteral("Quyền hoặc dữ liệu đã thay đổi. Hãy mở lại biểu mẫu."));
        QCOMPARE(r.editor->field(typed)->text(), QStringLiteral("Đang gõ dở"));

        // Both answers are restored whichever one was altered. They again equal what the form was
        // opened with: in the fingerprint case the value goes from 'a' to 'b' and back to 'a', and
        // the form must return.
        r.page = goodPage();
        r.item = goodItem();
        QCOMPARE(r.recheck(), ManagementEditorState::Body::Form);
        QCOMPARE(r.editor->field(typed)->text(), QStringLiteral("Đang gõ dở"));
    }

    // Offline hides the form; back online it waits behind the re-check.
    void reconnectingChecksBeforeShowingTheForm()
    {
        Recheck r;
        // Edit mode is used because its re-check reads the single record, a route whose requests
        // are easy to count.
        r.open(ManagementModule::companies, true);
        r.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return r.editor->body() == ManagementEditorState::Body::Offline; }));
        // Counted while offline, after the read that opened the form. If opening made one read,
        // the total must be two once the form is back: one re-check, neither skipped nor repeated.
        const qsizetype reads = r.g.backend.requestsTo(QStringLiteral("/api/erp-mobile/v1/management/companies/201")).size();
        r.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return r.editor->body() == ManagementEditorState::Body::Form; }));
        QCOMPARE(r.g.backend.requestsTo(QStringLiteral("/api/erp-mobile/v1/management/companies/201")).size(), reads + 1);
        QVERIFY(r.editor->accessConfirmed());
    }
};

// QTEST_MAIN supplies main(). The .moc include after it is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(ManagementEditorRecheckTest)
#include "management_editor_recheck_test.moc"
