// The conversion sheet against the fake backend: the CCCD rules (12 ASCII digits, empty kept for
// an existing record), the clean-up on a 409, on a lost session and when the right to save goes,
// the form's checks before any request, and the day picker's bounds.

#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "core/repositories/repository_providers.h"
#include "runtime/navigator.h"
#include "shared/widgets/sheets/lead_conversion_sheet.h"
#include "support/fake_backend.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::widgets::LeadConversionSheetState;
namespace json = boost::json;

namespace {

json::object context(bool withRecord, json::object extra = {})
{
    json::object c{{"companies", json::array{json::object{{"id", 4}, {"name", "Nhà máy An Phát"}},
                                             json::object{{"id", 6}, {"name", "Công ty Bình Minh"}}}},
                   {"can_convert", true},
                   {"can_edit", true},
                   {"start_date", "2026-02-01"},
                   {"stage_conversation_id", 501},
                   {"stage_lock_version", 2}};
    if (withRecord)
        c["conversion"] = json::object{{"company_id", 6}, {"company_name", "Công ty Bình Minh"},
                                       {"start_date", "2026-01-15"}, {"status", "verified"}, {"version", 5}};
    for (auto &e : extra)
        c[e.key()] = e.value();
    return c;
}

Response answer(json::object c)
{
    return Response::json(json::object{{"data", std::move(c)}});
}

QString path()
{
    return api(QStringLiteral("/vudar/1/conversion"));
}

struct Fixture {
    explicit Fixture(json::object capabilities = {{"update_vudar", true}, {"view_inbox", true}})
    {
        g.answerCapabilities(capabilities);
        g.connectivity->set(true);
        session = g.signIn({.id = QStringLiteral("7")});
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        pumpEvents();
    }
    std::unique_ptr<LeadConversionSheetState> open()
    {
        widgets::LeadConversionRequest r;
        r.contactId = QStringLiteral("1");
        r.repository = g.container->read(leadRepositoryProvider);
        r.principal = session->principalNamespace();
        r.generation = session->credentialGeneration();
        auto state = std::make_unique<LeadConversionSheetState>(g.container.get(), r);
        pumpUntil([&] { return state->status() != u"loading"; });
        return state;
    }
    qsizetype posts() const { return g.backend.requestsTo(path(), "POST").size(); }

    GraphFixture g;
    AuthSessionPtr session;
};

} // namespace

