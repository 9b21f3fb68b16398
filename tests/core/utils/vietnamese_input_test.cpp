/*
 * Runs two data-driven tests, one over the normalizing of phone numbers and one over the check of
 * a typed reason. Qt Test calls the slot ending in _data first, then the slot of the same name
 * once for each row it added. An empty expected cell stands for std::nullopt, so a row gives
 * either the text that must come back or the demand that nothing does.
 */
#include "core/utils/kpi_reason.h"
#include "core/utils/vietnamese_phone.h"

#include <QtTest>

using namespace vudar;

class VietnameseInputTest : public QObject {
    Q_OBJECT

private slots:
    void normalizePhone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: nothing
        QTest::newRow("international with blanks") << "+84 912 345 678" << "0912345678";
        QTest::newRow("84 without plus") << "84912345678" << "0912345678";
        QTest::newRow("national with separators") << "0912-345.678" << "0912345678";
        // The country code gives way to a single 0: 84323456789 becomes 0323456789.
        QTest::newRow("bracketed prefix") << "(+84) 3 2345 6789" << "0323456789";
        QTest::newRow("landline 02") << "0212345678" << "";
        // Putting 0 in place of 84 would give 00912345678, which is eleven digits.
        QTest::newRow("84 and a national number") << "840912345678" << "";
        // Without the 84 eight digits are left, and a leading 0 makes only nine.
        QTest::newRow("ten digits from 84") << "8491234567" << "";
        QTest::newRow("nine digits") << "091234567" << "";
        QTest::newRow("eleven digits from 0") << "09123456789" << "";
        QTest::newRow("prefix 06") << "0612345678" << "";
        QTest::newRow("empty") << "" << "";
        // QChar::isDigit accepts these characters too, so this row holds the function to ASCII
        // digits.
        QTest::newRow("full-width digits") << "０９１２３４５６７８" << "";
    }

    void normalizePhone()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(VietnamesePhone::normalize(text), expected.isEmpty() ? std::nullopt : std::optional(expected));
    }

    void kpiReason_data()
    {
        const QString length = QStringLiteral("Nhập lý do từ 3 đến 250 ký tự.");
        const QString identity = QStringLiteral("Không nhập số CCCD trong lý do.");
        const QString emoji = QStringLiteral("😀");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: valid

        QTest::newRow("two characters in blanks") << "   ab   " << length;
        QTest::newRow("null") << QString() << length;
        QTest::newRow("three characters in blanks") << "  abc  " << "";
        QTest::newRow("250 characters") << QString(250, u'x') << "";
        QTest::newRow("251 characters") << QString(251, u'x') << length;
        // Each emoji takes two UTF-16 units, so the limits must count code points: 250 emoji are
        // 500 units and still valid.
        QTest::newRow("three emoji") << emoji.repeated(3) << "";
        QTest::newRow("250 emoji") << emoji.repeated(250) << "";
        // Three UTF-16 units but two characters, so QString::size() would wrongly let it pass.
        QTest::newRow("one letter and one emoji") << "a" + emoji << length;
        QTest::newRow("identity number in groups of four") << "Sai số 0123 4567 8901 khi nhập" << identity;
        QTest::newRow("identity number with dots and hyphens") << "cccd 0123.4567-8901" << identity;
        QTest::newRow("identity number with no-break spaces") << "0123\u00A04567\u00A08901" << identity;
        QTest::newRow("eleven digits") << "Mã 01234567890 đúng" << "";
        // These are twelve digits as well, but letters between them do not join them into one
        // number.
        QTest::newRow("digits split by letters") << "1a2b3c4d5e6f7g8h9i0j1k2" << "";
        // 240 and 12 make 252 characters, so both messages would fit and the one about length must
        // win.
        QTest::newRow("length is checked first") << QString(240, u'x') + "012345678901" << length;
    }

    void kpiReason()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(validateKpiReason(text), expected.isEmpty() ? std::nullopt : std::optional(expected));
    }
};

QTEST_GUILESS_MAIN(VietnameseInputTest)
#include "vietnamese_input_test.moc"
