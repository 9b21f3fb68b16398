// Building realtime events from frames and the routing questions listeners ask them.

#include "core/network/realtime_event.h"
#include "runtime/errors.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/parser.hpp>

#include <memory>
#include <optional>

using namespace vudar;
namespace json = boost::json;

namespace {

// Parses the text into Boost.JSON's default storage and uses the one-argument fromJson, so the
// event holds no RealtimeFrame. That makes it the plain reference that
// keepsTheBlockItWasParsedInto compares against.
RealtimeEvent eventOf(const char *frame)
{
    return RealtimeEvent::fromJson(json::parse(frame).as_object());
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data", so the two
// names of a pair must change together, as must the column names and the QFETCH variables.
class RealtimeEventTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty id column means that id() must return an empty string when the frame carries no id.
    void readsTypeIdAndPayload_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");

        QTest::newRow("type and numeric id") << R"({"type":"message.created","id":42})" << "message.created" << "42";
        QTest::newRow("event and event_id") << R"({"event":"Lead.Updated","event_id":"e-9"})" << "Lead.Updated" << "e-9";
        QTest::newRow("type wins over event") << R"({"type":"a","event":"b","id":"1","event_id":"2"})" << "a" << "1";
        // A null "type" counts as absent, so the lookup moves on to "event".
        QTest::newRow("null type falls back to event") << R"({"type":null,"event":"b"})" << "b" << "";
        QTest::newRow("neither") << R"({"data":{}})" << "unknown" << "";
        // The bare type "conversation" is replaced by "event_type", here giving "closed"; with no
        // "event_type" it becomes "conversation_updated".
        QTest::newRow("conversation takes event_type") << R"({"type":"conversation","event_type":"closed"})" << "closed" << "";
        QTest::newRow("conversation without event_type") << R"({"type":"conversation"})" << "conversation_updated" << "";
        // The rename needs an exact match, and type() returns the text with its padding intact.
        QTest::newRow("padded conversation is not renamed") << R"({"type":" conversation"})" << " conversation" << "";
        // A number's kind survives the conversion to text: the integer 42 gives "42", while the
        // real 5.0 must not shrink to "5".
        QTest::newRow("real id keeps its fraction") << R"({"type":"x","id":5.0})" << "x" << "5.0";
    }
    void readsTypeIdAndPayload()
    {
        QFETCH(QString, frame);
        QFETCH(QString, type);
        QFETCH(QString, id);
        // The temporary from toUtf8() lives until the end of this statement, so the pointer stays
        // valid for the whole parse.
        const RealtimeEvent event = eventOf(frame.toUtf8().constData());
        QCOMPARE(event.type(), type);
        QCOMPARE(event.id(), id);
        QVERIFY(!event.payload().contains("type"));
        QVERIFY(!event.payload().contains("data"));
    }

    void mergesDataOverTopLevel()
    {
        const RealtimeEvent event = eventOf(
            R"({"type":"message.new","id":3,"event":"e","event_type":"t","conversation_id":"99","data":{"conversation_id":"  12 ","text":"hi","type":"inner"}})");
        // The value inside "data" replaces the top-level "99". The getter trims it to "12", while
        // the payload compared below still holds "  12 ".
        QCOMPARE(event.conversationId(), QStringLiteral("12"));
        const json::object expected = json::parse(
            R"({"id":3,"event":"e","event_type":"t","conversation_id":"  12 ","text":"hi"})").as_object();
        // Object equality ignores key order. Neither the outer "type" nor the "inner" one from
        // "data" may remain, but "event" and "event_type" do.
        QCOMPARE(event.payload(), expected);
    }

