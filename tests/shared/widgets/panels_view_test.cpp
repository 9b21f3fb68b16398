// The common panels as QML draws them: which icon, which text, what the retry button does, when
// the avatar shows its initials, and the banner's size.

#include "core/network/api_failure.h"
#include "shared/widgets/panels/panels.h"
#include "support/accessible_name.h"
#include "support/qml_harness.h"
#include "support/provider_test_support.h"

#include <QQuickItem>
#include <QTest>

using namespace vudar;
using vudar::testing::QmlHarness;
using vudar::widgets::PanelError;

namespace {

// QTest::mouseClick on a window takes scene coordinates, so the item's own centre has to be mapped
// first. An unscaled 40 by 20 item whose corner lies at (100, 50) in the scene gives (120, 60).
QPointF centerOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// `retries` and `withRetry` belong to the test, not to the panel. The `retry` binding depends on
// `withRetry`, so setting that to false on a loaded panel turns the callback into null without a
// second load.
const QByteArray kErrorPanel = R"(
import QtQuick
import Vudar.Widgets
ErrorPanel {
    property int retries: 0
    property bool withRetry: true
    retry: withRetry ? function() { retries += 1 } : null
}
)";

const QByteArray kEmptyPanel = R"(
import QtQuick
import Vudar.Widgets
EmptyPanel { icon: "inbox"; message: "Chưa có cuộc trò chuyện nào." }
)";

// The load sets properties on the root object, so `address` is declared on the outer Item and
// bound on to the avatar inside it. As a `var` it can carry null as well as text.
const QByteArray kAvatarWithAddress = R"(
import QtQuick
import Vudar.Widgets
Item { RemoteAvatar { objectName: "avatar"; name: "Nguyễn Văn An"; radius: 24; avatarUrl: address } property var address }
)";

const QByteArray kUnreachableAvatar = R"(
import QtQuick
import Vudar.Widgets
RemoteAvatar { name: "Lê Thị"; radius: 20 }
)";

// JavaScript counts months from 0, so this is 2 January 2026, 01:30 UTC. The last Item takes up
// the spare height, which leaves each banner at its own.
const QByteArray kBanners = R"(
import QtQuick
import QtQuick.Layouts
import Vudar.Widgets
ColumnLayout {
    spacing: 0
    SnapshotBanner { objectName: "plain" }
    SnapshotBanner { objectName: "dated"; savedAt: new Date(Date.UTC(2026, 0, 2, 1, 30)) }
    Item { Layout.fillHeight: true }
}
)";

} // namespace

// Each test loads its QML into a harness of its own, and waits for a frame or for the state it
// needs before it looks at the items. Most of them read errors() again at the end, so that a
// problem reported after loading fails the test too.
class PanelsViewTest : public QObject {
    Q_OBJECT

private slots:
    // The first two rows go through PanelError and differ in their status: 403 gives the lock, 500
    // the cloud. The third hands over a bare string, which `error` must accept as well; it gets
    // the cloud, and its tags must reach the text property as they were written.
    void errorPanelShowsTheFailure_data()
    {
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << PanelError::from(ApiFailure(QStringLiteral("Bạn không có quyền xem mục này."), 403)).toVariant()
                                 << "lock" << "Bạn không có quyền xem mục này.";
        QTest::newRow("server error") << PanelError::from(ApiFailure(QStringLiteral("Máy chủ đang bận."), 500)).toVariant()
                                      << "cloud_off" << "Máy chủ đang bận.";
        QTest::newRow("text") << QVariant(QStringLiteral("Chưa tải được <b>danh sách</b>.")) << "cloud_off"
                              << "Chưa tải được <b>danh sách</b>.";
    }

