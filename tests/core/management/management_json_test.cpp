// The shared readers of management answers, and the attachment's preview and export rules.

#include "core/management/management_attachment.h"
#include "core/management/management_json.h"

#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
namespace json = boost::json;

namespace {

// Malformed text makes json::parse throw, so a typing error in a test literal cannot pass for a
// null value. Keep the result in a named variable: the readers take a pointer to it.
json::value parsed(const char *text)
{
    return json::parse(text);
}

// An empty size means unknown, which the rules treat differently from 0. Fields not set here keep
// their defaults.
ManagementAttachment attachment(const char *mime, std::optional<qint64> size, qint64 id = 3)
{
    ManagementAttachment a;
    a.id = id;
    a.mimeType = QString::fromLatin1(mime);
    a.fileSize = size;
    return a;
}

} // namespace

// These tests need no backend or session: they call the readers and attachment rules directly on
// parsed literals. The readers share one habit, which is that a value of the wrong type gives an
// empty result and does not throw or get converted. Callers therefore see an empty text, an empty
// map, false or nullopt, and must decide themselves whether that is acceptable.
class ManagementJsonTest : public QObject {
    Q_OBJECT

private slots:
    void readers()
    {
        const json::value number = parsed("5");
        QCOMPARE(mjson::string(&number), QString());
        const json::value padded = parsed(R"("  a b ")");
        QCOMPARE(mjson::string(&padded), QStringLiteral("a b"));
        const json::value list = parsed("[1]");
        QVERIFY(mjson::map(&list).empty());
        for (const char *notTrue : {"1", R"("1")", R"("true")"}) {
            const json::value v = parsed(notTrue);
            QVERIFY(!mjson::flag(&v));
        }
        // Boost.JSON parses 5.0 as a double, and integer() refuses it although the value is whole.
        const json::value real = parsed("5.0");
        QCOMPARE(mjson::integer(&real), std::nullopt);
        // 9999999999 is beyond the 32-bit limit of 2147483647, so a narrower type anywhere on the
        // way would break this.
        const json::value big = parsed("9999999999");
        QCOMPARE(mjson::integer(&big), std::optional<qint64>(9999999999LL));
        QVERIFY(mjson::isHexToken(QString(64, u'a')));
        QVERIFY(!mjson::isHexToken(QString(64, u'A')));
        QVERIFY(!mjson::isHexToken(QString(63, u'a')));
    }

    // The two readers treat a bad entry differently. statuses() drops the entry with the blank
    // label and keeps the other, giving 1, while officerTypeOptions() gives up the whole list.
    void choices()
    {
        const json::value blankLabel = parsed(R"([{"label":"Nội bộ","value":"internal"},{"label":" ","value":"vendor"}])");
        QCOMPARE(mjson::statuses(&blankLabel).size(), 1);
        QVERIFY(mjson::officerTypeOptions(&blankLabel).isEmpty());
        const json::value good = parsed(R"([{"label":"Nội bộ","value":"internal"},{"label":"Đối tác","value":"vendor"}])");
        QCOMPARE(mjson::officerTypeOptions(&good).size(), 2);
        // In turn: a value used twice, a value outside the known set, and four entries of which
        // the last repeats "internal". One bad entry empties the result each time.
        for (const char *bad : {R"([{"label":"A","value":"internal"},{"label":"B","value":"internal"}])",
                                R"([{"label":"A","value":"other"}])",
                                R"([{"label":"A","value":"internal"},{"label":"B","value":"vendor"},{"label":"C","value":"unclassified"},{"label":"D","value":"internal"}])"}) {
            const json::value v = parsed(bad);
            QVERIFY(mjson::officerTypeOptions(&v).isEmpty());
        }
    }

