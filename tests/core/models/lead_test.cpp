/*
 * Checks how JSON is read into a Lead or a LeadConversionContext and how a Lead is written back.
 * The field tables pair a JSON text with a small function that takes one field out as a QVariant,
 * so one test body serves fields of different types, and an invalid QVariant means the field has
 * no value. The round trip shows that written output reads back to the same output, while the
 * written-form tests pin the keys and values themselves. Smaller tests cover stage keys and phone
 * filters.
 */
#include "core/models/lead.h"
#include "runtime/errors.h"

#include "record_test_util.h"

#include <QtTest>

#include <functional>

using namespace vudar;
using vudar::testing::opt;
using vudar::testing::optValue;

namespace {

const auto parse = vudar::testing::parseRecord<Lead>;
const auto parseContext = vudar::testing::parseRecord<LeadConversionContext>;

using Read = std::function<QVariant(const Lead &)>;
using ReadContext = std::function<QVariant(const LeadConversionContext &)>;

// Flattens the companies to "id|name" texts, so that one list comparison covers ids, names and
// order together.
QStringList companies(const LeadConversionContext &context)
{
    QStringList out;
    for (const LeadCompanyOption &company : context.companies)
        out << QString::number(company.id) + u'|' + company.name;
    return out;
}

} // namespace

// Test columns store their values through Qt's metatype system, which has to know these function
// types before addColumn and QFETCH use them. The macro belongs at global scope, so it has to
// follow the closing of the unnamed namespace.
Q_DECLARE_METATYPE(Read)
Q_DECLARE_METATYPE(ReadContext)

class LeadTest : public QObject {
    Q_OBJECT

private slots:
    void fields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Read>("read");
        QTest::addColumn<QVariant>("expected");

        const Read id = [](const Lead &l) { return QVariant(l->id); };
        const Read name = [](const Lead &l) { return QVariant(l->name); };
        const Read phone = [](const Lead &l) { return opt(l->phone); };
        const Read status = [](const Lead &l) { return QVariant(l->status); };
        // The stage is tested before its key is read, so a lead without a stage gives an invalid
        // QVariant rather than a dereference of nothing.
        const Read stage = [](const Lead &l) { return l->stage ? QVariant(l->stage->key()) : QVariant(); };
        const Read conversation = [](const Lead &l) { return opt(l->conversationId); };
        const Read stageConversation = [](const Lead &l) { return optValue(l->stageConversationId); };
        const Read lockVersion = [](const Lead &l) { return optValue(l->stageLockVersion); };
        const Read canUpdate = [](const Lead &l) { return QVariant(l->canUpdateStage); };
        const Read email = [](const Lead &l) { return opt(l->email); };
        // Comparing the time as text also checks its zone: a UTC time ends in Z, which a local
        // time would not.
        const Read updated = [](const Lead &l) { return QVariant(l->updatedAt.toString(Qt::ISODateWithMs)); };
        const Read timeline = [](const Lead &l) { return QVariant(qsizetype(l->timeline.size())); };