    void errorPanelShowsTheFailure()
    {
        QFETCH(QVariant, error);
        QFETCH(QString, icon);
        QFETCH(QString, text);
        QmlHarness h;
        QVERIFY2(h.loadInline(kErrorPanel, {{QStringLiteral("error"), error}}), qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        QCOMPARE(h.find(QStringLiteral("errorPanelIcon"))->property("iconName").toString(), icon);
        QCOMPARE(h.find(QStringLiteral("errorPanelIcon"))->width(), 44.0);
        QCOMPARE(h.find(QStringLiteral("errorPanelText"))->property("text").toString(), text);
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }

    // The count lives on the root, so a click that reaches the callback can be told from one that
    // does not: 1 after the first click, and still 1 after the second, when there is no callback
    // left to run.
    void retryRunsTheCallback()
    {
        QmlHarness h;
        QVERIFY2(h.loadInline(kErrorPanel, {{QStringLiteral("error"), QStringLiteral("Mất kết nối.")}}), qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        auto *retry = h.find(QStringLiteral("errorPanelRetry"));
        QCOMPARE(testing::accessibleName(retry), QStringLiteral("Thử lại"));
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Thử lại"));
        QVERIFY(retry->isEnabled());
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, centerOf(retry).toPoint());
        QCOMPARE(h.root()->property("retries").toInt(), 1);

        // The binding runs again at once, so the button can be checked without another frame. It
        // is disabled rather than removed, which is why the pointer found earlier still serves.
        h.root()->setProperty("withRetry", false);
        QVERIFY(!retry->isEnabled());
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, centerOf(retry).toPoint());
        QCOMPARE(h.root()->property("retries").toInt(), 1);
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }

