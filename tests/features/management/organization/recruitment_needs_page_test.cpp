// The recruitment needs' pages in real QML, offscreen, over the fake server: opened from the
// customer's route, a need created through the dialog across a lost answer and a minimise, resent
// unchanged from the list's pending request and stored once.

#include "features/management/organization/organization_routes.h"
#include "features/management/organization/recruitment_needs_state.h"
#include "features/management/management_pages.h"
#include "runtime/app_lifecycle.h"
#include "shared/widgets/controls/form_field.h"
#include "../management_demo.h"
#include "support/page_host.h"

#include <QQuickItem>
#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;

namespace {

// The harness is declared after the demo, so it is destroyed first: the QML goes away while the
// container handle it was loaded with still exists.
struct Pages {
    ManagementDemo d;
    QmlHarness h{QSize(1100, 900)};

    // A failed sign-in short-circuits, so no page is loaded over a missing session and the caller
    // sees one false for both steps.
    bool load(const QString &login)
    {
        return d.signIn(login) && loadHostedPage(h, d.handle.get(), {.imports = {"Vudar.Management"}});
    }
    // Looks the object up again on each poll, because a dialog or list delegate may be created
    // late or replaced while events run. An item that should be absent is better checked with
    // `findObject`, since this would wait until the pump gives up.
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *item = nullptr;
        pumpUntil([&] {
            item = qobject_cast<QQuickItem *>(h.findObject(name));
            return item && item->isVisible();
        });
        // The wait's own result is dropped, so visibility is tested again here: an item that was
        // found but stayed hidden counts as not shown.
        return item && item->isVisible() ? item : nullptr;
    }
    // Emits the control's `clicked` signal through the meta-object instead of sending a mouse
    // event. That bypasses the enabled state, which is why it is checked by hand. The result is
    // false when the item has no such signal.
    bool click(const QString &name)
    {
        QQuickItem *item = shown(name);
        return item && item->isEnabled() && QMetaObject::invokeMethod(item, "clicked");
    }
    // Waits for the item, not for a particular text. A label that changes after an answer
    // therefore has to be polled by the caller; a missing item reads as an empty string and fails
    // the comparison instead of crashing.
    QString textOf(const QString &name)
    {
        QQuickItem *item = shown(name);
        return item ? item->property("text").toString() : QString();
    }
    // Writes into the `FormField` object behind the input and replaces its whole text, with no key
    // events. False means that the item or its `field` property was not there.
    bool type(const QString &key, const QString &text)
    {
        QQuickItem *item = shown(QStringLiteral("needField_") + key);
        auto *field = item ? item->property("field").value<widgets::FormField *>() : nullptr;
        if (field)
            field->setText(text);
        return field != nullptr;
    }
    // Collects the `client_request_id` of the recorded creations for company 201. A body without
    // that key, or with a value that is no string, throws, so a malformed request can't pass as an
    // empty id.
    QStringList requestIds()
    {
        QStringList ids;
        for (const RecordedRequest &r : d.requests(QStringLiteral("/companies/201/recruitment-needs"), "POST"))
            ids << QString::fromStdString(std::string(boost::json::parse(r.body.toStdString()).as_object().at("client_request_id").as_string()));
        return ids;
    }
};

} // namespace

