/*
 * Declares the two screens behind adding and viewing protected documents, a paged document list
 * and a paged picker of contracts, and the value the picker closes with. Inputs arrive as QVariant
 * or integer properties, and one page of results sits in an optional member that is empty while
 * there is nothing to show. The bound properties share the single signal changed, so one emit
 * makes QML read them again. Actions taken from a row carry the revision that row was drawn with.
 */
#pragma once

// The protected documents of one record in one document scope, page by page: a document opens in
// the viewer, a new one goes through the upload form, a contract's or appendix's own document may
// be removed. The screen serves the session and the branch it was opened under; once either moved
// it shows only its lock panel, for good. An action drawn under an older access revision does
// nothing.

#include "core/management/management_documents.h"
#include "core/management/management_records.h"
#include "core/models/auth_session.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

class ManagementDocumentsState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The opener's session, the record (a ManagementItem) and the scope (a ManagementDocumentScope index).
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(QVariant record READ recordValue WRITE setRecordValue NOTIFY changed)
    Q_PROPERTY(int scope READ scopeValue WRITE setScopeValue NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString recordTitle READ recordTitle NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool canAttach READ canAttach NOTIFY changed)
    Q_PROPERTY(bool removing READ removing NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool pagingShown READ pagingShown NOTIFY changed)
    // The access revision of this build; every row and button passes it back.
    Q_PROPERTY(qint64 revision READ revision NOTIFY changed)

public:
    // Q_ENUM exposes these names to QML, which looks them up there, so the C++ compiler does not
    // catch a binding left behind by a rename.
    enum class Body { Locked, Failed, Loading, List };
    Q_ENUM(Body)

    explicit ManagementDocumentsState(QObject *parent = nullptr);
    ~ManagementDocumentsState() override;

    // The session crosses into QML inside a QVariant; QML only passes it on and gets no members
    // from it here.
    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    QVariant recordValue() const { return QVariant::fromValue(m_record); }
    void setRecordValue(const QVariant &value);
    // The integer is the enumerator's own value, so reordering ManagementDocumentScope changes
    // what a number handed over by QML means.
    int scopeValue() const { return int(m_scope); }
    void setScopeValue(int scope);

    Body body() const;
    QString title() const { return documentScope::label(m_scope); }
    QString recordTitle() const { return m_record.title; }
    QVariant error() const { return m_error; }
    QVariantList rows() const;
    bool canAttach() const;
    bool removing() const { return m_removing; }
    int page() const { return int(m_page); }
    // False as well while no page is held, so a "next" control bound to it stays off until a
    // result is there.
    bool hasMore() const { return m_documents && m_documents->hasMore; }
    // A lone page needs no paging: page 1 without more hides it. Page 3 as the last one still
    // shows it, because m_page > 1 holds and the way back is needed.
    bool pagingShown() const { return m_documents && (m_page > 1 || m_documents->hasMore); }
    qint64 revision() const;
    bool revoked() const { return m_revoked; }
    // This and documents() return references to members. A caller that suspends in between must
    // copy first, or it may see a value that was replaced meanwhile.
    const std::optional<ManagementOfficerDocumentUpload> &officerUpload() const { return m_officerUpload; }
    const std::optional<ManagementProtectedDocuments> &documents() const { return m_documents; }

    // The returned task is dropped: a QCoro coroutine starts at once and runs on without its
    // handle. The call returns at the first suspension, and an exception would not reach QML.
    Q_INVOKABLE void reload() { load(m_page); }
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void openDocument(int index, qint64 revision);
    // A void wrapper, since QML has no use for a QCoro::Task; the same holds for removeDocument.
    Q_INVOKABLE void addDocument(qint64 revision) { attach(revision); }
    Q_INVOKABLE void removeDocument(int index, qint64 revision) { remove(index, revision); }

    // The coroutines take plain values: those are copied into the frame, whereas a reference could
    // dangle after the first suspension.
    QCoro::Task<> load(qint64 page);
    QCoro::Task<> attach(qint64 revision);
    QCoro::Task<> remove(int index, qint64 revision);

