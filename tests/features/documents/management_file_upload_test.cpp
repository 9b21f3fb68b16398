// The upload form in real QML, offscreen, over the fake server's sample data, with a picker that
// hands over a file of the test's making: what a pick accepts and refuses, the same document
// keeping its submission and a new one starting another, the title and date rules, every
// target's upload with its echo, what each refusal leaves of the form, and the loss of scope.

#include "features/documents/document_samples.h"
#include "features/documents/management_file_upload_state.h"
#include "features/management/management_demo.h"
#include "support/page_host.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// A file as the picker hands it over: its length query may fail, its pieces come 1,000 at a time.
class FakeFile final : public widgets::PickedFile {
public:
    FakeFile(QString name, QByteArray content) : m_name(std::move(name)), content(std::move(content)) {}

    QString name() const override { return m_name; }
    QString extension() const override
    {
        // The case is kept, so REPORT.PDF gives "PDF" and the form has to compare without regard
        // to case. A name with no dot gives an empty extension.
        const qsizetype dot = m_name.lastIndexOf(u'.');
        return dot < 0 ? QString() : m_name.mid(dot + 1);
    }
    // Has three outcomes: it throws, it gives the announced length even when that is wrong, or it
    // gives the true size of the content.
    QCoro::Task<std::optional<qint64>> length() override
    {
        // Thrown inside a coroutine, the error reaches the caller when it awaits the task, not at
        // the call.
        if (lengthFails)
            throw std::runtime_error("no length");
        co_return announced.value_or(content.size());
    }
    QCoro::Task<QByteArray> read() override
    {
        // Counts calls, not pieces, so the last empty read counts too. Zero means the file was
        // refused unread.
        ++reads;
        // mid() shortens the last piece and gives an empty array past the end: 2500 bytes come as
        // 1000, 1000, 500 and then nothing.
        QByteArray piece = content.mid(position, 1000);
        position += piece.size();
        co_return piece;
    }
    // Only notes the call. A later read() would still hand out data, so position shows whether the
    // reader really stopped.
    void cancel() override { cancelled = true; }

    QString m_name;
    QByteArray content;
    // When set, length() reports this instead of the real size, which lets a file seem to grow or
    // shrink between the two steps.
    std::optional<qint64> announced;
    bool lengthFails = false;
    qsizetype position = 0;
    int reads = 0;
    bool cancelled = false;
};