class LeadConversionSheetTest : public QObject {
    Q_OBJECT

private slots:
    void cccdRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("twelve digits") << "012345678901" << false << true;
        QTest::newRow("eleven digits") << "01234567890" << false << false;
        QTest::newRow("thirteen digits") << "0123456789012" << false << false;
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("٠١٢٣٤٥٦٧٨٩٠١") << false << false;
        QTest::newRow("spaces") << "0123 4567 8901" << false << false;
        QTest::newRow("empty, first recording") << "" << false << false;
        QTest::newRow("empty, adjustment") << "" << true << true;
    }
    void cccdRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, record);
        QFETCH(bool, accepted);
        QCOMPARE(!LeadConversionSheetState::checkCccd(text, record).has_value(), accepted);
    }

    // A first recording: an 11-digit number is refused before any request; twelve digits are sent
    // with the context's lock, and the confirmed record closes the sheet with the input wiped.
    void firstRecording()
    {
        Fixture f;
        f.g.backend.on("GET", path(), answer(context(false)));
        auto s = f.open();
        QCOMPARE(s->status(), QStringLiteral("form"));
        QVERIFY(s->editable());
        QVERIFY(s->companyChoice());
        s->chooseCompany(1);
        s->setPickedDate(QDate(2026, 3, 2));
        s->cccd()->setText(QStringLiteral("01234567890"));
        s->save();
        QCOMPARE(s->cccd()->error(), QStringLiteral("CCCD phải có đúng 12 chữ số."));
        QCOMPARE(f.posts(), 0);

        f.g.backend.on("POST", path(), answer(context(true)));
        s->cccd()->setText(QStringLiteral("012345678901"));
        s->save();
        QVERIFY(s->saving());
        QVERIFY(pumpUntil([&] { return f.posts() == 1 && s->cccd()->isEmpty(); }));
        const json::object body = f.g.backend.requestsTo(path(), "POST").first().json()->as_object();
        QCOMPARE(body.at("cccd").as_string(), "012345678901");
        QCOMPARE(body.at("company_id").as_int64(), 6);
        QCOMPARE(body.at("start_date").as_string(), "2026-03-02");
        QCOMPARE(body.at("stage_conversation_id").as_int64(), 501);
        QCOMPARE(body.at("stage_lock_version").as_int64(), 2);
        QVERIFY(!body.contains("conversion_version"));
        QVERIFY(!body.contains("reason"));
    }

    // An adjustment with an empty CCCD keeps the stored number: no "cccd", but the record's
    // version and the reason; a reason holding a 12-digit run is refused.
    void adjustment()
    {
        Fixture f;
        f.g.backend.on("GET", path(), answer(context(true)));
        auto s = f.open();
        QVERIFY(s->hasRecord());
        QCOMPARE(s->recordStatus(), QStringLiteral("Đã xác minh"));
        s->reason()->setText(QStringLiteral("CCCD 0123.4567-8901 sai"));
        s->save();
        QCOMPARE(s->reason()->error(), QStringLiteral("Không nhập số CCCD trong lý do."));
        QCOMPARE(f.posts(), 0);
        f.g.backend.on("POST", path(), answer(context(true)));
        s->reason()->setText(QStringLiteral("  Đổi ngày vào làm  "));
        s->save();
        QVERIFY(pumpUntil([&] { return f.posts() == 1; }));
        const json::object body = f.g.backend.requestsTo(path(), "POST").first().json()->as_object();
        QVERIFY(!body.contains("cccd"));
        QCOMPARE(body.at("conversion_version").as_int64(), 5);
        QCOMPARE(body.at("reason").as_string(), "Đổi ngày vào làm");
    }

    // A conflict empties both inputs and reads the context again, with the fixed message.
    void aConflictReloads()
    {
        Fixture f;
        f.g.backend.on("GET", path(), answer(context(false, {{"default_company_id", 4}})));
        f.g.backend.on("POST", path(), Response::json(json::object{{"message", "Đã đổi"}}, 409));
        auto s = f.open();
        QVERIFY(!s->companyChoice());
        QCOMPARE(s->companyLine(), QStringLiteral("Công ty / nhà máy: Nhà máy An Phát"));
        s->cccd()->setText(QStringLiteral("012345678901"));
        s->save();
        QVERIFY(pumpUntil([&] { return !s->error().isEmpty() && s->status() == u"form"; }));
        QCOMPARE(s->error(), QStringLiteral("Hồ sơ đã thay đổi. Kiểm tra lại dữ liệu mới trước khi lưu."));
        QVERIFY(s->cccd()->isEmpty());
        QCOMPARE(f.g.backend.requestsTo(path(), "GET").size(), 2);
    }

    // Another account while the sheet is open: locked for good, the inputs wiped, nothing sent.
    void aChangeOfAccountLocksForGood()
    {
        Fixture f;
        f.g.backend.on("GET", path(), answer(context(false)));
        auto s = f.open();
        s->cccd()->setText(QStringLiteral("012345678901"));
        f.g.signIn({.id = QStringLiteral("8")});
        QVERIFY(pumpUntil([&] { return s->status() == u"revoked" && s->cccd()->isEmpty(); }));
        f.g.signIn({.id = QStringLiteral("7")});
        pumpEvents(10);
        QCOMPARE(s->status(), QStringLiteral("revoked"));
        s->cccd()->setText(QStringLiteral("012345678901"));
        s->setPickedDate(QDate(2026, 3, 2));
        s->save();
        pumpEvents(10);
        QCOMPARE(f.posts(), 0);
    }

    // Losing the right to save turns the form read-only and wipes the inputs; it comes back editable.
    void losingTheRightToSave()
    {
        Fixture f;
        f.g.backend.on("GET", path(), answer(context(false)));
        auto s = f.open();
        QVERIFY(s->editable());
        s->cccd()->setText(QStringLiteral("012345678901"));
        f.g.answerCapabilities({{"view_inbox", true}});
        f.g.container->invalidate(mobileCapabilitiesProvider);
        QVERIFY(pumpUntil([&] { return !s->editable() && s->cccd()->isEmpty(); }));
        QCOMPARE(s->status(), QStringLiteral("form"));
        QVERIFY(s->noRight());
        f.g.answerCapabilities({{"view_inbox", true}, {"update_vudar", true}});
        f.g.container->invalidate(mobileCapabilitiesProvider);
        QVERIFY(pumpUntil([&] { return s->editable(); }));
    }

    void readOnlyContexts_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("no lock version") << "stage_lock_version";
        QTest::newRow("no conversation") << "stage_conversation_id";
    }
    void readOnlyContexts()
    {
        QFETCH(QString, missing);
        Fixture f;
        json::object c = context(false);
        c.erase(missing.toStdString());
        f.g.backend.on("GET", path(), answer(c));
        auto s = f.open();
        QCOMPARE(s->status(), QStringLiteral("form"));
        QVERIFY(!s->editable());
        QVERIFY(s->noRight());
    }

    void dayPickerBounds()
    {
        QCOMPARE(LeadConversionSheetState::firstSelectableDay(), QDate(1900, 1, 1));
        QCOMPARE(LeadConversionSheetState::lastSelectableDay(QDate(2026, 12, 31)), QDate(2036, 12, 31));
        QCOMPARE(LeadConversionSheetState::lastSelectableDay(QDate(2027, 1, 1)), QDate(2037, 12, 31));
    }
};

QTEST_MAIN(LeadConversionSheetTest)
#include "lead_conversion_sheet_test.moc"
