#pragma once

// The HTML document templates of the whole system and of single branches, and the DOCX drafts
// issued from them for one worker record. One state serves four modes: the catalogue (templates
// of a branch scope and the documents issued recently, with their archived DOCX copies), a new
// template, a template's editor, and issuing from it. Every action compares the access revision
// it started under; a return to the window only reloads, while an explicit invalidation or a
// change of owner, role or role code locks the screen for good. A document issued while only the
// window came back still closes the screen with its id, so that it is not issued twice.

#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

class DocumentTemplatesState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    // 0 for none.
    Q_PROPERTY(qint64 templateId READ templateId WRITE setTemplateId NOTIFY changed)
    Q_PROPERTY(bool create READ create WRITE setCreate NOTIFY changed)
    // -1 for none; 0 is system-wide.
    Q_PROPERTY(qint64 initialBranch READ initialBranchValue WRITE setInitialBranchValue NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool catalog READ catalog NOTIFY changed)
    Q_PROPERTY(bool issuing READ issuing NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // The catalogue.
    Q_PROPERTY(QVariantList branchOptions READ branchOptions NOTIFY changed)
    Q_PROPERTY(int branchIndex READ branchIndex NOTIFY changed)
    Q_PROPERTY(QVariantList templateRows READ templateRows NOTIFY changed)
    Q_PROPERTY(QVariantList issuanceRows READ issuanceRows NOTIFY changed)
    Q_PROPERTY(qint64 archiveOpening READ archiveOpening NOTIFY changed)
    // The form.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY changed)
    // The step-up password, sent once with the next write and emptied as it starts.
    Q_PROPERTY(vudar::widgets::FormField *passwordField READ passwordField CONSTANT)
    Q_PROPERTY(QString workerQuery READ workerQuery WRITE setWorkerQuery NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString htmlError READ htmlError NOTIFY changed)
    Q_PROPERTY(QVariantList groupOptions READ groupOptions NOTIFY changed)
    Q_PROPERTY(int groupIndex READ groupIndex NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QVariantList placeholders READ placeholders CONSTANT)
    Q_PROPERTY(QVariantList versionRows READ versionRows NOTIFY changed)
    Q_PROPERTY(bool passwordShown READ passwordShown NOTIFY changed)
    Q_PROPERTY(QString submitText READ submitText NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(bool canToggleIssuing READ canToggleIssuing NOTIFY changed)
    Q_PROPERTY(QString toggleText READ toggleText NOTIFY changed)
    Q_PROPERTY(QString templateName READ templateName NOTIFY changed)
    // Issuing.
    Q_PROPERTY(Search search READ search NOTIFY changed)
    Q_PROPERTY(QVariant searchError READ searchError NOTIFY changed)
    Q_PROPERTY(QVariantList workerOptions READ workerOptions NOTIFY changed)
    Q_PROPERTY(int workerIndex READ workerIndex NOTIFY changed)

public:
    enum class Body { Locked, Loading, Failed, Catalog, Form };
    Q_ENUM(Body)
    enum class Search { None, Running, Failed, Empty, Found };
    Q_ENUM(Search)

    explicit DocumentTemplatesState(QObject *parent = nullptr);
    ~DocumentTemplatesState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    qint64 templateId() const { return m_templateId.value_or(0); }
    void setTemplateId(qint64 id);
    bool create() const { return m_create; }
    void setCreate(bool on);
    qint64 initialBranchValue() const { return m_initialBranch.value_or(-1); }
    void setInitialBranchValue(qint64 branch);

    Body body() const;
    QString title() const;
    bool catalog() const { return !m_templateId && !m_create; }
    bool issuing() const { return m_issuing; }
    bool busy() const { return m_busy; }
    QVariant error() const { return m_error; }
    QString message() const { return m_message; }
    QVariantList branchOptions() const;
    int branchIndex() const;
    QVariantList templateRows() const;
    QVariantList issuanceRows() const;
    qint64 archiveOpening() const { return m_archiveOpening.value_or(0); }
    QString name() const { return m_name; }
    void setName(const QString &text);
    QString html() const { return m_html; }
    void setHtml(const QString &text);
    widgets::FormField *passwordField() const { return m_passwordField; }
    QString password() const { return m_passwordField->text(); }
    void setPassword(const QString &text) { m_passwordField->setText(text); }
    QString workerQuery() const { return m_workerQuery; }
    void setWorkerQuery(const QString &text);
    QString nameError() const { return m_nameError; }
    QString htmlError() const { return m_htmlError; }
    QVariantList groupOptions() const;
    int groupIndex() const;
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    QVariantList placeholders() const;
    QVariantList versionRows() const;
    bool passwordShown() const;
    QString submitText() const;
    bool canSubmit() const { return !m_busy && (!m_issuing || m_chosenWorker.has_value()); }
    bool canToggleIssuing() const;
    QString toggleText() const { return m_issuing ? QStringLiteral("Quay lại sửa mẫu") : QStringLiteral("Tạo tài liệu từ mẫu đã lưu"); }
    QString templateName() const;
    Search search() const;
    QVariant searchError() const { return m_searchError; }
    QVariantList workerOptions() const;
    int workerIndex() const;
    bool stepUp() const { return m_stepUp; }
    std::optional<qint64> templateBranch() const { return m_templateBranch; }
    bool sameScope() const;
    bool allowed() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void chooseBranch(qint64 branch);
    Q_INVOKABLE void chooseGroup(const QString &key);
    Q_INVOKABLE void chooseWorker(qint64 worker);
    // Puts "{{key}}" over the selection (at the end without one); the caret position after it.
    Q_INVOKABLE int insertPlaceholder(const QString &key, int selectionStart, int selectionEnd);
    Q_INVOKABLE void toggleIssuing();
    Q_INVOKABLE void findWorkers() { findWorkersTask(); }
    Q_INVOKABLE void submit() { submitTask(); }
    Q_INVOKABLE void openTemplate(int index) { openTask(false, index); }
    Q_INVOKABLE void addTemplate() { openTask(true, -1); }
    Q_INVOKABLE void openIssuance(int index);
    Q_INVOKABLE void openArchive(int index) { archiveTask(index); }

    QCoro::Task<> findWorkersTask();
    QCoro::Task<> submitTask();
    QCoro::Task<> openTask(bool create, int index);
    QCoro::Task<> archiveTask(int index);

signals:
    void changed();
    // What the page closes with: a library document id, 0 after a save.
    void finished(qint64 result);

protected:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    QList<const boost::json::object *> rows(std::string_view key) const;
    const boost::json::object *templateObject() const;
    std::optional<qint64> revisionNow() const;
    bool online() const;
    QCoro::Task<> load();
    void fill();
    void revalidate();
    bool validate();
    boost::json::object writeRequest() const;
    void closeWith(qint64 result);

    AuthSessionPtr m_session;
    std::optional<qint64> m_templateId;
    bool m_create = false;
    std::optional<qint64> m_initialBranch;

    bool m_mounted = false;
    rt::CancelToken m_cancel;
    qint64 m_revision = -1;
    qint64 m_explicitRevision = -1;
    qint64 m_seenRevision = -1;
    bool m_wasOffline = false;

    quint64 m_loadSequence = 0;
    std::optional<boost::json::object> m_data;
    QVariant m_error;

    quint64 m_searchSequence = 0;
    bool m_searchStarted = false;
    bool m_searching = false;
    std::optional<boost::json::object> m_workers;
    QVariant m_searchError;

    std::optional<qint64> m_branchFilter;
    std::optional<qint64> m_templateBranch;
    std::optional<qint64> m_chosenWorker;
    std::optional<qint64> m_seenVersion;
    QString m_groupKey;
    QString m_name;
    QString m_html;
    widgets::FormField *m_passwordField;
    QString m_workerQuery;
    QString m_nameError;
    QString m_htmlError;
    QString m_message;
    bool m_enabled = true;
    bool m_filled = false;
    bool m_issuing = false;
    bool m_busy = false;
    bool m_stepUp = false;
    std::optional<qint64> m_archiveOpening;
};

} // namespace vudar
