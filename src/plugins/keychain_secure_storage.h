#pragma once

#include "core/storage/secure_storage.h"

namespace vudar::plugins {

// Secure storage in the desktop's keychain (the Secret Service on Linux) through QtKeychain.
// There is deliberately no plain-file fallback: a locked or absent keychain is a failure.
class KeychainSecureStorage final : public SecureStorage {
public:
#ifdef VUDAR_LOOPBACK_PROFILE
    // A build against the fake server never reads or overwrites the sessions of a real installation.
    static constexpr auto defaultService = "vn.zoviri.desktop.loopback";
#else
    static constexpr auto defaultService = "vn.zoviri.desktop";
#endif

    explicit KeychainSecureStorage(QString service = QString::fromLatin1(defaultService));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    const QString &service() const { return m_service; }

private:
    QString m_service;
};

// Makes the keychain the process's platform storage (SecureStorage::platform()).
void registerKeychainSecureStorage();

} // namespace vudar::plugins
