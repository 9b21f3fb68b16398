#pragma once

// The logo square of a customer company or a legal entity in its record's header. The logo is
// shown only to the session and branch that opened it: a change of owner, role or branch revokes
// it for good. A new logo (fingerprint or path) is a new view, keyed by its opener.

#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "shared/widgets/screen_state.h"

#include <QImage>
#include <QVariant>

#include <optional>

namespace vudar {

class RecordLogoState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(qint64 recordId READ recordId WRITE setRecordId NOTIFY changed)
    Q_PROPERTY(QString logoPath READ logoPath WRITE setLogoPath NOTIFY changed)
    // A legal entity's logo; else a customer company's.
    Q_PROPERTY(bool legalEntity READ legalEntity WRITE setLegalEntity NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QImage image READ image NOTIFY changed)
    Q_PROPERTY(QString imageLabel READ imageLabel NOTIFY changed)

public:
    enum class Body { Placeholder, Failed, Loading, Image };
    Q_ENUM(Body)

    // Drawn in 38 × 38 at up to three device pixels per point; never decoded larger.
    static constexpr int side = 38;
    static constexpr int decodedSide = side * 3;

    explicit RecordLogoState(QObject *parent = nullptr);
    ~RecordLogoState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    qint64 recordId() const { return m_recordId; }
    void setRecordId(qint64 id);
    QString logoPath() const { return m_logoPath; }
    void setLogoPath(const QString &path);
    bool legalEntity() const { return m_legalEntity; }
    void setLegalEntity(bool value);

    Body body() const;
    const QImage &image() const { return m_image; }
    QString imageLabel() const;
    bool revoked() const { return m_revoked; }

    Q_INVOKABLE void retry();
    QCoro::Task<> load();

signals:
    void changed();

protected:
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    std::optional<qint64> currentBranch() const;
    bool sameScope(const AuthSessionPtr &session) const;
    bool sameOwner() const;
    void revoke(const AuthSessionPtr &session);

    AuthSessionPtr m_session;
    qint64 m_recordId = 0;
    QString m_logoPath;
    bool m_legalEntity = false;

    std::optional<rt::CancelToken> m_token;
    bool m_mounted = false;
    QImage m_image;
    bool m_failed = false;
    bool m_revoked = false;
    std::optional<qint64> m_branch;
};

} // namespace vudar
