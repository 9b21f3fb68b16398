#pragma once

// One record of a management module: its header, the related screens, the action bar and the
// label/value fields, and every write it offers. The page serves the session that opened it and
// the access revision its record was read under: a write, a dialog or a sheet that outlives
// either changes nothing, and once another account owns the app the page stays the
// session-changed page for good.

#include "core/management/erp_management_api.h"
#include "core/management/management_documents.h"
#include "core/models/auth_session.h"
#include "runtime/navigator.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

namespace vudar {

// What the opener hears after every confirmed change (the list reloads its page).
struct ManagementDetailChanged {
    std::function<void()> run;
};

// The officer tabs, in their order.
enum class ManagementOfficerSection { profile, documents, account, bank };

// A button of the action bar: its key (what it runs), label and icon; the second and third
// carry text only.
struct ManagementDetailAction {
    QString key;
    QString label;
    QString icon;
    bool filled = false;
};

// The bar for a record of the module, in order; empty when nothing applies.
QList<ManagementDetailAction> managementDetailActions(ManagementModule module, const ManagementItem &item);
// The header menu's delete or hide.
bool canDeleteManagementRecord(ManagementModule module, const ManagementItem &item);
QString managementDeleteLabel(ManagementModule module);
// The record's document scope, the first that fits; none without one.
std::optional<ManagementDocumentScope> managementDetailDocumentScope(ManagementModule module, const ManagementItem &item);

// The rows of a support thread; `bare` leaves out read marks and attachments (the requester's
// view, and the internal notes).
QVariantList managementMessageRows(const QList<ManagementMessage> &messages, bool bare);

// The rows of a thread or of the notes, kept in step with the record: a read that only adds
// messages adds their rows, so the rows above stay as they are and so does the scroll.
class ManagementMessageRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the record detail")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    // Keeps the rows both lists share from the start, and replaces the rest.
    void sync(const QVariantList &rows);

signals:
    void countChanged();

private:
    QVariantList m_rows;
};

// A question the detail asks while one flow runs: a confirmation, a sheet of options or the
// vendor approval form. Whether it may still be answered is re-read live from the detail.
class ManagementDetailPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the record detail")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
    Q_PROPERTY(QVariantList options READ options CONSTANT)
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(QString blockedText READ blockedText NOTIFY changed)
    // The vendor approval.
    Q_PROPERTY(QStringList lines READ lines CONSTANT)
    Q_PROPERTY(bool passwordShown READ passwordShown CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *reason READ reason CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *password READ password CONSTANT)
    // The support classification: two choices, saved only when one of them changed.
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(QVariantList priorities READ priorities CONSTANT)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY changed)
    Q_PROPERTY(int priorityIndex READ priorityIndex NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)

public:
    static constexpr int maxReason = 500;

    // Nothing while the prompt may be answered; otherwise the text shown in its place.
    using Blocked = std::function<QString()>;

    ManagementDetailPrompt(QString title, Blocked blocked, QObject *parent = nullptr);
    ~ManagementDetailPrompt() override;

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QString confirmLabel() const { return m_confirmLabel; }
    QVariantList options() const;
    bool allowed() const { return m_blocked().isEmpty(); }
    QString blockedText() const { return m_blocked(); }
    QStringList lines() const { return m_lines; }
    bool passwordShown() const { return m_passwordShown; }
    widgets::FormField *reason() const { return m_reason; }
    widgets::FormField *password() const { return m_password; }

    void setMessage(QString message) { m_message = std::move(message); }
    void setConfirmLabel(QString label) { m_confirmLabel = std::move(label); }
    void setOptions(QList<ManagementChoice> options) { m_options = std::move(options); }
    // Turns the prompt into the vendor form.
    void setVendorForm(QStringList lines, bool passwordRequired);
    // Turns the prompt into the classification form, preselecting what the options hold.
    void setClassification(const ManagementSupportClassification &current);
    QVariantList categories() const;
    QVariantList priorities() const;
    int categoryIndex() const;
    int priorityIndex() const;
    bool saveEnabled() const;
    Q_INVOKABLE void chooseCategory(int index);
    Q_INVOKABLE void choosePriority(int index);
    QString category() const { return m_category; }
    QString priority() const { return m_priority; }
    // The detail's guards moved.
    void refresh() { emit changed(); }
    // Empties the password for good.
    void wipePassword();

    // What the confirm button closes with: true when it may be answered (and the form is valid).
    Q_INVOKABLE bool confirm();
    // What a tap on option `index` closes with: its value, or nothing while it may not be answered.
    Q_INVOKABLE QVariant choose(int index) const;

