// The attendance request dialog in real QML, offscreen, as the attendance page opens it (a tap
// beside it does not close it): Escape closes it unless the request is being sent, and the reason
// stops at its cap without scrambling what is typed.

#include "features/attendance/own/attendance_request_form_state.h"
#include "runtime/navigator.h"
#include "support/provider_test_support.h"
#include "support/page_host.h"

#include <QCoroTimer>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace vudar;
using namespace vudar::testing;
using namespace std::chrono_literals;
namespace json = boost::json;

namespace {

// A send that the ERP answers only after the test is over.
QCoro::Task<QString> slowSubmit(json::object)
{
    co_await QCoro::sleepFor(1h);
    co_return QStringLiteral("ERP đã nhận yêu cầu chấm công.");
}

QCoro::Task<> collect(QCoro::Task<QVariant> task, std::shared_ptr<std::optional<QVariant>> out)
{
    *out = co_await std::move(task);
}

struct Dialog {
    // Outlives the view, which binds to it.
    AttendanceRequestFormState form{{QStringLiteral("leave"), QStringLiteral("missed_checkin")}, QDate(2025, 3, 10), true,
                                    std::nullopt, slowSubmit};
    QmlHarness h;
    rt::Navigator *nav = nullptr;
    std::shared_ptr<std::optional<QVariant>> result = std::make_shared<std::optional<QVariant>>();
    std::optional<QCoro::Task<>> task;

    bool open()
    {
        if (!loadHostedPage(h, nullptr))
            return false;
        h.window()->requestActivate();
        if (!QTest::qWaitForWindowActive(h.window()))
            return false;
        nav = hostNavigator(h);
        if (!nav)
            return false;
        rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/AttendanceRequestDialog.qml")),
                                          {{QStringLiteral("form"), QVariant::fromValue<QObject *>(&form)}});
        rt::DialogOptions options;
        options.dismissible = false;
        task.emplace(collect(nav->showDialog(std::move(route), options), result));
        return pumpUntil([&] { return h.findObject(QStringLiteral("attendanceRequestReasonInput")) != nullptr; });
    }
    QQuickItem *reason() const { return h.find<QQuickItem>(QStringLiteral("attendanceRequestReasonInput")); }
};

} // namespace

class AttendanceRequestDialogTest : public QObject {
    Q_OBJECT

private slots:
    void escapeClosesUnlessSending_data()
    {
        QTest::addColumn<bool>("sending");
        QTest::newRow("idle") << false;
        QTest::newRow("sending") << true;
    }
    void escapeClosesUnlessSending()
    {
        QFETCH(bool, sending);
        Dialog d;
        QVERIFY2(d.open(), qPrintable(d.h.errors()));
        d.reason()->forceActiveFocus();
        if (sending) {
            d.form.setReason(QStringLiteral("Ốm"));
            d.form.send();
            QVERIFY(pumpUntil([&] { return d.form.sending(); }));
        }
        QTest::keyClick(d.h.window(), Qt::Key_Escape);
        if (sending) {
            pumpEvents();
            QVERIFY(!d.result->has_value());
            QVERIFY(d.nav->canPop());
        } else {
            QVERIFY(pumpUntil([&] { return d.result->has_value(); }));
            QCOMPARE(d.result->value(), QVariant());
            QVERIFY(!d.nav->canPop());
        }
        // A tap beside it never closes it.
        if (sending) {
            QTest::mouseClick(d.h.window(), Qt::LeftButton, {}, QPoint(5, 5));
            pumpEvents();
            QVERIFY(!d.result->has_value());
        }
    }

    // At the cap, what is typed after it is dropped and the cursor stays at the end.
    void reasonStopsAtItsCap()
    {
        Dialog d;
        QVERIFY2(d.open(), qPrintable(d.h.errors()));
        QQuickItem *reason = d.reason();
        reason->forceActiveFocus();
        const QString start = QString(AttendanceRequestFormState::reasonLimit - 2, u'a');
        reason->setProperty("text", start);
        reason->setProperty("cursorPosition", start.size());
        for (const QChar c : QStringLiteral("xyz!")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(d.h.window(), &press);
            QCoreApplication::sendEvent(d.h.window(), &release);
        }
        pumpEvents();
        const QString expected = start + QStringLiteral("xy");
        QCOMPARE(reason->property("text").toString(), expected);
        QCOMPARE(reason->property("cursorPosition").toInt(), AttendanceRequestFormState::reasonLimit);
        QCOMPARE(d.form.reason(), expected);
    }
};

QTEST_MAIN(AttendanceRequestDialogTest)
#include "attendance_request_dialog_test.moc"
