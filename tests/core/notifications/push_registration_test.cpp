/*
 * Runs PushRegistration against a manual clock and scripted outcomes to check when it retries,
 * which token it sends and which states it reports. Harness supplies its callbacks: a refresh
 * loads a token, hands it to the registering call, and after a failure that canRetryRegistration
 * accepts, a timer is left on the clock. Time moves only through advance(), so waits of many
 * minutes are checked at once and to the second. The retry rule itself is also tested alone, from
 * a table of failures.
 */
#include "core/network/api_client.h"
#include "core/notifications/push_registration.h"
#include "support/wait_for_task.h"

#include <QtTest>

using namespace vudar;
using vudar::testing::waitForTask;

namespace {

QCoro::Task<std::optional<QString>> tokenOf(std::optional<QString> token)
{
    co_return token;
}

// A null pointer means success. Otherwise the exception is kept in the returned task and reaches
// whoever awaits it.
QCoro::Task<void> failWith(std::exception_ptr failure)
{
    if (failure)
        std::rethrow_exception(failure);
    co_return;
}

// The gate is taken by value so the coroutine's frame holds it while suspended. An attempt
// answered this way hangs until the test completes the gate.
QCoro::Task<void> waitOn(rt::Shared<void> gate)
{
    co_await gate;
}

// A registrar whose every call is recorded with the clock's time and answered by `outcome`.
struct Harness {
    // Declaration order matters in this struct: start and registration read the clock while being
    // initialised, so it comes first. The registration comes last and is destroyed first, before
    // the fields its callbacks use.
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    QList<qint64> calledAt; // seconds since the start
    QStringList tokens;
    QList<PushRegistrationState> states;
    // Failure is the default, and of a kind that is retried, so a fresh harness goes straight into
    // the waiting schedule.
    std::function<QCoro::Task<void>()> outcome = [] { return failWith(std::make_exception_ptr(rt::StateError("down"))); };
    std::optional<QString> loaded = QStringLiteral("token-a");
    const QDateTime start = clock->now();

    // The callbacks capture this, so a Harness must stay where it was built and not be copied or
    // moved.
    PushRegistration registration{
        [this] { return tokenOf(loaded); },
        [this](QString token) {
            // Recorded before the outcome is awaited, so attempts that fail or hang are counted
            // too, at the time they began.
            calledAt << start.secsTo(clock->now());
            tokens << token;
            // Looked up anew at each call, which lets a test replace the outcome between attempts.
            return outcome();
        },
        [this](PushRegistrationState state) { states << state; },
        canRetryRegistration,
        PushRegistration::standardDelays(),
        clock};

    void advance(int seconds) { clock->advance(std::chrono::seconds(seconds)); }
};

} // namespace

class PushRegistrationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void backsOffAndResetsAfterSuccess();
    void foldsRefreshesIntoOneMoreAttempt();
    void givenTokenServesTheNextAttemptOnly();
    void noTokenIsIdle();
    void retryTest_data();
    void retryTest();
    void stopEndsRetries();
};

void PushRegistrationTest::backsOffAndResetsAfterSuccess()
{
    Harness h;
    waitForTask(h.registration.refresh());
    QCOMPARE(h.states.last(), PushRegistrationState::retrying);
    // Each wait is passed one second short first: nothing may run early.
    for (int wait : {2, 5, 15, 60, 300, 900, 900}) {
        const qsizetype before = h.calledAt.size();
        h.advance(wait - 1);
        QCOMPARE(h.calledAt.size(), before);
        h.advance(1);
        QCOMPARE(h.calledAt.size(), before + 1);
    }
    // Running sums of the waits after the first call at 0: 2, 2+5=7, 7+15=22, 22+60=82, and so on.
    QCOMPARE(h.calledAt, (QList<qint64>{0, 2, 7, 22, 82, 382, 1282, 2182}));
    // Eight calls have failed, yet the count stops at 5. Counted from 0, that is the position of
    // the 900 second wait.
    QCOMPARE(h.registration.attemptCount(), 5);

    h.outcome = [] { return failWith(nullptr); };
    h.advance(900);
    QCOMPARE(h.states.last(), PushRegistrationState::registered);
    QCOMPARE(h.registration.attemptCount(), 0);
    QCOMPARE(h.clock->pendingTimers(), 0);

    // After a success the next failure must wait 2 seconds again, not 900.
    h.outcome = [] { return failWith(std::make_exception_ptr(rt::StateError("down"))); };
    waitForTask(h.registration.refresh());
    const qint64 failedAt = h.calledAt.last();
    h.advance(2);
    QCOMPARE(h.calledAt.last(), failedAt + 2);
}

