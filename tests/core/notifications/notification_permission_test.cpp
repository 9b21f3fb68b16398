/*
 * Checks how the platform's authorisation becomes a status and what happens when reads or prompts
 * overlap. The probe publishes the result of its newest read, and the prompt lets simultaneous
 * callers share one question. Completers act as gates: a coroutine stays suspended on its gate
 * until the test opens it, which fixes the order in which overlapping calls finish.
 */
#include "core/notifications/notification_permission.h"
#include "support/wait_for_task.h"

#include <QtTest>

using namespace vudar;
using vudar::testing::waitForTask;

namespace {

// Holds the gate by value, so the waiting coroutine keeps its own handle on it.
QCoro::Task<PushPermissionStatus> waitThenAnswer(rt::Shared<void> gate, PushPermissionStatus status)
{
    co_await gate;
    co_return status;
}

// The unreachable co_return makes this a coroutine, so the error is kept in the task and surfaces
// when it is awaited, not when the function is called.
QCoro::Task<PushPermissionStatus> failing()
{
    throw rt::StateError(QStringLiteral("settings unreadable"));
    co_return PushPermissionStatus::enabled;
}

QCoro::Task<PushPermissionStatus> now(PushPermissionStatus status)
{
    co_return status;
}

} // namespace

class NotificationPermissionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mapsAuthorisation();
    void onlyTheNewestReadPublishes_data();
    void onlyTheNewestReadPublishes();
    void aFailedReadIsUnavailable();
    void promptsOnceAtATime();
    void doesNotAskWhenAlreadyDecided();
};

// Provisional authorisation counts as enabled, and an undecided one stays distinct from a refusal
// so that the user can still be asked.
void NotificationPermissionTest::mapsAuthorisation()
{
    QCOMPARE(resolvePushPermissionStatus(PushAuthorizationState::provisional), PushPermissionStatus::enabled);
    QCOMPARE(resolvePushPermissionStatus(PushAuthorizationState::notDetermined), PushPermissionStatus::notRequested);
    QCOMPARE(resolvePushPermissionStatus(PushAuthorizationState::deniedPermanently), PushPermissionStatus::denied);
}

void NotificationPermissionTest::onlyTheNewestReadPublishes_data()
{
    QTest::addColumn<bool>("secondFirst");
    QTest::addColumn<int>("firstResult");
    QTest::newRow("the second completed first") << true << int(PushPermissionStatus::denied);
    QTest::newRow("the second still running") << false << int(PushPermissionStatus::unavailable);
}

// The first read would answer enabled but is outdated once the second starts. If the second has
// finished, the first caller receives its denied; if it is still running, the first caller gets
// unavailable. In both cases denied is the one value published.
void NotificationPermissionTest::onlyTheNewestReadPublishes()
{
    QFETCH(bool, secondFirst);
    QFETCH(int, firstResult);
    NotificationPermissionProbe probe;
    QList<PushPermissionStatus> published;
    const auto sink = [&published](PushPermissionStatus s) { published << s; };
    rt::Completer<void> firstGate, secondGate;
    const PermissionRead firstRead = [&firstGate] { return waitThenAnswer(firstGate.shared(), PushPermissionStatus::enabled); };
    const PermissionRead secondRead = [&secondGate] { return waitThenAnswer(secondGate.shared(), PushPermissionStatus::denied); };
    // QCoro tasks start at once and run to their first suspension, so both reads are under way
    // before either gate opens.
    QCoro::Task<PushPermissionStatus> first = probe.refresh(firstRead, sink);
    QCoro::Task<PushPermissionStatus> second = probe.refresh(secondRead, sink);
    if (secondFirst)
        secondGate.complete();
    firstGate.complete();
    QCOMPARE(int(waitForTask(std::move(first))), firstResult);
    secondGate.complete();
    QCOMPARE(waitForTask(std::move(second)), PushPermissionStatus::denied);
    QCOMPARE(published, QList<PushPermissionStatus>{PushPermissionStatus::denied});
}

// A read that throws does not throw at the caller: it turns into unavailable, which is published
// like any other result.
void NotificationPermissionTest::aFailedReadIsUnavailable()
{
    NotificationPermissionProbe probe;
    QList<PushPermissionStatus> published;
    QCOMPARE(waitForTask(probe.refresh(failing, [&published](PushPermissionStatus s) { published << s; })),
             PushPermissionStatus::unavailable);
    QCOMPARE(published, QList<PushPermissionStatus>{PushPermissionStatus::unavailable});
}

void NotificationPermissionTest::promptsOnceAtATime()
{
    NotificationPermissionPrompt prompt;
    int asked = 0;
    rt::Completer<void> answered;
    const PermissionRead read = [] { return now(PushPermissionStatus::notRequested); };
    const PermissionRead ask = [&asked, &answered] {
        ++asked;
        return waitThenAnswer(answered.shared(), PushPermissionStatus::enabled);
    };
    // Both requests are made before the answer arrives. The second joins the prompt that is
    // already open, so ask runs once and both callers get its enabled.
    QCoro::Task<PushPermissionStatus> first = prompt.request({}, read, ask);
    QCoro::Task<PushPermissionStatus> second = prompt.request({}, read, ask);
    answered.complete();
    QCOMPARE(waitForTask(std::move(first)), PushPermissionStatus::enabled);
    QCOMPARE(waitForTask(std::move(second)), PushPermissionStatus::enabled);
    QCOMPARE(asked, 1);
}

// The read comes first: a denied there is returned as it stands, and ask is not run.
void NotificationPermissionTest::doesNotAskWhenAlreadyDecided()
{
    NotificationPermissionPrompt prompt;
    int asked = 0;
    const PermissionRead ask = [&asked] {
        ++asked;
        return now(PushPermissionStatus::enabled);
    };
    QCOMPARE(waitForTask(prompt.request({}, [] { return now(PushPermissionStatus::denied); }, ask)),
             PushPermissionStatus::denied);
    QCOMPARE(asked, 0);
}

QTEST_GUILESS_MAIN(NotificationPermissionTest)
#include "notification_permission_test.moc"
