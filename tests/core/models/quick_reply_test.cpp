/*
 * Checks how QuickReply reads its JSON record: the defaults of an empty object, the lenient
 * reading of numbers and flags, and the plain text fields. The tests parse through the shared
 * parseRecord helper and compare single members of the result.
 */
#include "core/models/quick_reply.h"

#include "record_test_util.h"

#include <QtTest>

using namespace vudar;

class QuickReplyTest : public QObject {
    Q_OBJECT

private slots:
    // An empty object must parse without error. Most members fall back to a usable value, such as
    // version 1 and scope "personal", while groupName stays absent instead of becoming an empty
    // text.
    void defaults()
    {
        const QuickReply reply = vudar::testing::parseRecord<QuickReply>("{}");
        QCOMPARE(reply.id, QString());
        QCOMPARE(reply.visibilityScope, QStringLiteral("personal"));
        QCOMPARE(reply.version, 1);
        QCOMPARE(reply.creatorName, QStringLiteral("Hệ thống"));
        QCOMPARE(reply.groupName, std::nullopt);
        QVERIFY(!reply.canEdit && !reply.canDelete && !reply.isFavorite && !reply.isPinned);
    }

    // Version is read leniently: " 3 " is trimmed to 3, 4.7 is cut to 4, and "v2" or null falls
    // back to 1. The bare creator names are streamed as QString, which is what their column holds.
    void fields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<bool>("canEdit");
        QTest::addColumn<QString>("creatorName");
        QTest::newRow("version text") << QByteArray(R"({"version":" 3 ","can_edit":"YES"})") << qint64(3) << true << "Hệ thống";
        QTest::newRow("version not a number") << QByteArray(R"({"version":"v2","can_edit":1})") << qint64(1) << true << "Hệ thống";
        // can_edit is 1.0 here and reads as false, although the integer 1 in the row above reads
        // as true: Boost.JSON keeps doubles and integers apart.
        QTest::newRow("version real") << QByteArray(R"({"version":4.7,"can_edit":1.0})") << qint64(4) << false << "Hệ thống";
        QTest::newRow("version null") << QByteArray(R"({"version":null,"creator_name":"Chi"})") << qint64(1) << false << "Chi";
    }

    void fields()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, version);
        QFETCH(bool, canEdit);
        QFETCH(QString, creatorName);
        const QuickReply reply = vudar::testing::parseRecord<QuickReply>(json);
        QCOMPARE(reply.version, version);
        QCOMPARE(reply.canEdit, canEdit);
        QCOMPARE(reply.creatorName, creatorName);
    }

    void texts()
    {
        // The numeric id and created_by must come out as the texts "8" and "15". The flags mix a
        // real true with the texts "true" and "no".
        const QuickReply reply = vudar::testing::parseRecord<QuickReply>(
            R"({"id":8,"shortcut":"/chao","title":"Chào","body":"Xin chào anh/chị","visibility_scope":"team",
                "group_name":"Mở đầu","created_by":15,"is_favorite":true,"is_pinned":"true","can_delete":"no"})");
        QCOMPARE(reply.id, QStringLiteral("8"));
        QCOMPARE(reply.shortcut, QStringLiteral("/chao"));
        QCOMPARE(reply.body, QStringLiteral("Xin chào anh/chị"));
        QCOMPARE(reply.visibilityScope, QStringLiteral("team"));
        QCOMPARE(reply.groupName, QStringLiteral("Mở đầu"));
        QCOMPARE(reply.createdBy, QStringLiteral("15"));
        QVERIFY(reply.isFavorite && reply.isPinned && !reply.canDelete);
    }
};

QTEST_GUILESS_MAIN(QuickReplyTest)
#include "quick_reply_test.moc"
