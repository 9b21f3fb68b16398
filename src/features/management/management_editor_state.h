#pragma once

// The one record editor of the management section: creating and editing officers, customers,
// legal entities, contracts and appendices, opening a support request and writing a reply or an
// internal note. Beside the form it is the form's guard: it shows a panel instead of the form
// when the session, the connection or the access moved, asks ERP again whether the open form is
// still allowed whenever the access revision moves or the connection returns, and decides what
// each save outcome shows. It closes with true only after a confirmed save.

#include "core/management/erp_management_api.h"
#include "core/models/auth_session.h"
#include "features/management/management_editor_fields.h"
#include "runtime/clock.h"
#include "runtime/navigator.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vudar {

struct ManagementEditorOptions {
    ManagementModule module = ManagementModule::officers;
    // The record edited, or the support request answered; none when creating.
    std::optional<ManagementItem> item;
    QList<ManagementIdName> branchOptions;
    std::optional<ManagementSupportCreateOptions> supportOptions;
    std::optional<ManagementCustomerFormOptions> customerOptions;
    std::optional<ManagementContractFormOptions> contractOptions;
    std::optional<qint64> contractBranchId;
    bool officerWorkFields = false;
    bool officerContactFields = false;
    bool officerProfileFields = false;
    QList<ManagementChoice> officerTypeOptions;
    // A saved officer for whom an account may be created.
    std::function<void(qint64)> onAccountCreatable;
    std::function<void(qint64)> onSupportCreated;
    bool internalNote = false;
};

// One drop-down of the form. The labels it lists may come from the ERP: the view shows them as
// plain text.
class ManagementChoiceField : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the record editor")
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString valueLabel READ valueLabel NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    using Changed = std::function<void(const QString &value)>;

    ManagementChoiceField(QString key, QString label, QObject *parent);

    QString key() const { return m_key; }
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QString valueLabel() const;
    bool shown() const { return m_shown; }
    bool enabled() const { return m_enabled && !m_locked; }
    QString error() const { return m_error; }
    const QList<ManagementChoice> &options() const { return m_options; }

    void setOptions(QList<ManagementChoice> options);
    // Shown without firing the change handler.
    void setValue(const QString &value);
    void setShown(bool shown);
    void setEnabled(bool enabled);
    // While the form is sending.
    void setLocked(bool locked);
    void setRequired(bool required, QString message = {});
    void onChange(Changed handler) { m_onChange = std::move(handler); }
    // The user's pick: an option's value (or "" for none).
    void choose(const QString &value);
    // True when the choice is acceptable; shows the message otherwise.
    bool validate();

signals:
    void changed();

private:
    QString m_key;
    QString m_label;
    QString m_value;
    QList<ManagementChoice> m_options;
    bool m_shown = true;
    bool m_enabled = true;
    bool m_locked = false;
    bool m_required = true;
    QString m_message;
    QString m_error;
    Changed m_onChange;
};

// One text field of the form, with how it is shown.
struct ManagementEditorField {
    QString key;
    QString label;
    widgets::FormField *field = nullptr;
    bool date = false;
    bool multiLine = false;
    int minimumLines = 1;
    // 0: no limit.
    int maximumLength = 0;
    int inputHints = 0;
};

class ManagementEditorFieldModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the record editor")

public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, FieldRole, DateRole, MultiLineRole, MinimumLinesRole, MaximumLengthRole, HintsRole };
    using QAbstractListModel::QAbstractListModel;

    void setFields(QList<ManagementEditorField> fields);
    void relabel(const QString &key, const QString &label);
    const QList<ManagementEditorField> &fields() const { return m_fields; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ManagementEditorField> m_fields;
};

// The choices of the form, in the order the form shows them.
class ManagementChoiceFieldModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the record editor")

public:
    enum Role { FieldRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    void setFields(QList<ManagementChoiceField *> fields);
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_fields.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{FieldRole, "choice"}}; }

private:
    QList<ManagementChoiceField *> m_fields;
};

class ManagementEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the management screens")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString panelText READ panelText NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool conflicted READ conflicted NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString saveText READ saveText NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)
    Q_PROPERTY(bool noteHintShown READ noteHintShown CONSTANT)
    Q_PROPERTY(vudar::ManagementChoiceFieldModel *choices READ choices CONSTANT)
    Q_PROPERTY(vudar::ManagementEditorFieldModel *mainFields READ mainFields CONSTANT)
    Q_PROPERTY(vudar::ManagementEditorFieldModel *extraFields READ extraFields CONSTANT)
    Q_PROPERTY(bool extraShown READ extraShown CONSTANT)
    Q_PROPERTY(bool accountShown READ accountShown NOTIFY changed)
    Q_PROPERTY(bool createAccount READ createAccount WRITE setCreateAccount NOTIFY changed)
    Q_PROPERTY(vudar::widgets::FormField *username READ username CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *temporaryPassword READ temporaryPassword CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *currentPassword READ currentPassword CONSTANT)
    Q_PROPERTY(bool accountCompanyShown READ accountCompanyShown NOTIFY changed)
    Q_PROPERTY(int accountCompanies READ accountCompaniesState NOTIFY changed)
    Q_PROPERTY(vudar::ManagementChoiceField *accountCompany READ accountCompany CONSTANT)

public:
    enum class Body { SessionChanged, Offline, Unconfirmed, Denied, Checking, Form };
    Q_ENUM(Body)
    enum class Companies { None, Loading, Failed, Ready };
    Q_ENUM(Companies)

    ManagementEditorState(rt::ContainerHandle *handle, AuthSessionPtr session, ManagementEditorOptions options,
                          QObject *parent = nullptr);
    ~ManagementEditorState() override;

    // Starts following the providers; `route` is the page's own, for "is it on top".
    void start(rt::Navigator *navigator = nullptr, std::optional<rt::RouteId> route = std::nullopt);
    // Stops following them (the page left the navigator).
    void stop();

    QString title() const;
    Body body() const;
    QString panelText() const;
    bool submitting() const { return m_submitting; }
    bool conflicted() const { return m_conflicted; }
    QString error() const { return m_error; }
    QString saveText() const;
    bool saveEnabled() const { return !m_submitting && !m_conflicted; }
    bool noteHintShown() const { return m_mode == ManagementEditorMode::supportReply && m_options.internalNote; }
    ManagementChoiceFieldModel *choices() { return &m_choiceModel; }
    ManagementEditorFieldModel *mainFields() { return &m_main; }
    ManagementEditorFieldModel *extraFields() { return &m_extra; }
    bool extraShown() const { return m_extra.rowCount() > 0; }
    bool accountShown() const;
    bool createAccount() const { return m_createAccount; }
    void setCreateAccount(bool on);
    widgets::FormField *username() const { return m_username; }
    widgets::FormField *temporaryPassword() const { return m_temporaryPassword; }
    widgets::FormField *currentPassword() const { return m_currentPassword; }
    bool accountCompanyShown() const;
    int accountCompaniesState() const { return int(m_companies); }
    ManagementChoiceField *accountCompany() const { return m_accountCompany; }

    ManagementEditorMode mode() const { return m_mode; }
    // The text field of a key, or null.
    widgets::FormField *field(const QString &key) const;
    ManagementChoiceField *choice(const QString &key) const;
    bool accessConfirmed() const { return m_accessConfirmed; }
    bool accessDenied() const { return m_accessDenied; }
    bool unconfirmed() const { return m_unconfirmed; }
    bool scopeClosed() const { return m_scopeClosed; }
    const std::optional<QString> &submissionNonce() const { return m_submissionNonce; }
    const std::optional<QString> &replyMessageId() const { return m_replyMessageId; }
    // The values a save would send now.
    ManagementFieldValues values() const;

    // The date picker: its bounds and where it starts, as "yyyy-MM-dd".
    Q_INVOKABLE QString dateFrom(const QString &key) const;
    Q_INVOKABLE QString dateTo(const QString &key) const;
    Q_INVOKABLE QString dateStart(const QString &key) const;
    Q_INVOKABLE void pickDate(const QString &key, const QString &day);
    Q_INVOKABLE void clearDate(const QString &key);
    // Opens the choice sheet of a drop-down.
    Q_INVOKABLE void pickChoice(vudar::ManagementChoiceField *field);
    Q_INVOKABLE void reloadAccountCompanies() { loadAccountCompanies(); }
    Q_INVOKABLE void submit();
    QCoro::Task<> save();

signals:
    void changed();
    void releaseFocus();
    // The first field the save refused, to be scrolled into view.
    void scrollTo(const QString &key);

