#include "runtime/method_channel.h"
#include "runtime/timeout.h"

#include "support/wait_for_task.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using vudar::rt::ChannelRegistry;
using vudar::rt::MethodChannel;
using vudar::rt::MissingPluginException;
using vudar::rt::PlatformException;
using vudar::testing::waitForTask;

namespace {

const QString kChannel = QStringLiteral("vn.zoviri.vudar/test");

QCoro::Task<QVariant> echo(QString method, QVariant arguments) {
    co_await vudar::rt::delay(1ms);
    co_return QVariantMap{{QStringLiteral("method"), method}, {QStringLiteral("arguments"), arguments}};
}

QCoro::Task<QVariant> picky(QString method, QVariant arguments) {
    if (method == QStringLiteral("ping"))
        co_return QStringLiteral("pong");
    if (method == QStringLiteral("deny"))
        throw PlatformException(QStringLiteral("permission_denied"), QStringLiteral("Not allowed"), arguments);
    if (method == QStringLiteral("custom"))
        throw MissingPluginException(QStringLiteral("custom text"));
    throw MissingPluginException();
}

QCoro::Task<QVariant> tagged(QString tag) {
    co_await vudar::rt::delay(10ms);
    co_return tag;
}

} // namespace

class MethodChannelTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ChannelRegistry::instance().removeHandler(kChannel); }

    void handlerResult() {
        ChannelRegistry::instance().setHandler(kChannel, [](QString m, QVariant a) { return echo(std::move(m), std::move(a)); });
        QVERIFY(ChannelRegistry::instance().hasHandler(kChannel));
        const QVariantMap args{{QStringLiteral("n"), 5},
                               {QStringLiteral("flag"), true},
                               {QStringLiteral("bytes"), QByteArray("\x00\x01", 2)},
                               {QStringLiteral("list"), QVariantList{1, QStringLiteral("two")}}};
        const QVariant result = waitForTask(MethodChannel(kChannel).invoke(QStringLiteral("doIt"), args));
        QCOMPARE(result.toMap().value(QStringLiteral("method")).toString(), QStringLiteral("doIt"));
        QCOMPARE(result.toMap().value(QStringLiteral("arguments")).toMap(), args);
        // No arguments: a null variant.
        const QVariant bare = waitForTask(MethodChannel(kChannel).invoke(QStringLiteral("bare")));
        QVERIFY(bare.toMap().value(QStringLiteral("arguments")).isNull());
    }

    void platformExceptionCarriesItsFields() {
        ChannelRegistry::instance().setHandler(kChannel, &picky);
        QCOMPARE(waitForTask(MethodChannel(kChannel).invoke(QStringLiteral("ping"))).toString(), QStringLiteral("pong"));
        try {
            waitForTask(MethodChannel(kChannel).invoke(QStringLiteral("deny"), QVariantMap{{QStringLiteral("why"), 1}}));
            QFAIL("no exception");
        } catch (const PlatformException &e) {
            QCOMPARE(e.code(), QStringLiteral("permission_denied"));
            QCOMPARE(e.message(), QStringLiteral("Not allowed"));
            QCOMPARE(e.details().toMap().value(QStringLiteral("why")).toInt(), 1);
        }
        const PlatformException bare(QStringLiteral("x"));
        QVERIFY(bare.message().isEmpty());
        QVERIFY(bare.details().isNull());
    }

    void missingPlugin() {
        QVERIFY(!ChannelRegistry::instance().hasHandler(kChannel));
        try {
            waitForTask(MethodChannel(kChannel).invoke(QStringLiteral("start")));
            QFAIL("no exception");
        } catch (const MissingPluginException &e) {
            QCOMPARE(e.message(), QStringLiteral("No implementation found for method start on channel vn.zoviri.vudar/test"));
        }
    }

    void unknownMethod() {
        ChannelRegistry::instance().setHandler(kChannel, &picky);
        try {
            waitForTask(MethodChannel(kChannel).invoke(QStringLiteral("fly")));
            QFAIL("no exception");
        } catch (const MissingPluginException &e) {
            QCOMPARE(e.message(), QStringLiteral("No implementation found for method fly on channel vn.zoviri.vudar/test"));
        }
        try {
            waitForTask(MethodChannel(kChannel).invoke(QStringLiteral("custom")));
            QFAIL("no exception");
        } catch (const MissingPluginException &e) {
            QCOMPARE(e.message(), QStringLiteral("custom text"));
        }
    }

    void registration() {
        auto &registry = ChannelRegistry::instance();
        registry.setHandler(kChannel, &picky);
        QVERIFY(registry.hasHandler(kChannel));
        registry.setHandler(kChannel, {});
        QVERIFY(!registry.hasHandler(kChannel));
        registry.setHandler(kChannel, &picky);
        registry.removeHandler(kChannel);
        QVERIFY(!registry.hasHandler(kChannel));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, waitForTask(MethodChannel(kChannel).invoke(QStringLiteral("ping"))));
    }

    void aCallInFlightKeepsItsHandler() {
        auto &registry = ChannelRegistry::instance();
        registry.setHandler(kChannel, [](QString, QVariant) { return tagged(QStringLiteral("first")); });
        auto pending = MethodChannel(kChannel).invoke(QStringLiteral("m")); // the channel object is gone already
        registry.setHandler(kChannel, [](QString, QVariant) { return tagged(QStringLiteral("second")); });
        QCOMPARE(waitForTask(std::move(pending)).toString(), QStringLiteral("first"));
        QCOMPARE(waitForTask(MethodChannel(kChannel).invoke(QStringLiteral("m"))).toString(), QStringLiteral("second"));
    }
};

QTEST_GUILESS_MAIN(MethodChannelTest)
#include "method_channel_test.moc"
