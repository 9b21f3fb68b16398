/*
 * Checks the process-wide platform storage and the in-memory storage that stands behind it in
 * tests. A platform handle forwards each call to whatever is registered at that moment and fails
 * while nothing is. The in-memory storage can be locked, which makes operations fail, or stalled,
 * which queues them until they are released.
 */
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/secure_storage.h"

#include "support/wait_for_task.h"

#include <QTest>

using vudar::InMemorySecureStorage;
using vudar::SecureStorage;
using vudar::SecureStorageError;
using vudar::testing::waitForTask;

class SecureStorageTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test. The registration is shared by the whole process, so one left behind
    // would change what the next test sees.
    void cleanup() { SecureStorage::setPlatform(nullptr); }

    void platformFailsUntilSomethingIsRegistered()
    {
        const auto platform = SecureStorage::platform();
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, waitForTask(platform->read(QStringLiteral("k"))));
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, waitForTask(platform->write(QStringLiteral("k"), QStringLiteral("v"))));
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, waitForTask(platform->remove(QStringLiteral("k"))));

        // A handle taken before registration follows it.
        const auto memory = std::make_shared<InMemorySecureStorage>();
        SecureStorage::setPlatform(memory);
        waitForTask(platform->write(QStringLiteral("k"), QStringLiteral("v")));
        QCOMPARE(memory->value(QStringLiteral("k")), std::optional(QStringLiteral("v")));
        QCOMPARE(waitForTask(SecureStorage::platform()->read(QStringLiteral("k"))), std::optional(QStringLiteral("v")));

        SecureStorage::setPlatform(nullptr);
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, waitForTask(platform->read(QStringLiteral("k"))));
    }

    void lockedMemoryStorageFailsWithoutTouchingEntries()
    {
        InMemorySecureStorage storage({{QStringLiteral("k"), QStringLiteral("v")}});
        storage.setLocked(true);
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, waitForTask(storage.remove(QStringLiteral("k"))));
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, waitForTask(storage.write(QStringLiteral("k"), QStringLiteral("w"))));
        // value() looks at the entry directly and works while the storage is locked, so the check
        // needs no unlocking first.
        QCOMPARE(storage.value(QStringLiteral("k")), std::optional(QStringLiteral("v")));
        storage.setLocked(false);
        QCOMPARE(waitForTask(storage.read(QStringLiteral("k"))), std::optional(QStringLiteral("v")));
    }

    void stalledMemoryStorageAnswersOnlyWhenReleased()
    {
        InMemorySecureStorage storage;
        storage.setStalled(true);
        auto write = storage.write(QStringLiteral("k"), QStringLiteral("v"));
        auto read = storage.read(QStringLiteral("k"));
        // Gives the queued operations a chance to run, so the checks below show that they are
        // truly held and not merely not started.
        QCoreApplication::processEvents();
        QCOMPARE(storage.waitingCount(), 2);
        QVERIFY(storage.entries().isEmpty());
        // Operations are recorded when they are called, before they take effect: the write is
        // listed although no entry exists yet.
        QCOMPARE(storage.journal(), QStringList({"write k", "read k"}));

        storage.releaseAll();
        waitForTask(std::move(write));
        // The write was queued first and is applied first, so the read finds its value.
        QCOMPARE(waitForTask(std::move(read)), std::optional(QStringLiteral("v")));
        QVERIFY(!storage.releaseOne());
    }
};

QTEST_GUILESS_MAIN(SecureStorageTest)
#include "secure_storage_test.moc"
