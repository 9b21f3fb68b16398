#include "core/storage/sqlite_worker.h"

namespace vudar {

SqliteWorker::SqliteWorker(const QString &name) : m_receiver(std::make_unique<QObject>()), m_name(name)
{
}

SqliteWorker::~SqliteWorker()
{
    if (!m_thread)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping.store(true, std::memory_order_release);
    }
    m_wake.notify_one();
    m_thread->wait();
}

bool SqliteWorker::isWorkerThread() const
{
    return m_thread && QThread::currentThread() == m_thread.get();
}

void SqliteWorker::enqueue(std::shared_ptr<Job> job)
{
    if (!m_thread) {
        m_thread.reset(QThread::create([this] { loop(); }));
        m_thread->setObjectName(m_name);
        m_thread->start();
    }
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // Counted only once the lock is free: a worker spinning on the count would otherwise reach
    // for the lock while it is still held, and sleep on it, and need waking by a system call.
    m_queued.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
}

void SqliteWorker::loop()
{
    for (;;) {
        std::shared_ptr<Job> job;
        // The next statement usually follows within microseconds.
        spinUntil([this] {
            return m_queued.load(std::memory_order_acquire) > 0 || m_stopping.load(std::memory_order_acquire);
        });
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping.load(std::memory_order_relaxed); });
            // Stopping only once the queue is drained: queued closes still run.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_queued.fetch_sub(1, std::memory_order_relaxed);
        }
        job->run();
    }
}

} // namespace vudar
