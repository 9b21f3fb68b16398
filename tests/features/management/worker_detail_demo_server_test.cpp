// The worker detail and its status change over the fake server's sample data: the record's
// fields and sections, the id echo, the lock, the offline panel, and the status dialog with its
// one key per attempt, the retry of the very same body across a lost answer (stored once), the
// lock, a new attempt after a validation failure, and the dialog's own checks.

#include "features/documents/attachment_view_state.h"
#include "features/documents/management_file_upload_state.h"
#include "features/management/workers/worker_detail_state.h"
#include "features/management/workers/worker_pages.h"
#include "features/management/workers/worker_status_dialog.h"
#include "management_demo.h"
#include "shared/widgets/panels/panels.h"
#include "runtime/app_lifecycle.h"
#include "support/page_host.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Signs in to the fake server, loads one worker's detail state without any QML, and gives the
// tests helpers for reading fields, opening the status dialog and looking at what reached the
// server. A test checks that the state exists, drives it or the dialog by hand, then waits with
// pumpUntil because answers arrive through the event loop. Dialogs and pages are seen only as
// entries on the demo's navigator, so its depth tells whether something is open. Server faults are
// armed with breakNext just before the call they should hit. Most tests build their own fixture,
// so a change stored for a worker in one does not reach the next.
struct Detail {
    ManagementDemo d;
    std::unique_ptr<ManagementWorkerDetailState> state;

    Detail(const QString &login, qint64 id)
    {
        // A failed sign-in leaves the state null, which is why tests check it before anything
        // else.
        if (!d.signIn(login))
            return;
        state = std::make_unique<ManagementWorkerDetailState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setWorkerId(id);
        // No QML engine creates this object, so the call it would make after setting the
        // properties is made by hand. It has to come after the container, session and id are set.
        state->componentComplete();
        settle();
    }
    ~Detail()
    {
        // The state goes first and its pending events run while the demo's server, session and
        // navigator still exist.
        state.reset();
        pumpEvents();
    }
    // Returns at once if the body is not Loading. After an event that starts a reload later, such
    // as the network coming back, wait for the load count to rise first, or the old body is taken
    // for the new one.
    bool settle() { return pumpUntil([this] { return state->body() != ManagementWorkerDetailState::Body::Loading; }); }
    QString field(const QString &label) const
    {
        for (const QVariant &row : state->fields()) {
            if (row.toMap().value(QStringLiteral("label")) == label)
                return row.toMap().value(QStringLiteral("value")).toString();
        }
        return QStringLiteral("<none>");
    }
    // Opens the status dialog and hands back its state.
    ManagementWorkerStatusDialogState *openStatus()
    {
        state->openStatus();
        // Expects an empty navigator beforehand: the dialog must be the only entry, since it is
        // read from index 0. A timeout gives null.
        if (!pumpUntil([this] { return d.navigator.depth() == 1; }))
            return nullptr;
        // The dialog's state travels in the route's properties, so it can be driven without
        // loading the dialog's QML.
        const QVariantMap properties = d.navigator.entry(0).value(QStringLiteral("properties")).toMap();
        return properties.value(QStringLiteral("dialog")).value<ManagementWorkerStatusDialogState *>();
    }
    // Status posts the server received for this worker, including ones whose answer was lost on
    // the way back.
    QList<RecordedRequest> posts(qint64 id) const
    {
        return d.server->backend().requestsTo(QStringLiteral("/api/erp-mobile/v1/workers/%1/status").arg(id), "POST");
    }
    // Asks the server's control route how many status changes it has stored, so the result does
    // not depend on what the client believes. Gives -1 on a timeout; callers compare two readings
    // instead of expecting a fixed number.
    int storedChanges()
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(d.server->backend().url(QStringLiteral("/__control/management")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = manager.post(request, QByteArrayLiteral(R"({"break":"","count":0})"));
        if (!pumpUntil([&] { return reply->isFinished(); }))
            return -1;
        // The body is read before the function ends, because the local manager is the reply's
        // parent and takes it along when destroyed.
        const json::value answer = json::parse(reply->readAll().toStdString());
        reply->deleteLater();
        return int(answer.at("data").at("worker_status_changes").as_int64());
    }
};

// Polls until the named item exists and is effectively visible, which also covers pages still
// loading or just uncovered by a pop. The lookup is repeated on each poll, as the item may not
// exist at first. Null means it never showed in time.
QObject *shownIn(QmlHarness &h, const QString &name)
{
    QObject *found = nullptr;
    pumpUntil([&] {
        auto *quick = qobject_cast<QQuickItem *>(found = h.findObject(name));
        return quick && quick->isVisible();
    });
    auto *quick = qobject_cast<QQuickItem *>(found);
    return quick && quick->isVisible() ? found : nullptr;
}

// The key that marks one attempt. A body without it throws, which fails the test rather than
// comparing empty keys.
QString keyOf(const RecordedRequest &r)
{
    return QString::fromStdString(std::string(r.json()->as_object().at("idempotency_key").as_string()));
}

} // namespace

class WorkerDetailDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // The lifecycle is one object for the whole process, so it is put back to resumed after each
    // test and each data row; a test that reports hidden cannot affect the next.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void theRecordWithItsSectionsAndCard()
    {
        Detail t(QStringLiteral("quantri"), 701);
        QVERIFY(t.state);
        QCOMPARE(t.state->body(), ManagementWorkerDetailState::Body::Record);
        QCOMPARE(t.state->name(), QStringLiteral("Nguyễn Văn Tú"));
        QCOMPARE(t.field(QStringLiteral("Mã thẻ nhà máy")), QStringLiteral("SM-4100"));
        QCOMPARE(t.field(QStringLiteral("Ngày vào làm")), QStringLiteral("01/01/2026"));
        QVERIFY(t.state->statusShown());
        QVERIFY(t.state->editShown());
        const QVariantList sections = t.state->sections();
        // The count and order follow the sample record of 701, so a change to the sample data or
        // the section table shows up here.
        QCOMPARE(sections.size(), 15);
        QCOMPARE(sections.first().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Thông tin cá nhân"));
        QCOMPARE(sections.at(1).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Tuyển dụng"));
        const QVariantList sides = t.state->identityRows();
        // There are two rows, front first and then back, whether or not an image is stored; only
        // the subtitle differs. Other tests rely on these indexes.
        QCOMPARE(sides.size(), 2);
        QCOMPARE(sides.at(0).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("CCCD mặt trước"));
        QCOMPARE(sides.at(1).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("Xem ảnh đã lưu"));

        // 702 has no phone and no back side yet.
        Detail other(QStringLiteral("quantri"), 702);
        QVERIFY(other.state);
        // A missing value drops the whole row instead of showing it blank.
        QCOMPARE(other.field(QStringLiteral("Số điện thoại")), QStringLiteral("<none>"));
        QCOMPARE(other.state->identityRows().at(1).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("Chưa có ảnh"));
        // The index points into sections(); the section's key, here "information", becomes the
        // last part of the route name.
        other.state->openSection(0);
        QVERIFY(pumpUntil([&] { return other.d.navigator.depth() == 1; }));
        QCOMPARE(other.d.navigator.entry(0).value(QStringLiteral("name")).toString(), QStringLiteral("management/worker-section/information"));
    }

    void detailViewReadsOnlyWhatItMay_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<bool>("edit");
        QTest::newRow("no section lists") << R"({"id":1,"permissions":{"edit":true}})" << QStringList() << true;
        // The unknown "nope" is dropped, and "salary" comes from the second list, giving
        // information, salary*. With no permissions object, editing is off.
        QTest::newRow("one of each, in table order") << R"({"id":1,"sections":["information","nope"],"detail_sections_v2":["salary"]})"
                                                     << QStringList{QStringLiteral("information"), QStringLiteral("salary")} << false;
        // Types are strict: the text "true" does not grant editing, and a plain string in place of
        // the array gives no sections.
        QTest::newRow("edit as text") << R"({"id":1,"permissions":{"edit":"true"},"sections":"information"})" << QStringList() << false;
    }

    // Runs the parsing alone, without a server or a sign-in.
    void detailViewReadsOnlyWhatItMay()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, sections);
        QFETCH(bool, edit);
        const WorkerDetailView view = workerDetailView(json::parse(record.toStdString()).as_object());
        QStringList keys;
        for (const auto &[key, detail] : view.sections)
            keys << key + (detail ? QStringLiteral("*") : QString());
        QStringList expected;
        for (const QString &key : sections)
            expected << key + (key == u"salary" ? QStringLiteral("*") : QString());
        QCOMPARE(keys, expected);
        QCOMPARE(view.canEdit, edit);
    }

    void anAnswerForAnotherWorkerOrARefusal()
    {
        Detail t(QStringLiteral("quantri"), 701);
        QVERIFY(t.state);
        // Armed after the constructor's own load, so it hits the refresh below. It breaks one
        // answer only, which is why the second refresh succeeds.
        t.d.breakNext("id");
        t.state->refresh();
        QVERIFY(t.settle());
        QCOMPARE(t.state->body(), ManagementWorkerDetailState::Body::Failed);
        // A mismatched id is a failure that can be retried, unlike the refusal further down, which
        // locks the page.
        QVERIFY(!t.state->locked());
        QCOMPARE(t.state->error().value<widgets::PanelError>().message, QStringLiteral("ERP trả về hồ sơ khác với hồ sơ đã chọn."));
        t.state->refresh();
        QVERIFY(t.settle());
        QCOMPARE(t.state->body(), ManagementWorkerDetailState::Body::Record);

        // Another branch's worker for the director: 404, the lock without a retry.
        Detail director(QStringLiteral("giamdoc"), 703);
        QVERIFY(director.state);
        QCOMPARE(director.state->body(), ManagementWorkerDetailState::Body::Failed);
        QVERIFY(director.state->locked());
    }

    // A stored side opens the viewer's worker form; a writable one the upload form of that side,
    // replacing only for a branch director, and a confirmed image reloads the record.
    void theCardSidesOpenTheViewerAndTheUpload_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<qint64>("worker");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("replace");
        // The administrator may view a stored side but not replace it, so no form opens. The
        // director may replace it, and an empty side can be filled without the replace option.
        QTest::newRow("administrator, a stored front") << "quantri" << qint64(701) << 0 << true << false << false;
        QTest::newRow("branch director, a stored front") << "giamdoc" << qint64(701) << 0 << true << true << true;
        QTest::newRow("a back not stored yet") << "quantri" << qint64(702) << 1 << false << true << false;
    }

    void theCardSidesOpenTheViewerAndTheUpload()
    {
        QFETCH(QString, login);
        QFETCH(qint64, worker);
        QFETCH(int, row);
        QFETCH(bool, present);
        QFETCH(bool, writable);
        QFETCH(bool, replace);
        Detail t(login, worker);
        QVERIFY(t.state);
        QCOMPARE(t.state->body(), ManagementWorkerDetailState::Body::Record);
        // Parsed from the same record the page holds, to compare its side revision with the
        // fingerprint handed to the upload form.
        const std::optional<ManagementOfficerIdentity> identity = ManagementOfficerIdentity::parseWorker(*t.state->record());
        QVERIFY(identity);
        const auto side = row == 0 ? ManagementIdentitySide::front : ManagementIdentitySide::back;

        t.state->openSide(row);
        pumpEvents();
        // Opening a side without an image does nothing, so the depth stays 0.
        QCOMPARE(t.d.navigator.depth(), present ? 1 : 0);
        if (present) {
            const QVariantMap entry = t.d.navigator.entry(0);
            QCOMPARE(entry.value(QStringLiteral("name")).toString(), QStringLiteral("documents/identity-card"));
            QVERIFY(entry.value(QStringLiteral("url")).toString().endsWith(QStringLiteral("/ManagementAttachmentView.qml")));
            const QVariantMap properties = entry.value(QStringLiteral("properties")).toMap();
            QCOMPARE(properties.value(QStringLiteral("identitySide")).toInt(), int(side));
            QVERIFY(properties.value(QStringLiteral("worker")).toBool());
            QCOMPARE(properties.value(QStringLiteral("identity")).value<ManagementOfficerIdentity>().id, worker);
            QCOMPARE(properties.value(QStringLiteral("session")).value<AuthSessionPtr>(), t.d.session);
            // The viewer has to be closed before the upload, otherwise a depth of 1 would be met
            // by the viewer and not by the form.
            t.d.navigator.pop();
            pumpEvents();
        }

        // Taken before the form opens, so both the close without a result and the confirmed one
        // are measured against it.
        const int loads = t.state->loads();
        t.state->uploadSide(row);
        if (!writable) {
            pumpEvents();
            QCOMPARE(t.d.navigator.depth(), 0);
            return;
        }
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 1; }));
        const QVariantMap entry = t.d.navigator.entry(0);
        QCOMPARE(entry.value(QStringLiteral("name")).toString(), QStringLiteral("management/upload"));
        const auto options = entry.value(QStringLiteral("properties")).toMap().value(QStringLiteral("options")).value<ManagementFileUploadOptions>();
        QCOMPARE(options.session, t.d.session);
        QCOMPARE(options.module, ManagementModule::workers);
        QCOMPARE(options.recordId, worker);
        QCOMPARE(options.identitySide, std::optional(side));
        // The form carries the revision of the side as it was loaded, not one read again later.
        QCOMPARE(options.expectedFingerprint, std::optional(identity->sideRevisions.value(side)));
        // 8 × 1024 × 1024 bytes, that is 8 MiB.
        QCOMPARE(options.maxBytes, qint64(8'388'608));
        QCOMPARE(options.replaceExisting, replace);
        // Closed without an image: nothing to read again.
        t.d.navigator.pop();
        pumpEvents();
        QCOMPARE(t.state->loads(), loads);
        t.state->uploadSide(row);
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 1; }));
        // A true result is what marks the image as confirmed and makes the page load again.
        t.d.navigator.pop(QVariant(true));
        QVERIFY(pumpUntil([&] { return t.state->loads() > loads; }));
    }

    // The page in real QML: the side's row shows its picture in the viewer, its button the form.
    void theDetailPageOpensTheViewerAndTheForm()
    {
        ManagementDemo d;
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        QmlHarness h(QSize(900, 760));
        QVERIFY(loadHostedPage(h, d.handle.get()));
        auto *navigator = hostNavigator(h);
        QVERIFY(navigator);
        // Worker 702 has a front image and no back, so one record covers both the viewer and the
        // upload form.
        navigator->push(workerDetailRoute(d.handle.get(), d.session, 702, false));
        QObject *front = shownIn(h, QStringLiteral("workerIdentity_front"));
        QVERIFY(front);
        // Emits the item's signal by name, since only a QObject pointer is at hand and its QML
        // type is not known in C++.
        QVERIFY(QMetaObject::invokeMethod(front, "clicked"));
        QObject *viewerPage = shownIn(h, QStringLiteral("managementAttachmentView"));
        QVERIFY(viewerPage);
        auto *viewer = viewerPage->property("pageState").value<AttachmentViewState *>();
        QVERIFY(viewer);
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Image; }));
        QCOMPARE(viewer->title(), QStringLiteral("CCCD mặt trước"));
        navigator->pop();
        // The wait also covers the detail page becoming visible again after the viewer is popped.
        QObject *upload = shownIn(h, QStringLiteral("workerIdentityUpload_back"));
        QVERIFY(upload);
        QVERIFY(QMetaObject::invokeMethod(upload, "clicked"));
        QObject *formPage = shownIn(h, QStringLiteral("managementFileUpload"));
        QVERIFY(formPage);
        auto *form = formPage->property("pageState").value<ManagementFileUploadState *>();
        QVERIFY(form);
        QCOMPARE(form->target(), ManagementFileUploadState::Target::Identity);
        QCOMPARE(form->title(), QStringLiteral("Cập nhật CCCD mặt sau"));
        QVERIFY(form->inScope());
        // Last, so that QML errors raised by any of the three pages fail the test.
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }

    void offlineReplacesEvenALoadedRecord()
    {
        Detail t(QStringLiteral("quantri"), 701);
        QVERIFY(t.state);
        // Remembered to prove that coming back online loads again without anyone calling refresh.
        const int loads = t.state->loads();
        t.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return t.state->body() == ManagementWorkerDetailState::Body::Offline; }));
        QVERIFY(!t.state->refreshShown());
        t.state->openSection(0);
        pumpEvents();
        QCOMPARE(t.d.navigator.depth(), 0);
        t.d.g.connectivity->set(true);
        // Waiting for the count comes before settle: the body is still Offline here, not Loading,
        // so settle alone could return too early.
        QVERIFY(pumpUntil([&] { return t.state->loads() > loads; }));
        QVERIFY(t.settle());
        QCOMPARE(t.state->body(), ManagementWorkerDetailState::Body::Record);
    }

    void aLostAnswerIsRetriedWithTheSameBodyAndStoredOnce()
    {
        Detail t(QStringLiteral("quantri"), 705);
        QVERIFY(t.state);
        const int before = t.storedChanges();
        ManagementWorkerStatusDialogState *dialog = t.openStatus();
        QVERIFY(dialog);
        // Busy from the opening of the dialog until it has closed and the page is done with it.
        QVERIFY(t.state->statusBusy());
        // The current status is not offered. chooseStatus takes an index into this list, so 1 is
        // "Nghỉ việc" here, while the same index means another status for a worker in another
        // state.
        QCOMPARE(dialog->offered(), (QStringList{QStringLiteral("Tạm nghỉ"), QStringLiteral("Nghỉ việc")}));
        dialog->chooseStatus(1);
        dialog->reason()->setText(QStringLiteral("  Về quê  "));
        dialog->pickDate(QStringLiteral("end"), QStringLiteral("2027-01-15"));
        QCOMPARE(dialog->endText(), QStringLiteral("Ngày làm cuối: 15/01/2027"));
        // The server receives the request but the client gets no answer, so the client cannot know
        // whether the change was stored.
        t.d.breakNext("lose");
        dialog->save();
        QVERIFY(pumpUntil([&] { return !dialog->saving(); }));
        // The attempt is kept with its body, and the confirm button turns into a retry of it.
        QVERIFY(dialog->pending());
        QCOMPARE(dialog->confirmText(), QStringLiteral("Thử lại cùng lượt"));
        QVERIFY(dialog->message().endsWith(QStringLiteral(" Thử lại sẽ kiểm tra cùng lượt cập nhật.")));
        QVERIFY(!dialog->editable());
        // Frozen while the attempt is held.
        dialog->chooseStatus(0);
        // Index 0 would have selected "Tạm nghỉ"; the choice is ignored while the attempt is held.
        QCOMPARE(dialog->newStatus(), QStringLiteral("Nghỉ việc"));
        dialog->save();
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 0; }));
        QVERIFY(pumpUntil([&] { return !t.state->statusBusy(); }));
        const QList<RecordedRequest> posts = t.posts(705);
        QCOMPARE(posts.size(), 2);
        // The whole body is compared, so the key, reason and date are all the same in both posts.
        QCOMPARE(posts[0].body, posts[1].body);
        const json::object sent = posts[0].json()->as_object();
        // The spaces typed around the reason are trimmed before sending.
        QCOMPARE(sent.at("reason"), json::value("Về quê"));
        QCOMPARE(sent.at("end_date"), json::value("2027-01-15"));
        // Fields that do not apply are left out, not sent empty: this worker sends no assignment
        // id, and leaving for good has an end date but no leave period.
        QVERIFY(!sent.contains("expected_assignment_id"));
        QVERIFY(!sent.contains("leave_start_date"));
        QVERIFY(QUuid::fromString(keyOf(posts[0])).version() == QUuid::Random);
        // Two posts with one key count as a single change.
        QCOMPARE(t.storedChanges(), before + 1);
        // The page shows the new status without a refresh from the test, so it reloaded after the
        // dialog closed.
        QCOMPARE(t.field(QStringLiteral("Trạng thái")), QStringLiteral("Nghỉ việc"));
    }

    void failuresEndOrKeepTheAttempt_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("message");
        // Three outcomes are covered: locked, where this dialog cannot send again; held, where
        // only the same attempt may be repeated; and neither, where the user corrects the form and
        // starts a new attempt. For the lost answer the message is only the ending.
        QTest::newRow("refused") << "forbidden" << true << false << "Bạn không còn quyền đổi trạng thái lao động này.";
        QTest::newRow("status conflict") << "conflict" << false << false << "Lao động đã ở trạng thái này.";
        QTest::newRow("validation") << "invalid" << false << false << "Ngày nghỉ chưa hợp lệ.";
        QTest::newRow("version conflict") << "version-conflict" << true << false << "Trạng thái lao động đã thay đổi. Hãy mở lại hồ sơ.";
        QTest::newRow("answer lost") << "lose" << false << true << " Thử lại sẽ kiểm tra cùng lượt cập nhật.";
    }

    void failuresEndOrKeepTheAttempt()
    {
        QFETCH(QString, rule);
        QFETCH(bool, locked);
        QFETCH(bool, held);
        QFETCH(QString, message);
        Detail t(QStringLiteral("giamdoc"), 704);
        QVERIFY(t.state);
        ManagementWorkerStatusDialogState *dialog = t.openStatus();
        QVERIFY(dialog);
        QCOMPARE(dialog->currentText(), QStringLiteral("Hiện tại: Tạm nghỉ"));
        dialog->chooseStatus(0);
        QCOMPARE(dialog->newStatus(), QStringLiteral("Đang làm"));
        dialog->reason()->setText(QStringLiteral("Đi làm lại"));
        // This conflict is produced by a real second change instead of an armed fault. It must
        // happen after the dialog was opened, so that the dialog still holds the older version.
        if (rule == u"version-conflict") {
            // Someone else changed the status meanwhile.
            const std::optional<ManagementWorkerStatus> now = waitForTask(t.d.api()->workerStatus(t.d.session, 704));
            QVERIFY(now);
            const QMap<QString, QString> other{{QStringLiteral("status"), QStringLiteral("Nghỉ việc")},
                                               {QStringLiteral("reason"), QStringLiteral("Khác")},
                                               {QStringLiteral("expected_version"), now->expectedVersion},
                                               {QStringLiteral("expected_assignment_id"), QString::number(*now->assignmentId)}};
            // A throw from the second save is turned into a flag, so a failed setup is reported
            // here and not as a wrong dialog message later.
            bool saved = true;
            try {
                waitForTask(t.d.api()->saveWorkerStatus(t.d.session, 704, other));
            } catch (...) {
                saved = false;
            }
            QVERIFY(saved);
        } else {
            t.d.breakNext(rule.toLatin1().constData());
        }
        dialog->save();
        // Both parts are needed: saving() is also false when nothing was sent at all.
        QVERIFY(pumpUntil([&] { return !t.posts(704).isEmpty() && !dialog->saving(); }));
        QCOMPARE(dialog->locked(), locked);
        QCOMPARE(bool(dialog->pending()), held);
        if (held)
            QVERIFY(dialog->message().endsWith(message) && dialog->message() != message);
        else
            QCOMPARE(dialog->message(), message);
        // Stays enabled for a held attempt, because the same button sends the retry.
        QCOMPARE(dialog->confirmEnabled(), !locked);
        QVERIFY(t.posts(704).last().json()->as_object().contains("expected_assignment_id"));
        const QString first = keyOf(t.posts(704).last());
        // The lost answer is left out, as its retry has to keep the key.
        if (!locked && !held) {
            // Editable again: the next attempt has a key of its own.
            QVERIFY(dialog->editable());
            // Refuses the second attempt too, so only its key matters here and no success closes
            // the dialog.
            t.d.breakNext("forbidden");
            dialog->save();
            QVERIFY(pumpUntil([&] { return t.posts(704).size() >= 2 && !dialog->saving(); }));
            QVERIFY(keyOf(t.posts(704).last()) != first);
        }
        // The dialog is still open after a failure, so it is closed by hand and the page is given
        // time to release its busy flag.
        t.d.navigator.pop();
        QVERIFY(pumpUntil([&] { return !t.state->statusBusy(); }));
    }

    void theDialogChecksItsFields()
    {
        Detail t(QStringLiteral("quantri"), 702);
        QVERIFY(t.state);
        ManagementWorkerStatusDialogState *dialog = t.openStatus();
        QVERIFY(dialog);
        const QString refusal = QStringLiteral("Chọn trạng thái, điền lý do và kiểm tra các ngày bắt buộc.");
        // The check runs before anything is sent, so the message is there at once without waiting.
        dialog->save();
        QCOMPARE(dialog->message(), refusal);
        dialog->chooseStatus(0);
        QCOMPARE(dialog->newStatus(), QStringLiteral("Tạm nghỉ"));
        // A reason of spaces only counts as empty.
        dialog->reason()->setText(QStringLiteral("   "));
        dialog->pickDate(QStringLiteral("start"), QStringLiteral("2024-06-10"));
        // The chosen start becomes the earliest day offered for the end.
        QCOMPARE(dialog->dateStart(QStringLiteral("end")), QStringLiteral("2024-06-10"));
        // Setting an earlier end is still possible from code, so save has to check the order
        // itself.
        dialog->pickDate(QStringLiteral("end"), QStringLiteral("2024-06-09"));
        dialog->save();
        QCOMPARE(dialog->message(), refusal);
        // With the reason filled in, only the dates are left wrong: the end, 9 June, lies before
        // the start, 10 June.
        dialog->reason()->setText(QStringLiteral("Ốm"));
        dialog->save();
        QCOMPARE(dialog->message(), refusal);
        QVERIFY(t.posts(702).isEmpty());
        // A new status clears both days.
        dialog->chooseStatus(1);
        // Days picked for one status would not fit another, so they have to be chosen again even
        // after switching back.
        QVERIFY(!dialog->startDate() && !dialog->endDate());
        dialog->chooseStatus(0);
        dialog->pickDate(QStringLiteral("start"), QStringLiteral("2024-06-10"));
        dialog->pickDate(QStringLiteral("end"), QStringLiteral("2024-06-10"));
        // An explicit invalidation: the dialog may no longer send.
        t.d.invalidateAccess();
        pumpEvents();
        QVERIFY(!dialog->allowed());
        QVERIFY(!dialog->confirmEnabled());
        // Calls save directly, past the disabled button, to show that the state itself refuses to
        // send.
        dialog->save();
        pumpEvents();
        QVERIFY(t.posts(702).isEmpty());
        t.d.navigator.pop();
        QVERIFY(pumpUntil([&] { return !t.state->statusBusy(); }));
        // The page recovers to the record once the dialog is gone, although access was invalidated
        // while it was open.
        QVERIFY(t.settle());
        QCOMPARE(t.state->body(), ManagementWorkerDetailState::Body::Record);
    }

    void aReturnToTheWindowKeepsTheDialog()
    {
        Detail t(QStringLiteral("quantri"), 702);
        QVERIFY(t.state);
        ManagementWorkerStatusDialogState *dialog = t.openStatus();
        QVERIFY(dialog);
        dialog->chooseStatus(0);
        dialog->reason()->setText(QStringLiteral("Ốm"));
        dialog->pickDate(QStringLiteral("start"), QStringLiteral("2027-01-02"));
        dialog->pickDate(QStringLiteral("end"), QStringLiteral("2027-01-03"));
        // Hiding and resuming the window is not an invalidation of access: the open dialog keeps
        // its input and may still send.
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        // Gives any reaction to the lifecycle change time to run before the dialog is checked.
        pumpEvents();
        QVERIFY(dialog->allowed());
        dialog->save();
        QVERIFY(pumpUntil([&] { return t.d.navigator.depth() == 0; }));
        QVERIFY(pumpUntil([&] { return !t.state->statusBusy(); }));
        const json::object sent = t.posts(702).last().json()->as_object();
        // A temporary leave sends its period in these two fields, where leaving for good uses
        // end_date.
        QCOMPARE(sent.at("leave_start_date"), json::value("2027-01-02"));
        QCOMPARE(sent.at("leave_end_date"), json::value("2027-01-03"));
        QCOMPARE(t.field(QStringLiteral("Trạng thái")), QStringLiteral("Tạm nghỉ"));
    }
};

// Provides main with an application object. The test class is declared in this source file, so its
// generated meta-object code is included below, after the class.
QTEST_MAIN(WorkerDetailDemoServerTest)
#include "worker_detail_demo_server_test.moc"
