// The media pictures of QML: fetched through the signed-in REST client from the fake backend,
// decoded to the asked width, refused for addresses that are not backend media paths, for bytes
// over the limit, and for a session whose binding is gone.

#include "shared/widgets/controls/media_images.h"
#include "support/fake_backend.h"
#include "support/qml_harness.h"
#include "support/signed_in_client.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace vudar;
using namespace vudar::widgets;
using vudar::testing::Response;
using vudar::testing::SignedInClient;

namespace {

QByteArray encoded(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray png(int width, int height)
{
    return encoded(width, height, "PNG");
}

// The staged function of the tests: only `own` is the session's.
QCoro::Task<QString> ownFile(QString own, QString path)
{
    if (path != own)
        throw std::runtime_error("not ours");
    co_return path;
}

const QByteArray kView = R"(
import QtQuick
Item {
    property url address
    Image { objectName: "picture"; source: parent.address; sourceSize.width: 40; asynchronous: true; cache: false }
}
)";

struct Fixture {
    SignedInClient signedIn;
    vudar::testing::QmlHarness h;
    MediaImageBinding binding;

    Fixture()
    {
        h.loadInline(kView);
        binding = MediaImageBinding::bind(&h.engine(), *signedIn.session, fetchThrough(signedIn.client));
    }
    QQuickItem *picture() const { return h.find(QStringLiteral("picture")); }
    int status() const { return picture()->property("status").toInt(); }
    void show(const QUrl &url) { h.root()->setProperty("address", url); }
};

constexpr int kReady = 1;
constexpr int kError = 3;

} // namespace

class MediaImagesTest : public QObject {
    Q_OBJECT

private slots:
    void loadsAndDecodesToTheAskedWidth()
    {
        Fixture f;
        f.signedIn.backend.on("GET", SignedInClient::api(QStringLiteral("/attachments/12")),
                              Response::bytes(png(400, 200), "image/png"));
        const QUrl url = f.binding.url(QStringLiteral("/attachments/12"), 524288);
        QVERIFY(url.toString().startsWith(u"image://media/"));
        f.show(url);
        QTRY_COMPARE(f.status(), kReady);
        QCOMPARE(f.picture()->property("implicitWidth").toReal(), 40.0);
        QCOMPARE(f.picture()->property("implicitHeight").toReal(), 20.0);
        const auto requests = f.signedIn.backend.requestsTo(SignedInClient::api(QStringLiteral("/attachments/12")));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Authorization").startsWith("Bearer "), true);
    }

