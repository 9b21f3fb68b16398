#pragma once

#include "core/branch_crm/branch_crm_api.h"
#include "features/inbox/crm/branch_crm_messages_model.h"
#include "features/vudar/lead_content_view.h"
#include "features/vudar/lead_facts.h"
#include "runtime/cancel_token.h"
#include "runtime/clock.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar::inbox {

// One record of the branch CRM for the scope it was opened in: a conversation with its messages and
// the reply composer, or a lead with its stage change, reassignment and contact buttons. It never
// polls; it loads on opening, after each change it makes, for older messages and on a retry. When
// the scope (or, opened from a lead, the inbox right) goes, it closes for good and must be opened
// again from the list.
class BranchCrmDetailState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap scope READ scopeMap WRITE setScopeMap NOTIFY inputChanged REQUIRED)
    // "inbox" or "vudar".
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY inputChanged)
    Q_PROPERTY(QString recordId READ recordId WRITE setRecordId NOTIFY inputChanged REQUIRED)
    Q_PROPERTY(QString expectedLeadId READ expectedLeadId WRITE setExpectedLeadId NOTIFY inputChanged)
    Q_PROPERTY(vudar::inbox::BranchCrmMessagesModel *messages READ messages CONSTANT)

    // "loading", "error", "ready" or "closed".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool current READ current NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int errorStatus READ errorStatus NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QStringList information READ information NOTIFY changed)
    Q_PROPERTY(bool isLead READ isLead NOTIFY changed)
    Q_PROPERTY(bool hasOlder READ hasOlder NOTIFY changed)
    Q_PROPERTY(QString leadPhone READ leadPhone NOTIFY changed)
    Q_PROPERTY(QString leadStage READ leadStage NOTIFY changed)
    // What the lead detail's body reads of the lead shown.
    Q_PROPERTY(vudar::leads::LeadContentView *leadView READ leadView CONSTANT)

    Q_PROPERTY(bool composerShown READ composerShown NOTIFY changed)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool picking READ picking NOTIFY changed)
    Q_PROPERTY(QString replyError READ replyError NOTIFY changed)
    Q_PROPERTY(QString replyFileName READ replyFileName NOTIFY changed)

    Q_PROPERTY(bool quickReplies READ quickReplies NOTIFY changed)
    Q_PROPERTY(bool stageShown READ stageShown NOTIFY changed)
    Q_PROPERTY(bool assignShown READ assignShown NOTIFY changed)
    Q_PROPERTY(bool conversationShown READ conversationShown NOTIFY changed)
    // The footer's conversion button of a lead without a stage edit, and its label.
    Q_PROPERTY(bool conversionShown READ conversionShown NOTIFY changed)
    Q_PROPERTY(QString conversionLabel READ conversionLabel NOTIFY changed)
    Q_PROPERTY(bool savingStage READ savingStage NOTIFY changed)
    Q_PROPERTY(bool assigning READ assigning NOTIFY changed)
    Q_PROPERTY(bool contacting READ contacting NOTIFY changed)
    Q_PROPERTY(int stageGeneration READ stageGeneration NOTIFY changed)
    Q_PROPERTY(int assignmentGeneration READ assignmentGeneration NOTIFY changed)
    Q_PROPERTY(bool stageScopeHeld READ stageScopeHeld NOTIFY changed)
    Q_PROPERTY(bool assignmentScopeHeld READ assignmentScopeHeld NOTIFY changed)

