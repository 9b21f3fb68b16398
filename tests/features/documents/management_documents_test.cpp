// A record's documents in real QML, offscreen, over the fake server's sample data: the rows as the
// scope shows them, a contract's own document removed, a customer's document attached through the
// contract picker and the upload form, an action of an older access revision doing nothing, and
// the lock for good once the branch moved.

#include "features/documents/management_documents_state.h"
#include "features/documents/management_file_upload_state.h"
#include "features/management/management_demo.h"
#include "support/page_host.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Stands for a file of 909 bytes that can be read once: m_done is never reset, so a second reading
// of the same object would find it empty.
class FakeFile final : public widgets::PickedFile {
public:
    QString name() const override { return QStringLiteral("phu-luc-ky.pdf"); }
    QString extension() const override { return QStringLiteral("pdf"); }
    // No length is known beforehand, so the size only comes out by reading the pieces.
    QCoro::Task<std::optional<qint64>> length() override { co_return std::nullopt; }
    QCoro::Task<QByteArray> read() override
    {
        // The first call gives 9 header bytes and 900 of filler, and later calls an empty array,
        // which marks the end of the file.
        QByteArray piece = m_done ? QByteArray() : QByteArray("%PDF-1.4\n") + QByteArray(900, 'p');
        m_done = true;
        co_return piece;
    }
    void cancel() override {}

private:
    bool m_done = false;
};

// Makes a new file on each call, because a FakeFile is used up after one reading. The parent
// object and the offered extensions are ignored.
QCoro::Task<widgets::PickedFilePtr> handOver(QObject *, QStringList)
{
    co_return std::make_shared<FakeFile>();
}

// Signs in, hosts the page and opens the documents screen for one test. Members are destroyed in
// reverse order, so the QML in h goes before the container in d that it was loaded with.
struct Documents {
    ManagementDemo d{false, {rt::overrideWithValue(widgets::filePickerProvider, widgets::SingleFilePicker(handOver))}};
    QmlHarness h{QSize(900, 760)};

    bool load(const QString &login)
    {
        // The sign-in has to succeed first; if it fails, && leaves the page unloaded.
        return d.signIn(login) && loadHostedPage(h, d.handle.get());
    }
    rt::Navigator *navigator() const { return hostNavigator(h); }
    // Pumps events until a visible item has this name and returns it, or null when the wait runs
    // out. The tests rely on this wait instead of waiting separately after a click or a push.
    QObject *shown(const QString &name)
    {
        QObject *found = nullptr;
        pumpUntil([&] {
            found = nullptr;
            QList<QObject *> candidates = h.root()->findChildren<QObject *>(name);
            // A list's rows hang from their view by item only.
            if (QObject *item = h.findObject(name))
                candidates.push_front(item);
            // The loop has no break, so the last visible candidate wins. The item put in front is
            // therefore only used when no visible child comes after it.
            for (QObject *item : candidates) {
                auto *quick = qobject_cast<QQuickItem *>(item);
                if (quick && quick->isVisible())
                    found = item;
            }
            return found != nullptr;
        });
        return found;
    }
    bool click(const QString &name)
    {
        QObject *item = shown(name);
        // Emits the item's clicked signal by name instead of sending a mouse event, so position
        // and overlap play no part. It gives false when the item never shows or has no such
        // signal.
        return item && QMetaObject::invokeMethod(item, "clicked");
    }
    // Fetches the record over the API, pushes the screen with it, and hands back the state held by
    // the page, or null if the page never shows.
    ManagementDocumentsState *open(ManagementModule module, qint64 id, ManagementDocumentScope scope)
    {
        const ManagementItem record = waitForTask(d.api()->itemDetail(d.session, module, id));
        navigator()->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementDocumentsScreen.qml")),
                                          {{QStringLiteral("container"), QVariant::fromValue(d.handle.get())},
                                           {QStringLiteral("session"), QVariant::fromValue(d.session)},
                                           {QStringLiteral("record"), QVariant::fromValue(record)},
                                           {QStringLiteral("scope"), int(scope)}}));
        QObject *page = shown(QStringLiteral("managementDocumentsScreen"));
        auto *state = page ? page->property("pageState").value<ManagementDocumentsState *>() : nullptr;
        // The outcome of this wait is dropped, so a load that hangs still returns a state. Callers
        // notice it by checking body() or the rows.
        if (state)
            pumpUntil([&] { return state->body() != ManagementDocumentsState::Body::Loading; });
        return state;
    }
    // The index must be within rows(), while a missing key simply gives an empty string.
    QString row(ManagementDocumentsState *state, int index, const char *key) const
    {
        return state->rows().at(index).toMap().value(QLatin1StringView(key)).toString();
    }
};

} // namespace

class ManagementDocumentsTest : public QObject {
    Q_OBJECT

private slots:
    void aCustomersDocuments()
    {
        Documents t;
        QVERIFY2(t.load(QStringLiteral("quantri")), qPrintable(t.h.errors()));
        ManagementDocumentsState *s = t.open(ManagementModule::companies, 201, ManagementDocumentScope::customer);
        QVERIFY(s);
        QCOMPARE(s->body(), ManagementDocumentsState::Body::List);
        QCOMPARE(t.shown(QStringLiteral("documentsTitle"))->property("text").toString(), QStringLiteral("Tài liệu hợp đồng"));
        QCOMPARE(s->rows().size(), 1);
        QCOMPARE(t.row(s, 0, "title"), QStringLiteral("Hợp đồng đã ký"));
        // The subtitle is one string of four lines: file name, time, start date and end date.
        QCOMPARE(t.row(s, 0, "subtitle"),
                 QStringLiteral("HD-2026-015.pdf\n06/01/2026 10:15\nHiệu lực từ 10/01/2026\nHết hạn 31/12/2026"));
        // Seen from the customer, the contract's document cannot be removed; the next test removes
        // one from the contract's own scope.
        QVERIFY(!s->rows().at(0).toMap().value(QStringLiteral("removable")).toBool());
        QVERIFY(!s->pagingShown());
        QVERIFY(t.shown(QStringLiteral("documentsAttach")));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }

    void aContractsOwnDocumentIsRemoved()
    {
        Documents t;
        QVERIFY2(t.load(QStringLiteral("quantri")), qPrintable(t.h.errors()));
        ManagementDocumentsState *s = t.open(ManagementModule::contracts, 261, ManagementDocumentScope::contract);
        QVERIFY(s);
        QCOMPARE(s->rows().size(), 1);
        // No title: the file name stands in.
        QCOMPARE(t.row(s, 0, "title"), QStringLiteral("scan-hop-dong.pdf"));
        QVERIFY(t.click(QStringLiteral("documentRemove_0")));
        QVERIFY(t.shown(QStringLiteral("appDialog")));
        QCOMPARE(t.shown(QStringLiteral("appDialogTitle"))->property("text").toString(), QStringLiteral("Gỡ tài liệu đính kèm?"));
        // The state already counts as removing while the dialog waits for its answer, before the
        // removal is accepted.
        QVERIFY(s->removing());
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        // Empty rows alone would not prove that the reload ended, so the body must be back at List
        // and the removal over as well.
        QVERIFY(pumpUntil([&] { return !s->removing() && s->body() == ManagementDocumentsState::Body::List && s->rows().isEmpty(); }));
        QObject *snack = t.shown(QStringLiteral("snackBarText"));
        QVERIFY(snack);
        QCOMPARE(snack->property("text").toString(), QStringLiteral("Đã gỡ tài liệu."));
        QVERIFY(t.shown(QStringLiteral("documentsEmpty")));
        // Exactly one DELETE went out, for document 952 of contract 261.
        QCOMPARE(t.d.requests(QStringLiteral("/contracts/261/documents/952"), "DELETE").size(), 1);
    }

    void aCustomersDocumentIsAttachedToAChosenContract()
    {
        Documents t;
        QVERIFY2(t.load(QStringLiteral("quantri")), qPrintable(t.h.errors()));
        ManagementDocumentsState *s = t.open(ManagementModule::companies, 201, ManagementDocumentScope::customer);
        QVERIFY(s);
        QVERIFY(t.click(QStringLiteral("documentsAttach")));
        QVERIFY(t.shown(QStringLiteral("contract_1")));
        // The name checked on the form below shows that this entry's contract was carried over
        // from the picker.
        QVERIFY(t.click(QStringLiteral("contract_1")));
        QObject *upload = t.shown(QStringLiteral("managementFileUpload"));
        QVERIFY(upload);
        auto *form = upload->property("pageState").value<ManagementFileUploadState *>();
        QCOMPARE(form->contractName(), QStringLiteral("PL-01 · Điều chỉnh đơn giá"));
        // Picking runs on after the call returns, so the test waits for the file before it sends.
        form->pick();
        QVERIFY(pumpUntil([&] { return form->hasFile(); }));
        form->send();
        QVERIFY(t.click(QStringLiteral("appDialogAccept")));
        // The documents state lives on under the upload form and reloads by itself, going from one
        // row to two. The longer limit leaves time for the upload.
        QVERIFY(pumpUntil([&] { return s->rows().size() == 2; }, std::chrono::seconds(15)));
        // No title was typed in the form, so the row shows the file name.
        QCOMPARE(t.row(s, 1, "title"), QStringLiteral("phu-luc-ky.pdf"));
        const QList<RecordedRequest> sent = t.d.requests(QStringLiteral("/companies/201/documents"), "POST");
        QCOMPARE(sent.size(), 1);
    }

    void anOlderRevisionDoesNothing()
    {
        Documents t;
        QVERIFY2(t.load(QStringLiteral("quantri")), qPrintable(t.h.errors()));
        ManagementDocumentsState *s = t.open(ManagementModule::companies, 201, ManagementDocumentScope::customer);
        QVERIFY(s);
        // Kept from before the change of access, as a row drawn earlier would still hold it. Both
        // actions below pass this old value.
        const qint64 drawn = s->revision();
        const int depth = t.navigator()->depth();
        t.d.invalidateAccess();
        s->openDocument(0, drawn);
        s->addDocument(drawn);
        pumpEvents();
        // An unchanged depth shows that neither call opened a page.
        QCOMPARE(t.navigator()->depth(), depth);
        // The reload under the new revision.
        QVERIFY(pumpUntil([&] { return t.d.requests(QStringLiteral("/companies/201/documents"), "GET").size() == 2; }));
    }

    void aBranchSwitchLocksForGood()
    {
        Documents t;
        QVERIFY2(t.load(QStringLiteral("giamdoc")), qPrintable(t.h.errors()));
        ManagementDocumentsState *s = t.open(ManagementModule::companies, 201, ManagementDocumentScope::customer);
        QVERIFY(s);
        QCOMPARE(s->body(), ManagementDocumentsState::Body::List);
        auto selection = t.d.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(t.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QVERIFY(t.shown(QStringLiteral("documentsLocked")));
        // Going back to no chosen branch must not unlock the page: the lock stays once it is set.
        selection->select(t.d.session, std::nullopt);
        pumpEvents();
        QCOMPARE(s->body(), ManagementDocumentsState::Body::Locked);
        // The documents are dropped too, not merely hidden behind the locked view.
        QVERIFY(s->revoked() && !s->documents());
    }
};

QTEST_MAIN(ManagementDocumentsTest)
#include "management_documents_test.moc"