signals:
    void changed();

protected:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    std::optional<qint64> selectedBranch() const;
    bool sameOwner() const;
    bool canOpenAt(qint64 revision) const;
    void revoke();
    QCoro::Task<> addOfficerDocument();
    QCoro::Task<> addContractDocument(qint64 revision);

    AuthSessionPtr m_session;
    ManagementItem m_record;
    ManagementDocumentScope m_scope = ManagementDocumentScope::customer;

    bool m_mounted = false;
    std::optional<qint64> m_registerBranch;
    // Counted from 1; pagingShown() relies on that to recognise the first page.
    qint64 m_page = 1;
    quint64 m_sequence = 0;
    // Empty means that no page is held, which differs from a held page without documents;
    // hasMore() and pagingShown() answer false for the former.
    std::optional<ManagementProtectedDocuments> m_documents;
    QVariant m_error;
    std::optional<ManagementOfficerDocumentUpload> m_officerUpload;
    bool m_adding = false;
    bool m_removing = false;
    bool m_revoked = false;
    qint64 m_seenRevision = 0;
};

// The contract or appendix a new document of a legal entity or a customer is attached to.
class DocumentContractPickerState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(int scope READ scopeValue WRITE setScopeValue NOTIFY changed)
    Q_PROPERTY(qint64 recordId READ recordId WRITE setRecordId NOTIFY changed)
    // The register branch; -1 for the home branch.
    Q_PROPERTY(qint64 branch READ branchValue WRITE setBranchValue NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool pagingShown READ pagingShown NOTIFY changed)
    Q_PROPERTY(qint64 revision READ revision NOTIFY changed)

public:
    // A type of its own despite the same names as the enum of the list screen, so the two do not
    // mix in C++.
    enum class Body { Locked, Failed, Loading, List };
    Q_ENUM(Body)

    explicit DocumentContractPickerState(QObject *parent = nullptr);
    ~DocumentContractPickerState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    int scopeValue() const { return int(m_scope); }
    void setScopeValue(int scope);
    qint64 recordId() const { return m_recordId; }
    void setRecordId(qint64 id);
    // A qint64 property cannot carry "nothing", so the empty optional is read as -1: branch 7
    // gives 7, no branch gives -1.
    qint64 branchValue() const { return m_branch.value_or(-1); }
    void setBranchValue(qint64 branch);

    Body body() const;
    QVariant error() const { return m_error; }
    QVariantList rows() const;
    int page() const { return int(m_page); }
    bool hasMore() const { return m_contracts && m_contracts->hasMore; }
    bool pagingShown() const { return m_contracts && (m_page > 1 || m_contracts->hasMore); }
    qint64 revision() const;

    // Runs detached like the reload of the list screen, with the page number copied before m_page
    // can move.
    Q_INVOKABLE void reload() { load(m_page); }
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // The choice to close with: { revision, target }, or nothing.
    Q_INVOKABLE QVariant choose(int index, qint64 revision) const;

    QCoro::Task<> load(qint64 page);

signals:
    void changed();

protected:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    bool sameOwner() const;

    AuthSessionPtr m_session;
    ManagementDocumentScope m_scope = ManagementDocumentScope::customer;
    qint64 m_recordId = 0;
    std::optional<qint64> m_branch;
    bool m_mounted = false;
    bool m_revoked = false;
    qint64 m_page = 1;
    quint64 m_sequence = 0;
    bool m_loading = false;
    std::optional<ManagementDocumentContracts> m_contracts;
    QVariant m_error;
    qint64 m_seenRevision = 0;
};

// What the picker closes with.
struct DocumentContractChoice {
    qint64 revision = 0;
    // Held by value, so the choice does not point back into the picker's page of contracts.
    ManagementDocumentContract target;
};

} // namespace vudar

// Lets these types travel inside a QVariant. The macro has to stand outside the namespace, hence
// the qualified names.
Q_DECLARE_METATYPE(vudar::ManagementItem)
Q_DECLARE_METATYPE(vudar::ManagementDocumentContract)
Q_DECLARE_METATYPE(vudar::DocumentContractChoice)
