// The deep-link source: which links reach the screens, the launching link, the stream of later ones.

#include "core/config/backend_profile.h"
#include "core/platform/app_links.h"

#include <QtTest>

using namespace vudar;

// Feeds links to fresh AppLinks objects and checks both ways in: deliver() for links that arrive
// while the program runs, and setInitialLink() for the one that started it. Both must accept and
// refuse the same links. A launching link can be read repeatedly through initialLink() but taken
// once by the handler it is for, while a delivered link goes to the current listeners and is not
// kept.
class AppLinksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyLinksTheApplicationActsOnGetThrough_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("accepted");
        const QString company = BackendProfile::company.host();
        QTest::newRow("sign-in return") << "zovirileads://auth?code=abc&state=xyz" << true;
        QTest::newRow("sign-in return with a slash") << "zovirileads://auth/?code=abc&state=xyz" << true;
        QTest::newRow("sign-in error") << "zovirileads://auth?error=access_denied" << true;
        QTest::newRow("sign-in return on a path") << "zovirileads://auth/other?code=abc" << false;
        QTest::newRow("sign-in return with a port") << "zovirileads://auth:99?code=abc" << false;
        QTest::newRow("sign-in return with user information") << "zovirileads://u@auth?code=abc" << false;
        QTest::newRow("push link") << "zovirileads://push?type=lead_created&lead_id=5&backend_profile=erp-vxrp" << true;
        // Unlike the push link above, this one is refused although its scheme and host are the
        // same, so the query decides too.
        QTest::newRow("push link of a personal Zalo") << "zovirileads://push?type=message_received&source=zalo_personal" << false;
        QTest::newRow("branch task push with a repeated key")
            << "zovirileads://push?type=internal.branch.task.assigned&task_id=1&task_id=2" << false;
        QTest::newRow("conversation on the web") << "https://" + company + "/inbox?conversation_id=12" << true;
        QTest::newRow("conversation on another host") << "https://example.net/inbox?conversation_id=12" << false;
        // Differs from the accepted web link by the zero alone: 12 passes, 012 does not.
        QTest::newRow("conversation with a leading zero") << "https://" + company + "/inbox?conversation_id=012" << false;
        QTest::newRow("another host of ours") << "zovirileads://settings" << false;
        QTest::newRow("another scheme") << "mailto:a@example.net" << false;
        QTest::newRow("relative") << "inbox?conversation_id=12" << false;
        // The prefix is 24 bytes long, so the whole link is 24 bytes over kMaxLinkBytes.
        QTest::newRow("too long") << "zovirileads://auth?code=" + QString(AppLinks::kMaxLinkBytes, u'a') << false;
    }
    void onlyLinksTheApplicationActsOnGetThrough()
    {
        QFETCH(QString, link);
        QFETCH(bool, accepted);
        AppLinks links;
        QList<QUrl> heard;
        const rt::Subscription subscription = links.listen([&heard](const QUrl &url) { heard << url; });
        const QUrl url(link);
        QCOMPARE(links.deliver(url), accepted);
        // A refused link must not reach the listener at all, and an accepted one must arrive
        // exactly once and unchanged.
        QCOMPARE(heard, accepted ? QList<QUrl>{url} : QList<QUrl>{});

        // A second object, so that the link delivered above cannot influence what the launching
        // link turns out to be.
        AppLinks launched;
        QCOMPARE(launched.setInitialLink(url), accepted);
        QCOMPARE(launched.initialLink(), accepted ? std::optional(url) : std::nullopt);
    }

    void theLaunchingLinkIsSetOnceAndStays()
    {
        AppLinks links;
        const QUrl first(QStringLiteral("zovirileads://auth?code=1"));
        QVERIFY(links.setInitialLink(first));
        // This link is valid in itself; it is refused only because a launching link is already
        // set.
        QVERIFY(!links.setInitialLink(QUrl(QStringLiteral("zovirileads://auth?code=2"))));
        QCOMPARE(links.initialLink(), std::optional(first));
        // Read twice on purpose: reading must not use the link up.
        QCOMPARE(links.initialLink(), std::optional(first));
    }

    // Each kind of launching link goes once to the handler it is for, whoever asks first.
    void theLaunchingLinkIsTakenOnceByItsHandler_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("signIn");
        QTest::newRow("sign-in return") << "zovirileads://auth?code=1" << true;
        QTest::newRow("push link") << "zovirileads://push?conversation_id=501" << false;
    }
    void theLaunchingLinkIsTakenOnceByItsHandler()
    {
        QFETCH(QString, link);
        QFETCH(bool, signIn);
        AppLinks links;
        QVERIFY(links.setInitialLink(QUrl(link)));
        // The other handler comes first (a push link started the program signed out, or a sign-in
        // link met a shell): it leaves the link alone.
        QCOMPARE(signIn ? links.takeInitialPushLink() : links.takeInitialSignInLink(), std::nullopt);
        QCOMPARE(signIn ? links.takeInitialSignInLink() : links.takeInitialPushLink(), std::optional(QUrl(link)));
        // Once taken, the link is gone for both takers, yet initialLink() below still reports it.
        QCOMPARE(links.takeInitialSignInLink(), std::nullopt);
        QCOMPARE(links.takeInitialPushLink(), std::nullopt);
        QCOMPARE(links.initialLink(), std::optional(QUrl(link)));
    }

    void laterLinksReachEveryListenerInOrder()
    {
        AppLinks links;
        QList<QUrl> signIn, shell;
        rt::Subscription a = links.listen([&signIn](const QUrl &url) { signIn << url; });
        rt::Subscription b = links.listen([&shell](const QUrl &url) { shell << url; });
        const QUrl one(QStringLiteral("zovirileads://auth?code=1"));
        const QUrl two(QStringLiteral("zovirileads://push?type=lead&lead_id=7"));
        links.deliver(one);
        // Cancelled between the two deliveries, so `one` reaches both lists and `two` only the
        // first.
        b.cancel();
        links.deliver(two);
        QCOMPARE(signIn, (QList<QUrl>{one, two}));
        QCOMPARE(shell, QList<QUrl>{one});
        // Delivered links do not become the launching link, even when none was set.
        QCOMPARE(links.initialLink(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(AppLinksTest)
#include "app_links_test.moc"