private:
    void buildFields();
    void buildChoices();
    void containerGone() override { m_shown = false; }
    void rebuild(rt::ProviderWatcher &w) override;
    bool sameScope(const AuthSessionPtr &current) const;
    bool sameScopeNow() const;
    bool onlineNow() const;
    qint64 readRevision() const;
    bool isTopRoute() const;
    void checkAccess();
    QCoro::Task<> runCheck(quint64 serial);
    QCoro::Task<bool> isStillAllowed();
    bool validateForm();
    void lock(bool locked);
    void clearTexts();
    void loadAccountCompanies();
    QCoro::Task<> fetchAccountCompanies(quint64 serial, std::optional<qint64> branch);
    void onBranchChosen(const QString &value);
    void onRoleChosen(const QString &value);
    QDate today() const;
    std::optional<QString> contractStatus() const;
    bool contractEditor() const;
    bool editingContract() const;
    std::optional<qint64> contractBranch() const;
    QString initialOfficerType() const;
    QList<ManagementChoice> officerTypes() const;
    bool vendorOffered() const;
    bool idempotentCreate() const;
    void storeChoice(const QString &key, const QString &value);
    void relationship(const QString &key, const QString &label, const QList<ManagementIdName> &options, bool required);
    void filterOwners();
    void finishSave(bool confirmed, std::optional<qint64> officerId, std::optional<qint64> supportId, qint64 revision,
                    qint64 epoch);

    QPointer<rt::Navigator> m_navigator;
    std::optional<rt::RouteId> m_route;
    bool m_shown = false;
    std::shared_ptr<rt::Clock> m_clock;

    AuthSessionPtr m_session;
    ManagementEditorOptions m_options;
    ManagementEditorMode m_mode = ManagementEditorMode::create;

    ManagementEditorFieldModel m_main;
    ManagementEditorFieldModel m_extra;
    QList<ManagementEditorField> m_fields;
    QSet<QString> m_unreadableDates;
    QSet<QString> m_touchedDates;
    ManagementChoiceFieldModel m_choiceModel;
    QList<ManagementChoiceField *> m_choiceFields;
    ManagementFieldValues m_choices;

    widgets::FormField *m_username;
    widgets::FormField *m_temporaryPassword;
    widgets::FormField *m_currentPassword;
    ManagementChoiceField *m_accountCompany;
    bool m_createAccount = false;
    QString m_accountRole = QStringLiteral("recruitment_staff");
    std::optional<QString> m_profileRole;
    std::optional<QString> m_officerType;
    std::optional<qint64> m_branchId;
    std::optional<QString> m_categoryKey;
    std::optional<QString> m_priority;
    Companies m_companies = Companies::None;
    quint64 m_companiesSerial = 0;

    bool m_submitting = false;
    bool m_scopeClosed = false;
    QString m_error;
    std::optional<QString> m_replyBody;
    std::optional<QString> m_replyMessageId;
    std::optional<QString> m_submissionFingerprint;
    std::optional<QString> m_submissionNonce;
    qint64 m_accessRevision = 0;
    quint64 m_checkSerial = 0;
    bool m_checkRunning = false;
    bool m_hasCheck = false;
    bool m_accessConfirmed = true;
    bool m_accessDenied = false;
    bool m_conflicted = false;
    qint64 m_offlineEpoch = 0;
    bool m_unconfirmed = false;

    AuthSessionPtr m_lastSession;
    std::optional<bool> m_wasOffline;
    bool m_offline = false;
    qint64 m_watchedRevision = 0;
};

// The editor's options for a new record of the module, from the list page it is created on.
ManagementEditorOptions managementCreateOptions(ManagementModule module, const ManagementPage &page,
                                                std::optional<ManagementContractFormOptions> contractOptions = std::nullopt);
// The options for editing a record, answering a support request or adding a note to it.
ManagementEditorOptions managementEditOptions(ManagementModule module, ManagementItem item,
                                              std::optional<qint64> contractBranchId = std::nullopt, bool internalNote = false);

// Pushes the editor page; true once it closed after a confirmed save.
QCoro::Task<bool> openManagementEditor(QObject *from, QPointer<rt::ContainerHandle> handle, AuthSessionPtr session,
                                       ManagementEditorOptions options);

} // namespace vudar
