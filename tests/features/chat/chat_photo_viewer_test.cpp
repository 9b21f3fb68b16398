// The photo viewer over the fake backend: shared pictures by default; in live mode each viewer
// reads its own copy and reads it again after a realtime event of the internal rooms.

#include "core/providers/graph_fixture.h"
#include "core/providers/realtime_providers.h"
#include "runtime/container_handle.h"
#include "support/qml_harness.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

QByteArray png()
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The realtime events the test sends.
std::optional<rt::StreamSink<RealtimeEvent>> events;

// Both viewers show the same path in one container. The second sits in an inactive Loader, so it
// does not exist until the test sets second, and its effect on the request count can be seen
// apart.
const QByteArray twoViewers = R"(
import QtQuick
import Vudar.Chat
Item {
    id: root
    required property var container
    required property bool live
    property bool second: false
    Row {
        ChatPhotoViewer { objectName: "first"; width: 300; height: 300; container: root.container; followRoomUpdates: root.live
                          photos: [{ path: "/attachments/12", staged: false }] }
        Loader {
            active: root.second
            sourceComponent: ChatPhotoViewer { objectName: "second"; width: 300; height: 300; container: root.container
                                               followRoomUpdates: root.live; photos: [{ path: "/attachments/12", staged: false }] }
        }
    }
}
)";

// Delegates hang in the item tree, not below their view as QObject children.
QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    // Searches depth first through the visual children and returns the first match, or null when
    // the name is nowhere below root.
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

class ChatPhotoViewerTest : public QObject {
    Q_OBJECT

private slots:
    // Reads are running totals. Shared viewers make one request between them; live ones make one
    // each, so 2, and the room event makes both read again, 2 + 2 = 4.
    void sharedOrLive_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<int>("reads");
        QTest::addColumn<int>("afterEvent");
        QTest::newRow("shared") << false << 1 << 1;
        QTest::newRow("live") << true << 2 << 4;
    }

    void sharedOrLive()
    {
        QFETCH(bool, live);
        QFETCH(int, reads);
        QFETCH(int, afterEvent);
        // The override keeps the sink in a global. It runs only when something listens to the
        // provider, so whether events holds a value tells whether the viewers subscribed.
        GraphFixture g({rt::overrideWith(realtimeEventsProvider, [](rt::Ref &, rt::StreamSink<RealtimeEvent> sink) { events = sink; })});
        g.answerCapabilities(json::object{});
        const QString photo = api(QStringLiteral("/attachments/12"));
        g.backend.on("GET", photo, Response::bytes(png(), "image/png"));
        QVERIFY(g.signIn(TestUser{}));
        // Declared before the harness and thus destroyed after it, so the QML never outlives its
        // container handle.
        rt::ContainerHandle handle(*g.container);
        QmlHarness h({640, 320});
        QVERIFY2(h.loadInline(twoViewers, {{QStringLiteral("container"), QVariant::fromValue(&handle)},
                                           {QStringLiteral("live"), live}}),
                 qPrintable(h.errors()));
        // Looks both items up anew each time, and a viewer that does not exist yet simply counts
        // as not ready.
        const auto ready = [&](const char *name) {
            QQuickItem *viewer = h.find(QString::fromLatin1(name));
            QQuickItem *image = viewer ? itemNamed(viewer, QStringLiteral("chatPhoto")) : nullptr;
            return image && image->property("status").toInt() == 1;
        };
        QVERIFY(pumpUntil([&] { return ready("first"); }));
        QCOMPARE(g.backend.requestsTo(photo, "GET").size(), 1);
        // A second viewer of the same photo once the first has it.
        h.root()->setProperty("second", true);
        QVERIFY(pumpUntil([&] { return ready("first") && ready("second"); }));
        QCOMPARE(g.backend.requestsTo(photo, "GET").size(), reads);

        // Shared photos do not listen to realtime events at all.
        QCOMPARE(events.has_value(), live);
        if (live) {
            events->add(RealtimeEvent::fromJson(json::object{{"id", 1}, {"type", "internal.room.updated"}}));
            // The second event is not about an internal room and must cause no read: had it done
            // so, the total would pass 4.
            events->add(RealtimeEvent::fromJson(json::object{{"id", 2}, {"type", "conversation.updated"}}));
            QVERIFY(pumpUntil([&] { return g.backend.requestsTo(photo, "GET").size() == afterEvent; }));
        }
        QVERIFY(pumpUntil([&] { return ready("first") && ready("second"); }));
        // Gives a surplus request time to appear before the final count, which the shared case
        // needs most as it has waited for no event.
        pumpEvents();
        QCOMPARE(g.backend.requestsTo(photo, "GET").size(), afterEvent);
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
        // The global outlives this graph; clearing it drops the sink and lets the next row start
        // without a value.
        events.reset();
    }
};

QTEST_MAIN(ChatPhotoViewerTest)
#include "chat_photo_viewer_test.moc"
