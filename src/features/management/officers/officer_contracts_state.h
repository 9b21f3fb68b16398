#pragma once

// An officer's labour contracts: the pages of them, one contract, and the form that adds one.
// All three serve the signed-in principal and the management branch context the list was opened
// in; once either moved they drop what they show for good. A moved access revision closes the
// detail and the form and makes the list read the officer record again.

#include "core/management/management_officer_records.h"
#include "core/management/management_records.h"
#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace vudar {

class ApiFailure;

// The additional branch selected for the owner, none at the home branch.
std::optional<qint64> officerContractBranch(rt::ProviderContainer &c, const AuthSessionPtr &owner);
// "Số hợp đồng …", "Hiệu lực từ …", "Hết hạn …" and the status, each only when there is one.
QStringList officerContractLines(const ManagementOfficerContract &contract);
// The contract's type, or the generic name when it has none.
QString officerContractTitle(const ManagementOfficerContract &contract);
// A date typed exactly as "dd/MM/yyyy" (two-digit day and month); none for anything else.
std::optional<QDate> officerTypedDay(const QString &text);
// The "yyyy-MM-dd" day a typed date names, for a calendar to open on; empty when it names none.
QString officerTypedWireDay(const QString &text);
// A calendar's "yyyy-MM-dd" day as it is typed; empty for a text that is no day.
QString officerShownDay(const QString &wireDay);

// The confirmation of an officer write: `gate`'s `allowed` tells whether it may still be sent.
rt::Route officerWriteConfirmRoute(QObject *gate, const QString &title, const QString &allowedText, const QString &deniedText,
                                   const QString &name);

// What a contract's card hands to its detail.
struct OfficerContractKey {
    std::optional<qint64> branchId;
    qint64 contractId = 0;
    qint64 profileId = 0;
    qint64 revision = 0;
};

rt::Route officerContractDetailRoute(rt::ContainerHandle *container, const AuthSessionPtr &owner, const OfficerContractKey &key);
rt::Route officerContractEditorRoute(rt::ContainerHandle *container, const AuthSessionPtr &owner,
                                     const ManagementOfficerContractAccess &access, std::optional<qint64> branchId);

class OfficerContractsState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(QVariant record READ recordValue WRITE setRecordValue NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant failure READ failureValue NOTIFY changed)
    Q_PROPERTY(QString officerTitle READ officerTitle NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    // Moves with every page shown; a card's tap passes it back.
    Q_PROPERTY(quint64 pageSerial READ pageSerial NOTIFY changed)

public:
    enum class Body { Revoked, Failed, Loading, List };
    Q_ENUM(Body)

    explicit OfficerContractsState(QObject *parent = nullptr);
    ~OfficerContractsState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session);
    QVariant recordValue() const { return QVariant::fromValue(m_record); }
    void setRecordValue(const QVariant &value);
    void setRecord(ManagementItem record);

    Body body() const;
    QVariant failureValue() const;
    QString officerTitle() const { return m_record.title; }
    bool canAdd() const { return m_access.has_value() && body() == Body::List; }
    QVariantList rows() const;
    bool pagerShown() const { return m_page && (m_pageNumber > 1 || m_page->hasMore); }
    QString pageText() const { return QStringLiteral("Trang ") + QString::number(m_pageNumber); }
    bool previousEnabled() const { return m_page && m_pageNumber > 1; }
    bool nextEnabled() const { return m_page && m_page->hasMore; }
    quint64 pageSerial() const { return m_pageSerial; }

    bool revoked() const { return m_revoked; }
    bool loading() const { return m_loading; }
    bool adding() const { return m_adding; }
    qint64 pageNumber() const { return m_pageNumber; }
    const std::optional<ManagementOfficerContracts> &page() const { return m_page; }
    const std::optional<ManagementOfficerContractAccess> &access() const { return m_access; }

    Q_INVOKABLE void refresh() { load(m_pageNumber, true); }
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void open(int index, quint64 pageSerial);
    Q_INVOKABLE void add() { addContract(); }

    QCoro::Task<> load(qint64 page, bool recheck = false);
    QCoro::Task<> addContract();

signals:
    void changed();

protected:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    bool isCurrent() const;
    void revoke();
    void dropShown();

    AuthSessionPtr m_owner;
    // The container while mounted.
    rt::ProviderContainer *m_c = nullptr;
    ManagementItem m_record;
    bool m_mounted = false;
    std::optional<qint64> m_branch;
    qint64 m_revision = 0;
    bool m_inScope = true;
    std::optional<ManagementOfficerContracts> m_page;
    std::optional<ManagementOfficerContractAccess> m_access;
    std::optional<QVariant> m_failure;
    qint64 m_pageNumber = 1;
    quint64 m_load = 0;
    quint64 m_pageSerial = 0;
    qint64 m_pageRevision = 0;
    bool m_loading = false;
    bool m_adding = false;
    bool m_revoked = false;
    std::optional<rt::CancelToken> m_cancel;
};