        // lead_id serves when there is no id, and the number 12 becomes the text "12".
        QTest::newRow("id from lead_id") << QByteArray(R"({"lead_id":12})") << id << QVariant("12");
        QTest::newRow("blank display name, padded name") << QByteArray(R"({"display_name":"","name":"  Lan  "})") << name
                                                         << QVariant("Lan");
        // A blank text, a number and a null are each passed over as names, which leaves the
        // default "Lead".
        QTest::newRow("no usable name") << QByteArray(R"({"display_name":" ","name":42,"customer_name":null})") << name
                                        << QVariant("Lead");
        // A JSON false in has_phone suppresses a number that is otherwise readable. The text
        // "false" in the next row does not, so the kind of the value matters and not just its
        // spelling.
        QTest::newRow("has_phone false hides the number") << QByteArray(R"({"has_phone":false,"phone":"0901234567"})") << phone
                                                          << QVariant();
        QTest::newRow("has_phone text false keeps the number") << QByteArray(R"({"has_phone":"false","phone":"0901234567"})")
                                                               << phone << QVariant("0901234567");
        // An unreadable phone_normalized does not block phone. There the spaces go and +84 turns
        // into a leading 0: "+84 90 123 4567" gives "0901234567".
        QTest::newRow("unreadable phone_normalized, readable phone")
            << QByteArray(R"({"phone_normalized":"12345","phone":"+84 90 123 4567"})") << phone << QVariant("0901234567");
        QTest::newRow("no phone") << QByteArray(R"({"phone":"abc"})") << phone << QVariant();
        QTest::newRow("status default") << QByteArray("{}") << status << QVariant("new");
        // Without a stage_key the stage is taken from status; the next row shows that status
        // itself keeps its text.
        QTest::newRow("callback status without stage key") << QByteArray(R"({"status":"callback"})") << stage << QVariant("callback");
        QTest::newRow("callback status kept") << QByteArray(R"({"status":"callback"})") << status << QVariant("callback");
        // stage_key wins over status, and it is trimmed and lower-cased before it is matched.
        QTest::newRow("stage key first") << QByteArray(R"({"stage_key":" SUCCESS","status":"new"})") << stage << QVariant("success");
        QTest::newRow("unknown stage") << QByteArray(R"({"stage_key":"newLead"})") << stage << QVariant();
        QTest::newRow("conversation from the stage") << QByteArray(R"({"stage_conversation_id":55})") << conversation << QVariant("55");
        // An absent conversation_id falls back to stage_conversation_id, as in the row above, but
        // an explicit null means that there is no conversation. Treating the two alike would give
        // 55 here.
        QTest::newRow("null conversation wins over the stage")
            << QByteArray(R"({"conversation_id":null,"stage_conversation_id":55})") << conversation << QVariant();
        QTest::newRow("conversation trimmed") << QByteArray(R"({"conversation_id":" 77 "})") << conversation << QVariant("77");
        // The conversation id is kept as text but has to be a plain number: "077" is refused, not
        // rewritten to "77", and so are the 21 digits of the next row.
        QTest::newRow("conversation with leading zero") << QByteArray(R"({"conversation_id":"077"})") << conversation << QVariant();
        QTest::newRow("conversation of 21 digits") << QByteArray(R"({"conversation_id":"123456789012345678901"})") << conversation
                                                   << QVariant();
        QTest::newRow("stage conversation as text") << QByteArray(R"({"stage_conversation_id":"55"})") << stageConversation
                                                    << QVariant(qint64(55));
        // 55.0 is refused although it has no fraction. This is stricter than apiInt, which
        // truncates a real number.
        QTest::newRow("stage conversation real") << QByteArray(R"({"stage_conversation_id":55.0})") << stageConversation << QVariant();
        // Zero is a real lock version and must stay distinct from no version, so a test for a
        // non-zero value would be wrong here.
        QTest::newRow("lock version 0") << QByteArray(R"({"stage_lock_version":0})") << lockVersion << QVariant(qint64(0));
        QTest::newRow("lock version unreadable") << QByteArray(R"({"stage_lock_version":"v1"})") << lockVersion << QVariant();
        QTest::newRow("can update only for true") << QByteArray(R"({"can_update_stage":"true"})") << canUpdate << QVariant(false);
        QTest::newRow("normalised email first") << QByteArray(R"({"email_normalized":"a@b.vn","email":"A@B.vn"})") << email
                                                << QVariant("a@b.vn");
        // cursor_at is preferred over updated_at when both are readable.
        QTest::newRow("cursor time first") << QByteArray(R"({"cursor_at":"2025-04-01T00:00:00Z","updated_at":"2020-01-01T00:00:00Z"})")
                                           << updated << QVariant("2025-04-01T00:00:00.000Z");
        // With no time in the JSON, updatedAt is the epoch and not an invalid time, so it still
        // formats as text.
        QTest::newRow("no time") << QByteArray("{}") << updated << QVariant("1970-01-01T00:00:00.000Z");
        QTest::newRow("timeline keeps its objects") << QByteArray(R"({"timeline":[{"a":1},2,"x",{"b":2}]})") << timeline
                                                    << QVariant(qsizetype(2));
        QTest::newRow("null timeline") << QByteArray(R"({"timeline":null})") << timeline << QVariant(qsizetype(0));
    }

    void fields()
    {
        QFETCH(QByteArray, json);
        QFETCH(Read, read);
        QFETCH(QVariant, expected);
        QCOMPARE(read(parse(json)), expected);
    }

    // A timeline that is present, not null and not a list makes the whole lead fail to parse. Null
    // gives an empty timeline instead, and bad entries inside a proper list are merely dropped.
    void timelineOfTheWrongShapeIsRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("map") << QByteArray(R"({"id":1,"timeline":{"a":1}})");
        // The text "[]" is not parsed a second time as JSON; it counts as text and is refused.
        QTest::newRow("text") << QByteArray(R"({"id":1,"timeline":"[]"})");
    }

    void timelineOfTheWrongShapeIsRefused()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(rt::TypeError, parse(json));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("bare") << QByteArray(R"({"status":"new"})");
        QTest::newRow("full") << QByteArray(R"({"id":3,"display_name":"Lan","phone":"+84901234567","status":"callback",
            "stage_name":"Cần gọi lại","stage_conversation_id":"55","stage_lock_version":2,"can_update_stage":true,
            "created_at":"2025-01-01 08:00:00","source":"Facebook","owner_name":"Bình","avatar_url":"/a.png",
            "email":"a@b.vn","campaign":"Tết","position_name":"Công nhân","timeline":[{"kind":"note","text":"Gọi lại"}],
            "last_interaction_at":"2025-01-02T08:00:00+07:00"})");
        // The null has to be written out as conversation_id. Were the key left out, reading the
        // result again would fall back to the stage and give the lead conversation 9.
        QTest::newRow("no conversation despite the stage") << QByteArray(R"({"id":4,"status":"waiting","conversation_id":null,"stage_conversation_id":9})");
    }

    void roundTrip()
    {
        QFETCH(QByteArray, json);
        const Lead lead = parse(json);
        const boost::json::object written = lead.toJson();
        const Lead reread = Lead::fromJson(written);
        // Compares the first written form with the second, not with the input, because reading
        // already normalises: "+84901234567" comes back as "0901234567".
        QCOMPARE(vudar::testing::serialized(reread.toJson()), vudar::testing::serialized(written));
        // Checked on the records themselves, since a value lost in writing could be missing from
        // both written forms and still compare equal.
        QCOMPARE(reread->conversationId, lead->conversationId);
        QCOMPARE(reread->stage, lead->stage);
    }

    // Every field under its stored key; a dropped key would still read back the same.
    void writtenForm()
    {
        const Lead lead = parse(R"({"id":3,"display_name":"Lan","phone":"+84 901 234 567","status":"callback",
            "stage_name":"Cần gọi lại","stage_conversation_id":"55","stage_lock_version":2,"can_update_stage":true,
            "created_at":"2025-01-01 08:00:00","source":"Facebook","owner_name":"Bình","avatar_url":"/a.png",
            "email_normalized":"a@b.vn","campaign":"Tết","position_name":"Công nhân","timeline":[{"kind":"note"},3],
            "last_interaction_at":"2025-01-02T08:00:00+07:00"})");
        // Several values change kind, key or form on the way. The id 3 becomes "3", and
        // display_name is stored as name. The conversation text "55" is stored as the number 55
        // and also fills conversation_id as text. The entry 3 leaves the timeline. A created_at
        // without a zone is taken as UTC, while 08:00 at +07:00 is written as 01:00 UTC.
        const boost::json::value expected = boost::json::parse(R"({"id":"3","name":"Lan","phone":"0901234567","status":"callback",
            "stage_key":"callback","stage_name":"Cần gọi lại","stage_conversation_id":55,"conversation_id":"55",
            "stage_lock_version":2,"can_update_stage":true,"created_at":"2025-01-01T08:00:00.000Z","source_name":"Facebook",
            "owner_name":"Bình","avatar_url":"/a.png","email":"a@b.vn","campaign":"Tết","position_name":"Công nhân",
            "timeline":[{"kind":"note"}],"updated_at":"2025-01-02T01:00:00.000Z"})");
        // Compared as maps: the order of the keys is no part of the form.
        const boost::json::object written = lead.toJson();
        // The written text is the failure message, so a mismatch shows the whole object and not
        // just that the two differ.
        QVERIFY2(written == expected.as_object(), qPrintable(vudar::testing::serialized(written)));
    }

    void writtenKeys()
    {
        // A lead read from an empty map leaves these optional keys out entirely, whereas phone is
        // written as null and timeline as an empty list. Code that reads the written form has to
        // expect both conventions.
        const boost::json::object bare = parse("{}").toJson();
        for (const char *key : {"stage_key", "stage_name", "stage_conversation_id", "stage_lock_version", "created_at"})
            QVERIFY2(!bare.contains(key), key);
        QCOMPARE(bare.at("phone"), boost::json::value(nullptr));
        QCOMPARE(bare.at("timeline"), boost::json::value(boost::json::array()));
        const boost::json::object staged = parse(R"({"status":"Waiting ","stage_conversation_id":"9"})").toJson();
        QCOMPARE(staged.at("stage_key"), boost::json::value("waiting"));
        // The status goes out exactly as received, trailing space included, while the stage key
        // derived from it is the cleaned "waiting".
        QCOMPARE(staged.at("status"), boost::json::value("Waiting "));
        QCOMPARE(staged.at("stage_conversation_id"), boost::json::value(9));
        QCOMPARE(staged.at("conversation_id"), boost::json::value("9"));
    }

    void stageKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("label");
        QTest::newRow("callback in capitals with a space") << "CALLBACK " << QVariant("Cần gọi lại");
        QTest::newRow("new") << "new" << QVariant("Mới");
        QTest::newRow("spam") << "cancelled_spam" << QVariant("Hủy/Spam");
        // Keys are matched by their stored spelling, so "newLead" finds nothing although "new"
        // does.
        QTest::newRow("member name is no key") << "newLead" << QVariant();
        QTest::newRow("empty") << "" << QVariant();
    }

    void stageKeys()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, label);
        const auto stage = LeadStage::fromKey(text);
        // fromKey gives an empty result for unknown text, which is turned into an invalid QVariant
        // to match the rows without a label.
        QCOMPARE(stage ? QVariant(stage->label()) : QVariant(), label);
    }

    void phoneFilters()
    {
        QStringList keys;
        for (const LeadPhoneFilter filter : LeadPhoneFilter::values())
            keys << filter.key() + u'|' + filter.label();
        // The list comparison fixes the order of the filters as well as their keys and labels. The
        // extra parentheses keep the commas inside the braces from being taken as separate macro
        // arguments.
        QCOMPARE(keys, (QStringList{"all|Tất cả", "has_phone|Có SĐT", "no_phone|Chưa có SĐT"}));
    }

    void conversionContext_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<ReadContext>("read");
        QTest::addColumn<QVariant>("expected");

        const ReadContext company = [](const LeadConversionContext &c) { return QVariant(companies(c)); };
        const ReadContext defaultCompany = [](const LeadConversionContext &c) { return optValue(c.defaultCompanyId); };
        const ReadContext lockVersion = [](const LeadConversionContext &c) { return optValue(c.stageLockVersion); };
        const ReadContext stageConversation = [](const LeadConversionContext &c) { return optValue(c.stageConversationId); };
        const ReadContext startDate = [](const LeadConversionContext &c) { return opt(c.startDate); };
        const ReadContext canConvert = [](const LeadConversionContext &c) { return QVariant(c.canConvert); };
        const ReadContext conversion = [](const LeadConversionContext &c) {
            if (!c.conversion)
                return QVariant();
            const LeadConversionRecord &r = *c.conversion;
            // Joins five parts into one text. A missing id or version leaves its part empty, since
            // an invalid QVariant converts to an empty string, and a missing name or date shows as
            // "-". So "|-|-||" stands for a record that exists but has none of the five values.
            return QVariant(QStringList{optValue(r.companyId).toString(), r.companyName.value_or("-"), r.startDate.value_or("-"),
                                        r.status, optValue(r.conversionVersion).toString()}
                                .join(u'|'));
        };

        // A company needs a positive id and a name that is text and not blank. Ids -3 and 0 and
        // the entry without an id fail the first rule, the name 7 and the blank name fail the
        // second, and "x" is no object. Companies 12 and 6 remain, in their original order.
        QTest::newRow("companies")
            << QByteArray(R"({"companies":[{"id":"12","name":"  Công ty A "},{"id":-3,"name":"B"},{"id":4,"name":7},
                 {"id":5,"name":"  "},{"id":0,"name":"C"},{"name":"D"},"x",{"id":6,"name":"E"}]})")
            << company << QVariant(QStringList{"12|Công ty A", "6|E"});
        // A map in place of the list gives no companies, whereas the same mistake in the timeline
        // of a lead throws.
        QTest::newRow("companies not a list") << QByteArray(R"({"companies":{"id":1,"name":"A"}})") << company
                                              << QVariant(QStringList{});
        // Zero is no company id, and the "0" further down is no conversation id either. A lock
        // version may be 0 but not negative, so the two kinds of number need different lower
        // bounds.
        QTest::newRow("default company 0") << QByteArray(R"({"default_company_id":0})") << defaultCompany << QVariant();
        QTest::newRow("default company text") << QByteArray(R"({"default_company_id":" 8 "})") << defaultCompany << QVariant(qint64(8));
        QTest::newRow("lock version 0") << QByteArray(R"({"stage_lock_version":0})") << lockVersion << QVariant(qint64(0));
        QTest::newRow("negative lock version") << QByteArray(R"({"stage_lock_version":-1})") << lockVersion << QVariant();
        QTest::newRow("stage conversation 0") << QByteArray(R"({"stage_conversation_id":"0"})") << stageConversation << QVariant();
        QTest::newRow("start date") << QByteArray(R"({"start_date":"2025-03-01"})") << startDate << QVariant("2025-03-01");
        // The date has to have a two-digit month; "2025-3-01" is dropped, not padded.
        QTest::newRow("start date with a one-digit month") << QByteArray(R"({"start_date":"2025-3-01"})") << startDate << QVariant();
        // Permission needs a JSON true. The number 1 is not enough here, although apiBool would
        // read it as true.
        QTest::newRow("can convert only for true") << QByteArray(R"({"can_convert":1})") << canConvert << QVariant(false);
        QTest::newRow("conversion record")
            << QByteArray(R"({"conversion":{"company_id":"9","company_name":"A","start_date":"2025-03-01","status":"active","version":0}})")
            << conversion << QVariant("9|A|2025-03-01|active|0");
        // Bad values empty their own fields and leave the record in place. Here company 0, a date
        // in day-first form and version -2 all drop out, yet the conversion still exists.
        QTest::newRow("conversion record with bad values")
            << QByteArray(R"({"conversion":{"company_id":0,"start_date":"01/03/2025","version":"-2"}})") << conversion
            << QVariant("|-|-||");
        // Anything but a map in this place counts as no conversion at all, which differs from a
        // record with empty fields.
        QTest::newRow("conversion not a map") << QByteArray(R"({"conversion":[1]})") << conversion << QVariant();
    }

    void conversionContext()
    {
        QFETCH(QByteArray, json);
        QFETCH(ReadContext, read);
        QFETCH(QVariant, expected);
        QCOMPARE(read(parseContext(json)), expected);
    }
};

QTEST_GUILESS_MAIN(LeadTest)
#include "lead_test.moc"
