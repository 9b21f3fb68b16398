#pragma once

#include "core/config/backend_profile.h"

#include <QString>
#include <QUrl>

namespace vudar {

// The validated runtime configuration of the one backend profile the process works with: base
// addresses, the application's version and the allow-lists that every REST and realtime address is
// checked against before use. Everything is compiled in; nothing comes from the environment.
// Immutable and cheap to copy (implicitly shared members).
class AppConfig {
public:
    // The profile's addresses, checked with validateBackendUris. Throws rt::StateError.
    static AppConfig fromEnvironment(BackendProfile profile = BackendProfile::zoviri);

    // Addresses taken as given, without validateBackendUris: for tests against a loopback backend.
    static AppConfig forTesting(const QUrl &apiBaseUri, const QUrl &realtimeUri,
                                BackendProfile profile = BackendProfile::company);
    // A company test configuration whose ERP paths are served by the same loopback backend as its
    // API, so the ERP interfaces can be exercised against a fake server.
    static AppConfig forTestingErp(const QUrl &apiBaseUri, const QUrl &realtimeUri);

    // Throws rt::StateError "Invalid Zoviri backend configuration." when the addresses do not have
    // the expected shape, and "Production backend must match the selected profile." when they do not
    // lie on the profile's host over TLS.
    static void validateBackendUris(const QUrl &api, const QUrl &socket, BackendProfile profile);

    const QUrl &apiBaseUri() const { return m_apiBaseUri; }
    const QUrl &realtimeUri() const { return m_realtimeUri; }
    QString versionName() const;
    int versionCode() const;
    BackendProfile profile() const { return m_profile; }

    // REST allow-list: the API under /api/v1 on this configuration's origin, and on the company
    // profile the known ERP paths for the methods they allow. `method` is upper case. Never throws.
    bool acceptsApiUri(const QUrl &address, const QString &method = QStringLiteral("GET")) const;
    // Whether `address` lies on the company ERP's origin.
    bool isErpOrigin(const QUrl &address) const;
    // Realtime allow-list: the realtime address itself or /inbox-ws on its host and port.
    bool acceptsRealtimeUri(const QUrl &address) const;

    // The password-recovery page on the API's host root.
    QUrl passwordRecoveryUri() const;
    // The firm's public privacy policy; its host is a deployment setting, not a profile's.
    static QUrl privacyPolicyUri();
    // The company ERP's account-deletion request page, on the company profile's host.
    static QUrl accountDeletionUri();

    bool operator==(const AppConfig &) const = default;

private:
    AppConfig(BackendProfile profile, QUrl apiBaseUri, QUrl realtimeUri);

    BackendProfile m_profile;
    QUrl m_apiBaseUri;
    QUrl m_realtimeUri;
    bool m_erpOnApiOrigin = false;
};

} // namespace vudar
