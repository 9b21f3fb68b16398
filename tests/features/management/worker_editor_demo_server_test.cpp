// The worker editor and its quick form over the fake server's sample data: the create form with
// its checks in order, the phone sent as typed, the idempotency key of an unchanged body and of one
// changed letter, a duplicate identity number, a lost answer stored once, a 409 on an edit, the
// contact-only form of a director, the 2 MB photo limit, and what a return to the window keeps.

#include "features/management/workers/worker_editor_state.h"
#include "features/management/workers/worker_pages.h"
#include "management_demo.h"
#include "shared/widgets/panels/panels.h"
#include "runtime/app_lifecycle.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Drives the worker editor state without a user interface, against a fake server that logs what it
// receives. Editor signs in, sets the state up and waits for the first load; a test then types
// into form(), calls save(), waits with saved() and reads the logged bodies back through saves()
// and sent(). Faults are armed with breakNext() just before the call whose answer they should
// spoil. When the sign-in fails, state stays null, so tests check it before touching the form.
struct Editor {
    ManagementDemo d;
    std::unique_ptr<ManagementWorkerEditorState> state;

    // Stands in for the page object that owns the editor. It is declared after state, so plain
    // member destruction would take it first; the destructor therefore resets state by hand.
    QObject page;
    // Filled only with onRoute: the task of the pushed route, which ends with the value the route
    // is closed with.
    std::optional<QCoro::Task<QVariant>> closed;

    // With `onRoute` the editor stands on a route of the navigator, which it closes once saved.
    Editor(const QString &login, qint64 id, bool onRoute = false)
    {
        // The page hangs under the demo's host before the state is made on it, and is taken off
        // again in the destructor.
        page.setParent(&d.host);
        if (!d.signIn(login))
            return;
        if (onRoute) {
            // Ids from 1 up name an existing worker; 0 becomes an empty optional, which stands for
            // a new one.
            rt::Route route = workerEditorRoute(d.handle.get(), d.session, id >= 1 ? std::optional<qint64>(id) : std::nullopt);
            rt::HostLink *link = rt::HostLink::attach(&page);
            link->setNavigator(&d.navigator);
            // The id has to be copied to the link before the push below moves the route away.
            link->setRouteId(route.id);
            closed.emplace(d.navigator.push(std::move(route)));
        }
        state = std::make_unique<ManagementWorkerEditorState>(&page);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setWorkerIdValue(id);
        // Called by hand because no QML engine creates the state here. Container, session and
        // worker id are set before it, since the load that settle() waits for needs them.
        state->componentComplete();
        settle();
    }
    // Order matters: the state goes while its page and the demo still exist, then the page leaves
    // the host, and last the event loop runs so that work already queued ends before the demo is
    // torn down.
    ~Editor()
    {
        state.reset();
        page.setParent(nullptr);
        pumpEvents();
    }
    // True as soon as the body is anything but Loading, so a failed or refused load counts as
    // settled too. Tests compare the body afterwards. It returns at once if no load has begun yet.
    bool settle() { return pumpUntil([this] { return state->body() != ManagementWorkerEditorState::Body::Loading; }); }
    ManagementQuickWorkerForm *form() const { return state->form(); }
    // Collects creates (POST) first and then edits (PATCH, whose path ends in the worker's id).
    // The list is in sending order as long as one Editor only creates or only edits, which is how
    // the tests index it.
    QList<RecordedRequest> saves() const
    {
        QList<RecordedRequest> out = d.server->backend().requestsTo(QStringLiteral("/api/erp-mobile/v1/workers"), "POST");
        for (const RecordedRequest &r : d.server->backend().requests()) {
            if (r.method == "PATCH" && r.path.startsWith(QStringLiteral("/api/erp-mobile/v1/workers/")))
                out.push_back(r);
        }
        return out;
    }
    // The request is in the server's log before the form has dealt with its answer, so the count
    // alone is not enough: waiting for saving() to end as well makes error(), stale() and the like
    // ready to be read. The count is a total since the start, not since the last call.
    bool saved(qsizetype count) { return pumpUntil([&] { return saves().size() >= count && !form()->saving(); }); }
    // A new worker that passes every check.
    void fillNew(const QString &name, const QString &cccd)
    {
        form()->fullName()->setText(name);
        form()->cccd()->setText(cccd);
        form()->phone()->setText(QStringLiteral(" 091 234.56-78 "));
        form()->company()->select(0);
    }
};