class RecruitmentNeedsPageTest : public QObject {
    Q_OBJECT

private slots:
    void aNeedCreatedAcrossALostAnswerIsResentFromTheListAndStoredOnce()
    {
        Pages p;
        QVERIFY2(p.load(QStringLiteral("quantri")), qPrintable(p.h.errors()));
        QQuickItem *home = p.shown(QStringLiteral("home"));
        QVERIFY(home);
        ManagementItem customer;
        customer.id = 201;
        customer.title = QStringLiteral("Công ty Điện tử Sao Mai");
        // The push is kept as a task and not awaited, so the test can go on working with the page
        // while it is open.
        QCoro::Task<QVariant> list = pushManagementPage(home, recruitmentNeedsRoute(p.d.handle.get(), p.d.session, customer));
        QCOMPARE(p.textOf(QStringLiteral("recruitmentNeedsCompany")), customer.title);
        QVERIFY(p.shown(QStringLiteral("recruitmentNeed_401")));
        QCOMPARE(p.textOf(QStringLiteral("recruitmentNeedsAdd")), QStringLiteral("Thêm nhu cầu"));

        QVERIFY(p.click(QStringLiteral("recruitmentNeedsAdd")));
        QCOMPARE(p.textOf(QStringLiteral("needEditorTitle")), QStringLiteral("Thêm nhu cầu tuyển dụng"));
        // The spaces around the title are deliberate: the reopened editor must show it trimmed.
        QVERIFY(p.type(QStringLiteral("title"), QStringLiteral("  Công nhân đóng gói  ")));
        QVERIFY(p.type(QStringLiteral("location"), QStringLiteral("KCN Sóng Thần")));
        QVERIFY(p.type(QStringLiteral("description"), QStringLiteral("Đóng gói linh kiện theo ca.")));
        QVERIFY(p.type(QStringLiteral("quantity"), QStringLiteral(" 25 ")));
        // Armed right before the click, so the creation is the next request and the one whose
        // answer gets lost.
        p.d.breakNext("lose");
        QVERIFY(p.click(QStringLiteral("needEditorSubmit")));
        QVERIFY(pumpUntil([&] { return p.textOf(QStringLiteral("needEditorSubmit")) == u"Gửi lại yêu cầu"; }));
        QCOMPARE(p.textOf(QStringLiteral("needEditorError")),
                 QStringLiteral("ERP chưa xác nhận đã tạo. Gửi lại đúng yêu cầu này để kiểm tra và tránh tạo trùng."));
        // The inputs are locked once the outcome is unknown: an edited resend would no longer be
        // the same request under the same id.
        QVERIFY(!p.shown(QStringLiteral("needField_title"))->isEnabled());

        // Closed, minimised and brought back, and opened again from the list's pending request.
        QVERIFY(p.click(QStringLiteral("needEditorClose")));
        QVERIFY(pumpUntil([&] { return !p.h.findObject(QStringLiteral("needEditorDialog")); }));
        // Read before the lifecycle reports. Card 401 may still be on screen from the earlier
        // load, so without the revision check the wait below could end before the return to the
        // foreground had any effect.
        const qint64 before = p.d.revision();
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        QVERIFY(pumpUntil([&] { return p.d.revision() > before && p.shown(QStringLiteral("recruitmentNeed_401")); }));
        QVERIFY(pumpUntil([&] { return p.textOf(QStringLiteral("recruitmentNeedsAdd")) == u"Xác nhận nhu cầu đang chờ"; }));
        QVERIFY(p.click(QStringLiteral("recruitmentNeedsAdd")));
        QVERIFY(pumpUntil([&] { return p.textOf(QStringLiteral("needEditorSubmit")) == u"Gửi lại yêu cầu"; }));
        // The new dialog is filled from the kept request, not from what was typed: "  Công nhân
        // đóng gói  " comes back without its spaces.
        QCOMPARE(p.shown(QStringLiteral("needField_title"))->property("field").value<widgets::FormField *>()->text(),
                 QStringLiteral("Công nhân đóng gói"));
        QVERIFY(p.click(QStringLiteral("needEditorSubmit")));
        QVERIFY(pumpUntil([&] { return !p.h.findObject(QStringLiteral("needEditorDialog")); }));
        QVERIFY(pumpUntil([&] { return p.textOf(QStringLiteral("recruitmentNeedsAdd")) == u"Thêm nhu cầu"; }));
        // Waiting for 1400 first means the refreshed list is on screen, so the direct lookup of
        // 1401, where a second copy would show, needs no wait of its own.
        QVERIFY(p.shown(QStringLiteral("recruitmentNeed_1400")));
        QVERIFY(!p.h.findObject(QStringLiteral("recruitmentNeed_1401")));

        const QStringList ids = p.requestIds();
        // One creation from the first submit and one from the resend. Closing, minimising and
        // reopening the dialog must add none.
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids.at(1), ids.at(0));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    void theDetailShowsTheNeedAndOpensItsEditor()
    {
        Pages p;
        QVERIFY2(p.load(QStringLiteral("quantri")), qPrintable(p.h.errors()));
        QQuickItem *home = p.shown(QStringLiteral("home"));
        QVERIFY(home);
        ManagementItem customer;
        customer.id = 201;
        customer.title = QStringLiteral("Công ty Điện tử Sao Mai");
        QCoro::Task<QVariant> list = pushManagementPage(home, recruitmentNeedsRoute(p.d.handle.get(), p.d.session, customer));
        // `click` waits for the card, so the list needs no separate wait after the push.
        QVERIFY(p.click(QStringLiteral("recruitmentNeed_401")));
        QCOMPARE(p.textOf(QStringLiteral("recruitmentNeedHeading")), QStringLiteral("Công nhân lắp ráp điện tử"));
        QCOMPARE(p.textOf(QStringLiteral("recruitmentNeedQuantity")), QStringLiteral("40"));
        QVERIFY(p.click(QStringLiteral("recruitmentNeedPause")));
        // Pausing goes through the same dialog and submit button as creating; the title tells
        // which of the two is open.
        QCOMPARE(p.textOf(QStringLiteral("needEditorTitle")), QStringLiteral("Tạm dừng nhu cầu?"));
        QCOMPARE(p.textOf(QStringLiteral("needEditorPauseTitle")), QStringLiteral("Công nhân lắp ráp điện tử"));
        QVERIFY(p.click(QStringLiteral("needEditorSubmit")));
        QVERIFY(pumpUntil([&] { return !p.h.findObject(QStringLiteral("needEditorDialog")); }));
        QVERIFY(pumpUntil([&] { return p.textOf(QStringLiteral("recruitmentNeedStatus")) == u"Tạm dừng"; }));
        // The button still exists but is hidden. `shown` would spend its whole wait hoping for it
        // to appear, so the item is fetched directly.
        QVERIFY(!qobject_cast<QQuickItem *>(p.h.findObject(QStringLiteral("recruitmentNeedPause")))->isVisible());
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }
};

QTEST_MAIN(RecruitmentNeedsPageTest)
#include "recruitment_needs_page_test.moc"
