#pragma once

// The one form through which the management section sends a file to the ERP: a support
// attachment, a record's logo, one side of an officer's or a worker's identity card, a document
// of a contract or an appendix, or a document of an officer's file. It checks the file's type and
// size before reading it, reads no further than its limit, reads the record again just before
// sending, and closes with true only once the ERP confirmed the stored file. It works only for the
// session (and, for records bound to a branch, the branch) that opened it; once either moved, it is
// locked for good.

#include "core/management/management_documents.h"
#include "core/management/management_module.h"
#include "core/management/management_officer_records.h"
#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "shared/widgets/controls/file_dialog.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace vudar {

// What the form is opened with; never changed afterwards.
struct ManagementFileUploadOptions {
    AuthSessionPtr session;
    qint64 recordId = 0;
    qint64 maxBytes = 0;
    ManagementModule module = ManagementModule::support;
    // The record's fingerprint for a logo, the side's for an identity side, the upload revision for
    // an officer document.
    std::optional<QString> expectedFingerprint;
    std::optional<ManagementIdentitySide> identitySide;
    std::optional<ManagementDocumentContract> contract;
    // The additional branch selected when the form was opened; none for the home branch.
    std::optional<qint64> openedBranch;
    // A worker's side only: the user replaces an image that exists.
    bool replaceExisting = false;

    static ManagementFileUploadOptions contractDocument(AuthSessionPtr session, ManagementDocumentContract contract,
                                                        qint64 maxBytes, std::optional<qint64> openedBranch);
    static ManagementFileUploadOptions officerDocument(AuthSessionPtr session, const ManagementOfficerDocumentUpload &upload,
                                                       std::optional<qint64> openedBranch);
};