// Encodes a real 40 by 30 picture, for the logo and card targets that take images.
QByteArray png()
{
    QImage image(QSize(40, 30), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a document of exactly size bytes, 9 of them the header, so size must be at least 9.
// Another fill gives other content of the same length.
QByteArray pdf(int size, char fill = 'p')
{
    return QByteArray("%PDF-1.4\n") + QByteArray(size - 9, fill);
}

// Shared by a test and the picker callback. A null next stands for a picker closed without a
// choice, and offered keeps the extensions the form last asked for.
struct Picker {
    std::shared_ptr<FakeFile> next;
    QStringList offered;
};

// The pointer is taken by value so that the coroutine holds its own share of the picker. next is
// not cleared: a second pick without a new offer would get the same file, already read to its end.
QCoro::Task<widgets::PickedFilePtr> handOver(std::shared_ptr<Picker> picker, QStringList extensions)
{
    picker->offered = std::move(extensions);
    co_return picker->next;
}

// Declared early because Upload::open starts this coroutine, while its body needs the complete
// Upload.
struct Upload;
QCoro::Task<> openAndWait(Upload *upload, QObject *from, ManagementFileUploadOptions options);

// Drives one upload form from sign-in to closing. The usual order is load, open, offer, pick,
// send; offer must come before pick, since the picker hands over whatever next holds at that
// moment.
struct Upload {
    // Must stay above d, whose initializer captures it: members are initialized in the order they
    // are declared.
    std::shared_ptr<Picker> picker = std::make_shared<Picker>();
    ManagementDemo d{false,
                     {rt::overrideWithValue(widgets::filePickerProvider,
                                            widgets::SingleFilePicker([p = picker](QObject *, QStringList extensions) {
                                                return handOver(p, std::move(extensions));
                                            }))}};
    QmlHarness h{QSize(900, 760)};
    std::optional<QCoro::Task<bool>> result;
    // Means something only once closed is true; until then false just says that no result has
    // come.
    bool closedWith = false;
    bool closed = false;

    bool load(const QString &login)
    {
        return d.signIn(login) && loadHostedPage(h, d.handle.get());
    }
    rt::Navigator *navigator() const { return hostNavigator(h); }
    QObject *shown(const QString &name)
    {
        // The wait can end with an item that exists but is hidden, so visibility is tested once
        // more before the item is returned.
        QObject *item = nullptr;
        pumpUntil([&] {
            auto *quick = qobject_cast<QQuickItem *>(item = h.findObject(name));
            return quick && quick->isVisible();
        });
        auto *quick = qobject_cast<QQuickItem *>(item);
        return quick && quick->isVisible() ? item : nullptr;
    }
    bool click(const QString &name)
    {
        QObject *item = shown(name);
        return item && QMetaObject::invokeMethod(item, "clicked");
    }
    // Opens the form from the hosted home item and returns its state, or null when the home item
    // or the page is missing.
    ManagementFileUploadState *open(ManagementFileUploadOptions options)
    {
        QObject *home = h.findObject(QStringLiteral("home"));
        if (!home)
            return nullptr;
        // The returned task is dropped, yet the coroutine goes on by itself. It ends when the form
        // closes and then sets closed and closedWith.
        openAndWait(this, home, std::move(options));
        QObject *page = shown(QStringLiteral("managementFileUpload"));
        return page ? page->property("pageState").value<ManagementFileUploadState *>() : nullptr;
    }
    // Puts a new file in the picker and returns it, so that a test can set its length behaviour
    // before the pick and look at its counters afterwards.
    std::shared_ptr<FakeFile> offer(QString name, QByteArray content)
    {
        picker->next = std::make_shared<FakeFile>(std::move(name), std::move(content));
        return picker->next;
    }
    // True only says that the picking ended. A refused file or a cancelled picker gives true as
    // well, so callers look at hasFile() or error().
    bool pick(ManagementFileUploadState *form)
    {
        form->pick();
        return pumpUntil([&] { return !form->picking(); });
    }
    // Sends; `accept` answers the confirmation when one shows.
    bool send(ManagementFileUploadState *form, bool accept = true)
    {
        if (!form->actionsEnabled())
            return false;
        // A confirmed upload closes the page, and the form with it.
        const QPointer<ManagementFileUploadState> guard(form);
        form->send();
        // confirming() is read straight after send(), so it has to be set before that call
        // returns. Targets that ask nothing skip the answer.
        if (form->confirming() && !answer(accept))
            return false;
        // True means the form is no longer busy or is gone, not that the upload succeeded. Without
        // the guard, a form destroyed on success would be read after its end.
        return pumpUntil([&] { return !guard || !guard->busy(); }, std::chrono::seconds(15));
    }
    // Answers the confirmation that shows now (a closed one may linger in the tree).
    bool answer(bool accept)
    {
        QObject *dialog = nullptr;
        // Starts from null on each pass, so a dialog that was visible a moment ago but has since
        // closed is not kept.
        pumpUntil([&] {
            dialog = nullptr;
            for (QObject *found : h.root()->findChildren<QObject *>(QStringLiteral("fileUploadConfirm"))) {
                auto *quick = qobject_cast<QQuickItem *>(found);
                if (quick && quick->isVisible())
                    dialog = found;
            }
            return dialog != nullptr;
        });
        // Searches inside the visible dialog only, since a lingering one may hold buttons of the
        // same names.
        QObject *button = dialog ? dialog->findChild<QObject *>(accept ? QStringLiteral("appDialogAccept") : QStringLiteral("appDialogReject"))
                                 : nullptr;
        return button && QMetaObject::invokeMethod(button, "clicked");
    }
    ManagementItem item(ManagementModule module, qint64 id) { return waitForTask(d.api()->itemDetail(d.session, module, id)); }
    // Record 281 with a default limit of 8 MiB, or 8,388,608 bytes. No fingerprint is set here,
    // unlike for the logo and the cards.
    ManagementFileUploadOptions support(qint64 maxBytes = 8 * 1024 * 1024)
    {
        ManagementFileUploadOptions o;
        o.session = d.session;
        o.recordId = 281;
        o.module = ManagementModule::support;
        o.maxBytes = maxBytes;
        return o;
    }
    // Uses the contract from the sample header, so its uploads go to customer 201 and carry
    // contract_id 261. whatAPickAccepts lowers the limit to 5000.
    ManagementFileUploadOptions contractDocument(qint64 maxBytes = 20 * 1024 * 1024)
    {
        return ManagementFileUploadOptions::contractDocument(d.session, sampleCustomerContract(), maxBytes, std::nullopt);
    }
    ManagementFileUploadOptions officerDocument()
    {
        const ManagementItem officer = item(ManagementModule::officers, 101);
        // Dereferences the optional without a check, so the sample officer 101 must offer a
        // document upload.
        return ManagementFileUploadOptions::officerDocument(d.session, *officer.officerDocumentUpload, std::nullopt);
    }
    ManagementFileUploadOptions logo()
    {
        const ManagementItem company = item(ManagementModule::companies, 202);
        ManagementFileUploadOptions o;
        o.session = d.session;
        o.recordId = 202;
        o.module = ManagementModule::companies;
        // The limit and the fingerprint come from the record as just fetched, so the upload names
        // the state it means to replace.
        o.maxBytes = company.maxLogoBytes;
        o.expectedFingerprint = company.expectedFingerprint;
        return o;
    }
    ManagementFileUploadOptions officerCard()
    {
        const ManagementItem officer = item(ManagementModule::officers, 101);
        ManagementFileUploadOptions o;
        o.session = d.session;
        o.recordId = 101;
        o.module = ManagementModule::officers;
        o.maxBytes = officer.officerIdentity->maxImageBytes;
        o.identitySide = ManagementIdentitySide::front;
        // Each side of the card has its own revision; this must be the one of the side being
        // uploaded.
        o.expectedFingerprint = officer.officerIdentity->sideRevisions.value(ManagementIdentitySide::front);
        return o;
    }
    ManagementFileUploadOptions workerCard()
    {
        const boost::json::object worker = waitForTask(d.api()->workerDetail(d.session, 702));
        // Workers come as raw JSON, so the identity is parsed here. If that fails, the limit is 0
        // and the fingerprint empty, and the test fails at the pick rather than crashing.
        const std::optional<ManagementOfficerIdentity> identity = ManagementOfficerIdentity::parseWorker(worker);
        ManagementFileUploadOptions o;
        o.session = d.session;
        o.recordId = 702;
        o.module = ManagementModule::workers;
        o.maxBytes = identity ? identity->maxImageBytes : 0;
        o.identitySide = ManagementIdentitySide::back;
        o.expectedFingerprint = identity ? identity->sideRevisions.value(ManagementIdentitySide::back) : QString();
        return o;
    }
    // Turns a data row's target into form options. A name not listed, such as "record document",
    // falls through to the contract document, as it does in uploadPath().
    ManagementFileUploadOptions options(const QString &target)
    {
        if (target == u"support")
            return support();
        if (target == u"logo")
            return logo();
        if (target == u"officer card")
            return officerCard();
        if (target == u"worker card")
            return workerCard();
        if (target == u"officer document")
            return officerDocument();
        return contractDocument();
    }
    // A file the target accepts.
    void offerFor(const QString &target)
    {
        // "officer card" and "worker card" both end in "card", so one test covers them. They and
        // the logo take a picture, the others a PDF of 2500 bytes.
        if (target.endsWith(u"card") || target == u"logo")
            offer(QStringLiteral("the-card.png"), png());
        else
            offer(QStringLiteral("hop-dong.pdf"), pdf(2500));
    }
    // The officer's path names the card side, the worker's does not. Tests pass QString() to reach
    // the last path, the one for record documents.
    static QString uploadPath(const QString &target)
    {
        if (target == u"support")
            return QStringLiteral("/api/erp-mobile/v1/management/support/281/attachments");
        if (target == u"logo")
            return QStringLiteral("/api/erp-mobile/v1/management/companies/202/logo");
        if (target == u"officer card")
            return QStringLiteral("/api/erp-mobile/v1/management/officers/101/identity/front");
        if (target == u"worker card")
            return QStringLiteral("/api/erp-mobile/v1/workers/702/identity");
        if (target == u"officer document")
            return QStringLiteral("/api/erp-mobile/v1/management/officers/101/documents");
        return QStringLiteral("/api/erp-mobile/v1/management/companies/201/documents");
    }
    // Counts requests that reached the server, including those it then answered with a failure.
    QList<RecordedRequest> uploads(const QString &target) const { return d.server->backend().requestsTo(uploadPath(target), "POST"); }
    static QString field(const RecordedRequest &r, const QString &name)
    {
        // Gives the first part of that name. The marker keeps a part that was never sent apart
        // from one sent empty.
        for (const testing::MultipartPart &part : r.multipartParts()) {
            if (part.name == name)
                return QString::fromUtf8(part.body);
        }
        return QStringLiteral("<none>");
    }
};

// Stays suspended for as long as the form is open, then stores its result.
QCoro::Task<> openAndWait(Upload *upload, QObject *from, ManagementFileUploadOptions options)
{
    const QPointer<rt::ContainerHandle> handle(upload->d.handle.get());
    const bool result = co_await openManagementFileUpload(from, handle, std::move(options));
    // Stored before closed, so that whoever waits for closed finds the result in place.
    upload->closedWith = result;
    upload->closed = true;
}

} // namespace

class ManagementFileUploadTest : public QObject {
    Q_OBJECT

private slots:
    void whatAPickAccepts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        // -1: the length query fails; -2: the length is what is read.
        QTest::addColumn<int>("announced");
        QTest::addColumn<QString>("refusal"); // empty when accepted
        QTest::addColumn<bool>("readAtAll");
        QTest::newRow("REPORT.PDF") << "REPORT.PDF" << 3000 << -2 << QString() << true;
        // The extension is judged first: these files are refused without a single read.
        QTest::newRow("no extension") << "report" << 3000 << -2 << QStringLiteral("Định dạng tệp chưa được hỗ trợ.") << false;
        QTest::newRow("a picture for a document") << "scan.png" << 3000 << -2 << QStringLiteral("Định dạng tệp chưa được hỗ trợ.") << false;
        QTest::newRow("an unknown length") << "hop-dong.docx" << 3000 << -1 << QString() << true;
        // The limit itself is allowed: 5000 bytes pass and 5001 do not.
        QTest::newRow("exactly the limit") << "a.pdf" << 5000 << -2 << QString() << true;
        QTest::newRow("a known length past the limit, never read")
            << "a.pdf" << 5001 << -2 << QStringLiteral("Tệp trống hoặc vượt quá dung lượng cho phép.") << false;
        // A known length of 0 is refused unread. With an unknown length the emptiness only shows
        // after a read, which is why the last row has another message.
        QTest::newRow("an empty file") << "a.pdf" << 0 << -2 << QStringLiteral("Tệp trống hoặc vượt quá dung lượng cho phép.") << false;
        QTest::newRow("an unknown length cut past the limit")
            << "a.pdf" << 9000 << -1 << QStringLiteral("Tệp vượt quá dung lượng cho phép.") << true;
        // 3000 bytes against an announced 2500. Both are under the limit of 5000, so only the
        // mismatch can cause the refusal; the next row does it the other way round.
        QTest::newRow("grew after its length") << "a.pdf" << 3000 << 2500 << QStringLiteral("Tệp đã thay đổi hoặc trống. Hãy chọn lại.") << true;
        QTest::newRow("shrank after its length") << "a.pdf" << 2500 << 3000 << QStringLiteral("Tệp đã thay đổi hoặc trống. Hãy chọn lại.") << true;
        QTest::newRow("empty with no length") << "a.pdf" << 0 << -1 << QStringLiteral("Tệp đã thay đổi hoặc trống. Hãy chọn lại.") << true;
    }

    void whatAPickAccepts()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(int, announced);
        QFETCH(QString, refusal);
        QFETCH(bool, readAtAll);
        Upload u;
        QVERIFY2(u.load(QStringLiteral("quantri")), qPrintable(u.h.errors()));
        ManagementFileUploadState *form = u.open(u.contractDocument(5000));
        QVERIFY(form);
        // The content is plain filler, not a real PDF or Word file, so an accepted row shows that
        // this pick does not look into the document.
        const std::shared_ptr<FakeFile> file = u.offer(name, QByteArray(size, 'x'));
        file->lengthFails = announced == -1;
        // For -2 nothing is set, and length() falls back to the real size.
        if (announced >= 0)
            file->announced = announced;
        QVERIFY(u.pick(form));
        QCOMPARE(u.picker->offered, (QStringList{QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx")}));
        QCOMPARE(form->error(), refusal);
        QCOMPARE(form->hasFile(), refusal.isEmpty());
        QCOMPARE(file->reads > 0, readAtAll);
        if (refusal.isEmpty()) {
            QCOMPARE(form->fileName(), name);
            QCOMPARE(form->fileBytes().size(), size);
            // An accepted document gets a nonce of 64 lowercase hex digits at the pick, before
            // anything is sent.
            QVERIFY(form->nonce() && QRegularExpression(QStringLiteral("^[a-f0-9]{64}$")).match(*form->nonce()).hasMatch());
            QCOMPARE(u.shown(QStringLiteral("fileUploadFileName"))->property("text").toString(), name);
        } else {
            QCOMPARE(u.shown(QStringLiteral("fileUploadError"))->property("text").toString(), refusal);
        }
        // The cut stops the reading at the piece that went past the limit.
        if (size > 5000 && announced == -1) {
            QVERIFY(file->cancelled);
            // Five pieces make 5000 bytes, which is not yet past the limit. The sixth makes 6000
            // and ends the reading, leaving 3000 of the 9000 bytes unread.
            QCOMPARE(file->position, qsizetype(6000));
        }
        QVERIFY2(u.h.errors().isEmpty(), qPrintable(u.h.errors()));
    }

    // After a failed attempt the same document is the same submission; another file is a new one.
    void theSameDocumentKeepsItsSubmission()
    {
        Upload u;
        QVERIFY2(u.load(QStringLiteral("quantri")), qPrintable(u.h.errors()));
        ManagementFileUploadState *form = u.open(u.contractDocument());
        QVERIFY(form);
        u.offer(QStringLiteral("hop-dong.pdf"), pdf(2500));
        QVERIFY(u.pick(form));
        const QString first = *form->nonce();
        // The spaces around the title are there to show that it is trimmed before it is sent.
        form->titleField()->setText(QStringLiteral("  Bản ký  "));
        // Makes the next upload fail after it has reached the server: one request is counted
        // below, yet the form shows an error and keeps its file.
        u.d.breakNext("lose");
        QVERIFY(u.send(form));
        QVERIFY(!form->error().isEmpty());
        QVERIFY(form->hasFile() && !form->blocked());
        // The title belongs to the submission already sent, so it is locked for the retry.
        QVERIFY(!form->titleEditable());
        QCOMPARE(u.uploads(QString()).size(), 1);

        // The same name and bytes again: nothing changes, the title stays as sent.
        u.offer(QStringLiteral("hop-dong.pdf"), pdf(2500));
        // This is a new FakeFile object, so the form has to recognise the document by its name and
        // bytes.
        QVERIFY(u.pick(form));
        QCOMPARE(*form->nonce(), first);
        QVERIFY(!form->titleEditable());
        // setText() gets past the lock on the input. Even so the second request must carry the
        // title of the first, as the loop below checks.
        form->titleField()->setText(QStringLiteral("Đổi sau khi gửi"));
        QVERIFY(u.send(form));
        QVERIFY(pumpUntil([&] { return u.closed; }));
        QVERIFY(u.closedWith);
        const QList<RecordedRequest> sent = u.uploads(QString());
        QCOMPARE(sent.size(), 2);
        // Both attempts have to agree in nonce, title and contract, which is what makes them one
        // submission.
        for (const RecordedRequest &r : sent) {
            QCOMPARE(Upload::field(r, QStringLiteral("submission_nonce")), first);
            QCOMPARE(Upload::field(r, QStringLiteral("document_title")), QStringLiteral("Bản ký"));
            QCOMPARE(Upload::field(r, QStringLiteral("contract_id")), QStringLiteral("261"));
        }
    }

    void anotherDocumentIsANewSubmission()
    {
        Upload u;
        QVERIFY2(u.load(QStringLiteral("quantri")), qPrintable(u.h.errors()));
        ManagementFileUploadState *form = u.open(u.contractDocument());
        QVERIFY(form);
        u.offer(QStringLiteral("hop-dong.pdf"), pdf(2500));
        QVERIFY(u.pick(form));
        const QString first = *form->nonce();
        form->titleField()->setText(QStringLiteral("Bản ký"));
        u.d.breakNext("lose");
        QVERIFY(u.send(form));
        QVERIFY(!form->titleEditable());
        // Other bytes under the same name.
        u.offer(QStringLiteral("hop-dong.pdf"), pdf(2500, 'q'));
        QVERIFY(u.pick(form));
        // The name and the length are the same and only the fill differs, so the content alone is
        // enough to start a new submission.
        QVERIFY(*form->nonce() != first);
        QVERIFY(form->titleEditable());
        // The title is open for editing again but keeps its text.
        QCOMPARE(form->titleField()->text(), QStringLiteral("Bản ký"));
    }

    void theTitleCountsCodePoints_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("sent");
        // 255 code points outside the basic plane take 510 UTF-16 units, so a check on
        // QString::size() would wrongly refuse this row.
        QTest::newRow("255") << 255 << true;
        QTest::newRow("256") << 256 << false;
    }

    void theTitleCountsCodePoints()
    {
        QFETCH(int, points);
        QFETCH(bool, sent);
        Upload u;
        QVERIFY2(u.load(QStringLiteral("quantri")), qPrintable(u.h.errors()));
        ManagementFileUploadState *form = u.open(u.contractDocument());
        QVERIFY(form);
        u.offer(QStringLiteral("hop-dong.pdf"), pdf(2500));
        QVERIFY(u.pick(form));
        // One code point, two UTF-16 units each.
        QString title;
        for (int i = 0; i < points; ++i)
            title += QString::fromUcs4(U"\U0001F4C4", 1);
        form->titleField()->setText(title);
        // Called directly instead of through Upload::send(), which would answer the confirmation
        // at once and leave no time to read its text.
        form->send();
        if (!sent) {
            QVERIFY(!form->busy());
            QCOMPARE(form->error(), QStringLiteral("Tiêu đề chỉ được tối đa 255 ký tự."));
            // Only the upload form is on the stack: the refusal came before any confirmation was
            // opened.
            QCOMPARE(u.navigator()->depth(), 1);
            return;
        }
        QVERIFY(u.shown(QStringLiteral("fileUploadConfirm")));
        QCOMPARE(u.shown(QStringLiteral("appDialogTitle"))->property("text").toString(), QStringLiteral("Lưu tài liệu vào hợp đồng?"));
        QCOMPARE(u.shown(QStringLiteral("appDialogText"))->property("text").toString(),
                 QStringLiteral("ERP sẽ lưu tài liệu vào HĐ-2026/015 · Cung ứng lao động."));
        QVERIFY(u.answer(true));
        QVERIFY(pumpUntil([&] { return u.closed; }, std::chrono::seconds(15)));
        // The title arrives whole, with no surrogate pair cut in two.
        QCOMPARE(Upload::field(u.uploads(QString()).first(), QStringLiteral("document_title")), title);
    }

    void officerMetadata_data()
    {
        QTest::addColumn<QString>("effective");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("refusal");
        // 2024 is a leap year and 2023 is not, so the same day and month pass here and fail in the
        // next row.
        QTest::newRow("29/02/2024") << "29/02/2024" << "" << "Quyết định" << QString();
        QTest::newRow("29/02/2023") << "29/02/2023" << "" << "Quyết định" << QStringLiteral("Ngày hiệu lực phải theo DD/MM/YYYY.");
        // A real date, refused because day and month need two digits each.
        QTest::newRow("1/3/2024") << "1/3/2024" << "" << "Quyết định" << QStringLiteral("Ngày hiệu lực phải theo DD/MM/YYYY.");
        QTest::newRow("31/02/2024 expiry") << "" << "31/02/2024" << "Quyết định" << QStringLiteral("Ngày hết hạn phải theo DD/MM/YYYY.");
        // Expiry on the effective date itself is allowed; one day earlier, as in the next row, is
        // not.
        QTest::newRow("equal dates") << "01/03/2024" << "01/03/2024" << "Quyết định" << QString();
        QTest::newRow("expiry first") << "02/03/2024" << "01/03/2024" << "Quyết định" << QStringLiteral("Ngày hết hạn phải từ ngày hiệu lực trở đi.");
        // A type of spaces alone counts as missing, so it is judged after trimming.
        QTest::newRow("no type") << "01/03/2024" << "" << "   " << QStringLiteral("Hãy nhập loại tài liệu.");
        // One character over the limit of 100. Both dates are empty here, and the refusal still
        // concerns the type alone.
        QTest::newRow("a type of 101") << "" << "" << QString(101, u'T') << QStringLiteral("Loại tài liệu chỉ được tối đa 100 ký tự.");
    }

    void officerMetadata()
    {
        QFETCH(QString, effective);
        QFETCH(QString, expiry);
        QFETCH(QString, type);
        QFETCH(QString, refusal);
        Upload u;
        QVERIFY2(u.load(QStringLiteral("quantri")), qPrintable(u.h.errors()));
        ManagementFileUploadState *form = u.open(u.officerDocument());
        QVERIFY(form);
        QCOMPARE(form->target(), ManagementFileUploadState::Target::OfficerDocument);
        QVERIFY(u.shown(QStringLiteral("fileUploadField_document_typeInput")));
        // The fields go by position: 0 is the type, 2 and 3 the dates, 4 the note. Field 1 is left
        // untouched.
        form->officerField(0)->setText(type);
        form->officerField(2)->setText(effective);
        form->officerField(3)->setText(expiry);
        form->officerField(4)->setText(QStringLiteral(" Bản gốc lưu tại chi nhánh "));
        u.offer(QStringLiteral("QD.docx"), QByteArray(1200, 'd'));
        QVERIFY(u.pick(form));
        form->send();
        if (!refusal.isEmpty()) {
            // A refused form never becomes busy, so the error can be read at once without waiting.
            QVERIFY(!form->busy());
            QCOMPARE(form->error(), refusal);
            return;
        }
        QVERIFY(u.shown(QStringLiteral("fileUploadConfirm")));
        QVERIFY(u.answer(true));
        QVERIFY(pumpUntil([&] { return u.closed; }, std::chrono::seconds(15)));
        QVERIFY(u.closedWith);
        const RecordedRequest r = u.uploads(QStringLiteral("officer document")).first();
        QCOMPARE(Upload::field(r, QStringLiteral("document_type")), type);
        // An optional field left empty is not sent at all, rather than sent with an empty value.
        QCOMPARE(Upload::field(r, QStringLiteral("document_no")), QStringLiteral("<none>"));
        QCOMPARE(Upload::field(r, QStringLiteral("document_note")), QStringLiteral("Bản gốc lưu tại chi nhánh"));
        // The form takes day first and the request carries ISO order: 29/02/2024 is sent as
        // 2024-02-29.
        const QString iso = QDate::fromString(effective, QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate);
        QCOMPARE(Upload::field(r, QStringLiteral("document_effective_date")), iso);
    }

    // Every target's upload with the fake server's echo: the form closes with true.
    void eachTargetUploads_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sendLabel");
        QTest::addColumn<bool>("confirmation");
        // The support file and the logo go out without a question, while the cards and the record
        // document ask first. Officer documents are uploaded in officerMetadata.
        QTest::newRow("support") << "support" << "Đính kèm tệp hỗ trợ" << "Gửi tệp" << false;
        QTest::newRow("logo") << "logo" << "Cập nhật logo pháp nhân" << "Lưu logo" << false;
        QTest::newRow("officer card") << "officer card" << "Cập nhật CCCD mặt trước" << "Lưu ảnh CCCD" << true;
        QTest::newRow("worker card") << "worker card" << "Cập nhật CCCD mặt sau" << "Lưu ảnh CCCD" << true;
        QTest::newRow("record document") << "record document" << "Đính kèm tài liệu" << "Lưu tài liệu" << true;
    }

    void eachTargetUploads()
    {
        QFETCH(QString, target);
        QFETCH(QString, title);
        QFETCH(QString, sendLabel);
        QFETCH(bool, confirmation);
        Upload u;
        QVERIFY2(u.load(QStringLiteral("quantri")), qPrintable(u.h.errors()));
        ManagementFileUploadState *form = u.open(u.options(target));
        QVERIFY(form);
        QCOMPARE(u.shown(QStringLiteral("fileUploadTitle"))->property("text").toString(), title);
        u.offerFor(target);
        QVERIFY(u.pick(form));
        QVERIFY2(form->hasFile(), qPrintable(form->error()));
        QCOMPARE(u.shown(QStringLiteral("fileUploadSend"))->property("text").toString(), sendLabel);
        form->send();
        // Checked for both values: a dialog where none belongs fails the test as much as a missing
        // one.
        QCOMPARE(form->confirming(), confirmation);
        if (confirmation)
            QVERIFY(u.answer(true));
        QVERIFY(pumpUntil([&] { return u.closed; }, std::chrono::seconds(15)));
        QVERIFY(u.closedWith);
        const QList<RecordedRequest> sent = u.uploads(target);
        QCOMPARE(sent.size(), 1);
        // Version 4, a random UUID, is required of the message id.
        if (target == u"support")
            QVERIFY(QUuid::fromString(Upload::field(sent.first(), QStringLiteral("client_message_id"))).version() == QUuid::Random);
        if (target.endsWith(u"card")) {
            // The file part is named after the card side, not after the picked "the-card.png". It
            // is the last part of the request.
            const QString expected = target == u"worker card" ? QStringLiteral("cccd-back.png") : QStringLiteral("cccd-front.png");
            QCOMPARE(sent.first().multipartParts().last().fileName, expected);
        }
        QVERIFY2(u.h.errors().isEmpty(), qPrintable(u.h.errors()));
    }

    // What a refusal leaves of the form.
    void refusals_data()
    {
        // rule is handed to the fake server for the next upload, blocks says whether the form is
        // finished afterwards, and newNonce whether a retry counts as a new submission.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("blocks");
        QTest::addColumn<bool>("newNonce");
        QTest::newRow("409 on a logo blocks") << "logo" << QByteArray("conflict") << true << false;
        // The same conflict blocks a logo and a record document but leaves a support form usable,
        // so the answer depends on the target and not on the status alone.
        QTest::newRow("409 on a support attachment does not") << "support" << QByteArray("conflict") << false << false;
        QTest::newRow("409 on a record document blocks") << "record document" << QByteArray("conflict") << true << false;
        QTest::newRow("403 on a support attachment blocks") << "support" << QByteArray("forbidden") << true << false;
        QTest::newRow("413 on an officer document renews the nonce") << "officer document" << QByteArray("too-large") << false << true;
        QTest::newRow("413 on a logo keeps the file") << "logo" << QByteArray("too-large") << false << false;
        QTest::newRow("a fresh limit of 1 byte") << "support" << QByteArray("limit") << false << false;
    }

    void refusals()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, rule);
        QFETCH(bool, blocks);
        QFETCH(bool, newNonce);
        Upload u;
        QVERIFY2(u.load(QStringLiteral("quantri")), qPrintable(u.h.errors()));
        ManagementFileUploadState *form = u.open(u.options(target));
        QVERIFY(form);
        // The type is required; without it the form would refuse by itself and the server's rule
        // would never be reached.
        if (target == u"officer document")
            form->officerField(0)->setText(QStringLiteral("Quyết định"));
        u.offerFor(target);
        QVERIFY(u.pick(form));
        // Nonce and revision are taken before the send, to be compared with what the refusal
        // leaves.
        const std::optional<QString> nonce = form->nonce();
        const qint64 revision = u.d.revision();
        u.d.breakNext(rule.constData());
        QVERIFY(u.send(form));
        QVERIFY(!u.closed);
        QVERIFY(!form->error().isEmpty());
        if (rule == "limit")
            QCOMPARE(form->error(), QStringLiteral("Giới hạn dung lượng đã thay đổi. Hãy chọn tệp nhỏ hơn."));
        QCOMPARE(form->blocked(), blocks);
        // A blocked form gives up its file and its actions; any other refusal keeps both, so the
        // user can try again.
        QCOMPARE(form->hasFile(), !blocks);
        QCOMPARE(form->actionsEnabled(), !blocks);
        // A refusal that blocks also raises the access revision, by exactly one; the others leave
        // it alone.
        QCOMPARE(u.d.revision(), blocks ? revision + 1 : revision);
        // Compared only when the form can still send, as a blocked one has no retry.
        if (!blocks)
            QCOMPARE(form->nonce() != nonce, newNonce);
        if (target == u"officer document")
            QVERIFY(form->metadataEditable());
    }

    // A record document's form is bound to its branch: a switch locks it and stops its upload.
    void aBranchSwitchRevokesADocumentForm()
    {
        Upload u;
        QVERIFY2(u.load(QStringLiteral("giamdoc")), qPrintable(u.h.errors()));
        ManagementFileUploadState *form = u.open(u.contractDocument());
        QVERIFY(form);
        u.offer(QStringLiteral("hop-dong.pdf"), pdf(2500));
        QVERIFY(u.pick(form));
        // Holds the upload in progress long enough for the branch to change during it.
        u.d.breakNext("slow");
        form->send();
        QVERIFY(u.answer(true));
        // Waits until the server has the request, so that the switch below meets a running upload
        // and not one still being prepared.
        QVERIFY(pumpUntil([&] { return u.uploads(QString()).size() == 1; }, std::chrono::seconds(15)));
        QVERIFY(form->sending());
        // Back is refused while it sends.
        QVERIFY(!u.navigator()->maybePop());
        QVERIFY(u.shown(QStringLiteral("managementFileUpload")));
        auto selection = u.d.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(u.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QVERIFY(u.shown(QStringLiteral("fileUploadLocked")));
        QVERIFY(pumpUntil([&] { return !form->busy(); }, std::chrono::seconds(5)));
        // Losing the scope clears the file and the title and shows no error: the locked view takes
        // the place of a failure message.
        QVERIFY(form->revoked() && !form->hasFile() && form->error().isEmpty());
        QVERIFY(form->titleField()->text().isEmpty());
        selection->select(u.d.session, std::nullopt);
        pumpEvents();
        // Returning to the first selection does not bring the form back.
        QVERIFY(!form->inScope());
        // Back works again now that nothing is being sent, and the form closes with false although
        // its request had reached the server.
        QVERIFY(u.navigator()->maybePop());
        QVERIFY(pumpUntil([&] { return u.closed; }));
        QVERIFY(!u.closedWith);
    }

    void aBranchSwitchLeavesASupportFormUsable_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("support") << "support";
        QTest::newRow("officer card") << "officer card";
    }

    void aBranchSwitchLeavesASupportFormUsable()
    {
        QFETCH(QString, target);
        Upload u;
        QVERIFY2(u.load(QStringLiteral("giamdoc")), qPrintable(u.h.errors()));
        ManagementFileUploadState *form = u.open(u.options(target));
        QVERIFY(form);
        auto selection = u.d.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(u.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        // No change is expected, so there is nothing to wait for; the pump only gives a wrong lock
        // the chance to show.
        pumpEvents();
        QVERIFY(form->inScope() && !form->revoked());
        u.offerFor(target);
        // The form still has to work after the switch, so the file is picked only now.
        QVERIFY(u.pick(form));
        QVERIFY2(form->hasFile(), qPrintable(form->error()));
        QVERIFY(u.shown(QStringLiteral("fileUploadSend")));
    }

    // A new pick of a card side drops the image picked before, even when it is then cancelled.
    void aNewCardPickDropsTheOldImage()
    {
        Upload u;
        QVERIFY2(u.load(QStringLiteral("quantri")), qPrintable(u.h.errors()));
        ManagementFileUploadState *form = u.open(u.officerCard());
        QVERIFY(form);
        u.offer(QStringLiteral("IMG_0001.PNG"), png());
        QVERIFY(u.pick(form));
        // A card image is shown under a fixed label, so the name of the picked file does not
        // appear.
        QCOMPARE(form->fileName(), QStringLiteral("Ảnh đã chọn"));
        // Card images carry no nonce, unlike documents.
        QVERIFY(!form->nonce());
        // A null file is what the picker gives when it is closed without a choice.
        u.picker->next.reset();
        QVERIFY(u.pick(form));
        QVERIFY(!form->hasFile());
        // Cancelling is not a failure: the old image is gone, and no message appears.
        QVERIFY(form->error().isEmpty());
    }

    // A confirmation left open while the session changes offers only to cancel.
    void theConfirmationFollowsTheScope()
    {
        Upload u;
        QVERIFY2(u.load(QStringLiteral("giamdoc")), qPrintable(u.h.errors()));
        ManagementFileUploadState *form = u.open(u.contractDocument());
        QVERIFY(form);
        u.offer(QStringLiteral("hop-dong.pdf"), pdf(2500));
        QVERIFY(u.pick(form));
        // Sent directly, so that the confirmation stays open while the branch changes under it.
        form->send();
        QVERIFY(u.shown(QStringLiteral("fileUploadConfirm")));
        auto selection = u.d.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(u.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QObject *text = u.shown(QStringLiteral("appDialogText"));
        QVERIFY(text);
        // The open dialog has to change its own text, so the test keeps the same text item and
        // waits for the new wording.
        QVERIFY(pumpUntil([&] { return text->property("text").toString() == QStringLiteral("Phiên tài khoản đã thay đổi."); }));
        QObject *accept = u.h.findObject(QStringLiteral("appDialogAccept"));
        // The accept button may be removed or merely hidden; either way it cannot be pressed.
        QVERIFY(!accept || !accept->property("visible").toBool());
        QVERIFY(u.answer(false));
        QVERIFY(pumpUntil([&] { return !form->busy(); }));
        // Nothing had been sent before the answer, and nothing is sent after it.
        QVERIFY(u.uploads(QString()).isEmpty());
    }
};

// Provides main() and runs the private slots as tests, each one with a _data partner once per row.
// The class is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(ManagementFileUploadTest)
#include "management_file_upload_test.moc"
