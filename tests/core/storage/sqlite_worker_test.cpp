#include "core/storage/sqlite_worker.h"

#include "runtime/errors.h"
#include "support/wait_for_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <vector>

using vudar::SqliteWorker;
using vudar::testing::waitForTask;
using namespace std::chrono_literals;

namespace {

// A job that takes `duration` on the worker, then answers its thread or throws.
QCoro::Task<QThread *> runJob(SqliteWorker &worker, std::chrono::microseconds duration, bool fails)
{
    auto call = worker.call([duration, fails] {
        if (duration.count() > 0)
            QThread::usleep(std::size_t(duration.count()));
        if (fails)
            throw vudar::rt::StateError(QStringLiteral("job failed"));
        return QThread::currentThread();
    });
    QThread *ran = co_await call;
    // The caller carries on where it started, however the result came back.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        throw std::logic_error("resumed off the creating thread");
    co_return ran;
}

QCoro::Task<std::vector<int>> runInOrder(SqliteWorker &worker, int count)
{
    std::vector<int> seen;
    for (int i = 0; i < count; ++i) {
        auto call = worker.call([i, &seen] {
            seen.push_back(i);
            return i;
        });
        const int result = co_await call;
        if (result != i)
            throw std::logic_error("wrong result");
    }
    co_return seen;
}

// The threads of this process as the system lists them.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class SqliteWorkerTest : public QObject {
    Q_OBJECT

private slots:
    // A short job answers within the caller's spin, a long one through the event loop: both give
    // the value or the exception and resume on the creating thread.
    void resultsComeBack_data()
    {
        QTest::addColumn<int>("micros");
        QTest::addColumn<bool>("fails");
        QTest::newRow("short") << 0 << false;
        QTest::newRow("short, throws") << 0 << true;
        QTest::newRow("longer than the spin") << int(SqliteWorker::spinLimit.count() * 40) << false;
        QTest::newRow("longer than the spin, throws") << int(SqliteWorker::spinLimit.count() * 40) << true;
    }

    void resultsComeBack()
    {
        QFETCH(int, micros);
        QFETCH(bool, fails);
        SqliteWorker worker;
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(vudar::rt::StateError, waitForTask(runJob(worker, std::chrono::microseconds(micros), true)));
            return;
        }
        QThread *ran = waitForTask(runJob(worker, std::chrono::microseconds(micros), false));
        QVERIFY(ran && ran != QThread::currentThread());
    }

    // A principal's database that is never opened costs no thread; its first job starts one.
    void startsItsThreadWithTheFirstJob()
    {
        const int before = threadCount();
        SqliteWorker worker;
        QCOMPARE(threadCount(), before);
        QThread *ran = waitForTask(runJob(worker, std::chrono::microseconds(0), false));
        QVERIFY(ran && ran != QThread::currentThread());
        QCOMPARE(threadCount(), before + 1);
    }

    // Jobs queued by fire and forget before any call still run, and run before the worker ends.
    void postedJobsRunBeforeTheEnd()
    {
        std::atomic<int> ran{0};
        {
            SqliteWorker worker;
            for (int i = 0; i < 50; ++i)
                worker.post([&ran] { ++ran; });
        }
        QCOMPARE(ran.load(), 50);
    }

    void jobsRunInTheOrderQueued()
    {
        SqliteWorker worker;
        const std::vector<int> seen = waitForTask(runInOrder(worker, 2000));
        QCOMPARE(int(seen.size()), 2000);
        for (int i = 0; i < 2000; ++i)
            QCOMPARE(seen[std::size_t(i)], i);
    }
};

QTEST_GUILESS_MAIN(SqliteWorkerTest)
#include "sqlite_worker_test.moc"