    // A received frame is parsed into a block its event keeps: the event reads the same as one made
    // from the plain tree, its copies outlive everything else that held the block, and the tree is
    // released with the block rather than member by member.
    void keepsTheBlockItWasParsedInto_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("merged data") << R"({"type":"message.new","id":3,"conversation_id":"99","data":{"conversation_id":"  12 ","text":"hi"}})";
        QTest::newRow("no data") << R"({"type":"lead.updated","event_id":"e-9","lead":{"name":"Nguyễn Văn An"}})";
        QTest::newRow("larger than the first block")
            << QStringLiteral(R"({"type":"message.new","id":4,"data":{"text":"%1","tags":["a","b","c"]}})").arg(QString(3000, u'x'));
    }
    void keepsTheBlockItWasParsedInto()
    {
        QFETCH(QString, frame);
        const QByteArray text = frame.toUtf8();
        std::optional<RealtimeEvent> copy;
        {
            auto memory = std::make_shared<RealtimeFrame>();
            json::parser parser;
            // The storage has to be set before writing, because the parser builds the tree in
            // whatever storage it holds at that point.
            parser.reset(memory->storage());
            parser.write(text.constData(), std::size_t(text.size()));
            // Moving the object keeps its storage, so the tree stays in the block; a copy here
            // could land in the default storage instead.
            json::object tree = std::move(parser.release().as_object());
            // The type must be read before the tree is moved into fromJson. Each row therefore
            // needs a string "type" at the top level.
            const QString type = QString::fromUtf8(tree.at("type").as_string().c_str());
            const RealtimeEvent event = RealtimeEvent::fromJson(std::move(tree), type, std::move(memory));
            // The copy is the sole survivor of this scope: the parser, the tree, the original
            // event and the local pointer are all gone before the checks run.
            copy = event;
        }
        // Default storage would fail this, since its deallocation is not trivial. The payload's
        // storage pointer also holds no reference count, so the event itself has to keep the block
        // alive.
        QVERIFY(copy->payload().storage().is_not_shared_and_deallocate_is_trivial());
        QCOMPARE(*copy, eventOf(text.constData()));
    }

    // Only a wrong kind of "data" is refused; an absent or empty one is accepted, as the rows of
    // readsTypeIdAndPayload show.
    void refusesDataThatIsNotAMap_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("list") << R"({"type":"x","data":[1]})";
        QTest::newRow("text") << R"({"type":"x","data":"a"})";
    }
    void refusesDataThatIsNotAMap()
    {
        QFETCH(QString, frame);
        QVERIFY_THROWS_EXCEPTION(rt::FormatException, eventOf(frame.toUtf8().constData()));
    }

    void routes_data()
    {
        QTest::addColumn<QString>("frame");
        // messages, inbox, vudar, notifications, dashboard, internal, resync
        QTest::addColumn<QString>("routes");

        QTest::newRow("message") << R"({"type":"message.created"})" << "MIxNDxx";
        QTest::newRow("comment") << R"({"type":"page_comment"})" << "MIxNDxx";
        // Routing looks at the renamed type: "conversation.assigned" reaches the inbox, while
        // "closed" in the next row matches nothing.
        QTest::newRow("conversation") << R"({"type":"conversation","event_type":"conversation.assigned"})" << "xIxNDxx";
        QTest::newRow("conversation renamed to no word") << R"({"type":"conversation","event_type":"closed"})" << "xxxxxxx";
        QTest::newRow("customer") << R"({"type":"customer.updated"})" << "xIVNDxx";
        QTest::newRow("assignment") << R"({"type":"assignment"})" << "xIxNDxx";
        QTest::newRow("inbox_stage") << R"({"type":"inbox_stage.changed"})" << "xIVNDxx";
        // Routing ignores case and surrounding spaces, unlike type(), which returns the text as
        // received.
        QTest::newRow("lead from event in mixed case") << R"({"event":"  LEAD.Updated "})" << "xxVNDxx";
        QTest::newRow("contact") << R"({"type":"contact"})" << "xxVNDxx";
        QTest::newRow("delivery") << R"({"type":"delivery.failed"})" << "xxxNxxx";
        QTest::newRow("unknown") << R"({"id":1})" << "xxxxxxx";
        QTest::newRow("internal updated padded") << R"({"type":"  Internal.Room.UPDATED "})" << "xxxNxTx";
        QTest::newRow("internal ready") << R"({"type":"internal.room.ready"})" << "xxxNxTx";
        // The "internal." prefix is not enough: the type must also end in the expected word, so a
        // trailing ".v2" routes nowhere.
        QTest::newRow("internal prefix only") << R"({"type":"internal.room.updated.v2"})" << "xxxxxxx";
        QTest::newRow("ready resync true") << R"({"type":"ready","resync_required":true})" << "MIVNDxR";
        QTest::newRow("ready resync text 1") << R"({"type":"ready","resync_required":"1"})" << "MIVNDxR";
        // The flag is found after "data" has been merged into the payload. True, "1" and 1 count
        // as set, but the text "true" does not.
        QTest::newRow("ready resync integer 1") << R"({"type":"ready","data":{"resync_required":1}})" << "MIVNDxR";
        QTest::newRow("ready resync false") << R"({"type":"ready","resync_required":false})" << "xxxxxxx";
        QTest::newRow("ready resync text true") << R"({"type":"ready","resync_required":"true"})" << "xxxxxxx";
        QTest::newRow("resync on another type") << R"({"type":"readyish","resync_required":true})" << "xxxxxxx";
    }
    void routes()
    {
        QFETCH(QString, frame);
        QFETCH(QString, routes);
        const RealtimeEvent event = eventOf(frame.toUtf8().constData());
        // Starting from an empty QString makes each + append a character; without it the first two
        // would be added as integers. The order of the calls must match the letter positions in
        // the routes column.
        const QString actual = QString() + (event.affectsMessages() ? u'M' : u'x') + (event.affectsInbox() ? u'I' : u'x') +
                               (event.affectsVudar() ? u'V' : u'x') + (event.affectsNotifications() ? u'N' : u'x') +
                               (event.affectsDashboard() ? u'D' : u'x') + (event.affectsInternal() ? u'T' : u'x') +
                               (event.requiresResync() ? u'R' : u'x');
        QCOMPARE(actual, routes);
    }

    // An event built locally must route like a received "ready" frame with its resync flag set,
    // leaving internal listeners out.
    void madeUpResyncIsReadyWithoutId()
    {
        const RealtimeEvent event = RealtimeEvent::resync();
        QVERIFY(event.id().isEmpty());
        QCOMPARE(event.type(), QStringLiteral("ready"));
        QVERIFY(event.requiresResync());
        QVERIFY(event.affectsInbox() && event.affectsVudar() && event.affectsNotifications());
        QVERIFY(!event.affectsInternal());
    }

    void audienceText()
    {
        // The text carries the enum's name before the enumerator, not the enumerator alone.
        QCOMPARE(realtimeAudienceText(RealtimeAudience::crm), QStringLiteral("RealtimeAudience.crm"));
        QCOMPARE(realtimeAudienceText(RealtimeAudience::room), QStringLiteral("RealtimeAudience.room"));
        QCOMPARE(realtimeAudienceText(RealtimeAudience::crmAndRoom), QStringLiteral("RealtimeAudience.crmAndRoom"));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include has to follow
// the class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(RealtimeEventTest)
#include "realtime_event_test.moc"
