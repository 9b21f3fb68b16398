#pragma once

// The sites of one customer company: the list, the add and edit dialog and the hide confirmation.
// A change of session or management branch ends the page for good; losing the connection drops
// the list, and a move of the access revision reloads it. A dialog and its write belong to the
// moment the dialog opened: any change of connection or access since turns it into a notice and
// refuses the write.

#include "core/management/erp_management_api.h"
#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "runtime/navigator.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vudar {

// The dialog that adds a site, or edits one. It sends nothing itself; the page runs the write with
// what it was saved with.
class CustomerSiteEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the customer sites page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(QVariantList fields READ fields CONSTANT)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
    Q_PROPERTY(bool primary READ primary WRITE setPrimary NOTIFY changed)

public:
    struct Result {
        bool active = true;
        bool primary = false;
        QMap<QString, QString> values;
    };

    CustomerSiteEditor(const std::optional<ManagementCustomerSite> &site, std::function<bool()> allowed,
                       std::function<void(Result)> onSaved, QObject *parent = nullptr);

    QString title() const { return m_adding ? QStringLiteral("Thêm địa điểm") : QStringLiteral("Sửa địa điểm"); }
    bool allowed() const { return m_allowed(); }
    // One map per field in form order: key, label, limit, lines, phone, and the field itself.
    QVariantList fields() const;
    bool active() const { return m_active; }
    void setActive(bool active);
    bool primary() const { return m_primary; }
    void setPrimary(bool primary);
    widgets::FormField *field(const QString &key) const;

    // "Lưu địa điểm": nothing unless still allowed and every mandatory field holds a text.
    Q_INVOKABLE void save();

signals:
    void changed();

private:
    bool m_adding;
    std::function<bool()> m_allowed;
    std::function<void(Result)> m_onSaved;
    QList<widgets::FormField *> m_fields;
    bool m_active;
    bool m_primary;
};

class CustomerSitesState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(qint64 customerId READ customerId WRITE setCustomerId NOTIFY changed)
    Q_PROPERTY(QString customerTitle READ customerTitle WRITE setCustomerTitle NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(QVariantList sites READ siteRows NOTIFY changed)
    Q_PROPERTY(vudar::CustomerSiteEditor *editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(bool hideOpen READ hideOpen NOTIFY changed)
    Q_PROPERTY(bool hideAllowed READ hideAllowed NOTIFY changed)

public:
    enum class Body { BranchChanged, SessionChanged, Offline, Failed, Loading, List };
    Q_ENUM(Body)

    explicit CustomerSitesState(QObject *parent = nullptr);
    ~CustomerSitesState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session) { m_session = std::move(session); }
    qint64 customerId() const { return m_customerId; }
    void setCustomerId(qint64 id);
    QString customerTitle() const { return m_customerTitle; }
    void setCustomerTitle(const QString &title);

    Body body() const;
    QVariant error() const;
    bool busy() const { return m_busy; }
    bool canEdit() const { return m_sites && m_sites->canEdit; }
    QVariantList siteRows() const;
    CustomerSiteEditor *editor() const { return m_editor; }
    bool hideOpen() const { return m_hide.has_value(); }
    bool hideAllowed() const;
    const std::optional<ManagementCustomerSites> &sites() const { return m_sites; }
    int reads() const { return m_reads; }
    bool loading() const { return m_readToken.has_value(); }

    // Pull to refresh and the retry.
    Q_INVOKABLE void load();
    Q_INVOKABLE void add() { edit(std::nullopt); }
    Q_INVOKABLE void editSite(int index);
    Q_INVOKABLE void closeEditor();
    Q_INVOKABLE void hideSite(int index);
    // The confirmation's answer.
    Q_INVOKABLE void answerHide(bool confirmed);

signals:
    void changed();
    void editorChanged();

private:
    using Operation = std::function<QCoro::Task<ManagementCustomerSites>(ErpManagementApi &)>;
    struct Moment {
        qint64 generation = 0;
        qint64 revision = 0;
    };

    void starting(rt::ProviderContainer &c) override;
    void started() override { load(); }
    void containerGone() override;
    void rebuild(rt::ProviderWatcher &w) override;

    std::optional<qint64> pageBranch() const;
    AuthSessionPtr currentSession() const;
    bool sameOwner() const;
    bool online() const;
    bool siteGranted(const std::optional<ManagementCustomerSite> &site) const;
    bool current(Moment moment) const;
    qint64 readRevision() const;
    void cancelRead();
    void dropList();
    void edit(std::optional<ManagementCustomerSite> site);
    QCoro::Task<> read();
    QCoro::Task<> mutate(Moment moment, std::optional<ManagementCustomerSite> site, Operation operation);
    void showSnackBar(const QString &text);

    AuthSessionPtr m_session;
    qint64 m_customerId = 0;
    QString m_customerTitle;
    bool m_shown = false;

    std::optional<ManagementCustomerSites> m_sites;
    std::optional<ApiFailure> m_failure;
    bool m_busy = false;
    bool m_sessionChanged = false;
    bool m_branchChanged = false;
    std::optional<qint64> m_openedBranch;
    std::optional<rt::CancelToken> m_readToken;
    qint64 m_readGeneration = 0;
    qint64 m_accessGeneration = 0;
    int m_reads = 0;

    // What the last build saw, so that each listener runs on a change only.
    std::optional<qint64> m_lastRevision;
    std::optional<bool> m_lastOnline;

    CustomerSiteEditor *m_editor = nullptr;
    struct Hide {
        Moment moment;
        ManagementCustomerSite site;
    };
    std::optional<Hide> m_hide;
};

// The page of one customer's sites, as the customer's detail opens it.
rt::Route customerSitesRoute(rt::ContainerHandle *container, AuthSessionPtr session, const ManagementItem &customer);
QCoro::Task<QVariant> pushCustomerSitesPage(QObject *from, rt::ContainerHandle *container, AuthSessionPtr session,
                                            ManagementItem customer);

} // namespace vudar