    // In a window only 120 high the content must be taller than the view and the panel must accept
    // dragging; without both, the lower part could not be reached.
    void errorPanelScrollsWhenShort()
    {
        QmlHarness h(QSize(320, 120));
        QVERIFY2(h.loadInline(kErrorPanel, {{QStringLiteral("error"), QStringLiteral("Mất kết nối.")}}), qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        QVERIFY(h.root()->property("contentHeight").toReal() > 120);
        QVERIFY(h.root()->property("interactive").toBool());
    }

    void emptyPanel()
    {
        QmlHarness h;
        QVERIFY2(h.loadInline(kEmptyPanel),
                 qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        auto *icon = h.find(QStringLiteral("emptyPanelIcon"));
        // The width is checked before the picture is ready, so the icon's room must not depend on
        // the decoded image.
        QCOMPARE(icon->width(), 48.0);
        QTRY_COMPARE(icon->property("status").toInt(), 1); // Image.Ready; the picture decodes asynchronously
        QCOMPARE(h.find(QStringLiteral("emptyPanelMessage"))->property("text").toString(),
                 QStringLiteral("Chưa có cuộc trò chuyện nào."));
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }

    // Each row must end in the same state: no address at all, plain http, a port of its own, a
    // user name before the host, and a third slash that leaves the host empty.
    void avatarShowsInitialsWithoutAUsableAddress_data()
    {
        QTest::addColumn<QVariant>("address");
        QTest::newRow("none") << QVariant::fromValue(nullptr);
        QTest::newRow("http") << QVariant(QStringLiteral("http://cdn.zoviri.vn/7.png"));
        QTest::newRow("port 8443") << QVariant(QStringLiteral("https://cdn.zoviri.vn:8443/7.png"));
        QTest::newRow("user name") << QVariant(QStringLiteral("https://an@cdn.zoviri.vn/7.png"));
        QTest::newRow("empty host") << QVariant(QStringLiteral("https:///7.png"));
    }

    void avatarShowsInitialsWithoutAUsableAddress()
    {
        QFETCH(QVariant, address);
        QmlHarness h;
        QVERIFY2(h.loadInline(kAvatarWithAddress,
                              {{QStringLiteral("address"), address}}),
                 qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        auto *avatar = h.find(QStringLiteral("avatar"));
        // The width is twice the radius of 24.
        QCOMPARE(avatar->width(), 48.0);
        auto *picture = h.find(QStringLiteral("avatarPicture"));
        // No address to load: nothing is requested.
        QCOMPARE(picture->property("source").toUrl(), QUrl());
        QCOMPARE(picture->property("status").toInt(), 0); // Image.Null
        auto *initials = h.find(QStringLiteral("avatarInitials"));
        QVERIFY(initials->isVisible());
        // The initials come from the first and last words: "Nguyễn Văn An" gives NA, and the
        // middle word is passed over.
        QCOMPARE(initials->property("text").toString(), QStringLiteral("NA"));
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }

    // The round cut is made only once there is a picture; the picture then shows through it.
    void avatarMasksOnlyALoadedPicture()
    {
        QmlHarness h;
        QVERIFY2(h.loadInline(kAvatarWithAddress, {{QStringLiteral("address"), QVariant::fromValue(nullptr)}}),
                 qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        // findChild answers null for a missing object, which is the expected result here. The mask
        // is looked up afresh below, because it comes into being only after the picture has
        // loaded.
        QVERIFY(!h.root()->findChild<QObject *>(QStringLiteral("avatarPictureMask")));
        // A picture of the application's own stands for a fetched one.
        h.find(QStringLiteral("avatarPicture"))->setProperty("source", QUrl(QStringLiteral("qrc:/assets/images/app_icon.png")));
        QVERIFY(testing::pumpUntil([&] { return h.root()->findChild<QObject *>(QStringLiteral("avatarPictureMask")) != nullptr; }));
        QVERIFY(!h.find(QStringLiteral("avatarInitials"))->isVisible());
        // A frame is drawn with the mask in place, so that errors raised while drawing it are
        // there for the last check.
        QVERIFY(h.waitForFrame());
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }

    void avatarKeepsInitialsWhenThePictureFails()
    {
        QmlHarness h;
        // Nothing answers on this machine's port 443: the download fails.
        QVERIFY2(h.loadInline(kUnreachableAvatar, {{QStringLiteral("avatarUrl"), QStringLiteral("https://127.0.0.1/avatar.png")}}),
                 qPrintable(h.errors()));
        auto *picture = h.find(QStringLiteral("avatarPicture"));
        // The source shows that this address was accepted and requested. The initials below
        // therefore stand in for a failed download, not for a refused address as in the rows
        // above.
        QCOMPARE(picture->property("source").toUrl(), QUrl(QStringLiteral("https://127.0.0.1/avatar.png")));
        QVERIFY(testing::pumpUntil([&] { return picture->property("status").toInt() == 3; })); // Image.Error
        auto *initials = h.find(QStringLiteral("avatarInitials"));
        QVERIFY(initials->isVisible());
        QCOMPARE(initials->property("text").toString(), QStringLiteral("LT"));
    }

    // The two strips of 44 leave 212 of the window's 300 to the filler, and each must span the
    // full 600. The dated one shows 01:30 UTC as 08:30, seven hours ahead, with the day before the
    // month.
    void snapshotBannerIsAFullWidthStrip()
    {
        QmlHarness h(QSize(600, 300));
        QVERIFY2(h.loadInline(kBanners),
                 qPrintable(h.errors()));
        QVERIFY(h.waitForFrame());
        auto *plain = h.find(QStringLiteral("plain"));
        QCOMPARE(plain->height(), 44.0);
        QCOMPARE(plain->width(), 600.0);
        // Both banners contain an object of this name, so the search starts from the banner in
        // question and not from the root.
        QCOMPARE(plain->findChild<QObject *>(QStringLiteral("snapshotBannerText"))->property("text").toString(),
                 QStringLiteral("Dữ liệu đã lưu • đang thử kết nối lại"));
        QCOMPARE(h.find(QStringLiteral("dated"))->findChild<QObject *>(QStringLiteral("snapshotBannerText"))->property("text").toString(),
                 QStringLiteral("Dữ liệu đã lưu lúc 02/01 08:30 • đang thử kết nối lại"));
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }
};

QTEST_MAIN(PanelsViewTest)
#include "panels_view_test.moc"