public:
    static constexpr int maxDraftCharacters = 4000;

    struct PendingSend {
        QString text;
        std::optional<BranchReplyFile> file;
        QString clientMessageId;
    };
    using FilePicker = std::function<QCoro::Task<QStringList>(QObject *context, QStringList extensions)>;

    explicit BranchCrmDetailState(QObject *parent = nullptr);
    ~BranchCrmDetailState() override;

    QVariantMap scopeMap() const;
    void setScopeMap(const QVariantMap &scope);
    QString section() const { return branchCrmSectionName(m_section); }
    void setSection(const QString &section);
    QString recordId() const { return m_recordId; }
    void setRecordId(const QString &id);
    QString expectedLeadId() const { return m_expectedLeadId.value_or(QString()); }
    void setExpectedLeadId(const QString &id);
    BranchCrmMessagesModel *messages() { return &m_messages; }
    leads::LeadContentView *leadView() { return &m_leadView; }

    QString status() const;
    bool current() const;
    QString errorText() const { return m_error ? m_error->message() : QString(); }
    int errorStatus() const { return m_error ? m_error->statusCode().value_or(0) : 0; }
    bool loading() const { return m_loading; }
    // A non-photo attachment is being downloaded and opened.
    bool downloading() const { return m_download.has_value(); }
    QString title() const { return m_detail ? m_detail->title : QString(); }
    QStringList information() const { return m_detail ? m_detail->information : QStringList(); }
    bool isLead() const { return m_detail && m_detail->lead; }
    bool hasOlder() const { return m_detail && m_detail->history.next; }
    QString leadPhone() const;
    QString leadStage() const;

    bool composerShown() const { return current() && allowsReply(m_now); }
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    bool sending() const { return m_sending; }
    bool picking() const { return m_picking; }
    QString replyError() const { return m_replyError; }
    QString replyFileName() const { return m_replyFile ? m_replyFile->name : QString(); }
    const std::optional<PendingSend> &pendingSend() const { return m_pending; }
    const std::optional<BranchCrmDetail> &detail() const { return m_detail; }

    bool quickReplies() const { return m_detail && m_detail->quickReplies; }
    bool stageShown() const { return m_detail && m_detail->stage && stageScopeHeld(); }
    bool assignShown() const { return isLead() && assignmentScopeHeld(); }
    bool conversationShown() const;
    bool conversionShown() const;
    QString conversionLabel() const;
    bool savingStage() const { return m_savingStage; }
    bool assigning() const { return m_assigning; }
    bool contacting() const { return m_contacting; }
    int stageGeneration() const { return m_stageGeneration; }
    int assignmentGeneration() const { return m_assignmentGeneration; }
    bool stageScopeHeld() const;
    bool assignmentScopeHeld() const;

    bool allowsReply(const QDateTime &now) const;
    // Where a picked reply file comes from; the platform's dialog unless a test sets another.
    void setFilePicker(FilePicker picker) { m_filePicker = std::move(picker); }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void loadOlder();
    Q_INVOKABLE void sendReply();
    Q_INVOKABLE void removeReplyFile();
    Q_INVOKABLE void chooseStage();
    Q_INVOKABLE void chooseAssignment();
    Q_INVOKABLE void openAttachment(const QString &path, const QString &mimeType, const QString &name);
    // The `index`-th shown attachment of a message, as its bubble offers them.
    Q_INVOKABLE void openAttachmentOf(const QString &messageId, int index);
    Q_INVOKABLE void contact(const QString &kind);
    Q_INVOKABLE void openConversation();
    Q_INVOKABLE void openConversion();
    // The stage choices offered by the dialog: [{ key, label }], the success stage last when the
    // lead may be converted.
    Q_INVOKABLE QVariantList stageChoices() const;

    // The reassignment dialog's submit: runs only while the reassignment may still be edited in
    // the generation the dialog was opened in, and fails with the scope failure otherwise.
    QCoro::Task<> submitAssignment(std::optional<qint64> assignee, QString reason, QString clientRequestId);
    // The photos of the loaded messages, in message order, each path once (at its first place,
    // with its last value): [{ path, mimeType, staged }].
    const QVariantList &photos() const { return m_photos; }

    // A template's text after the draft (its trailing blanks removed) and a blank line; refused
    // when the whole would pass 4,000 user-perceived characters.
    Q_INVOKABLE bool insertTemplateText(const QString &text);
    static qsizetype perceivedLength(const QString &text);
    // A choice of the composer's "+" menu: a file of that kind ("image", "video" or "file"), picked
    // among its extensions, or a reply template ("quickReply") through the quick-reply sheet,
    // scoped to this conversation, where templates are also managed when the server allows it.
    Q_INVOKABLE void runComposerAction(const QString &action);
    // What the menu offers: { canAttach, quickReplies }.
    Q_INVOKABLE QVariantMap composerActions() const;

    // Sets the reply file directly (what the picker's choice goes through).
    bool chooseReplyFile(const QString &path);

