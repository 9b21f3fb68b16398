#include "core/storage/sqlite_worker.h"

namespace vudar {

SqliteWorker::SqliteWorker(const QString &name) : m_receiver(std::make_unique<QObject>())
{
    m_thread.reset(QThread::create([this] { loop(); }));
    m_thread->setObjectName(name);
    m_thread->start();
}

SqliteWorker::~SqliteWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread->wait();
}

bool SqliteWorker::isWorkerThread() const
{
    return QThread::currentThread() == m_thread.get();
}

void SqliteWorker::enqueue(std::shared_ptr<Job> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SqliteWorker::loop()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
            // Stopping only once the queue is drained: queued closes still run.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job->run();
    }
}

} // namespace vudar
