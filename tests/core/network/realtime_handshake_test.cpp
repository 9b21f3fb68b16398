// Ticket answers turned into socket handshakes, and every refusal before a socket opens.

#include "core/config/app_config.h"
#include "core/network/realtime_handshake.h"
#include "runtime/errors.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
namespace json = boost::json;
using Kind = RealtimeHandshake::TicketKind;

// Every case is a literal answer passed to RealtimeHandshake's static builders, so no socket or
// server is involved. Qt Test runs each slot ending in _data before the slot of the same name and
// then calls that slot once per row. Accepted answers are checked through url, protocols and the
// authenticate frame, refused ones through the exact message of the exception.
class RealtimeHandshakeTest : public QObject {
    Q_OBJECT

    const AppConfig zoviri = AppConfig::fromEnvironment(BackendProfile::zoviri);
    // Both configurations are const and only read, so the order in which the slots run cannot
    // change a result.
    const AppConfig company = AppConfig::fromEnvironment(BackendProfile::company);

private Q_SLOTS:
    void zoviriTicketTravelsInTheAddress_data();
    void zoviriTicketTravelsInTheAddress();
    void companyInboxAuthenticatesWithTicketAndCursor();
    void inboxRefusals_data();
    void inboxRefusals();
    void internalRoomAccepted();
    void roomRefusals_data();
    void roomRefusals();
    void roomEnvelopeRefusals_data();
    void roomEnvelopeRefusals();
    void roomsAndDistributionNeedTheCompanyProfile();
    void branchRoomAccepted();
    void leadDistribution_data();
    void leadDistribution();
};


namespace {

// runLength counts only the characters after the dot. The whole ticket is longer by the prefix and
// the dot, which matters when a row is about total length rather than the run.
QString ticketOf(Kind kind, qsizetype runLength, QChar fill = u'a')
{
    return RealtimeHandshake::ticketPrefix(kind) + u'.' + QString(runLength, fill);
}

std::string s(const QString &text)
{
    return text.toStdString();
}

// The room calls take this fixed moment as their clock, so the expiry rows give the same result
// whatever the machine's time is.
const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);
const QString roomUrl = QStringLiteral("wss://erp.vxrp.vn/inbox-ws");

// A complete room answer that expires five minutes after now. Tests change one member at a time,
// so a refusal can be traced to that member. The types matter as well: the branch id is a JSON
// integer and the user id is a JSON string.
json::object roomData(const QString &ticket = ticketOf(Kind::internalRoom, 64))
{
    return json::object{{"protocol", "zoviri.internal.v1"},
                        {"ticket", s(ticket)},
                        {"expires_at", "2025-03-01T08:05:00Z"},
                        {"url", s(roomUrl)},
                        {"branch_internal_branch_id", 7},
                        {"user_id", "42"}};
}

json::value envelope(json::object data)
{
    return json::object{{"ok", true}, {"data", std::move(data)}};
}

// Turns a refusal into a comparable string. Only rt::FormatException counts as a refusal; any
// other exception leaves the slot and fails the test. The fixed text for a call that returns
// equals none of the expected messages, so a wrongly accepted answer shows up as a mismatch.
QString refusalOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const rt::FormatException &error) {
        return error.message();
    }
    return QStringLiteral("(accepted)");
}

} // namespace

void RealtimeHandshakeTest::zoviriTicketTravelsInTheAddress_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<QString>("url");

    // The answer has no url, so the address comes from the profile's own base.
    QTest::newRow("base address") << R"({"ticket":"t0k"})" << qint64(12)
                                  << "wss://api.zoviri.vn/api/v1/realtime?ticket=t0k&cursor=12";
    // Both signs have to be escaped: a bare & would end the ticket after "a+b" and start another
    // parameter. A null protocol counts as absent here, while an empty string is refused in
    // inboxRefusals.
    QTest::newRow("null protocol, given url") << R"({"ticket":"a+b&c","url":"wss://api.zoviri.vn/inbox-ws","protocol":null})"
                                              << qint64(0) << "wss://api.zoviri.vn/inbox-ws?ticket=a%2Bb%26c&cursor=0";
    QTest::newRow("negative cursor") << R"({"ticket":"t"})" << qint64(-1)
                                     << "wss://api.zoviri.vn/api/v1/realtime?ticket=t&cursor=0";
    // 2^53 is the first value past the accepted range and falls back to 0, as a negative cursor
    // does. The next row keeps 2^53 - 1, the largest integer a double holds without sharing it
    // with a neighbour.
    QTest::newRow("cursor 2^53") << R"({"ticket":"t"})" << qint64(9007199254740992LL)
                                 << "wss://api.zoviri.vn/api/v1/realtime?ticket=t&cursor=0";
    QTest::newRow("largest cursor") << R"({"ticket":"t"})" << qint64(9007199254740991LL)
                                    << "wss://api.zoviri.vn/api/v1/realtime?ticket=t&cursor=9007199254740991";
}
void RealtimeHandshakeTest::zoviriTicketTravelsInTheAddress()
{
    QFETCH(QString, answer);
    QFETCH(qint64, cursor);
    QFETCH(QString, url);
    const RealtimeHandshake h = RealtimeHandshake::fromTicket(zoviri, json::parse(s(answer)).as_object(), cursor);
    // The fully encoded form is compared because it keeps %2B and %26 visible as they are sent.
    QCOMPARE(h.url.toString(QUrl::FullyEncoded), url);
    // With the ticket already in the query there is no subprotocol to offer and no first frame to
    // send, so the text form of the frame is empty.
    QVERIFY(h.protocols.isEmpty());
    QVERIFY(!h.authenticateMessage);
    QVERIFY(h.authenticateText().isEmpty());
}