signals:
    void inputChanged();
    void changed();
    void draftChanged();
    // After this screen changed the record, so that the opener may refresh its list.
    void recordChanged();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    void close();
    void show(std::optional<BranchCrmDetail> detail);
    std::shared_ptr<const BranchCrmApi> api() const;
    void snack(const QString &text);
    bool canEditStage(int generation, const BranchStageEdit &edit) const;
    bool canEditAssignment(int generation) const;
    QDateTime clockNow() const;

    static QCoro::Task<> load(QPointer<BranchCrmDetailState> self, std::optional<QString> cursor);
    static QCoro::Task<> sendNow(QPointer<BranchCrmDetailState> self);
    static QCoro::Task<> pickNow(QPointer<BranchCrmDetailState> self, QStringList extensions);
    static QCoro::Task<> insertQuickReplyNow(QPointer<BranchCrmDetailState> self);
    static QCoro::Task<> stageNow(QPointer<BranchCrmDetailState> self, BranchStageEdit edit);
    static QCoro::Task<> assignmentNow(QPointer<BranchCrmDetailState> self);
    static QCoro::Task<> openAttachmentNow(QPointer<BranchCrmDetailState> self, ChatAttachment attachment);
    bool templatesAllowed() const;
    bool conversionAllowed() const;
    // The conversion sheet of the lead; true once the server confirmed a conversion (the record
    // is then read again).
    static QCoro::Task<bool> conversionNow(QPointer<BranchCrmDetailState> self);
    static QCoro::Task<> contactNow(QPointer<BranchCrmDetailState> self, leads::LeadContactAction action, QString phone);

    std::optional<BranchCrmScope> m_scope;
    BranchCrmSection m_section = BranchCrmSection::inbox;
    QString m_recordId;
    std::optional<QString> m_expectedLeadId;
    BranchCrmMessagesModel m_messages;
    leads::LeadContentView m_leadView;
    QVariantList m_photos;
    std::shared_ptr<rt::Clock> m_clock;
    FilePicker m_filePicker;

    std::optional<BranchCrmDetail> m_detail;
    // Counts the details shown, so that an action can tell it still acts on the one it began on.
    quint64 m_shownDetail = 0;
    std::optional<ApiFailure> m_error;
    std::optional<BranchCrmScope> m_liveScope;
    std::optional<BranchCrmScope> m_stageScope;
    std::optional<BranchCrmScope> m_assignmentScope;
    bool m_inboxRight = true;
    QDateTime m_now;
    bool m_started = false;
    bool m_closed = false;
    bool m_loading = false;
    bool m_stageDialogOpen = false;
    bool m_savingStage = false;
    int m_stageGeneration = 0;
    int m_assignmentGeneration = 0;
    bool m_assigning = false;
    bool m_assignmentChanged = false;
    int m_assignmentDialogGeneration = 0;
    BranchLeadAssignment m_dialogAssignment;
    bool m_contacting = false;
    QString m_draft;
    std::optional<BranchReplyFile> m_replyFile;
    std::optional<PendingSend> m_pending;
    bool m_sending = false;
    bool m_picking = false;
    QString m_replyError;
    std::optional<rt::CancelToken> m_download;
};

} // namespace vudar::inbox