signals:
    void changed();

private:
    QString m_title;
    Blocked m_blocked;
    QString m_message;
    QString m_confirmLabel = QStringLiteral("Xác nhận");
    QList<ManagementChoice> m_options;
    QStringList m_lines;
    bool m_vendor = false;
    std::optional<ManagementSupportClassification> m_classification;
    QString m_category;
    QString m_priority;
    bool m_passwordShown = false;
    widgets::FormField *m_reason;
    widgets::FormField *m_password;
};

class ManagementDetailState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(int module READ moduleValue WRITE setModuleValue NOTIFY changed)
    Q_PROPERTY(qint64 recordId READ recordId WRITE setRecordId NOTIFY changed)
    // A QList<ManagementChoice>, as the list received them.
    Q_PROPERTY(QVariant statusOptions READ statusOptionsValue WRITE setStatusOptionsValue NOTIFY changed)
    Q_PROPERTY(int initialSection READ initialSection WRITE setInitialSection NOTIFY changed)
    // A ManagementDetailChanged.
    Q_PROPERTY(QVariant changeCallback READ changeCallbackValue WRITE setChangeCallbackValue NOTIFY changed)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool support READ support NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(bool officer READ officer NOTIFY changed)
    Q_PROPERTY(int section READ sectionValue NOTIFY changed)
    Q_PROPERTY(QString recordTitle READ recordTitle NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString moduleIcon READ moduleIcon NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(bool logoShown READ logoShown NOTIFY changed)
    Q_PROPERTY(QString logoPath READ logoPath NOTIFY changed)
    Q_PROPERTY(QString logoKey READ logoKey NOTIFY changed)
    Q_PROPERTY(bool legalEntity READ legalEntity NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(bool deleteShown READ deleteShown NOTIFY changed)
    Q_PROPERTY(QString deleteLabel READ deleteLabel NOTIFY changed)
    Q_PROPERTY(QString menuTip READ menuTip NOTIFY changed)
    Q_PROPERTY(QString documentsLabel READ documentsLabel NOTIFY changed)
    Q_PROPERTY(bool noDocumentsShown READ noDocumentsShown NOTIFY changed)
    Q_PROPERTY(bool vendorShown READ vendorShown NOTIFY changed)
    Q_PROPERTY(bool sitesShown READ sitesShown NOTIFY changed)
    Q_PROPERTY(bool needsShown READ needsShown NOTIFY changed)
    Q_PROPERTY(bool requesterShown READ requesterShown NOTIFY changed)
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
    Q_PROPERTY(bool noFieldsShown READ noFieldsShown NOTIFY changed)
    Q_PROPERTY(QVariantList fields READ fields NOTIFY changed)
    // The support thread and, for operators, the internal notes.
    Q_PROPERTY(QVariantList messages READ messages NOTIFY changed)
    Q_PROPERTY(bool markReadShown READ markReadShown NOTIFY changed)
    Q_PROPERTY(bool notesShown READ notesShown NOTIFY changed)
    Q_PROPERTY(bool addNoteShown READ addNoteShown NOTIFY changed)
    Q_PROPERTY(QVariantList notes READ notes NOTIFY changed)
    Q_PROPERTY(vudar::ManagementMessageRows *messageRows READ messageRows CONSTANT)
    Q_PROPERTY(vudar::ManagementMessageRows *noteRows READ noteRows CONSTANT)
    // Changes with the record and the tab, so the body starts at the top.
    Q_PROPERTY(QString bodyKey READ bodyKey NOTIFY changed)
    // The officer tabs: their labels, then what the tab shown adds (tiles as OfficerTile rows).
    Q_PROPERTY(QStringList officerTabs READ officerTabs CONSTANT)
    Q_PROPERTY(QVariant offboard READ offboard NOTIFY changed)
    Q_PROPERTY(QVariant identityCard READ identityCard NOTIFY changed)
    Q_PROPERTY(QVariantList officerTiles READ officerTiles NOTIFY changed)
    Q_PROPERTY(QVariantList accountTiles READ accountTiles NOTIFY changed)

public:
    enum class Body { SessionChanged, Offline, Blocked, Loading, Failed, Record };
    Q_ENUM(Body)

    using Action = std::function<QCoro::Task<>(ErpManagementApiPtr api)>;

    explicit ManagementDetailState(QObject *parent = nullptr);
    ~ManagementDetailState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session);
    int moduleValue() const { return int(m_module); }
    void setModuleValue(int value);
    void setModule(ManagementModule module);
    ManagementModule module() const { return m_module; }
    qint64 recordId() const { return m_recordId; }
    void setRecordId(qint64 id);
    QVariant statusOptionsValue() const { return QVariant::fromValue(m_statusOptions); }
    void setStatusOptionsValue(const QVariant &value);
    void setStatusOptions(QList<ManagementChoice> options);
    int initialSection() const { return int(m_initialSection); }
    void setInitialSection(int section);
    QVariant changeCallbackValue() const { return QVariant::fromValue(ManagementDetailChanged{m_onChanged}); }
    void setChangeCallbackValue(const QVariant &value);
    void setOnChanged(std::function<void()> onChanged);

    QString title() const;
    Body body() const;
    QVariant error() const;
    bool offline() const { return m_offline; }
    bool busy() const { return m_busy; }
    bool support() const { return m_module == ManagementModule::support; }
    bool refreshEnabled() const { return !m_busy && readable(); }
    bool officer() const { return m_module == ManagementModule::officers; }
    int sectionValue() const { return int(m_section); }
    ManagementOfficerSection section() const { return m_section; }
    QString recordTitle() const { return m_item ? m_item->title : QString(); }
    QString subtitle() const { return m_item ? m_item->subtitle : QString(); }
    QString statusText() const;
    QString moduleIcon() const;
    QColor accent() const;
    bool logoShown() const;
    QString logoPath() const { return m_item ? m_item->logoDownloadPath : QString(); }
    QString logoKey() const;
    bool legalEntity() const { return m_module == ManagementModule::legalEntities; }
    QString avatarUrl() const { return m_item && officer() ? m_item->avatarUrl : QString(); }
    bool deleteShown() const { return m_item && canDeleteManagementRecord(m_module, *m_item); }
    QString deleteLabel() const { return managementDeleteLabel(m_module); }
    QString menuTip() const;
    QString documentsLabel() const;
    bool noDocumentsShown() const;
    bool vendorShown() const;
    bool sitesShown() const;
    bool needsShown() const;
    bool requesterShown() const;
    QVariantList actions() const;
    QList<ManagementDetailAction> shownActions() const;
    bool noFieldsShown() const;
    QVariantList fields() const;
    QString bodyKey() const;
    QVariantList messages() const;
    bool markReadShown() const;
    bool notesShown() const;
    bool addNoteShown() const;
    QVariantList notes() const;
    ManagementMessageRows *messageRows() const { return m_messageRows; }
    ManagementMessageRows *noteRows() const { return m_noteRows; }
    QStringList officerTabs() const;
    QVariant offboard() const;
    QVariant identityCard() const;
    QVariantList officerTiles() const;
    QVariantList accountTiles() const;

    const std::optional<ManagementItem> &item() const { return m_item; }
    bool loading() const { return m_loading; }
    int reads() const { return m_reads; }
    int supportReadsInFlight() const { return m_supportFetchesInFlight; }
    qint64 accessRevision() const { return m_accessRevision; }
    // The question open now, if any.
    ManagementDetailPrompt *prompt() const { return m_prompt; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void selectSection(int section);
    // A button of the bar, by its key.
    Q_INVOKABLE void runAction(const QString &key);
    Q_INVOKABLE void openMenuEntry(const QString &value);
    Q_INVOKABLE void openDocuments();
    Q_INVOKABLE void openSites();
    Q_INVOKABLE void openNeeds();
    Q_INVOKABLE void approveVendor() { approveOfficerVendor(); }
    Q_INVOKABLE void markRead();
    // The attachment of message `index`, in the viewer, when it can be shown.
    Q_INVOKABLE void openAttachment(int index);
    Q_INVOKABLE void addNote() { edit(true); }
    // An officer tile or a security menu entry, by its key.
    Q_INVOKABLE void openOfficerTile(const QString &key);
    // The identity card's buttons; `side` is a ManagementIdentitySide.
    Q_INVOKABLE void viewIdentitySide(int side);
    Q_INVOKABLE void editIdentity();
    Q_INVOKABLE void replaceIdentitySide(int side);

    // An officer screen that reports a change: opened only for this record while the page is
    // current, waited for; true refreshes the list behind, and every return reads the record again.
    QCoro::Task<> openOfficerProfileAction(qint64 id, std::function<rt::Route()> builder);
    QCoro::Task<> editOfficerIdentity(ManagementOfficerIdentity identity);
    QCoro::Task<> replaceOfficerPhoto(ManagementOfficerIdentity identity, ManagementIdentitySide side);

    // The one save step of every write: drops what finishes after the page moved on.
    QCoro::Task<> saveChange(Action action, qint64 revision, bool closeAfterSave = false);
    // The record's editor; for a support request its reply, or with `internalNote` a note.
    QCoro::Task<> edit(bool internalNote = false);
    QCoro::Task<> changeRecordStatus();
    QCoro::Task<> changeLegalStatus();
    QCoro::Task<> changeCustomerActive();
    QCoro::Task<> deleteRecord();
    QCoro::Task<> approveOfficerVendor();
    QCoro::Task<> attach();
    QCoro::Task<> changeSupportStatus();
    QCoro::Task<> closeRequesterSupport();
    QCoro::Task<> assignSupport();
    QCoro::Task<> classifySupport();
    // The tick of the shell's timer: an idle request on top re-reads itself without a loading view.
    void refreshOpenSupport();
    bool canRefreshOpenSupport(qint64 revision) const;

    // Mounted, readable, not blocked, the revision still `revision` and the owner still the page's.
    bool canUseDetail(qint64 revision) const;

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void containerGone() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void fetch(bool passive = false);
    QCoro::Task<> read(quint64 serial, bool passive, ErpManagementApiPtr api);
    QCoro::Task<> poll(quint64 serial, qint64 revision, ErpManagementApiPtr api);
    bool sameDetailOwner(const AuthSessionPtr &session) const;
    bool sameOwnerNow() const;
    bool supportOnline() const;
    bool readable() const { return supportOnline(); }
    qint64 readRevision() const;
    void invalidateAccess();
    void changedNow();
    void showSnackBar(const QString &text);
    QCoro::Task<std::optional<QString>> pickRecordOption(QString title, QList<ManagementChoice> options, qint64 revision);
    QCoro::Task<bool> confirmRecordChange(QString title, qint64 revision, QString confirmLabel = QStringLiteral("Xác nhận"),
                                          QString message = {});
    QCoro::Task<QVariant> ask(ManagementDetailPrompt *prompt, const char *view, bool sheet);
    std::optional<qint64> additionalBranch() const;
    void openLinked(rt::Route route);
    // Back from a page that was waited for: true refreshes the list, and the record is read again.
    void afterAwaitedPage(bool changed);
    bool officerActionAllowed(qint64 id) const;
    QDateTime today() const;
    bool onTab(ManagementOfficerSection section) const { return m_item && officer() && m_section == section; }

    bool m_shown = false;
    AuthSessionPtr m_session;
    ManagementModule m_module = ManagementModule::officers;
    qint64 m_recordId = 0;
    QList<ManagementChoice> m_statusOptions;
    ManagementOfficerSection m_initialSection = ManagementOfficerSection::profile;
    ManagementOfficerSection m_section = ManagementOfficerSection::profile;
    std::function<void()> m_onChanged;

    // The read shown: none started, under way, failed or done.
    bool m_started = false;
    bool m_loading = false;
    std::exception_ptr m_error;
    std::optional<ManagementItem> m_item;
    quint64 m_serial = 0;
    int m_reads = 0;
    int m_supportFetchesInFlight = 0;
    std::optional<ApiFailure> m_accessFailure;
    qint64 m_accessRevision = 0;
    bool m_busy = false;
    bool m_sessionChanged = false;
    bool m_offline = false;
    std::optional<bool> m_wasOffline;
    AuthSessionPtr m_lastSession;
    std::optional<qint64> m_refreshTick;
    QPointer<ManagementDetailPrompt> m_prompt;
    ManagementMessageRows *m_messageRows;
    ManagementMessageRows *m_noteRows;
};

// The route of the detail page for one record.
rt::Route managementDetailRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, ManagementModule module,
                                qint64 recordId, const QList<ManagementChoice> &statusOptions,
                                ManagementOfficerSection initialSection, std::function<void()> onChanged);

} // namespace vudar
