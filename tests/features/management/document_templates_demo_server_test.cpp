// The document templates over the fake server's sample data: the catalogue's rows, the write of
// a template in its order with the HTML as typed, the placeholders at the selection, the password
// field kept after a 428, a document issued across a minimise of the window, the catalogue
// closing with an issued id and reloading after a save, and the archive opened in the viewer.

#include "features/management/library/document_templates_state.h"
#include "library_demo.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Tests the templates screen, which is one state in three roles: the catalogue, the form of a
// template, and the issuing of a draft from it. Templates opens it with the ids that pick the
// role, and settle() waits out a load. Writes are read back from their JSON through keysOf and
// field, rows through rowText. The result a screen closes with carries the outcome: 0 after a
// save, the document's id after an issue. The catalogue reloads on the one and closes with the
// other.
struct Templates : LibraryScreen<DocumentTemplatesState> {
    // Template 0 without `create` opens the catalogue, 0 with it a blank form, and 41 the form of
    // that template. A branch of 0 is a choice of its own, so the default is -1.
    bool start(qint64 templateId, bool create = false, qint64 initialBranch = -1)
    {
        if (!open(QStringLiteral("quantri"), [&](DocumentTemplatesState &s) {
                s.setTemplateId(templateId);
                s.setCreate(create);
                s.setInitialBranchValue(initialBranch);
            }))
            return false;
        return settle();
    }
    // Holds at once when the body is not Loading, so it belongs after a call that has already
    // started a load.
    bool settle()
    {
        return pumpUntil([this] { return state->body() != DocumentTemplatesState::Body::Loading; });
    }
    QList<RecordedRequest> writes() const { return library(QStringLiteral("/manage"), "POST"); }
};

// Keeps the order of the body, which a test compares as a whole.
QStringList keysOf(const RecordedRequest &r)
{
    QStringList out;
    // A body that is not JSON gives an empty list; one that is JSON has to be an object, which
    // get_object does not check.
    const json::value body = r.json().value_or(json::object());
    for (const auto &entry : body.get_object())
        out << QString::fromStdString(std::string(entry.key()));
    return out;
}

QString field(const RecordedRequest &r, const char *key)
{
    const json::value body = r.json().value_or(json::object());
    const json::value *value = body.get_object().if_contains(key);
    return value ? QString::fromStdString(std::string(value->as_string())) : QStringLiteral("<none>");
}

QString rowText(const QVariantList &rows, int index, const char *key)
{
    // A key the row lacks gives an empty text; the index has to be within the list.
    return rows.at(index).toMap().value(QLatin1StringView(key)).toString();
}

} // namespace

class DocumentTemplatesDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // The lifecycle instance outlives a test, so it is put back to resumed even after a failed
    // one.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void theCatalogue()
    {
        Templates t;
        QVERIFY(t.start(0));
        DocumentTemplatesState &s = *t.state;
        QCOMPARE(s.body(), DocumentTemplatesState::Body::Catalog);
        QCOMPARE(s.title(), QStringLiteral("Mẫu biểu"));
        QCOMPARE(rowText(s.branchOptions(), 0, "text"), QStringLiteral("Tất cả chi nhánh"));
        const QVariantList templates = s.templateRows();
        QCOMPARE(templates.size(), 3);
        QCOMPARE(rowText(templates, 0, "subtitle"), QStringLiteral("Phiên bản 3 · Đang dùng · Toàn hệ thống"));
        QCOMPARE(rowText(templates, 1, "subtitle"), QStringLiteral("Phiên bản 1 · Đã tắt · Chi nhánh Bình Dương"));
        // Branch 99 is none of the branches; id 0 cannot be opened.
        QCOMPARE(rowText(templates, 2, "subtitle"), QStringLiteral("Phiên bản 1 · Đang dùng"));
        QVERIFY(!templates.at(2).toMap().value(QStringLiteral("openable")).toBool());
        const QVariantList issued = s.issuanceRows();
        QVERIFY(issued.at(0).toMap().value(QStringLiteral("openable")).toBool());
        QCOMPARE(issued.at(0).toMap().value(QStringLiteral("archive")).toLongLong(), 0);
        QCOMPARE(issued.at(1).toMap().value(QStringLiteral("archive")).toLongLong(), 9);
        QCOMPARE(rowText(issued, 1, "subtitle"), QStringLiteral("PH-2026-0009 · 2026-12-30 09:15"));

        // "Tất cả chi nhánh" asks for branch 0.
        s.chooseBranch(0);
        QVERIFY(t.settle());
        // The last read is the reload that the choice of branch caused; the earlier ones are on
        // the list too.
        QCOMPARE(t.library(QStringLiteral("/manage"), "GET").constLast().queryValue(QStringLiteral("branch_id")), QStringLiteral("0"));

        // An issued document that is in the library closes the catalogue with its id.
        s.openIssuance(0);
        QVERIFY(pumpUntil([&] { return t.result.has_value(); }));
        QCOMPARE(t.result->toLongLong(), 712);
    }

    void theArchiveOpensInTheViewer()
    {
        Templates t;
        QVERIFY(t.start(0));
        // Takes the row's index, not the archive's id: row 1 holds archive 9, which
        // archiveOpening() gives until the viewer is closed and it goes back to 0.
        t.state->openArchive(1);
        QVERIFY(pumpUntil([&] { return t.pushed(QStringLiteral("management/template-archive")).has_value(); }));
        QCOMPARE(t.state->archiveOpening(), 9);
        QVERIFY(t.d.navigator.pop());
        QVERIFY(pumpUntil([&] { return t.state->archiveOpening() == 0; }));
    }

    void aTemplateIsSavedAsTyped()
    {
        Templates t;
        QVERIFY(t.start(41));
        DocumentTemplatesState &s = *t.state;
        QCOMPARE(s.body(), DocumentTemplatesState::Body::Form);
        QCOMPARE(s.name(), QStringLiteral("Thư mời nhận việc"));
        QCOMPARE(s.versionRows().size(), 3);
        s.setName(QStringLiteral("  Thư mời  "));
        // The blanks and the script tag must reach the server untouched, while the name set beside
        // them is trimmed.
        s.setHtml(QStringLiteral("  <b>Chào</b> <script>x</script>  "));
        s.setEnabled(false);
        s.submit();
        QVERIFY(pumpUntil([&] { return t.result.has_value(); }));
        QCOMPARE(t.result->toLongLong(), 0);
        QCOMPARE(t.writes().size(), 1);
        const RecordedRequest write = t.writes().constFirst();
        // The list is in parentheses because the macro would otherwise split its arguments at the
        // commas inside the braces. The order of the keys is part of the check.
        QCOMPARE(keysOf(write), (QStringList{QStringLiteral("action"), QStringLiteral("branch_id"), QStringLiteral("id"), QStringLiteral("template_id"),
                                             QStringLiteral("expected_version"), QStringLiteral("template_name"), QStringLiteral("group_key"),
                                             QStringLiteral("content_html"), QStringLiteral("status_present"), QStringLiteral("status")}));
        QCOMPARE(field(write, "template_name"), QStringLiteral("Thư mời"));
        QCOMPARE(field(write, "content_html"), QStringLiteral("  <b>Chào</b> <script>x</script>  "));
        QCOMPARE(field(write, "expected_version"), QStringLiteral("3"));
        QCOMPARE(field(write, "status"), QStringLiteral("0"));
        QCOMPARE(field(write, "branch_id"), QStringLiteral("3"));
    }

    void placeholdersGoAtTheSelection_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("caret");
        // The text is 11 long and the placeholder 8: with no selection it goes at the end, and the
        // caret to 11 + 8 = 19.
        QTest::newRow("no selection") << -1 << -1 << QStringLiteral("<p>Số: </p>{{cccd}}") << 19;
        // 7 to 11 covers "</p>", which is replaced; the caret goes to 7 + 8 = 15.
        QTest::newRow("a range") << 7 << 11 << QStringLiteral("<p>Số: {{cccd}}") << 15;
        QTest::newRow("a caret") << 7 << 7 << QStringLiteral("<p>Số: {{cccd}}</p>") << 15;
    }

    void placeholdersGoAtTheSelection()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, html);
        QFETCH(int, caret);
        Templates t;
        QVERIFY(t.start(0, true));
        t.state->setHtml(QStringLiteral("<p>Số: </p>"));
        QCOMPARE(t.state->insertPlaceholder(QStringLiteral("cccd"), start, end), caret);
        QCOMPARE(t.state->html(), html);
    }

    void aNewTemplateTakesTheBranchItWasGiven()
    {
        Templates t;
        QVERIFY(t.start(0, true, 0));
        DocumentTemplatesState &s = *t.state;
        QCOMPARE(s.title(), QStringLiteral("Thêm mẫu biểu"));
        QCOMPARE(rowText(s.branchOptions(), s.branchIndex(), "text"), QStringLiteral("Mẫu cấp toàn hệ thống"));
        // A name of blanks is refused.
        s.setName(QStringLiteral("   "));
        s.setHtml(QStringLiteral("<p/>"));
        s.submit();
        QCOMPARE(s.nameError(), QStringLiteral("Vui lòng nhập nội dung."));
        QVERIFY(t.writes().isEmpty());
    }

    void afterA428ThePasswordStays()
    {
        Templates t;
        QVERIFY(t.start(41));
        DocumentTemplatesState &s = *t.state;
        QVERIFY(!s.passwordShown());
        // Set before submit(), so that this write is the one answered with a request for the
        // password.
        t.d.breakNext("step-up");
        s.submit();
        QVERIFY(pumpUntil([&] { return !t.writes().isEmpty() && !s.busy(); }));
        QCOMPARE(s.message(), QStringLiteral("Vui lòng xác thực lại bằng mật khẩu."));
        QVERIFY(s.stepUp());
        QVERIFY(s.passwordShown());
        // A reload from a return to the window keeps the field.
        Templates::minimiseAndReturn();
        // The body is Form before the reload too; the emptied message is what shows that the
        // reload has run.
        QVERIFY(pumpUntil([&] { return s.body() == DocumentTemplatesState::Body::Form && s.message().isEmpty(); }));
        QVERIFY(s.passwordShown());
        // Once shown, the password is required, and an empty one is refused before a send: the
        // count stays at 1.
        s.submit();
        QCOMPARE(s.passwordField()->error(), QStringLiteral("Vui lòng nhập nội dung."));
        QCOMPARE(t.writes().size(), 1);
        s.setPassword(t.password(QStringLiteral("quantri")));
        s.submit();
        QVERIFY(pumpUntil([&] { return t.result.has_value(); }));
        QCOMPARE(field(t.writes().constLast(), "reauth_password"), t.password(QStringLiteral("quantri")));
        QVERIFY(s.password().isEmpty());
    }

    void aDocumentIssuedAcrossAMinimise()
    {
        Templates t;
        QVERIFY(t.start(41));
        DocumentTemplatesState &s = *t.state;
        QVERIFY(s.canToggleIssuing());
        s.toggleIssuing();
        QCOMPARE(s.title(), QStringLiteral("Tạo tài liệu nháp"));
        // The first search runs without a query and without findWorkers(); turning to issuing
        // starts it.
        QVERIFY(pumpUntil([&] { return s.search() == DocumentTemplatesState::Search::Found; }));
        QCOMPARE(rowText(s.workerOptions(), 0, "text"), QStringLiteral("Nguyễn Minh Anh · #1201"));
        QVERIFY(!s.canSubmit());
        s.chooseWorker(1201);
        QVERIFY(s.canSubmit());
        s.submit();
        // The window goes down and comes back while the draft is made: the form reloads, and the
        // draft's id still closes the screen, so that it is not issued a second time.
        Templates::minimiseAndReturn();
        QVERIFY(pumpUntil([&] { return t.result.has_value(); }));
        // An id, not the 0 of a save: the draft was issued and its id kept through the reload.
        QVERIFY(t.result->toLongLong() >= 800);
        QCOMPARE(t.writes().size(), 1);
        QCOMPARE(field(t.writes().constFirst(), "action"), QStringLiteral("generate_document"));
        QCOMPARE(field(t.writes().constFirst(), "worker_id"), QStringLiteral("1201"));
    }

    void typingAQueryDropsTheChoice()
    {
        Templates t;
        QVERIFY(t.start(41));
        DocumentTemplatesState &s = *t.state;
        s.toggleIssuing();
        QVERIFY(pumpUntil([&] { return s.search() == DocumentTemplatesState::Search::Found; }));
        s.chooseWorker(1202);
        s.setWorkerQuery(QStringLiteral("zz"));
        // None means that no search has been made for this query; Empty, below, that one was made
        // and found nobody.
        QCOMPARE(s.search(), DocumentTemplatesState::Search::None);
        QVERIFY(!s.canSubmit());
        s.findWorkers();
        QVERIFY(pumpUntil([&] { return s.search() == DocumentTemplatesState::Search::Empty; }));
    }

    void theCatalogueFollowsWhatItsEditorReturns()
    {
        Templates t;
        QVERIFY(t.start(0));
        DocumentTemplatesState &s = *t.state;
        // A save: the catalogue reloads and says so.
        s.addTemplate();
        QVERIFY(pumpUntil([&] { return t.pushed(QStringLiteral("management/template-new")).has_value(); }));
        // Counted while the editor is still open, so that the reload after its closing shows as a
        // further read.
        const qsizetype reads = t.library(QStringLiteral("/manage"), "GET").size();
        QVERIFY(t.d.navigator.pop(qint64(0)));
        QVERIFY(pumpUntil([&] { return t.d.snackBars.text() == QStringLiteral("Đã lưu mẫu biểu."); }));
        // The body was Catalog before the reload as well, so the count of reads has to rise too.
        QVERIFY(pumpUntil([&] { return t.library(QStringLiteral("/manage"), "GET").size() > reads && s.body() == DocumentTemplatesState::Body::Catalog; }));
        // An issue: the catalogue closes with the document.
        s.openTemplate(0);
        QVERIFY(pumpUntil([&] { return t.pushed(QStringLiteral("management/template")).has_value(); }));
        // 57 is not 0, so it is taken for an issued document and passed on as the catalogue's own
        // result.
        QVERIFY(t.d.navigator.pop(qint64(57)));
        QVERIFY(pumpUntil([&] { return t.result.has_value(); }));
        QCOMPARE(t.result->toLongLong(), 57);
    }

    void anExplicitInvalidationLocksForGood()
    {
        Templates t;
        QVERIFY(t.start(41));
        t.d.invalidateAccess();
        QVERIFY(pumpUntil([&] { return t.state->body() == DocumentTemplatesState::Body::Locked; }));
        // A return to the window reloads a form that is still open; after an invalidation it must
        // not bring the form back.
        Templates::minimiseAndReturn();
        pumpEvents();
        QCOMPARE(t.state->body(), DocumentTemplatesState::Body::Locked);
    }
};

QTEST_MAIN(DocumentTemplatesDemoServerTest)
#include "document_templates_demo_server_test.moc"