class ManagementFileUploadState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // A ManagementFileUploadOptions.
    Q_PROPERTY(QVariant options READ optionsValue WRITE setOptionsValue NOTIFY changed)

    Q_PROPERTY(Target target READ target NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The form's scope holds; otherwise only the lock panel shows.
    Q_PROPERTY(bool inScope READ inScope NOTIFY changed)
    Q_PROPERTY(QString contractName READ contractName NOTIFY changed)
    Q_PROPERTY(QString extensionText READ extensionText NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(QVariantList officerFields READ officerFields CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *titleField READ titleField CONSTANT)
    Q_PROPERTY(bool metadataEditable READ metadataEditable NOTIFY changed)
    Q_PROPERTY(bool titleEditable READ titleEditable NOTIFY changed)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(bool picking READ picking NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    // From 0 to 1, or -1 while there is none.
    Q_PROPERTY(double progress READ progressValue NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY changed)
    // Back is refused while a file is picked, confirmed or sent, unless the form is locked.
    Q_PROPERTY(bool leaveAllowed READ leaveAllowed NOTIFY changed)
    Q_PROPERTY(QString pickLabel READ pickLabel NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    // The confirmation's title and body while the scope holds.
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)

public:
    enum class Target { Support, Logo, Identity, RecordDocument, OfficerDocument };
    Q_ENUM(Target)

    struct OfficerField {
        const char *key;
        const char *label;
        int limit;
    };
    static const std::array<OfficerField, 5> officerFieldTable;
    static constexpr auto readLimit = std::chrono::seconds(20);

    explicit ManagementFileUploadState(QObject *parent = nullptr);
    ~ManagementFileUploadState() override;

    QVariant optionsValue() const { return QVariant::fromValue(m_options); }
    void setOptionsValue(const QVariant &value);
    const ManagementFileUploadOptions &options() const { return m_options; }

    Target target() const;
    QString title() const;
    bool inScope() const;
    QString contractName() const;
    QString extensionText() const;
    QStringList extensions() const;
    QString sizeText() const;
    QVariantList officerFields() const;
    widgets::FormField *officerField(int index) const { return m_officerFields.at(size_t(index)); }
    widgets::FormField *titleField() const { return m_title; }
    bool metadataEditable() const { return !busy() && !m_blocked && !m_frozenMetadata; }
    bool titleEditable() const { return !busy() && !m_blocked && !m_frozenTitle; }
    bool hasFile() const { return m_file.has_value(); }
    QString fileName() const { return m_file ? m_file->name : QString(); }
    // The picked file's bytes and its nonce (none for logos and identity sides).
    QByteArray fileBytes() const { return m_file ? m_file->bytes : QByteArray(); }
    std::optional<QString> nonce() const { return m_file ? m_file->nonce : std::nullopt; }
    bool picking() const { return m_picking; }
    bool confirming() const { return m_confirming; }
    bool sending() const { return m_sending; }
    bool busy() const { return m_picking || m_confirming || m_sending; }
    bool blocked() const { return m_blocked; }
    bool revoked() const { return m_revoked; }
    std::optional<double> progress() const { return m_progress; }
    double progressValue() const { return m_progress.value_or(-1); }
    QString error() const { return m_error; }
    bool actionsEnabled() const { return !busy() && !m_blocked; }
    bool leaveAllowed() const { return m_revoked || !busy(); }
    QString pickLabel() const;
    QString sendLabel() const;
    QString confirmTitle() const;
    QString confirmText() const;

    Q_INVOKABLE void pick() { pickFile(); }
    Q_INVOKABLE void send() { sendFile(); }
    QCoro::Task<> pickFile();
    QCoro::Task<> sendFile();

    // Officer metadata as sent: the present keys, dates as yyyy-MM-dd. Throws its message.
    QMap<QString, QString> officerDocumentMetadata() const;
    // Two random UUIDs without hyphens: 64 lower-case hexadecimal characters.
    static QString newDocumentNonce();

signals:
    void changed();
    // A confirmed upload: the page closes with true.
    void finished();

protected:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;
    bool mayLeave() const override { return leaveAllowed(); }

private:
    struct Picked {
        QByteArray bytes;
        QString name;
        std::optional<QString> nonce;
    };

    bool isIdentity() const { return m_options.identitySide.has_value(); }
    bool isOfficerDocument() const { return m_options.module == ManagementModule::officers && !isIdentity(); }
    bool isDocument() const { return m_options.contract.has_value() || isOfficerDocument(); }
    bool isLogo() const
    {
        return (m_options.module == ManagementModule::legalEntities || m_options.module == ManagementModule::companies) && !isDocument();
    }
    bool branchBound() const { return isDocument() || isLogo(); }
    bool requiresConfirmation() const { return isIdentity() || m_options.contract.has_value() || isOfficerDocument(); }

    bool sameScope(const AuthSessionPtr &current) const;
    bool isCurrent() const;
    void revokeScope();
    void forgetDocumentDraft(bool clearFields);
    std::optional<QString> newNonce() const;
    std::optional<qint64> selectedBranch() const;
    QCoro::Task<bool> confirm();
    void show(const QString &message);

    ManagementFileUploadOptions m_options;
    bool m_mounted = false;
    std::optional<Picked> m_file;
    bool m_picking = false;
    bool m_confirming = false;
    bool m_sending = false;
    bool m_blocked = false;
    bool m_revoked = false;
    std::optional<double> m_progress;
    QString m_error;
    std::optional<rt::CancelToken> m_token;
    widgets::FormField *m_title;
    std::optional<QString> m_frozenTitle;
    std::array<widgets::FormField *, 5> m_officerFields{};
    std::optional<QMap<QString, QString>> m_frozenMetadata;
};

// Pushes the form and waits for it: true after a confirmed upload.
QCoro::Task<bool> openManagementFileUpload(QObject *from, QPointer<rt::ContainerHandle> handle, ManagementFileUploadOptions options);

} // namespace vudar

Q_DECLARE_METATYPE(vudar::ManagementFileUploadOptions)
