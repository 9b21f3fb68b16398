/*
 * Reads, writes and removes text entries through QtKeychain jobs. Each operation builds a fresh
 * job for the service and key, waits for it to finish and then judges its error code. Failures
 * become SecureStorageError, except that a missing entry is a normal result for read and remove.
 */
#include "plugins/keychain_secure_storage.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace vudar::plugins {

namespace {

// The job finishes from a queued signal; it is deleted from the event loop afterwards so that
// it never dies inside its own emission.
struct LaterDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, LaterDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<JobType, LaterDeleter> job(new JobType(service));
    // The job's error and text are read after it has finished, so it must not delete itself;
    // LaterDeleter is its one owner.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<> run(QKeychain::Job *job)
{
    // Starting before waiting loses nothing, since finished comes from the event loop and not from
    // inside start().
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

// Being noreturn, it can end the default branch of read, which has no value to return there.
[[noreturn]] void fail(const char *operation, const QString &key, const QKeychain::Job &job)
{
    // QtKeychain's error texts describe the backend, never the secret.
    throw SecureStorageError(QStringLiteral("Secure storage %1 of \"%2\" failed (%3): %4")
                                 .arg(QString::fromLatin1(operation), key)
                                 .arg(int(job.error()))
                                 .arg(job.errorString()));
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        // An absent entry gives nullopt, which differs from a stored empty text.
        co_return std::nullopt;
    default:
        fail("read", key, *job);
    }
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        fail("write", key, *job);
}

QCoro::Task<> KeychainSecureStorage::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    // Removing an entry that does not exist counts as success, so a removal can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail("removal", key, *job);
}

void registerKeychainSecureStorage()
{
    SecureStorage::setPlatform(std::make_shared<KeychainSecureStorage>());
}

} // namespace vudar::plugins
