// The worker change request over the fake server's sample data: the kinds offered, the managers
// of the chosen company, the checks made before sending, the card photos sent as picked up to
// 8 MiB, and the submit token, which stays for a resend of the same request (a lost answer
// retried is stored once) and is renewed as soon as anything sent changes.

#include "features/management/workers/worker_change_request_state.h"
#include "management_demo.h"
#include "shared/widgets/controls/file_dialog.h"
#include "shared/widgets/panels/panels.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

using Body = ManagementWorkerChangeRequestState::Body;

// A picked file held in memory, handed out the way a real one would be read: piece by piece.
class FakePhoto final : public widgets::PickedFile {
public:
    explicit FakePhoto(QByteArray content) : content(std::move(content)) {}
    QString name() const override { return QStringLiteral("the.jpg"); }
    QString extension() const override { return QStringLiteral("jpg"); }
    QCoro::Task<std::optional<qint64>> length() override { co_return content.size(); }
    QCoro::Task<QByteArray> read() override
    {
        // Pieces are at most 1 MiB, so 8 MiB takes eight reads. Past the end `mid` gives an empty
        // array, which marks the end of the file. The position is not reset, so one object can be
        // read through once.
        QByteArray piece = content.mid(position, 1 << 20);
        position += piece.size();
        co_return piece;
    }
    void cancel() override {}
    QByteArray content;
    qsizetype position = 0;
};

// A holder shared between the form and the picker's lambda, so a test can set the next photo after
// the provider was overridden.
struct Picker {
    std::shared_ptr<FakePhoto> next;
};

// `picker` has to stay above `d`, because the override built for `d` copies the pointer.
struct Form {
    std::shared_ptr<Picker> picker = std::make_shared<Picker>();
    ManagementDemo d{false, {rt::overrideWithValue(widgets::filePickerProvider, widgets::SingleFilePicker(
                                 [p = picker](QObject *, QStringList) -> QCoro::Task<widgets::PickedFilePtr> {
                                     // Hands the photo over and empties the holder in one step. A
                                     // pick without a newly set photo returns null, as when the
                                     // user chose nothing.
                                     co_return std::exchange(p->next, nullptr);
                                 }))}};
    std::unique_ptr<ManagementWorkerChangeRequestState> state;

    explicit Form(const char *rule = nullptr)
    {
        if (!d.signIn(QStringLiteral("quantri")))
            return;
        // Armed after the sign-in and before the state exists, so the rule hits the form's own
        // load and not a request of the sign-in.
        if (rule)
            d.breakNext(rule);
        state = std::make_unique<ManagementWorkerChangeRequestState>(&d.host);
        state->setContainer(d.handle.get());
        state->setSession(d.session);
        state->setWorkerId(701);
        state->componentComplete();
        // Ends on any body but Loading, so the constructor also returns when no kind is offered
        // and the form is unavailable.
        pumpUntil([this] { return state->body() != Body::Loading; });
    }
    ~Form()
    {
        state.reset();
        pumpEvents();
    }
    // Looks the kind up by key, since its index depends on which kinds the server offers. A failed
    // check returns from this helper only; the failure is recorded but the calling test runs on.
    void choose(const QString &kind)
    {
        const int index = int(state->kindKeys().indexOf(kind));
        QVERIFY(index >= 0);
        state->chooseKind(index);
    }
    // Fills in a complete, valid transfer. The manager comes after the company, as choosing a
    // company clears the manager, and the last day, 31 January, lies before the first day at the
    // new company, 1 February.
    void transfer(const QString &reason)
    {
        choose(QStringLiteral("transfer"));
        state->chooseCompany(0);
        state->chooseManager(0);
        state->pickDate(QStringLiteral("end"), QStringLiteral("2027-01-31"));
        state->pickDate(QStringLiteral("start"), QStringLiteral("2027-02-01"));
        state->reason()->setText(reason);
    }
    // The fill byte differs by side, so a test can tell from the sent body which photo it got.
    // True means that the pick has finished, not that the photo was accepted.
    bool pick(bool front, qsizetype size)
    {
        picker->next = std::make_shared<FakePhoto>(QByteArray(size, front ? 'f' : 'b'));
        state->pickPhoto(front);
        return pumpUntil([this] { return !state->busy(); });
    }
    // True means that the state is no longer busy. Whether the request went through is read from
    // `message()`, which is empty on success.
    bool submit()
    {
        state->submit();
        return pumpUntil([this] { return !state->busy(); });
    }
    // Counts what reached the server, so an empty list proves that a check stopped the request on
    // the client.
    QList<RecordedRequest> posts() const
    {
        return d.server->backend().requestsTo(QStringLiteral("/api/erp-mobile/v1/workers/701/change-requests"), "POST");
    }
    // Reads a field from a JSON body or, failing that, from the multipart parts, so the tests need
    // not care how a kind is encoded. An absent field and an empty one both come back as an empty
    // string.
    static QString field(const RecordedRequest &r, const QString &name)
    {
        if (const std::optional<json::value> body = r.json(); body && body->is_object())
            return DemoServer_text(body->as_object(), name);
        for (const testing::MultipartPart &part : r.multipartParts()) {
            if (part.name == name)
                return QString::fromUtf8(part.body);
        }
        return {};
    }
    // A value that is there but is no string counts as missing.
    static QString DemoServer_text(const json::object &map, const QString &name)
    {
        const json::value *value = map.if_contains(name.toStdString());
        return value && value->is_string() ? QString::fromStdString(std::string(value->get_string())) : QString();
    }
    // The requests the ERP holds for the worker.
    int stored()
    {
        // Asks the server for the worker's own section instead of counting posts, because a
        // request sent twice may be stored once.
        std::optional<json::object> changes;
        // The coroutine gets its data as parameters and captures nothing: the closure is a
        // temporary that ends with the statement, while the coroutine may still be waiting for its
        // answer.
        [](Form *self, std::optional<json::object> &out) -> QCoro::Task<> {
            out = co_await self->d.api()->workerDetailSection(self->d.session, 701, QStringLiteral("changes"));
        }(this, changes);
        // −1 can't be mistaken for a count, so a missing answer fails the comparison.
        if (!pumpUntil([&] { return changes.has_value(); }))
            return -1;
        return int(changes->at("items").as_array().size());
    }
};

} // namespace

class WorkerChangeRequestDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // The rules change how the server describes the kinds. With "kinds-text" just one is still
    // granted, so a text or a number in place of `true` must not open a kind.
    void kindsOfferedOnlyAsTheBooleanTrue_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("unavailable");
        QTest::newRow("all three, in table order") << "" << QStringList{"Đổi CCCD", "Chuyển công ty", "Đổi người tuyển"} << "";
        QTest::newRow("text and numbers are no grant") << "kinds-text" << QStringList{"Chuyển công ty"} << "";
        QTest::newRow("none, a request waiting") << "kinds-pending" << QStringList() << "Hồ sơ đang có yêu cầu chờ xử lý.";
        QTest::newRow("no map of kinds") << "kinds-none" << QStringList()
                                         << "Hồ sơ chưa đủ điều kiện gửi yêu cầu. Kiểm tra giấy tờ gốc và kỳ làm việc trên ERP.";
    }

    void kindsOfferedOnlyAsTheBooleanTrue()
    {
        QFETCH(QString, rule);
        QFETCH(QStringList, kinds);
        QFETCH(QString, unavailable);
        // Kept in a local, since the form is given a bare pointer into it.
        const QByteArray name = rule.toLatin1();
        Form t(rule.isEmpty() ? nullptr : name.constData());
        QVERIFY(t.state);
        QCOMPARE(t.state->kinds(), kinds);
        // The body follows from the list: one kind is enough for the form, none leaves the
        // explanation, whose text depends on why nothing is offered.
        QCOMPARE(t.state->body(), kinds.isEmpty() ? Body::Unavailable : Body::Form);
        if (kinds.isEmpty())
            QCOMPARE(t.state->unavailableText(), unavailable);
    }

    void managersOfTheChosenCompanyOnly()
    {
        Form t;
        QVERIFY(t.state);
        t.choose(QStringLiteral("transfer"));
        // No company is chosen yet, so there is nobody to offer.
        QVERIFY(t.state->managers().isEmpty());
        t.state->chooseCompany(0);
        QCOMPARE(t.state->managers(), (QStringList{QStringLiteral("Lê Văn Hùng"), QStringLiteral("Đỗ Minh Quân")}));
        t.state->chooseManager(0);
        QCOMPARE(t.state->managerIndex(), 0);
        t.state->chooseCompany(1);
        QCOMPARE(t.state->managers(), QStringList{QStringLiteral("Đỗ Minh Quân")});
        // The chosen manager, Lê Văn Hùng, is not in the second company. Keeping index 0 would
        // silently select Đỗ Minh Quân instead, so the choice is cleared.
        QCOMPARE(t.state->managerIndex(), -1);
    }

    // Each row leaves one thing wrong. Errors in the card number appear at its field, with the
    // general message empty; the others use the message, with the field's error empty. An equal
    // last day and first day is refused: it must be strictly earlier.
    void checksBeforeSending_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cccd");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cccdError");
        QTest::newRow("last day on the first day") << "transfer" << "" << "2027-02-01" << "2027-02-01"
                                                   << "Ngày làm cuối phải trước ngày bắt đầu công ty mới." << "";
        QTest::newRow("no last day") << "transfer" << "" << "" << "2027-02-01" << "Chọn đủ ngày cho yêu cầu." << "";
        QTest::newRow("no effective date") << "source_change" << "" << "" << "" << "Chọn đủ ngày cho yêu cầu." << "";
        QTest::newRow("eleven digits") << "identity_update" << "03409800012" << "" << "" << "" << "Nhập đủ 12 chữ số.";
        QTest::newRow("a letter among twelve") << "identity_update" << "03409800012a" << "" << "" << "" << "Nhập đủ 12 chữ số.";
        QTest::newRow("no photos") << "identity_update" << "034098000123" << "" << "" << "Chọn đủ hai mặt CCCD." << "";
    }

    void checksBeforeSending()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cccd);
        QFETCH(QString, end);
        QFETCH(QString, start);
        QFETCH(QString, message);
        QFETCH(QString, cccdError);
        Form t;
        QVERIFY(t.state);
        t.choose(kind);
        // Choices are made for all kinds alike, so that the gap a row tests is the one reported.
        // The reason further down is filled in for the same purpose.
        t.state->chooseCompany(0);
        t.state->chooseManager(0);
        t.state->chooseRecruiter(0);
        t.state->cccd()->setText(cccd);
        t.state->pickDate(QStringLiteral("end"), end);
        t.state->pickDate(QStringLiteral("start"), start);
        t.state->reason()->setText(QStringLiteral("Theo đề nghị của nhà máy"));
        // `submit` returns true here although nothing is sent: the check refuses the form and it
        // is simply not busy.
        QVERIFY(t.submit());
        QCOMPARE(t.state->message(), message);
        QCOMPARE(t.state->cccd()->error(), cccdError);
        QVERIFY(t.posts().isEmpty());
    }

    void dateLimits()
    {
        Form t;
        QVERIFY(t.state);
        t.choose(QStringLiteral("identity_update"));
        // Today is 1 January 2027 in Vietnam.
        t.state->pickDate(QStringLiteral("issue"), QStringLiteral("2027-01-02"));
        QCOMPARE(t.state->issueText(), QStringLiteral("Chọn ngày"));
        t.state->pickDate(QStringLiteral("issue"), QStringLiteral("1899-12-31"));
        QCOMPARE(t.state->issueText(), QStringLiteral("Chọn ngày"));
        t.state->pickDate(QStringLiteral("issue"), QStringLiteral("2027-01-01"));
        QCOMPARE(t.state->issueText(), QStringLiteral("2027-01-01"));
        // The start date has its own range: it may lie in the future, and 31 December 2099 is the
        // last day accepted.
        t.choose(QStringLiteral("source_change"));
        t.state->pickDate(QStringLiteral("start"), QStringLiteral("2100-01-01"));
        QCOMPARE(t.state->startText(), QStringLiteral("Chọn ngày"));
        t.state->pickDate(QStringLiteral("start"), QStringLiteral("2099-12-31"));
        QCOMPARE(t.state->startText(), QStringLiteral("2099-12-31"));
    }

    void photosUpToEightMegabytesSentAsPicked()
    {
        Form t;
        QVERIFY(t.state);
        t.choose(QStringLiteral("identity_update"));
        // One byte over the limit is refused when picked, and the earlier label stays; exactly 8 ×
        // 1024 × 1024 bytes are accepted.
        QVERIFY(t.pick(true, 8 * 1024 * 1024 + 1));
        QCOMPARE(t.state->message(), QStringLiteral("Mỗi ảnh CCCD tối đa 8 MB."));
        QCOMPARE(t.state->frontText(), QStringLiteral("Chọn ảnh mặt trước"));
        QVERIFY(t.pick(true, 8 * 1024 * 1024));
        QCOMPARE(t.state->frontText(), QStringLiteral("Đã chọn ảnh mặt trước"));
        // The empty back photo does not get through either: submitting reports it and nothing is
        // posted.
        QVERIFY(t.pick(false, 0));
        // The surrounding spaces are removed before the check and the sending; twelve digits
        // arrive at the server.
        t.state->cccd()->setText(QStringLiteral(" 034098000123 "));
        t.state->reason()->setText(QStringLiteral("Đổi sang CCCD gắn chip"));
        QVERIFY(t.submit());
        QCOMPARE(t.state->message(), QStringLiteral("Ảnh CCCD trống hoặc vượt quá 8 MB."));
        QVERIFY(t.posts().isEmpty());

        QVERIFY(t.pick(false, 1000));
        QVERIFY(t.submit());
        QCOMPARE(t.state->message(), QString());
        const QList<RecordedRequest> posts = t.posts();
        QCOMPARE(posts.size(), 1);
        QByteArray front;
        for (const testing::MultipartPart &part : posts.first().multipartParts()) {
            if (part.name == u"identity_front")
                front = part.body;
        }
        // Compared byte for byte: the pieces read one after another must add up to the picked
        // content, with no scaling or re-encoding on the way.
        QCOMPARE(front, QByteArray(8 * 1024 * 1024, 'f'));
        QCOMPARE(Form::field(posts.first(), QStringLiteral("new_cccd")), QStringLiteral("034098000123"));
        // No issue date was chosen, and the request is still valid without one.
        QVERIFY(Form::field(posts.first(), QStringLiteral("issue_date")).isEmpty());

        // Another kind forgets the photos and keeps the reason.
        t.choose(QStringLiteral("transfer"));
        t.choose(QStringLiteral("identity_update"));
        QCOMPARE(t.state->frontText(), QStringLiteral("Chọn ảnh mặt trước"));
        QCOMPARE(t.state->reason()->text(), QStringLiteral("Đổi sang CCCD gắn chip"));
    }

    void aLostAnswerRetriedIsStoredOnce()
    {
        Form t;
        QVERIFY(t.state);
        t.transfer(QStringLiteral("Chuyển theo đề nghị"));
        // The server stores the request but its answer is lost, so the form can't know the outcome
        // and shows a message.
        t.d.breakNext("lose");
        QVERIFY(t.submit());
        QVERIFY(!t.state->message().isEmpty());
        QVERIFY(t.submit());
        QCOMPARE(t.state->message(), QString());
        const QList<RecordedRequest> posts = t.posts();
        QCOMPARE(posts.size(), 2);
        const QString token = Form::field(posts.at(0), QStringLiteral("submit_token"));
        // An empty or malformed token parses to a null UUID. Checked before the comparison, as two
        // missing tokens would be equal too.
        QVERIFY(!QUuid::fromString(token).isNull());
        QCOMPARE(Form::field(posts.at(1), QStringLiteral("submit_token")), token);
        // Two posts, one stored request: the repeated token lets the server recognise the second.
        QCOMPARE(t.stored(), 1);
    }

    void aChangedRequestIsANewOne()
    {
        Form t;
        QVERIFY(t.state);
        t.transfer(QStringLiteral("Chuyển theo đề nghị"));
        t.d.breakNext("lose");
        QVERIFY(t.submit());
        QVERIFY(!t.state->message().isEmpty());
        // One letter more: not the stored request's replay, a request of its own.
        t.state->reason()->setText(QStringLiteral("Chuyển theo đề nghị."));
        // The first request was stored although its answer was lost. Under the old token the new
        // text could be taken for a repeat of it, so the edit has to bring a new token.
        QVERIFY(t.submit());
        QCOMPARE(t.state->message(), QString());
        const QList<RecordedRequest> posts = t.posts();
        QCOMPARE(posts.size(), 2);
        QVERIFY(Form::field(posts.at(0), QStringLiteral("submit_token")) != Form::field(posts.at(1), QStringLiteral("submit_token")));
        // Both are held: the one with the lost answer and the edited one.
        QCOMPARE(t.stored(), 2);
    }

    void aMovedRevisionEndsTheForm()
    {
        Form t;
        QVERIFY(t.state);
        // The form is complete, so only the changed scope can keep the submit below from sending.
        t.transfer(QStringLiteral("Chuyển"));
        t.d.invalidateAccess();
        QVERIFY(pumpUntil([&] { return t.state->body() == Body::ScopeChanged; }));
        // Called on the state directly, with the events run afterwards, so that a request wrongly
        // started would have its chance to be recorded.
        t.state->submit();
        pumpEvents();
        QVERIFY(t.posts().isEmpty());
    }
};

// Supplies `main`. The class with `Q_OBJECT` is defined in a source file, so its generated moc
// code has to be included after it.
QTEST_MAIN(WorkerChangeRequestDemoServerTest)
#include "worker_change_request_demo_server_test.moc"