    // A valid text is exactly YYYY-MM-DD and also a day that exists, with years starting at 1.
    // Nothing is trimmed, unlike in mjson::string, so a leading space fails.
    void civilDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("day") << "2024-05-31" << true;
        QTest::newRow("leap day") << "2024-02-29" << true;
        QTest::newRow("30 February") << "2024-02-30" << false;
        QTest::newRow("29 February of a common year") << "2023-02-29" << false;
        QTest::newRow("with time") << "2024-05-31T00:00:00Z" << false;
        QTest::newRow("short month") << "2024-5-31" << false;
        QTest::newRow("year 0") << "0000-01-01" << false;
        QTest::newRow("first day") << "0001-01-01" << true;
        QTest::newRow("space before") << " 2024-05-31" << false;
        QTest::newRow("month 13") << "2024-13-01" << false;
        // These are digits by Unicode's rules, so a check that takes any Unicode digit would let
        // them through; only ASCII digits count.
        QTest::newRow("other digits") << QString::fromUtf8("٢٠٢٤-05-31") << false;
    }

    void civilDates()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const json::value v(text.toStdString());
        QCOMPARE(mjson::managementCivilDate(&v).has_value(), valid);
    }

    // The length limit is inclusive: 240 characters pass and 241 fail. Spaces and accented letters
    // are fine, but both kinds of slash and a line break are refused.
    void uploadNames()
    {
        QVERIFY(mjson::validUploadName(QStringLiteral("hợp đồng.pdf")));
        QVERIFY(mjson::validUploadName(QString(240, u'a')));
        QVERIFY(!mjson::validUploadName(QString(241, u'a')));
        QVERIFY(!mjson::validUploadName(QString()));
        QVERIFY(!mjson::validUploadName(QStringLiteral("a/b")));
        QVERIFY(!mjson::validUploadName(QStringLiteral("a\\b")));
        QVERIFY(!mjson::validUploadName(QStringLiteral("a\nb")));
    }

    // A size of -1 stands for "not stated", since the column holds a plain number. It differs from
    // 0: the png without a size previews, the one of size 0 does not.
    void preview_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("preview");
        QTest::newRow("png of size 0") << "image/png" << qint64(0) << false;
        QTest::newRow("png of no stated size") << "image/png" << qint64(-1) << true;
        // The text limit is 128 * 1024 = 131072 bytes, itself included.
        QTest::newRow("text at its limit") << "text/plain" << qint64(131072) << true;
        QTest::newRow("text one byte over") << "text/plain" << qint64(131073) << false;
        QTest::newRow("word document") << "application/msword" << qint64(10) << false;
        // 4 MiB is far above the text limit and still previews, so the limit depends on the type.
        // The 10-byte msword row fails on type alone.
        QTest::newRow("docx") << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
                              << qint64(4 * 1024 * 1024) << true;
    }

    void preview()
    {
        QFETCH(QString, mime);
        QFETCH(qint64, size);
        QFETCH(bool, preview);
        // The bytes from toLatin1() live until the end of this statement, long enough because
        // attachment() copies them into a QString.
        ManagementAttachment a = attachment(mime.toLatin1().constData(), size < 0 ? std::nullopt : std::optional<qint64>(size));
        QCOMPARE(a.canPreview(), preview);
    }

    void exportRules()
    {
        const ManagementAttachment word = attachment("application/msword", 10);
        QCOMPARE(word.exportExtension(), std::optional<QString>(QStringLiteral("doc")));
        for (const auto scope : {ManagementDocumentScope::officer, ManagementDocumentScope::customer})
            QVERIFY(word.canExport(std::nullopt, scope));
        const ManagementAttachment excel = attachment("application/vnd.ms-excel", 10);
        QVERIFY(!documentScope::acceptsExportMime(ManagementDocumentScope::officer, excel.mimeType));
        QVERIFY(documentScope::acceptsExportMime(ManagementDocumentScope::customer, excel.mimeType));
        // The customer scope accepts this type one line above, yet the export is still refused.
        // acceptsExportMime alone does not answer whether a file can be exported.
        QVERIFY(!excel.canExport(std::nullopt, ManagementDocumentScope::customer));
        // Unknown size: only with a scope.
        const ManagementAttachment unsized = attachment("application/pdf", std::nullopt);
        QVERIFY(!unsized.canExport());
        QVERIFY(unsized.canExport(std::nullopt, ManagementDocumentScope::legal));
        // At 10485761 bytes, one over 10 MiB, the officer scope refuses and the customer scope
        // accepts, so the size limit belongs to the scope.
        const ManagementAttachment big = attachment("application/pdf", 10 * 1024 * 1024 + 1);
        QVERIFY(!big.canExport(std::nullopt, ManagementDocumentScope::officer));
        QVERIFY(big.canExport(std::nullopt, ManagementDocumentScope::customer));
    }

    void documentPaths()
    {
        QCOMPARE(documentScope::pathFor(ManagementDocumentScope::officer, 12), QStringLiteral("/officers/12/documents"));
        const QString original = QStringLiteral("/api/erp-mobile/v1/management/contracts/7/documents/original/download");
        QVERIFY(documentScope::matchesDownloadPath(ManagementDocumentScope::contract, 7, 7, original));
        // The path is unchanged and still names contract 7, but the second id is now 8. For the
        // "original" download both ids must agree with the path.
        QVERIFY(!documentScope::matchesDownloadPath(ManagementDocumentScope::contract, 7, 8, original));
        // The legal scope refuses a path of the same form, even with matching ids.
        QVERIFY(!documentScope::matchesDownloadPath(ManagementDocumentScope::legal, 7, 7,
                                                    QStringLiteral("/api/erp-mobile/v1/management/legal-entities/7/documents/original/download")));
    }

    // The reader tidies what it takes: the id given as text becomes 9, the name is trimmed and the
    // MIME type is lowercased, so later comparisons can use lowercase types.
    void attachmentFromJson()
    {
        const json::value v = parsed(R"({"id":"9","name":" a.pdf ","mime_type":"Application/PDF","download_path":"/x"})");
        const ManagementAttachment a = ManagementAttachment::fromJson(v.get_object());
        QCOMPARE(a.id, 9);
        QCOMPARE(a.name, QStringLiteral("a.pdf"));
        QCOMPARE(a.mimeType, QStringLiteral("application/pdf"));
        // A missing size reads as 0, which previews nothing.
        QCOMPARE(a.fileSize, std::optional<qint64>(0));
        QVERIFY(!a.canPreview());
    }
};

QTEST_GUILESS_MAIN(ManagementJsonTest)
#include "management_json_test.moc"