QString sent(const RecordedRequest &r, const char *key)
{
    const std::optional<json::value> body = r.json();
    const json::value *value = body && body->is_object() ? body->as_object().if_contains(key) : nullptr;
    return value && value->is_string() ? QString::fromStdString(std::string(value->get_string())) : QStringLiteral("<none>");
}

} // namespace

class WorkerEditorDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // The lifecycle is one object for the whole process, and a failed check leaves its test
    // function at once. Reporting resumed after each test keeps a stop between hidden and resumed
    // from leaking into the next.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void aNewWorkerIsSentAsTyped()
    {
        Editor e(QStringLiteral("quantri"), 0);
        QVERIFY(e.state);
        QCOMPARE(e.state->title(), QStringLiteral("Thêm lao động"));
        QCOMPARE(e.state->body(), ManagementWorkerEditorState::Body::Form);
        QVERIFY(!e.form()->contactOnly());
        // "0" from the ERP: the user recruits; the gender is not taken over when creating.
        QCOMPARE(e.form()->value(QStringLiteral("source_user_id")), e.d.session->user().id);
        QCOMPARE(e.form()->recruiter()->choices().first().label, QStringLiteral("Tôi tuyển"));
        QVERIFY(e.form()->value(QStringLiteral("gender")).isEmpty());
        e.fillNew(QStringLiteral("Hồ Văn Mới"), QStringLiteral("079200000001"));
        // Start and end on the same day sit right on the limit and must pass; checksInOrder has
        // the case one day earlier.
        e.form()->pickDate(QStringLiteral("start_date"), QStringLiteral("2027-01-04"));
        e.form()->pickDate(QStringLiteral("end_date"), QStringLiteral("2027-01-04"));
        e.form()->save();
        QVERIFY(e.saved(1));
        const RecordedRequest r = e.saves().last();
        // Only the outer spaces of " 091 234.56-78 " are gone; the separators inside are kept.
        QCOMPARE(sent(r, "phone"), QStringLiteral("091 234.56-78"));
        QCOMPARE(sent(r, "quick_form"), QStringLiteral("1"));
        QCOMPARE(sent(r, "company_id"), QStringLiteral("201"));
        QCOMPARE(sent(r, "source_user_id"), e.d.session->user().id);
        // A new record has no version to compare with, and a note never filled in is left out
        // instead of being sent blank.
        QCOMPARE(sent(r, "expected_version"), QStringLiteral("<none>"));
        QCOMPARE(sent(r, "note"), QStringLiteral("<none>"));
        QVERIFY(e.form()->error().isEmpty());
    }

    // Opens worker 701 on a real route, so the end of the push task shows both that the save
    // closed the page and which id it handed back. The server's log belongs to the demo and can
    // still be read after the route is gone.
    void aSaveClosesTheEditorWithTheSavedWorker()
    {
        Editor e(QStringLiteral("giamdoc"), 701, true);
        QVERIFY(e.state && e.form());
        QVERIFY(!e.form()->company()->enabled());
        e.form()->fullName()->setText(QStringLiteral("Nguyễn Văn Tú Anh"));
        e.form()->save();
        const QVariant id = waitForTask(std::move(*e.closed));
        QCOMPARE(id, QVariant::fromValue(qint64(701)));
        QCOMPARE(sent(e.saves().last(), "full_name"), QStringLiteral("Nguyễn Văn Tú Anh"));
    }

    // The expected body travels as an int, so the enum needs no meta type for QFETCH. An empty
    // message means that no text is compared. The two form-scope rows spoil the answer in the same
    // way and differ in the account alone: the director is refused, the administrator gets the
    // form.
    void aFormThatDoesNotFitIsRefused_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("body");
        QTest::addColumn<QString>("message");
        const int refused = int(ManagementWorkerEditorState::Body::Refused);
        const int failed = int(ManagementWorkerEditorState::Body::Failed);
        QTest::newRow("edit right as text") << "quantri" << "form-right" << refused << "";
        QTest::newRow("a director outside the branch scopes") << "giamdoc" << "form-scope" << refused << "";
        QTest::newRow("an administrator in any scope") << "quantri" << "form-scope" << int(ManagementWorkerEditorState::Body::Form) << "";
        QTest::newRow("the version in capitals") << "quantri" << "form-version" << failed << "ERP không trả về phiên bản hồ sơ hợp lệ.";
    }

    // The first load is sound. The fault is armed after it and spends itself on the first reload,
    // which is why the second reload, with nothing reset in between, must bring the form back.
    void aFormThatDoesNotFitIsRefused()
    {
        QFETCH(QString, login);
        QFETCH(QString, rule);
        QFETCH(int, body);
        QFETCH(QString, message);
        Editor e(login, 701);
        QVERIFY(e.state);
        e.d.breakNext(rule.toLatin1().constData());
        e.state->reload();
        QVERIFY(e.settle());
        QCOMPARE(int(e.state->body()), body);
        if (!message.isEmpty())
            QCOMPARE(e.state->error().value<widgets::PanelError>().message, message);
        // Loaded again as the ERP holds it: the form.
        e.state->reload();
        QVERIFY(e.settle());
        QCOMPARE(e.state->body(), ManagementWorkerEditorState::Body::Form);
    }

    // Each row passes the checks that come before the one it names, and the first two also break
    // later ones, so the message proves the order. In the first row name, number, phone and
    // factory are all wrong, yet the name is reported. In the second, the 11 digits are reported
    // before the phone "1".
    void checksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cccd");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("company");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << " " << "1" << "1" << false << "" << "Nhập họ và tên.";
        QTest::newRow("eleven digits before the phone") << "A" << "07920000000" << "1" << true << "" << "CCCD phải gồm đúng 12 chữ số.";
        QTest::newRow("84 without the plus") << "A" << "079200000002" << "84912345678" << true << "" << "Nhập số điện thoại lao động hợp lệ.";
        // The same digits as in the row above, now with a plus, get past the phone check, so the
        // factory is the next thing asked for.
        QTest::newRow("no factory") << "A" << "079200000002" << "+84912345678" << false << "" << "Chọn nhà máy.";
        // Brackets, a space and a dash are accepted in the phone; the end date, one day before the
        // start of 2027-01-04 set in the test, is what fails.
        QTest::newRow("leaving before starting") << "A" << "079200000002" << "(091) 234-5678" << true << "2027-01-03"
                                                 << "Ngày nghỉ không được trước ngày vào làm.";
    }

    void checksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, cccd);
        QFETCH(QString, phone);
        QFETCH(bool, company);
        QFETCH(QString, end);
        QFETCH(QString, message);
        Editor e(QStringLiteral("quantri"), 0);
        QVERIFY(e.state && e.form());
        e.form()->fullName()->setText(name);
        e.form()->cccd()->setText(cccd);
        e.form()->phone()->setText(phone);
        if (company)
            e.form()->company()->select(1);
        e.form()->pickDate(QStringLiteral("start_date"), QStringLiteral("2027-01-04"));
        if (!end.isEmpty())
            e.form()->pickDate(QStringLiteral("end_date"), end);
        e.form()->save();
        // Gives a request sent by mistake the time to reach the server's log; without it the empty
        // saves() below could pass too early.
        pumpEvents();
        QCOMPARE(e.form()->error(), message);
        QVERIFY(e.saves().isEmpty());
    }

    // The identity number is built to equal that of worker 701: 701 * 104729 is 73415029, already
    // eight digits, and after the prefix "0792" it makes the 12 digits 079273415029. The number
    // stays the same through all three saves, so the link to the duplicate is still there at the
    // end.
    void theKeyFollowsTheBodyAndADuplicateOpensItsWorker()
    {
        Editor e(QStringLiteral("quantri"), 0);
        QVERIFY(e.state && e.form());
        // 701's identity number.
        e.fillNew(QStringLiteral("Nguyễn Văn Tú"), QStringLiteral("079200000000").left(4) + QStringLiteral("%1").arg(701 * 104729 % 100000000, 8, 10, QLatin1Char('0')));
        e.form()->save();
        QVERIFY(e.saved(1));
        QCOMPARE(e.form()->error(), QStringLiteral("Số CCCD này đã có hồ sơ lao động."));
        QVERIFY(e.form()->duplicateShown());
        // A duplicate does not block the form, unlike a version conflict: the user may correct the
        // number and save again.
        QVERIFY(e.form()->saveEnabled());
        e.form()->save();
        QVERIFY(e.saved(2));
        // Nothing was edited between the two saves, so the second counts as a repeat of the first
        // and must carry the same key.
        QCOMPARE(sent(e.saves()[0], "idempotency_key"), sent(e.saves()[1], "idempotency_key"));
        // One accent differs, "Tú" against "Tù". That is a different body, and reusing the old key
        // for it would pass it off as a repeat.
        e.form()->fullName()->setText(QStringLiteral("Nguyễn Văn Tù"));
        e.form()->save();
        QVERIFY(e.saved(3));
        QVERIFY(sent(e.saves()[2], "idempotency_key") != sent(e.saves()[1], "idempotency_key"));
        QVERIFY(QUuid::fromString(sent(e.saves()[2], "idempotency_key")).version() == QUuid::Random);
        e.form()->openDuplicate();
        // This editor was built without a route, so the navigator starts empty and depth 1 is the
        // duplicate's page alone.
        QVERIFY(pumpUntil([&] { return e.d.navigator.depth() == 1; }));
        QCOMPARE(e.d.navigator.entry(0).value(QStringLiteral("name")).toString(), QStringLiteral("management/worker/701"));
    }

    void aLostAnswerIsSavedOnce()
    {
        Editor e(QStringLiteral("quantri"), 0);
        QVERIFY(e.state && e.form());
        e.fillNew(QStringLiteral("Đào Thị Một Lần"), QStringLiteral("079200000777"));
        // The request arrives and the worker is stored, but the form gets no usable answer and can
        // only show an error.
        e.d.breakNext("lose");
        e.form()->save();
        QVERIFY(e.saved(1));
        QVERIFY(!e.form()->error().isEmpty());
        e.form()->save();
        QVERIFY(e.saved(2));
        // Compares the whole bodies, idempotency key included. That equality lets the server see
        // the second save as the first one again; the search below then finds one worker, not two.
        QCOMPARE(e.saves()[0].body, e.saves()[1].body);
        const json::object page = waitForTask(e.d.api()->workerPage(e.d.session, 1, QStringLiteral("Một Lần"), QString()));
        QCOMPARE(page.at("total").as_int64(), 1);
    }

    void aPhotoOfTwoMegabytesAndNoMore()
    {
        Editor e(QStringLiteral("quantri"), 0);
        QVERIFY(e.state && e.form());
        // One byte over the limit is refused, as is an empty photo; exactly maxPhotoBytes is
        // accepted further down.
        QVERIFY(!e.form()->takePhoto(QStringLiteral("front"), QByteArray(ManagementQuickWorkerForm::maxPhotoBytes + 1, 'x')));
        QCOMPARE(e.form()->error(), QStringLiteral("Ảnh CCCD không hợp lệ hoặc vượt 2 MB."));
        QVERIFY(!e.form()->takePhoto(QStringLiteral("front"), QByteArray()));
        QVERIFY(e.form()->takePhoto(QStringLiteral("back"), QByteArray("\x89PNG\r\n\x1a\n-png", 13)));
        QVERIFY(e.form()->takePhoto(QStringLiteral("front"), QByteArray(ManagementQuickWorkerForm::maxPhotoBytes, 'x')));
        // The error of the refused photo does not outlive the accepted ones.
        QVERIFY(e.form()->error().isEmpty());
        QCOMPARE(e.form()->frontStatus(), QStringLiteral("Đã chọn · Cắt hoặc đổi ảnh"));
        e.fillNew(QStringLiteral("Có Ảnh"), QStringLiteral("079200000888"));
        e.form()->save();
        QVERIFY(e.saved(1));
        // The image type follows the bytes: data starting with the PNG signature is labelled
        // image/png, while the run of 'x' goes out as image/jpeg. Three 'x' bytes encode to
        // "eHh4".
        QVERIFY(sent(e.saves()[0], "cccd_back_pasted_data").startsWith(QStringLiteral("data:image/png;base64,iVBORw0KGgo")));
        QVERIFY(sent(e.saves()[0], "cccd_front_pasted_data").startsWith(QStringLiteral("data:image/jpeg;base64,eHh4")));
    }

    void aConflictOnAnEditAsksForAReload()
    {
        Editor e(QStringLiteral("quantri"), 702);
        QVERIFY(e.state && e.form());
        QCOMPARE(e.state->title(), QStringLiteral("Chỉnh sửa hồ sơ"));
        QVERIFY(e.form()->editing());
        QVERIFY(!e.form()->recruiter()->enabled());
        // Worker 702 has a front photo on record and no back one, so the two buttons start with
        // different texts.
        QCOMPARE(e.form()->frontStatus(), QStringLiteral("Đã có ảnh · Chọn ảnh mới"));
        QCOMPARE(e.form()->backStatus(), QStringLiteral("Chụp / Chọn ảnh"));
        e.form()->phone()->setText(QStringLiteral("0912345678"));
        e.d.breakNext("conflict");
        e.form()->save();
        QVERIFY(e.saved(1));
        // After a conflict the form holds an outdated version, and saving stays off until a reload
        // brings the current one.
        QVERIFY(e.form()->stale());
        QVERIFY(!e.form()->saveEnabled());
        QCOMPARE(sent(e.saves()[0], "expected_version").size(), 64);
        const int generation = e.state->generation();
        e.form()->reload();
        QVERIFY(e.settle());
        // The generation goes up by one for the reload, which tells a form that was really loaded
        // again from the old one with its flag cleared.
        QCOMPARE(e.state->generation(), generation + 1);
        QVERIFY(!e.form()->stale());
        // The new form starts from the ERP's values again.
        QVERIFY(e.form()->phone()->text().isEmpty());
        e.form()->phone()->setText(QStringLiteral("0912345678"));
        e.form()->save();
        // Two in total: the refused save and this one, which goes through because the reload
        // supplied a current version.
        QVERIFY(e.saved(2));
        QVERIFY(e.form()->error().isEmpty());
        QVERIFY(!e.form()->stale());
    }

    // Walks through the contact form's own checks: nothing changed, a blank name, a bad phone.
    // None of them may send anything, which saves() being empty confirms. The name is put back
    // before the phone is tried, as the name is checked first.
    void aDirectorEditsTheContactOnly()
    {
        Editor e(QStringLiteral("giamdoc"), 703);
        QVERIFY(e.state && e.form());
        QVERIFY(e.form()->contactOnly());
        QCOMPARE(e.form()->contactKeys(), (QStringList{QStringLiteral("full_name"), QStringLiteral("phone"), QStringLiteral("note")}));
        e.form()->save();
        QCOMPARE(e.form()->error(), QStringLiteral("Chưa có thông tin liên hệ nào thay đổi."));
        const QString name = e.form()->fullName()->text();
        e.form()->fullName()->setText(QStringLiteral(" "));
        e.form()->save();
        QCOMPARE(e.form()->error(), QStringLiteral("Nhập họ và tên."));
        e.form()->fullName()->setText(name);
        e.form()->phone()->setText(QStringLiteral("12"));
        e.form()->save();
        QCOMPARE(e.form()->error(), QStringLiteral("Số điện thoại liên hệ không hợp lệ."));
        QVERIFY(e.saves().isEmpty());
        // Clearing the phone is a valid change, though "12" is not. It has to go out as an empty
        // string, for leaving it out would look like no change at all.
        e.form()->phone()->setText(QString());
        e.form()->save();
        QVERIFY(e.saved(1));
        const json::object body = e.saves()[0].json()->as_object();
        // The exact count shows that the body holds no other fields of the record. The cast is
        // there because QCOMPARE wants the same type on both sides.
        QCOMPARE(body.size(), size_t(3));
        QCOMPARE(sent(e.saves()[0], "phone"), QString());
        QCOMPARE(sent(e.saves()[0], "expected_version").size(), 64);
    }

    void aReturnToTheWindowKeepsWhatWasTyped()
    {
        Editor e(QStringLiteral("quantri"), 0);
        QVERIFY(e.state && e.form());
        e.form()->fullName()->setText(QStringLiteral("Đang gõ"));
        const int generation = e.state->generation();
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        pumpEvents();
        // The generation is unchanged, so the text survived because no load took place, not
        // because it was put back after one.
        QCOMPARE(e.state->generation(), generation);
        QCOMPARE(e.form()->fullName()->text(), QStringLiteral("Đang gõ"));
        // An explicit invalidation loads the form again, without what was typed.
        e.d.invalidateAccess();
        // Waits for the generation first: settle() alone would return at once on the form still
        // shown.
        QVERIFY(pumpUntil([&] { return e.state->generation() == generation + 1; }));
        QVERIFY(e.settle());
        QVERIFY(e.form()->fullName()->text().isEmpty());
        // Another account: the page is closed for good.
        QVERIFY(e.d.signIn(QStringLiteral("giamdoc")));
        QVERIFY(pumpUntil([&] { return e.state->body() == ManagementWorkerEditorState::Body::SessionChanged; }));
    }
};

// The moc include after it is required, since a Q_OBJECT class defined in a .cpp file has its
// generated code compiled in there.
QTEST_MAIN(WorkerEditorDemoServerTest)
#include "worker_editor_demo_server_test.moc"