    // A video poster keeps its query on the wire and is taken only as the small JPEG it must be.
    void postersAreJpegOnly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("status");
        QTest::newRow("a JPEG") << encoded(10, 10, "JPEG") << QByteArray("image/jpeg") << kReady;
        QTest::newRow("a PNG") << png(10, 10) << QByteArray("image/png") << kError;
    }
    void postersAreJpegOnly()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(int, status);
        Fixture f;
        f.signedIn.backend.on("GET", SignedInClient::api(QStringLiteral("/attachments/9")), Response::bytes(body, type));
        f.show(f.binding.url(QStringLiteral("/attachments/9?variant=poster")));
        QTRY_COMPARE(f.status(), status);
        const auto requests = f.signedIn.backend.requestsTo(SignedInClient::api(QStringLiteral("/attachments/9")));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().queryValue(QStringLiteral("variant")), QStringLiteral("poster"));
        QCOMPARE(requests.first().header("Accept"), QByteArray("image/jpeg"));
    }

    void bytesOverTheLimitAreRefused()
    {
        Fixture f;
        const QByteArray big = png(600, 600);
        f.signedIn.backend.on("GET", SignedInClient::api(QStringLiteral("/attachments/3")),
                              Response::bytes(big, "image/png"));
        f.show(f.binding.url(QStringLiteral("/attachments/3"), big.size() - 1));
        QTRY_COMPARE(f.status(), kError);
    }

    void bytesThatAreNoPictureFail()
    {
        Fixture f;
        f.signedIn.backend.on("GET", SignedInClient::api(QStringLiteral("/attachments/4")),
                              Response::bytes("not a picture", "image/png"));
        f.show(f.binding.url(QStringLiteral("/attachments/4")));
        QTRY_COMPARE(f.status(), kError);
    }

    // Once the session's binding is gone its addresses give nothing, not even from the cache.
    void anUnboundScopeGetsNothing()
    {
        Fixture f;
        f.signedIn.backend.on("GET", SignedInClient::api(QStringLiteral("/attachments/12")),
                              Response::bytes(png(40, 40), "image/png"));
        const QUrl url = f.binding.url(QStringLiteral("/attachments/12"));
        f.show(url);
        QTRY_COMPARE(f.status(), kReady);

        f.binding.reset();
        f.show(QUrl());
        f.show(url);
        QTRY_COMPARE(f.status(), kError);
        QCOMPARE(f.signedIn.backend.requestsTo(SignedInClient::api(QStringLiteral("/attachments/12"))).size(), 1);

        // Another sign-in of the same user is another scope.
        const AuthSessionPtr next = f.signedIn.switchTo(QStringLiteral("7"));
        QVERIFY(mediaScopeOf(*next) != mediaScopeOf(*f.signedIn.session));
    }

    // A staged file is read only through the binding's staged function, which decides what is the
    // session's own; an address whose path does not decode is refused before it is asked.
    void stagedFilesGoThroughTheBindingsCheck()
    {
        QTemporaryDir dir;
        const QString own = dir.filePath(QStringLiteral("own.png"));
        const QString other = dir.filePath(QStringLiteral("other.png"));
        for (const QString &path : {own, other}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(png(100, 50));
        }
        Fixture f;
        auto asked = std::make_shared<QStringList>();
        MediaImageBinding staged = MediaImageBinding::bind(&f.h.engine(), *f.signedIn.session, {},
                                                           [own, asked](QString path) {
                                                               asked->append(path);
                                                               return ownFile(own, std::move(path));
                                                           });
        f.show(staged.stagedUrl(own));
        QTRY_COMPARE(f.status(), kReady);
        QCOMPARE(f.picture()->property("implicitWidth").toReal(), 40.0);

        f.show(staged.stagedUrl(other));
        QTRY_COMPARE(f.status(), kError);

        QUrl tampered = staged.stagedUrl(own);
        tampered.setPath(tampered.path() + QStringLiteral("*"));
        f.show(tampered);
        QTRY_COMPARE(f.status(), kError);
        QCOMPARE(*asked, (QStringList{own, other}));
        QVERIFY(f.signedIn.backend.requests().isEmpty());
    }

    void onlyBackendMediaPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("attachment") << "/attachments/12" << true;
        QTest::newRow("poster") << "/attachments/12?variant=poster" << true;
        QTest::newRow("relative") << "attachments/12" << false;
        QTest::newRow("parent") << "/attachments/../users/me" << false;
        QTest::newRow("dot") << "/attachments/./12" << false;
        QTest::newRow("double slash") << "//evil.example/x" << false;
        QTest::newRow("inner double slash") << "/attachments//12" << false;
        QTest::newRow("absolute url") << "https://evil.example/x" << false;
        QTest::newRow("encoded") << "/attachments/%2e%2e/x" << false;
        QTest::newRow("backslash") << "/attachments\\12" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyBackendMediaPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QCOMPARE(backendMediaPath(path).has_value(), accepted);
    }

    void decodesNoWiderThanAsked()
    {
        const QByteArray bytes = png(300, 150);
        QCOMPARE(detail::decodeToWidth(bytes, 64).size(), QSize(64, 32));
        QCOMPARE(detail::decodeToWidth(bytes, 0).size(), QSize(300, 150));
        QCOMPARE(detail::decodeToWidth(bytes, 1000).size(), QSize(300, 150));
        QVERIFY(detail::decodeToWidth("junk", 64).isNull());
    }
};

QTEST_MAIN(MediaImagesTest)
#include "media_images_test.moc"
