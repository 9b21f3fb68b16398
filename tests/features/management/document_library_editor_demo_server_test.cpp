// The library editor over the fake server's sample data: a new document refused without a file,
// the file's bounds of 1 byte to 80 MiB, a file streamed from disk and measured again before the
// send, the step-up password sent once and then empty, a folder removed after its dialog, a
// document added across a minimise of the window, and the end of the editor on a real change of
// access.

#include "features/management/library/document_library_editor_state.h"
#include "library_demo.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Drives the library editor's state against the fake server and checks both what the user would
// see and what is sent. Editor opens the screen with a file picker of its own; picker and tests
// share one path through `chosen`, so a test decides what the next pick returns. A test starts the
// editor in a mode, fills its fields, submits, and pumps events until the state or the recorded
// writes show the outcome. fieldsOf turns a write into one map, whether it went as JSON or as
// multipart, so the checks read alike for both.
struct Editor : LibraryScreen<DocumentLibraryEditorState> {
    std::shared_ptr<QString> chosen;
    QTemporaryDir dir;

    Editor() : Editor(std::make_shared<QString>()) {}
    // The base is built before the members, so pickerFor copies the pointer before it is moved
    // into `chosen`. Both then hold the same string, and a path set later reaches the picker.
    explicit Editor(std::shared_ptr<QString> path) : LibraryScreen(pickerFor(path)), chosen(std::move(path)) {}
    // The picker hands over the file at the chosen path.
    static std::vector<rt::ProviderOverride> pickerFor(std::shared_ptr<QString> path)
    {
        // The path is read when the picker is called, not when the override is made, so a test can
        // set it with the screen already open. An empty path hands back a null file.
        return {rt::overrideWithValue(widgets::filePickerProvider,
                                      widgets::SingleFilePicker([path](QObject *, QStringList) -> QCoro::Task<widgets::PickedFilePtr> {
                                          co_return path->isEmpty() ? nullptr : widgets::localPickedFile(*path);
                                      }))};
    }
    // True once the body has left Loading, whatever body it then shows; a test that needs the form
    // checks for it. In edit mode a document id of 0 gives the form for a new document.
    bool start(LibraryWriteMode mode, qint64 documentId = 0, qint64 versionId = 0, const QString &login = QStringLiteral("quantri"))
    {
        if (!open(login, [&](DocumentLibraryEditorState &s) {
                s.setModeValue(int(mode));
                s.setDocumentId(documentId);
                s.setVersionId(versionId);
            }))
            return false;
        return pumpUntil([this] { return state->body() != DocumentLibraryEditorState::Body::Loading; });
    }
    // Picks a file of `size` bytes; false when the editor refused it.
    bool pick(const QString &name, qint64 size)
    {
        *chosen = fileOfSize(dir, name, size);
        state->pickFile();
        pumpUntil([this] { return !state->busy(); });
        // The label takes the file's name only when the file is accepted; an empty tep.pdf leaves
        // a label other than "tep.pdf", and so gives false.
        return state->fileLabel() == name;
    }
    QList<RecordedRequest> writes() const { return library(QStringLiteral("/manage"), "POST"); }
    // Waits for the writes and for an idle state: a recorded request alone does not show that its
    // answer has been handled. More writes than `count` pass as well, so a test that allows just
    // one compares the size itself.
    bool sent(qsizetype count)
    {
        return pumpUntil([&] { return writes().size() >= count && !state->busy(); });
    }
};

// The text fields of a write, JSON or multipart.
std::map<QString, QString> fieldsOf(const RecordedRequest &r)
{
    std::map<QString, QString> out;
    if (const std::optional<json::value> body = r.json(); body && body->is_object()) {
        // as_string throws on a value that is not a string, so ids have to be sent as text: "31",
        // not 31.
        for (const auto &entry : body->get_object())
            out[QString::fromStdString(std::string(entry.key()))] = QString::fromStdString(std::string(entry.value().as_string()));
        return out;
    }
    // A part with a file name is the file and stays out of the map. A field sent twice keeps its
    // last value.
    for (const testing::MultipartPart &part : r.multipartParts())
        if (part.fileName.isEmpty())
            out[part.name] = QString::fromUtf8(part.body);
    return out;
}

} // namespace

class DocumentLibraryEditorDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test and data row, failed ones included, so a test that stops while the
    // window is down does not leave the next one in the background.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void aNewDocumentNeedsAFile()
    {
        Editor e;
        QVERIFY(e.start(LibraryWriteMode::edit));
        DocumentLibraryEditorState &s = *e.state;
        QCOMPARE(s.body(), DocumentLibraryEditorState::Body::Form);
        QCOMPARE(s.title(), QStringLiteral("Thêm tài liệu"));
        QCOMPARE(s.fileLabel(), QStringLiteral("Chọn tệp"));
        QVERIFY(s.stepUp());
        // Nothing typed: the required checks speak first.
        s.submit();
        QCOMPARE(s.nameError(), QStringLiteral("Bắt buộc"));
        QCOMPARE(s.passwordField()->error(), QStringLiteral("Bắt buộc"));
        s.setName(QStringLiteral("Quy chế mới"));
        s.setPassword(e.password(QStringLiteral("quantri")));
        s.submit();
        QCOMPARE(s.errorText(), QStringLiteral("Chọn một tệp tài liệu."));
        // A send that was only queued would go out here, so the empty list below proves more than
        // it would straight after submit().
        pumpEvents();
        QVERIFY(e.writes().isEmpty());
    }

    void theFileIsBetweenOneByteAndEightyMebibytes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("empty") << qint64(0) << false;
        QTest::newRow("one byte") << qint64(1) << true;
        // 80 × 1024 × 1024 = 83886080 is still taken; the row below is the first size over the
        // bound.
        QTest::newRow("80 MiB") << qint64(83886080) << true;
        QTest::newRow("a byte more") << qint64(83886081) << false;
    }

    void theFileIsBetweenOneByteAndEightyMebibytes()
    {
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        Editor e;
        QVERIFY(e.start(LibraryWriteMode::edit));
        QCOMPARE(e.pick(QStringLiteral("tep.pdf"), size), taken);
        QCOMPARE(e.state->errorText(), taken ? QString() : QStringLiteral("Chọn tệp có dung lượng từ 1 byte đến 80 MB."));
    }

    void aDocumentAddedAcrossAMinimise()
    {
        Editor e;
        QVERIFY(e.start(LibraryWriteMode::edit));
        DocumentLibraryEditorState &s = *e.state;
        // The blanks at both ends are trimmed before the send: the title is compared without them
        // below.
        s.setName(QStringLiteral("  Quy chế thưởng Tết  "));
        s.setDescription(QStringLiteral("Áp dụng năm 2027"));
        s.chooseFolder(31);
        s.chooseAudience(QStringLiteral("managers"));
        s.setPassword(e.password(QStringLiteral("quantri")));
        QVERIFY(e.pick(QStringLiteral("quy-che.docx"), 3000));
        // Read before the submit, to show at the end that a minimise does not count as an
        // invalidation of access.
        const qint64 invalidations = e.d.g.container->read(managementAccessRevisionProvider.notifier())->invalidations();
        QSignalSpy finished(&s, &DocumentLibraryEditorState::finished);
        s.submit();
        // The window goes down and comes back while the file is on its way: the revision moves,
        // the access does not, and the document the ERP stores is confirmed here.
        Editor::minimiseAndReturn();
        QVERIFY(pumpUntil([&] { return !finished.isEmpty(); }));
        QCOMPARE(finished.first().first().toString(), QStringLiteral("Đã thêm tài liệu vào Kho."));
        QVERIFY(pumpUntil([&] { return e.result.has_value(); }));
        QCOMPARE(e.result->toString(), QStringLiteral("Đã thêm tài liệu vào Kho."));
        QCOMPARE(e.d.g.container->read(managementAccessRevisionProvider.notifier())->invalidations(), invalidations);
        // Coming back to the window must not send the document twice.
        QCOMPARE(e.writes().size(), 1);
        const RecordedRequest write = e.writes().constFirst();
        const std::map<QString, QString> fields = fieldsOf(write);
        QCOMPARE(fields.at(QStringLiteral("action")), QStringLiteral("document_save"));
        QCOMPARE(fields.at(QStringLiteral("id")), QStringLiteral("0"));
        QCOMPARE(fields.at(QStringLiteral("title")), QStringLiteral("Quy chế thưởng Tết"));
        QCOMPARE(fields.at(QStringLiteral("folder_id")), QStringLiteral("31"));
        QCOMPARE(fields.at(QStringLiteral("audience_scope")), QStringLiteral("managers"));
        // The test chooses neither a category nor a branch; the editor fills in both.
        QCOMPARE(fields.at(QStringLiteral("category")), QStringLiteral("company"));
        QCOMPARE(fields.at(QStringLiteral("branch_id")), QStringLiteral("0"));
        const QList<testing::MultipartPart> parts = write.multipartParts();
        // `parts` is a named list so that both iterators belong to the same one. A file name is
        // what tells the file from the text fields.
        auto file = std::find_if(parts.begin(), parts.end(), [](const testing::MultipartPart &p) { return !p.fileName.isEmpty(); });
        QVERIFY(file != parts.end());
        QCOMPARE(file->name, QStringLiteral("document_file"));
        QCOMPARE(file->fileName, QStringLiteral("quy-che.docx"));
        QCOMPARE(file->body.size(), 3000);
        QCOMPARE(file->headers.value("Content-Type"), QByteArray("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
    }

    void aRealChangeOfAccessEndsTheEditor()
    {
        Editor e;
        QVERIFY(e.start(LibraryWriteMode::edit, 701));
        DocumentLibraryEditorState &s = *e.state;
        QCOMPARE(s.name(), QStringLiteral("Nội quy lao động 2026"));
        s.setName(QStringLiteral("Đang sửa"));
        e.d.invalidateAccess();
        // Both are awaited: the lock alone would not show that the loaded name and the unsaved
        // edit were dropped.
        QVERIFY(pumpUntil([&] { return s.body() == DocumentLibraryEditorState::Body::Locked && s.name().isEmpty(); }));
        s.submit();
        pumpEvents();
        QVERIFY(e.writes().isEmpty());
    }

    void aFileChangedAfterThePickIsNotSent()
    {
        Editor e;
        QVERIFY(e.start(LibraryWriteMode::edit, 703));
        DocumentLibraryEditorState &s = *e.state;
        // 2000 bytes are within the bounds, so this pick is accepted and the later refusal can
        // only come from the second measure.
        QVERIFY(e.pick(QStringLiteral("ban-moi.pdf"), 2000));
        // Emptied after the pick: measured again, it is refused before anything is sent.
        QFile(*e.chosen).resize(0);
        // The password is filled in so that the file alone can stop the submit.
        s.setPassword(e.password(QStringLiteral("quantri")));
        s.submit();
        QVERIFY(pumpUntil([&] { return !s.busy(); }));
        QCOMPARE(s.errorText(), QStringLiteral("Chọn tệp có dung lượng từ 1 byte đến 80 MB."));
        QVERIFY(e.writes().isEmpty());
    }

    void thePasswordIsSentOnceThenEmpty()
    {
        Editor e;
        QVERIFY(e.start(LibraryWriteMode::edit, 702));
        DocumentLibraryEditorState &s = *e.state;
        QCOMPARE(s.title(), QStringLiteral("Sửa tài liệu"));
        QCOMPARE(s.fileLabel(), QStringLiteral("Chọn tệp phiên bản mới"));
        // Blanks at both ends, to show that a password is not trimmed the way a name is.
        s.setPassword(QStringLiteral(" sai mật khẩu "));
        s.submit();
        QVERIFY(e.sent(1));
        QCOMPARE(s.errorText(), QStringLiteral("Mật khẩu xác thực chưa đúng."));
        QVERIFY(s.password().isEmpty());
        // As typed, and with the document's fingerprint; without a file the fields go as JSON.
        const RecordedRequest first = e.writes().constFirst();
        QVERIFY(first.json().has_value());
        QCOMPARE(fieldsOf(first).at(QStringLiteral("reauth_password")), QStringLiteral(" sai mật khẩu "));
        QCOMPARE(fieldsOf(first).at(QStringLiteral("expected_fingerprint")).size(), 64);
        // The emptied field is required again: nothing more is sent.
        s.submit();
        pumpEvents();
        QCOMPARE(s.passwordField()->error(), QStringLiteral("Bắt buộc"));
        QCOMPARE(e.writes().size(), 1);
        // After the refusal only the password has to be typed again; the rest of the form is kept.
        s.setPassword(e.password(QStringLiteral("quantri")));
        s.submit();
        QVERIFY(pumpUntil([&] { return e.result.has_value(); }));
        QCOMPARE(e.result->toString(), QStringLiteral("Đã cập nhật tài liệu."));
        QVERIFY(s.password().isEmpty());
    }

    void aFolderIsRemovedAfterItsDialog()
    {
        Editor e;
        QVERIFY(e.start(LibraryWriteMode::folders));
        DocumentLibraryEditorState &s = *e.state;
        QCOMPARE(s.folderOptions().at(0).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Tạo thư mục mới"));
        // The first option makes a new folder, so there is nothing to remove until a stored one is
        // chosen.
        QVERIFY(!s.canRemoveFolder());
        s.chooseFolder(32);
        QCOMPARE(s.name(), QStringLiteral("Quy trình nội bộ"));
        QCOMPARE(s.category(), QStringLiteral("hr"));
        QVERIFY(!s.status());
        s.setPassword(e.password(QStringLiteral("quantri")));
        // Declined: nothing is sent.
        s.submit(true);
        QVERIFY(pumpUntil([&] { return e.pushed(QStringLiteral("management/library-folder-remove")).has_value(); }));
        QVERIFY(e.d.navigator.pop(false));
        pumpEvents();
        QVERIFY(e.writes().isEmpty());
        // The password set above survives the declined dialog: this second try reaches the dialog
        // again without it being filled in anew.
        s.submit(true);
        QVERIFY(pumpUntil([&] { return e.pushed(QStringLiteral("management/library-folder-remove")).has_value(); }));
        QVERIFY(e.d.navigator.pop(true));
        QVERIFY(pumpUntil([&] { return e.result.has_value(); }));
        const std::map<QString, QString> fields = fieldsOf(e.writes().constFirst());
        QCOMPARE(fields.at(QStringLiteral("action")), QStringLiteral("folder_delete"));
        QCOMPARE(fields.at(QStringLiteral("id")), QStringLiteral("32"));
        // A removal sends the id without the form's fields, although choosing the folder had
        // filled them in.
        QVERIFY(!fields.contains(QStringLiteral("name")));
        QVERIFY(!fields.contains(QStringLiteral("category")));
    }

    void anActivationSendsTheVersion()
    {
        Editor e;
        // The document gives the title on the screen, while the version is what the write has to
        // name.
        QVERIFY(e.start(LibraryWriteMode::activate, 701, 70101));
        DocumentLibraryEditorState &s = *e.state;
        QCOMPARE(s.documentTitle(), QStringLiteral("Nội quy lao động 2026"));
        QCOMPARE(s.explanation(), QStringLiteral("Phiên bản được chọn sẽ trở thành bản đang sử dụng."));
        QCOMPARE(s.submitText(), QStringLiteral("Xác nhận"));
        s.setPassword(e.password(QStringLiteral("quantri")));
        s.submit();
        QVERIFY(pumpUntil([&] { return e.result.has_value(); }));
        const std::map<QString, QString> fields = fieldsOf(e.writes().constFirst());
        QCOMPARE(fields.at(QStringLiteral("action")), QStringLiteral("version_activate"));
        QCOMPARE(fields.at(QStringLiteral("version_id")), QStringLiteral("70101"));
        QVERIFY(!fields.contains(QStringLiteral("title")));
    }
};

QTEST_MAIN(DocumentLibraryEditorDemoServerTest)
#include "document_library_editor_demo_server_test.moc"
