// The logic of the common panels: which avatar addresses are fetched, the initials, the banner's
// text, how a failure is shown, and that every icon draws.

#include "core/network/api_failure.h"
#include "shared/widgets/style/app_icons.h"
#include "shared/widgets/panels/panels.h"

#include <QImage>
#include <QTest>

using namespace vudar;
using vudar::widgets::AppIcons;
using vudar::widgets::PanelError;
using vudar::widgets::Panels;

class PanelsTest : public QObject {
    Q_OBJECT

private slots:
    void avatarAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("fetched"); // empty: initials only, nothing downloaded

        QTest::newRow("https") << "https://cdn.zoviri.vn/u/7.png" << "https://cdn.zoviri.vn/u/7.png";
        QTest::newRow("port 443 stated") << "https://cdn.zoviri.vn:443/u/7.png" << "https://cdn.zoviri.vn/u/7.png";
        QTest::newRow("empty port") << "https://cdn.zoviri.vn:/u/7.png" << "https://cdn.zoviri.vn/u/7.png";
        QTest::newRow("blanks around") << "  https://cdn.zoviri.vn/a b.png \n" << "https://cdn.zoviri.vn/a%20b.png";
        QTest::newRow("capital scheme") << "HTTPS://cdn.zoviri.vn/7.png" << "https://cdn.zoviri.vn/7.png";
        QTest::newRow("query kept") << "https://cdn.zoviri.vn/7.png?v=3" << "https://cdn.zoviri.vn/7.png?v=3";
        QTest::newRow("http") << "http://cdn.zoviri.vn/u/7.png" << "";
        QTest::newRow("port 8443") << "https://cdn.zoviri.vn:8443/u/7.png" << "";
        QTest::newRow("port 80") << "https://cdn.zoviri.vn:80/u/7.png" << "";
        QTest::newRow("user name") << "https://an@cdn.zoviri.vn/u/7.png" << "";
        QTest::newRow("user and password") << "https://an:secret@cdn.zoviri.vn/u/7.png" << "";
        QTest::newRow("empty user information") << "https://@cdn.zoviri.vn/u/7.png" << "";
        QTest::newRow("empty host") << "https:///u/7.png" << "";
        QTest::newRow("no authority") << "https:u/7.png" << "";
        QTest::newRow("relative") << "/u/7.png" << "";
        QTest::newRow("another scheme") << "ftp://cdn.zoviri.vn/7.png" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("not an address") << "https://cdn zoviri vn/7.png" << "";
        QTest::newRow("empty") << "" << "";
    }

    void avatarAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, fetched);
        QCOMPARE(Panels::avatarSource(address).toString(QUrl::FullyEncoded), fetched);
    }

    void avatarAddressOfAnotherType()
    {
        QCOMPARE(Panels::avatarSource(QVariant()), QUrl());
        QCOMPARE(Panels::avatarSource(QVariant::fromValue(nullptr)), QUrl());
        QCOMPARE(Panels::avatarSource(QVariant(443)), QUrl());
        QCOMPARE(Panels::avatarSource(QUrl(QStringLiteral("https://cdn.zoviri.vn/7.png"))),
                 QUrl(QStringLiteral("https://cdn.zoviri.vn/7.png")));
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");

        QTest::newRow("three words") << "Nguyễn Văn An" << "NA";
        QTest::newRow("one word") << "an" << "A";
        QTest::newRow("two blanks") << "  " << "?";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("two words") << "Lê Thị" << "LT";
        QTest::newRow("accented first letter") << "đặng ánh" << "ĐÁ";
        // "Ấ" written as A + circumflex + acute stays one character.
        QTest::newRow("combining marks") << QString::fromUtf8("A\xcc\x82\xcc\x81nh Tu\xcc\x9b") << QString::fromUtf8("A\xcc\x82\xcc\x81T");
        QTest::newRow("tabs and line breaks") << "\tTrần\n\nBình  " << "TB";
        QTest::newRow("no-break space") << QStringLiteral("Trần\u00a0Bình") << "TB";
    }

    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(Panels::initials(name), initials);
    }

    void snapshotText()
    {
        QCOMPARE(Panels::snapshotText(QVariant()), QStringLiteral("Dữ liệu đã lưu • đang thử kết nối lại"));
        const QDateTime saved(QDate(2026, 1, 2), QTime(1, 30), Qt::UTC);
        QCOMPARE(Panels::snapshotText(saved), QStringLiteral("Dữ liệu đã lưu lúc 02/01 08:30 • đang thử kết nối lại"));
        // Late in the UTC evening it is already the next day in Vietnam.
        const QDateTime evening(QDate(2026, 1, 2), QTime(17, 5), Qt::UTC);
        QCOMPARE(Panels::snapshotText(evening), QStringLiteral("Dữ liệu đã lưu lúc 03/01 00:05 • đang thử kết nối lại"));
    }

    void errorShown_data()
    {
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("padlock");

        QTest::newRow("refused") << PanelError::from(ApiFailure(QStringLiteral("Không có quyền."), 403)).toVariant()
                                 << "Không có quyền." << true;
        QTest::newRow("server error") << PanelError::from(ApiFailure(QStringLiteral("Lỗi máy chủ."), 500)).toVariant()
                                      << "Lỗi máy chủ." << false;
        QTest::newRow("no status") << PanelError::from(ApiFailure(QStringLiteral("Mất kết nối."))).toVariant()
                                   << "Mất kết nối." << false;
        QTest::newRow("text") << QVariant(QStringLiteral("403")) << "403" << false;
        QTest::newRow("nothing") << QVariant() << "" << false;
    }

    void errorShown()
    {
        QFETCH(QVariant, error);
        QFETCH(QString, text);
        QFETCH(bool, padlock);
        QCOMPARE(Panels::errorText(error), text);
        QCOMPARE(Panels::isForbidden(error), padlock);
    }

    void caughtFailuresKeepTheirKind()
    {
        const auto refused = PanelError::from(std::make_exception_ptr(ApiFailure(QStringLiteral("Không có quyền."), 403)));
        QVERIFY(refused.apiFailure);
        QCOMPARE(refused.statusCode, 403);
        const auto other = PanelError::from(std::make_exception_ptr(rt::StateError(QStringLiteral("Hỏng."))));
        QVERIFY(!other.apiFailure);
        QCOMPARE(other.message, QStringLiteral("Hỏng."));
        QVERIFY(!Panels::isForbidden(other.toVariant()));
    }

    void everyIconDraws()
    {
        const QStringList names = AppIcons::names();
        QVERIFY(names.contains(QStringLiteral("lock")));
        QVERIFY(names.contains(QStringLiteral("cloud_off")));
        for (const QString &name : names) {
            QImage image;
            QVERIFY2(image.loadFromData(AppIcons::svg(name), "SVG"), qPrintable(name));
            QCOMPARE(image.size(), QSize(24, 24));
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += qAlpha(image.pixel(x, y)) > 128;
            QVERIFY2(inked > 20, qPrintable(name));
        }
        QVERIFY(AppIcons().source(QStringLiteral("lock")).toString().startsWith(QStringLiteral("data:image/svg+xml;base64,")));
    }
};

QTEST_MAIN(PanelsTest)
#include "panels_test.moc"
