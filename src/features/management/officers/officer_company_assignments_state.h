/*
 * Backs a QML screen for ticking companies: the session and record go in as properties, and the
 * body, rows, pager and save flags come out, with changed as the notify signal for every property.
 * Two optional answers sit side by side: the pager flags read m_current, while the save button's
 * visibility reads m_baseline. The previous and next flags also shut while m_busy is set. QML
 * enters through void invokables, of which retry() and save() hand over to the coroutines load()
 * and saveNow().
 */
#pragma once

// The companies in an officer account's scope: pages and searches of what the server offers, the
// user's choice kept across both, and every page checked against the first one read, so a scope
// changed on the server meanwhile is noticed. The write itself is the account editor's.

#include "core/management/management_officer_records.h"
#include "core/management/management_records.h"
#include "core/models/auth_session.h"
#include "core/network/api_failure.h"
#include "runtime/cancel_token.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

class OfficerCompanyAssignmentsState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(QVariant record READ recordValue WRITE setRecordValue NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QString chosenLine READ chosenLine NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    Q_PROPERTY(bool saveShown READ saveShown NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)
    // Whether a new scope was confirmed while the screen was open: the page leaves with it, so the
    // opener knows to read the record again.
    Q_PROPERTY(bool saved READ saved NOTIFY changed)

public:
    enum class Body { Locked, Failed, Loading, Empty, List };
    Q_ENUM(Body)
    static constexpr int kSearchLimit = 100;

    explicit OfficerCompanyAssignmentsState(QObject *parent = nullptr);
    ~OfficerCompanyAssignmentsState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session);
    QVariant recordValue() const { return QVariant::fromValue(m_record); }
    void setRecordValue(const QVariant &value);
    void setRecord(ManagementItem record);

    Body body() const;
    QString search() const { return m_search; }
    void setSearch(const QString &text);
    QString chosenLine() const;
    QVariant error() const;
    QVariantList rows() const;
    bool busy() const { return m_busy; }
    // Stays visible past page 1 even when nothing follows, so the user can get back. Page 1 with
    // hasMore false hides it; page 3 with hasMore false shows it with only the previous button
    // enabled when not busy. Without a current answer it is hidden whatever the number.
    bool pagerShown() const { return m_current && (m_pageNumber > 1 || m_current->hasMore); }
    QString pageText() const { return QStringLiteral("Trang ") + QString::number(m_pageNumber); }
    bool previousEnabled() const { return m_current && !m_busy && m_pageNumber >= 2; }
    // Relies on the answer's own hasMore rather than a total, so the last page is known only once
    // it has been read.
    bool nextEnabled() const { return m_current && !m_busy && m_current->hasMore; }
    // Needs a first answer to compare with and a body other than Locked; saveEnabled() decides
    // separately whether the button can be pressed.
    bool saveShown() const { return m_baseline.has_value() && body() != Body::Locked; }
    bool saveEnabled() const;
    bool saved() const { return m_saved; }

    bool isCurrent() const;
    bool discarded() const { return m_discarded; }
    bool loading() const { return m_loading; }
    qint64 pageNumber() const { return m_pageNumber; }
    // Returned by reference, so a caller that needs the set as it is now, across later changes,
    // must copy it.
    const QSet<qint64> &chosen() const { return m_chosen; }
    const std::optional<ManagementOfficerCompanyAssignments> &baseline() const { return m_baseline; }
    const std::optional<ApiFailure> &failure() const { return m_failure; }

    Q_INVOKABLE void toggle(int row, bool checked);
    // Asks for the page already in m_pageNumber and leaves resetSelection false, so a retry does
    // not ask for the ticks to be reset. The task is not awaited: QML gets control back at the
    // coroutine's first suspension.
    Q_INVOKABLE void retry() { load(m_pageNumber); }
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void save() { saveNow(); }

    QCoro::Task<> load(qint64 page, bool resetSelection = false);
    QCoro::Task<> saveNow();

signals:
    void changed();

protected:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    bool hasScope(const AuthSessionPtr &session) const;
    void invalidateReads();
    void discardSelection();

    AuthSessionPtr m_owner;
    ManagementItem m_record;
    bool m_mounted = false;
    bool m_started = false;
    bool m_inScope = true;
    qint64 m_revision = 0;
    QString m_search;
    QSet<qint64> m_chosen;
    std::optional<ManagementOfficerCompanyAssignments> m_baseline;
    std::optional<ManagementOfficerCompanyAssignments> m_current;
    std::optional<ApiFailure> m_failure;
    QTimer m_searchTimer;
    std::optional<rt::CancelToken> m_cancel;
    qint64 m_pageNumber = 1;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_busy = false;
    bool m_discarded = false;
    bool m_saved = false;
};

} // namespace vudar