class OfficerContractDetailState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(QVariant key READ keyValue WRITE setKeyValue NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant failure READ failureValue NOTIFY changed)
    Q_PROPERTY(QString contractTitle READ contractTitle NOTIFY changed)
    Q_PROPERTY(QStringList lines READ lines NOTIFY changed)

public:
    enum class Body { NotAllowed, Offline, Failed, Loading, Shown };
    Q_ENUM(Body)

    explicit OfficerContractDetailState(QObject *parent = nullptr);
    ~OfficerContractDetailState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session);
    QVariant keyValue() const { return QVariant::fromValue(m_key); }
    void setKeyValue(const QVariant &value);
    void setKey(OfficerContractKey key);

    Body body() const;
    QVariant failureValue() const;
    QString contractTitle() const { return m_contract ? officerContractTitle(*m_contract) : QString(); }
    QStringList lines() const { return m_contract ? officerContractLines(*m_contract) : QStringList(); }
    bool closed() const { return m_closed; }
    bool loading() const { return m_loading; }

    Q_INVOKABLE void retry();

signals:
    void changed();

protected:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    bool allowed() const;
    QCoro::Task<> fetch();
    void drop();

    AuthSessionPtr m_owner;
    // The container while mounted.
    rt::ProviderContainer *m_c = nullptr;
    OfficerContractKey m_key;
    bool m_mounted = false;
    bool m_closed = false;
    bool m_inScope = true;
    bool m_online = true;
    std::optional<qint64> m_branch;
    qint64 m_revision = 0;
    std::optional<ManagementOfficerContract> m_contract;
    std::optional<QVariant> m_failure;
    bool m_loading = false;
    std::optional<rt::CancelToken> m_cancel;
};

class OfficerContractEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(QVariant access READ accessValue WRITE setAccessValue NOTIFY changed)
    // The list's branch context: an id, or empty at the home branch.
    Q_PROPERTY(QVariant branch READ branchValue WRITE setBranchValue NOTIFY changed)

    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool fieldsEnabled READ fieldsEnabled NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString lockedText READ lockedText NOTIFY changed)
    Q_PROPERTY(QVariantList fields READ fieldList CONSTANT)

public:
    // The form's keys, labels and lengths, in its order.
    struct Field {
        const char *key;
        const char *label;
        int limit;
    };
    static const std::array<Field, 6> table;

    explicit OfficerContractEditorState(QObject *parent = nullptr);
    ~OfficerContractEditorState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session);
    QVariant accessValue() const { return m_access ? QVariant::fromValue(*m_access) : QVariant(); }
    void setAccessValue(const QVariant &value);
    void setAccess(ManagementOfficerContractAccess access);
    QVariant branchValue() const { return m_branch ? QVariant(*m_branch) : QVariant(); }
    void setBranchValue(const QVariant &value);
    void setBranch(std::optional<qint64> branch);

    bool allowed() const;
    bool saving() const { return m_saving; }
    bool fieldsEnabled() const { return !m_saving && !m_pending; }
    QString message() const { return m_message; }
    QString lockedText() const;
    QVariantList fieldList() const;
    widgets::FormField *field(const QString &key) const;
    bool closed() const { return m_closed; }
    const std::optional<QMap<QString, QString>> &pending() const { return m_pending; }
    const std::optional<QString> &nonce() const { return m_nonce; }

    // The present fields, dates as "yyyy-MM-dd"; throws the form's message.
    QMap<QString, QString> collect() const;

    Q_INVOKABLE void save() { submit(); }
    Q_INVOKABLE QString dateOf(const QString &key) const;
    Q_INVOKABLE void pickDate(const QString &key, const QString &day);
    QCoro::Task<> submit();

signals:
    void changed();
    void finished(QVariant result);

protected:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;
    bool mayLeave() const override { return !m_saving; }

private:
    bool isCurrent() const;
    void discard();
    void invalidateAccess();
    void fail(const ApiFailure &failure);
    void close(QVariant result);

    AuthSessionPtr m_owner;
    // The container while mounted.
    rt::ProviderContainer *m_c = nullptr;
    std::optional<ManagementOfficerContractAccess> m_access;
    std::optional<qint64> m_branch;
    std::array<widgets::FormField *, 6> m_fields{};
    bool m_mounted = false;
    bool m_inScope = true;
    qint64 m_revision = 0;
    std::optional<QMap<QString, QString>> m_pending;
    std::optional<QString> m_nonce;
    QString m_message;
    bool m_saving = false;
    bool m_closed = false;
    std::optional<rt::CancelToken> m_cancel;
};

} // namespace vudar

Q_DECLARE_METATYPE(vudar::OfficerContractKey)
