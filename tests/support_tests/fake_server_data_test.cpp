// The fake server's sample data: the same seed, size and time anchor give the same data, and a broken seed
// is reported rather than served half-built.

#include "support/fake_server/demo_data.h"

#include <QTemporaryDir>
#include <QTest>

#include <boost/json/serialize.hpp>

#include <stdexcept>

using namespace vudar::testing::demo;
namespace json = boost::json;

namespace {

const QDateTime kAnchor = QDateTime::fromString(QStringLiteral("2025-03-14T02:30:00Z"), Qt::ISODate);

json::object seed()
{
    return DemoData::loadSeed(QStringLiteral(VUDAR_FAKE_SERVER_SEED));
}

// Everything the server would answer from the data, as one text.
std::string everything(DemoData &data)
{
    json::array all;
    for (ConversationRow &row : data.conversations) {
        all.push_back(data.conversationRecord(row, kAnchor));
        for (const json::object &message : data.messages(row))
            all.push_back(message);
    }
    for (const LeadRow &lead : data.leads)
        all.push_back(data.leadRecord(lead));
    for (const auto *feeds : {&data.notifications, &data.internalNotifications, &data.attendanceEvents}) {
        for (const DemoUser &user : data.users)
            for (const json::object &item : feeds->value(user.id))
                all.push_back(item);
    }
    for (const json::object &item : data.bell)
        all.push_back(item);
    for (const ZaloThreadRow &thread : data.zaloThreads)
        for (const json::object &message : thread.messages)
            all.push_back(message);
    return json::serialize(all);
}

} // namespace

class FakeServerDataTest : public QObject {
    Q_OBJECT

private slots:
    void sameSeedSizeAndAnchorGiveTheSameData()
    {
        DemoData first = DemoData::generate(seed(), {300, kAnchor});
        DemoData second = DemoData::generate(seed(), {300, kAnchor});
        QCOMPARE(everything(first), everything(second));
        DemoData later = DemoData::generate(seed(), {300, kAnchor.addDays(1)});
        QVERIFY(everything(first) != everything(later));
    }

    void conversationsSpanTheWeekBeforeTheAnchor_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("the demo's few hundred") << 300;
        QTest::newRow("a benchmark's ten thousand") << 10000;
    }
    void conversationsSpanTheWeekBeforeTheAnchor()
    {
        QFETCH(int, count);
        DemoData data = DemoData::generate(seed(), {count, kAnchor});
        QCOMPARE(int(data.conversations.size()), count);
        QSet<QString> ids;
        for (std::size_t i = 0; i < data.conversations.size(); ++i) {
            ConversationRow &row = data.conversations[i];
            ids.insert(row.id);
            QVERIFY(row.lastAt <= kAnchor && row.lastAt > kAnchor.addDays(-8));
            QVERIFY(row.createdAt <= row.lastAt);
            if (i > 0)
                QVERIFY(data.conversations[i - 1].lastAt >= row.lastAt);
            // The row's preview is its last message.
            if (i % 97 == 0)
                QCOMPARE(data.messages(row).back().at("text"), json::value(jsonText(row.lastMessage)));
        }
        QCOMPARE(int(ids.size()), count);
        QVERIFY(!data.leads.empty());
    }

    void aBrokenSeedIsReported_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no users") << "users" << R"(the demo seed is malformed: "users" is missing)";
        QTest::newRow("no messages to say") << "inbound" << R"(the demo seed is malformed: "inbound" is missing)";
    }
    void aBrokenSeedIsReported()
    {
        QFETCH(QString, removed);
        QFETCH(QString, reason);
        json::object broken = seed();
        broken.erase(removed.toStdString());
        try {
            DemoData::generate(broken, {10, kAnchor});
            QFAIL("a broken seed was accepted");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), reason);
        }
    }

    void anUnreadableSeedNamesItsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("seed.json"));
        try {
            DemoData::loadSeed(path);
            QFAIL("a missing seed was read");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
        }
    }
};

QTEST_GUILESS_MAIN(FakeServerDataTest)
#include "fake_server_data_test.moc"
