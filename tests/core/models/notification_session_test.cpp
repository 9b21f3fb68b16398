/*
 * Checks when two sign-in sessions count as the same one for notifications. The data function
 * describes pairs of sessions as optional specs, most of them one change away from a common base.
 * The test body turns the specs into sessions and compares the verdict of
 * isSameNotificationSession with the expected one.
 */
#include "core/models/notification_session.h"

#include "core/network/api_client_fixture.h"

#include <QtTest>

using namespace vudar;
using vudar::testing::makeSession;
using vudar::testing::SessionSpec;

// Needed for the two spec columns and their QFETCH calls; it has to stay at global scope.
Q_DECLARE_METATYPE(std::optional<SessionSpec>)

class NotificationSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameSession_data();
    void sameSession();
};

void NotificationSessionTest::sameSession_data()
{
    QTest::addColumn<std::optional<SessionSpec>>("first");
    QTest::addColumn<std::optional<SessionSpec>>("second");
    QTest::addColumn<bool>("same");

    const SessionSpec base{.generation = "gen-1"};
    // Copies the base, applies the change to the copy and wraps it for the column. The base stays
    // untouched, so changes do not carry over from one row to the next.
    const auto with = [&base](auto change) {
        SessionSpec spec = base;
        change(spec);
        return std::optional<SessionSpec>(spec);
    };
    QTest::newRow("equal values") << std::optional(base) << std::optional(base) << true;
    // Both tokens differ, yet the stored generation "gen-1" is equal on both sides, so a token
    // refresh keeps the session the same.
    QTest::newRow("new tokens, same generation")
        << std::optional(base) << with([](SessionSpec &s) { s.access = "acc-2"; s.refresh = "ref-2"; }) << true;
    QTest::newRow("second absent") << std::optional(base) << std::optional<SessionSpec>() << false;
    QTest::newRow("first absent") << std::optional<SessionSpec>() << std::optional(base) << false;
    QTest::newRow("other user") << std::optional(base) << with([](SessionSpec &s) { s.user = "43"; }) << false;
    QTest::newRow("other workspace") << std::optional(base) << with([](SessionSpec &s) { s.workspace = "2"; }) << false;
    QTest::newRow("other profile")
        << std::optional(base) << with([](SessionSpec &s) { s.profile = BackendProfile::company; }) << false;
    QTest::newRow("other generation") << std::optional(base) << with([](SessionSpec &s) { s.generation = "gen-2"; }) << false;
    QTest::newRow("other device") << std::optional(base) << with([](SessionSpec &s) { s.device = "dev-2"; }) << false;
    QTest::newRow("other role") << std::optional(base) << with([](SessionSpec &s) { s.role = "manager"; }) << false;
    // Without a stored generation it is derived from the access token.
    QTest::newRow("derived generation, new token")
        << with([](SessionSpec &s) { s.generation.reset(); })
        << with([](SessionSpec &s) { s.generation.reset(); s.access = "acc-2"; }) << false;
    // Both sides are equal here and the answer is still false: matching values do not help when
    // the user gives no valid identity.
    QTest::newRow("no valid identity")
        << with([](SessionSpec &s) { s.user = "x"; }) << with([](SessionSpec &s) { s.user = "x"; }) << false;
}

void NotificationSessionTest::sameSession()
{
    QFETCH(std::optional<SessionSpec>, first);
    QFETCH(std::optional<SessionSpec>, second);
    QFETCH(bool, same);
    // An empty spec becomes a null pointer, so the compared function must cope with null on either
    // side. Present specs go through separate makeSession calls, which makes the values decide.
    const AuthSessionPtr a = first ? makeSession(*first) : nullptr;
    const AuthSessionPtr b = second ? makeSession(*second) : nullptr;
    QCOMPARE(isSameNotificationSession(a, b), same);
}

QTEST_GUILESS_MAIN(NotificationSessionTest)
#include "notification_session_test.moc"