void PushRegistrationTest::foldsRefreshesIntoOneMoreAttempt()
{
    Harness h;
    rt::Completer<void> gate;
    h.outcome = [&gate] { return waitOn(gate.shared()); };
    // The first refresh starts its call at once and hangs on the gate. The two that follow find it
    // running and start no call of their own.
    QCoro::Task<void> first = h.registration.refresh();
    QCoro::Task<void> second = h.registration.refresh();
    QCoro::Task<void> third = h.registration.refresh();
    QCOMPARE(h.calledAt.size(), 1);
    rt::Completer<void> gate2;
    // Set before the gate opens, because the follow-up attempt begins as soon as the first one
    // ends. Replacing the function does not disturb the hanging attempt, since waitOn() holds its
    // own handle to the gate.
    h.outcome = [&gate2] { return waitOn(gate2.shared()); };
    gate.complete();
    // All three tasks must finish while gate2 is still closed, so a folded refresh does not wait
    // for the follow-up attempt's result.
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    waitForTask(std::move(third));
    QCOMPARE(h.calledAt.size(), 2);
    gate2.complete();
    // The event loop may have to turn before the resumed attempt reports its state. The count
    // after it shows that two folded refreshes led to one extra call, not two.
    QTRY_COMPARE(h.states.last(), PushRegistrationState::registered);
    QCOMPARE(h.calledAt.size(), 2);
}

void PushRegistrationTest::givenTokenServesTheNextAttemptOnly()
{
    Harness h;
    h.outcome = [] { return failWith(nullptr); };
    waitForTask(h.registration.refresh(QStringLiteral("token-b")));
    waitForTask(h.registration.refresh());
    // An empty token counts as none given, so the loader's "token-a" is sent.
    waitForTask(h.registration.refresh(QString()));
    QCOMPARE(h.tokens, (QStringList{"token-b", "token-a", "token-a"}));
}

void PushRegistrationTest::noTokenIsIdle()
{
    Harness h;
    // With nothing from the loader the attempt ends idle, even though a token was handed in.
    h.loaded.reset();
    waitForTask(h.registration.refresh(QStringLiteral("token-b")));
    QCOMPARE(h.states, (QList<PushRegistrationState>{PushRegistrationState::registering, PushRegistrationState::idle}));
    QVERIFY(h.tokens.isEmpty());
    // The given token was used up by the attempt that found nothing to register.
    h.loaded = QStringLiteral("token-a");
    h.outcome = [] { return failWith(nullptr); };
    waitForTask(h.registration.refresh());
    QCOMPARE(h.tokens, QStringList{"token-a"});
}

void PushRegistrationTest::retryTest_data()
{
    QTest::addColumn<int>("kind"); // 0 plain failure, 1 HTTP answer, 2 conflict, 3 other error
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("retry");
    // A refused request such as 422 or 401 is final, while a 500 or no answer at all may pass with
    // time.
    QTest::newRow("422 answer") << 1 << 422 << "" << false;
    QTest::newRow("500 answer") << 1 << 500 << "" << true;
    QTest::newRow("401 answer") << 1 << 401 << "" << false;
    QTest::newRow("no answer") << 1 << 0 << "" << true;
    QTest::newRow("403 failure") << 0 << 403 << "" << false;
    // The code overrides the status: a plain 403 is final, but with this code it is retried.
    QTest::newRow("recoverable 403") << 0 << 403 << "secure_storage_unavailable" << true;
    QTest::newRow("failure without status") << 0 << 0 << "" << true;
    QTest::newRow("attendance conflict") << 2 << 409 << "" << false;
    QTest::newRow("token not ready") << 3 << 0 << "" << true;
}

void PushRegistrationTest::retryTest()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(bool, retry);
    std::exception_ptr failure;
    // Status 0 in the table stands for no status at all, as an empty code stands for no code.
    const std::optional<int> given = status ? std::optional<int>(status) : std::nullopt;
    const std::optional<QString> givenCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    if (kind == 0) {
        failure = std::make_exception_ptr(ApiFailure(QStringLiteral("x"), given, givenCode));
    } else if (kind == 1) {
        HttpError error;
        error.status = given;
        failure = std::make_exception_ptr(HttpException(error));
    } else if (kind == 2) {
        failure = std::make_exception_ptr(DirectorAttendanceRegistrationConflict());
    } else {
        failure = std::make_exception_ptr(rt::StateError(QStringLiteral("FCM_TOKEN_NOT_READY")));
    }
    QCOMPARE(canRetryRegistration(failure), retry);
}

void PushRegistrationTest::stopEndsRetries()
{
    Harness h;
    // A failure that cannot be retried ends in unavailable and must leave no timer behind.
    h.outcome = [] { return failWith(std::make_exception_ptr(ApiFailure(QStringLiteral("x"), 422))); };
    waitForTask(h.registration.refresh());
    QCOMPARE(h.states.last(), PushRegistrationState::unavailable);
    QCOMPARE(h.clock->pendingTimers(), 0);

    h.outcome = [] { return failWith(std::make_exception_ptr(rt::StateError("down"))); };
    waitForTask(h.registration.refresh());
    QCOMPARE(h.clock->pendingTimers(), 1);
    waitForTask(h.registration.stop());
    QCOMPARE(h.clock->pendingTimers(), 0);
    // An hour is longer than the longest wait of 900 seconds, so a retry that outlived stop()
    // would show up here. A refresh after stop() makes no call either, and the total stays at 2.
    h.advance(3600);
    waitForTask(h.registration.refresh());
    QCOMPARE(h.calledAt.size(), 2);
}

// This main provides the core application and event loop that QTRY_COMPARE needs.
QTEST_GUILESS_MAIN(PushRegistrationTest)
#include "push_registration_test.moc"