// On the company profile the ticket goes into the first frame, and the address stays without a
// query. The cursor passed in is 2^53, so the expected frame also shows the fallback to 0.
void RealtimeHandshakeTest::companyInboxAuthenticatesWithTicketAndCursor()
{
    const QString ticket = ticketOf(Kind::companyInbox, 890, u'Z');
    json::object answer{{"ticket", s(ticket)}, {"url", "wss://erp.vxrp.vn/inbox-ws"}, {"protocol", "zoviri.realtime.v2"}};
    const RealtimeHandshake h = RealtimeHandshake::fromTicket(company, answer, 9007199254740992LL);
    QCOMPARE(h.url, QUrl(QStringLiteral("wss://erp.vxrp.vn/inbox-ws")));
    QCOMPARE(h.protocols, QStringList{QStringLiteral("zoviri.realtime.v2")});
    // Members in this order: the server reads the frame as written.
    QCOMPARE(h.authenticateText(), QString::fromUtf8(R"({"type":"authenticate","ticket":"%1","cursor":0})").arg(ticket));
}

// The expected message depends on the kind of refusal. Bad ticket values, overlong tickets and
// wrong hosts, schemes or ports give the general one, a protocol on the zoviri profile gives its
// own, and the company profile's protocol, path and ticket format give the unavailable one.
void RealtimeHandshakeTest::inboxRefusals_data()
{
    QTest::addColumn<bool>("onCompany");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");

    const QString good = ticketOf(Kind::companyInbox, 200);
    const QString companyUrl = QString::fromUtf8(R"("url":"wss://erp.vxrp.vn/inbox-ws","protocol":"zoviri.realtime.v2")");
    // Builds an answer from a ticket and the remaining members, written without braces. Inside
    // this function the name hides the configuration member, and the first row also uses it for a
    // zoviri answer.
    auto company = [&](const QString &ticket, const QString &rest) {
        return QString::fromUtf8(R"({"ticket":"%1",%2})").arg(ticket, rest);
    };
    const QString invalid = RealtimeHandshake::invalidEndpointMessage;
    const QString unavailable = RealtimeHandshake::companyUnavailableMessage;

    QTest::newRow("zoviri 901 characters") << false << company(QString(901, u'x'), R"("url":null)") << invalid;
    // The prefix is the right one, yet the overlong ticket gets the general message, whereas the
    // run of 199 further down gets the unavailable one.
    QTest::newRow("company 901 characters") << true << company(ticketOf(Kind::companyInbox, 894), companyUrl) << invalid;
    QTest::newRow("no ticket") << false << R"({"url":"wss://api.zoviri.vn/api/v1/realtime"})" << invalid;
    QTest::newRow("empty ticket") << false << R"({"ticket":""})" << invalid;
    QTest::newRow("numeric ticket") << false << R"({"ticket":5})" << invalid;
    // This row and the next three each change one part of an address the zoviri profile accepts:
    // host, scheme, port or query.
    QTest::newRow("foreign host") << false << R"({"ticket":"t","url":"wss://evil.example/api/v1/realtime"})" << invalid;
    QTest::newRow("ws scheme") << false << R"({"ticket":"t","url":"ws://api.zoviri.vn/api/v1/realtime"})" << invalid;
    QTest::newRow("port 8443") << false << R"({"ticket":"t","url":"wss://api.zoviri.vn:8443/api/v1/realtime"})" << invalid;
    QTest::newRow("url with query") << false << R"({"ticket":"t","url":"wss://api.zoviri.vn/api/v1/realtime?x=1"})" << invalid;
    QTest::newRow("url not text") << false << R"({"ticket":"t","url":7})" << invalid;
    // Path and protocol are what the company profile expects, so the host alone decides the
    // message.
    QTest::newRow("other profile's host") << true << company(good, R"("url":"wss://api.zoviri.vn/inbox-ws","protocol":"zoviri.realtime.v2")") << invalid;
    QTest::newRow("zoviri with protocol") << false << R"({"ticket":"t","protocol":"zoviri.realtime.v2"})"
                                          << RealtimeHandshake::unsupportedSourceMessage;
    QTest::newRow("zoviri with empty protocol") << false << R"({"ticket":"t","protocol":""})"
                                                << RealtimeHandshake::unsupportedSourceMessage;
    QTest::newRow("company without protocol") << true << company(good, R"("url":"wss://erp.vxrp.vn/inbox-ws")") << unavailable;
    QTest::newRow("company older protocol") << true << company(good, R"("url":"wss://erp.vxrp.vn/inbox-ws","protocol":"zoviri.realtime.v1")") << unavailable;
    QTest::newRow("company realtime path") << true << company(good, R"("url":"wss://erp.vxrp.vn/api/v1/realtime","protocol":"zoviri.realtime.v2")") << unavailable;
    // Without a url the company answer is refused, unlike the zoviri answer, which is completed
    // from the base address.
    QTest::newRow("company default address") << true << company(good, R"("protocol":"zoviri.realtime.v2")") << unavailable;
    QTest::newRow("company room ticket") << true << company(ticketOf(Kind::internalRoom, 64), companyUrl) << unavailable;
    QTest::newRow("company run of 199") << true << company(ticketOf(Kind::companyInbox, 199), companyUrl) << unavailable;
    // The ticket used by the neighbouring rows plus one padding sign: the run has to be unpadded.
    QTest::newRow("company padded ticket") << true << company(good + u'=', companyUrl) << unavailable;
}
void RealtimeHandshakeTest::inboxRefusals()
{
    QFETCH(bool, onCompany);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    // Parsed outside refusalOf, so a typing error in a row's JSON fails the test instead of
    // passing for a refusal.
    const json::object map = json::parse(s(answer)).as_object();
    QCOMPARE(refusalOf([&] { RealtimeHandshake::fromTicket(onCompany ? company : zoviri, map, 0); }), message);
}

// Takes the accepted edges together. An explicit port 443 is allowed, and 15:00:01+07:00 is
// 08:00:01 UTC, one second after now. The run consists of hyphens, which belong to the permitted
// characters.
void RealtimeHandshakeTest::internalRoomAccepted()
{
    const QString ticket = ticketOf(Kind::internalRoom, 64, u'-');
    json::object data = roomData(ticket);
    data["url"] = "wss://erp.vxrp.vn:443/inbox-ws";
    data["expires_at"] = "2025-03-01T15:00:01+07:00";
    const RealtimeHandshake h = RealtimeHandshake::internalRoom(company, envelope(data), now);
    // Only the host is compared, which leaves open whether the explicit port stays in the address.
    QCOMPARE(h.url.host(), QStringLiteral("erp.vxrp.vn"));
    QCOMPARE(h.protocols, QStringList{QStringLiteral("zoviri.internal.v1")});
    // The room call takes no cursor, yet the frame still carries one, set to 0.
    QCOMPARE(h.authenticateText(), QString::fromUtf8(R"({"type":"authenticate","ticket":"%1","cursor":0})").arg(ticket));
}

void RealtimeHandshakeTest::roomRefusals_data()
{
    QTest::addColumn<bool>("branch");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("value"); // JSON; "-" removes the member
    QTest::addColumn<QString>("message");

    const QString unavailable = RealtimeHandshake::roomUnavailableMessage;
    const QString invalid = RealtimeHandshake::invalidRoomTicketMessage;
    // Both room kinds follow the same rules for these members, so the rows are produced twice. The
    // name prefix keeps the two sets apart in the test output.
    for (bool branch : {false, true}) {
        const char *k = branch ? "branch: " : "internal: ";
        // Creates the row and streams its first column; the caller adds member, value and message
        // in column order.
        auto row = [&](const char *name) -> QTestData & { return QTest::newRow((QByteArray(k) + name).constData()) << branch; };
        row("protocol missing") << "protocol" << "-" << unavailable;
        row("other protocol") << "protocol" << R"("zoviri.realtime.v2")" << unavailable;
        row("expiry without zone") << "expires_at" << R"("2025-03-01T08:05:00")" << invalid;
        row("expiry in the past") << "expires_at" << R"("2025-03-01T07:59:59Z")" << invalid;
        // The expiry has to lie strictly after now, so equality is already a refusal.
        row("expiry now") << "expires_at" << R"("2025-03-01T08:00:00Z")" << invalid;
        row("expiry not a date") << "expires_at" << R"("soon")" << invalid;
        // The raw string holds a JSON escape, so the parsed value ends in a real line break. A
        // pattern closed only by $ would still match it.
        row("expiry with a final line break") << "expires_at" << R"("2025-03-01T08:05:00Z\n")" << invalid;
        // The number is the same moment as the default expiry, in seconds since 1970, so its type
        // is the only reason for the refusal.
        row("expiry as number") << "expires_at" << "1740816300" << invalid;
        row("port 8443") << "url" << R"("wss://erp.vxrp.vn:8443/inbox-ws")" << invalid;
        row("ws scheme") << "url" << R"("ws://erp.vxrp.vn/inbox-ws")" << invalid;
        row("realtime path") << "url" << R"("wss://erp.vxrp.vn/api/v1/realtime")" << invalid;
        // The right host name is only the beginning of this one, so a comparison by prefix would
        // accept it.
        row("foreign host") << "url" << R"("wss://erp.vxrp.vn.evil.example/inbox-ws")" << invalid;
        row("url missing") << "url" << "-" << invalid;
        row("ticket 63") << "ticket" << QStringLiteral("\"%1\"").arg(ticketOf(branch ? Kind::branchRoom : Kind::internalRoom, 63)) << invalid;
        // Length and characters are fine here; only the prefix tells the two room kinds apart.
        row("ticket of the other room kind") << "ticket" << QStringLiteral("\"%1\"").arg(ticketOf(branch ? Kind::internalRoom : Kind::branchRoom, 64)) << invalid;
        row("ticket with a slash") << "ticket" << QStringLiteral("\"%1\"").arg(ticketOf(branch ? Kind::branchRoom : Kind::internalRoom, 64, u'/')) << invalid;
    }
    // The identity rows exist for the branch room alone, because internalRoom receives no branch
    // or user to compare with. Types are strict: for branch 7 neither "7" nor 7.0 will do, and the
    // user id has to be text.
    QTest::newRow("branch id as text") << true << "branch_internal_branch_id" << R"("7")" << unavailable;
    QTest::newRow("branch id as real") << true << "branch_internal_branch_id" << "7.0" << unavailable;
    QTest::newRow("other branch") << true << "branch_internal_branch_id" << "8" << unavailable;
    QTest::newRow("user id as number") << true << "user_id" << "42" << unavailable;
    QTest::newRow("other user") << true << "user_id" << R"("43")" << unavailable;
}
void RealtimeHandshakeTest::roomRefusals()
{
    QFETCH(bool, branch);
    QFETCH(QString, member);
    QFETCH(QString, value);
    QFETCH(QString, message);
    json::object data = roomData(ticketOf(branch ? Kind::branchRoom : Kind::internalRoom, 64));
    // Values are parsed as JSON so that their type survives: 42 becomes a number and "42" in
    // quotes a string.
    if (value == u"-")
        data.erase(s(member));
    else
        data[s(member)] = json::parse(s(value));
    const json::value body = envelope(data);
    QCOMPARE(refusalOf([&] {
                 if (branch)
                     RealtimeHandshake::branchRoom(company, body, 7, QStringLiteral("42"), now);
                 else
                     RealtimeHandshake::internalRoom(company, body, now);
             }),
             message);
}

void RealtimeHandshakeTest::roomEnvelopeRefusals_data()
{
    QTest::addColumn<QString>("body"); // "" for no body
    QTest::newRow("no body") << "";
    QTest::newRow("list") << "[]";
    QTest::newRow("ok false") << R"({"ok":false,"data":{"protocol":"zoviri.internal.v1"}})";
    QTest::newRow("ok as text") << R"({"ok":"true","data":{"protocol":"zoviri.internal.v1"}})";
    QTest::newRow("data not a map") << R"({"ok":true,"data":[]})";
}
void RealtimeHandshakeTest::roomEnvelopeRefusals()
{
    QFETCH(QString, body);
    // An empty string is not valid JSON, so the row without a body is passed on as an empty
    // optional instead of being parsed.
    std::optional<json::value> parsed;
    if (!body.isEmpty())
        parsed = json::parse(s(body));
    QCOMPARE(refusalOf([&] { RealtimeHandshake::internalRoom(company, parsed, now); }),
             RealtimeHandshake::roomUnavailableMessage);
}

// Both answers have the form used with the company profile. The distribution data is the very
// answer that leadDistribution accepts there, so the profile is what causes the refusal.
void RealtimeHandshakeTest::roomsAndDistributionNeedTheCompanyProfile()
{
    QCOMPARE(refusalOf([&] { RealtimeHandshake::internalRoom(zoviri, envelope(roomData()), now); }),
             RealtimeHandshake::invalidRoomTicketMessage);
    json::object data{{"protocol", "zoviri.lead-distribution.v1"}, {"branch_id", 3}, {"page_id", 11},
                      {"ticket", s(ticketOf(Kind::leadDistribution, 200))}};
    QCOMPARE(refusalOf([&] { RealtimeHandshake::leadDistribution(zoviri, envelope(data), 3, 11); }),
             RealtimeHandshake::invalidDistributionTicketMessage);
}

// The branch and user passed in equal those in roomData, as they must for acceptance. Underscores
// in the run show the second permitted sign besides the hyphen.
void RealtimeHandshakeTest::branchRoomAccepted()
{
    const QString ticket = ticketOf(Kind::branchRoom, 64, u'_');
    const RealtimeHandshake h =
        RealtimeHandshake::branchRoom(company, envelope(roomData(ticket)), 7, QStringLiteral("42"), now);
    QCOMPARE(h.url, QUrl(roomUrl));
    QCOMPARE(h.protocols, QStringList{QStringLiteral("zoviri.internal.v1")});
    QCOMPARE(h.authenticateMessage->at("ticket").as_string(), s(ticket));
}

// The rows fix both ends of the run: 200 and 850 pass, 199 and 851 do not. The inbox ticket has a
// run of 300, inside that range, so its prefix is what gets it refused.
void RealtimeHandshakeTest::leadDistribution_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("as issued") << "" << "" << true;
    QTest::newRow("run of 850") << "ticket" << QStringLiteral("\"%1\"").arg(ticketOf(Kind::leadDistribution, 850)) << true;
    QTest::newRow("run of 199") << "ticket" << QStringLiteral("\"%1\"").arg(ticketOf(Kind::leadDistribution, 199)) << false;
    QTest::newRow("run of 851") << "ticket" << QStringLiteral("\"%1\"").arg(ticketOf(Kind::leadDistribution, 851)) << false;
    QTest::newRow("inbox ticket") << "ticket" << QStringLiteral("\"%1\"").arg(ticketOf(Kind::companyInbox, 300)) << false;
    QTest::newRow("other branch") << "branch_id" << "4" << false;
    QTest::newRow("page as text") << "page_id" << R"("11")" << false;
    QTest::newRow("internal protocol") << "protocol" << R"("zoviri.internal.v1")" << false;
}
void RealtimeHandshakeTest::leadDistribution()
{
    QFETCH(QString, member);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    // The data has neither url nor expiry, so the address expected below is supplied by the
    // profile.
    json::object data{{"protocol", "zoviri.lead-distribution.v1"}, {"branch_id", 3}, {"page_id", 11},
                      {"ticket", s(ticketOf(Kind::leadDistribution, 200))}};
    if (!member.isEmpty())
        data[s(member)] = json::parse(s(value));
    const json::value body = envelope(data);
    if (!accepted) {
        QCOMPARE(refusalOf([&] { RealtimeHandshake::leadDistribution(company, body, 3, 11); }),
                 RealtimeHandshake::invalidDistributionTicketMessage);
        // Without this return a refused row would go on to the call below, whose exception would
        // leave the slot and fail it.
        return;
    }
    const RealtimeHandshake h = RealtimeHandshake::leadDistribution(company, body, 3, 11);
    QCOMPARE(h.url, QUrl(QStringLiteral("wss://erp.vxrp.vn/inbox-ws")));
    QCOMPARE(h.protocols, QStringList{QStringLiteral("zoviri.lead-distribution.v1")});
    QCOMPARE(h.authenticateMessage->at("cursor").as_int64(), 0);
}

QTEST_GUILESS_MAIN(RealtimeHandshakeTest)
#include "realtime_handshake_test.moc"
