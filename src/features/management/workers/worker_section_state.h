#pragma once

// One section of a worker record. Its answer must echo the section; the two history sections
// page on server cursors that are checked strictly, with row ids unique across every page shown;
// attendance steps through months from January 2020 to December 2100, each answer for exactly
// the month asked with real days of it, and is dropped at once in the background or offline.
// A session out of scope ends the page for good; a moved access revision reloads it on top.

#include "core/management/erp_management_api.h"
#include "core/models/auth_session.h"
#include "features/management/workers/worker_screen_state.h"
#include "runtime/cancel_token.h"

#include <QDate>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <exception>
#include <optional>

namespace vudar {

class ManagementWorkerSectionState : public WorkerScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 workerId READ workerId WRITE setWorkerId NOTIFY changed)
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY changed)
    Q_PROPERTY(bool detail READ detail WRITE setDetail NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool attendance READ attendance NOTIFY changed)
    Q_PROPERTY(QString monthText READ monthText NOTIFY changed)
    Q_PROPERTY(bool previousMonthEnabled READ previousMonthEnabled NOTIFY changed)
    Q_PROPERTY(bool nextMonthEnabled READ nextMonthEnabled NOTIFY changed)
    Q_PROPERTY(bool requestShown READ requestShown NOTIFY changed)
    Q_PROPERTY(bool restricted READ restricted NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList policies READ policies NOTIFY changed)
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)

public:
    // Hidden: the window is in the background and nothing of attendance is shown.
    enum class Body { SessionChanged, Hidden, Offline, Loading, Failed, Content };
    Q_ENUM(Body)

    static constexpr int firstYear = 2020;
    static constexpr int lastYear = 2100;

    explicit ManagementWorkerSectionState(QObject *parent = nullptr);
    ~ManagementWorkerSectionState() override;

    qint64 workerId() const { return m_workerId; }
    void setWorkerId(qint64 id);
    QString section() const { return m_section; }
    void setSection(const QString &section);
    bool detail() const { return m_detail; }
    void setDetail(bool detail);

    QString title() const;
    Body body() const;
    bool locked() const;
    QVariant error() const;
    bool attendance() const { return m_section == u"attendance"; }
    QDate month() const { return m_month; }
    QString monthText() const;
    bool previousMonthEnabled() const;
    bool nextMonthEnabled() const;
    bool requestShown() const;
    bool restricted() const;
    QVariantList tiles() const;
    QVariantList rows() const;
    QVariantList policies() const;
    // Empty when there is nothing more to load.
    QString moreText() const;
    bool loadingMore() const { return m_loadingMore; }
    int loads() const { return m_loads; }
    const std::optional<boost::json::object> &answer() const { return m_answer; }

    Q_INVOKABLE void reload() { reloadBy(0); }
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void requestChange();

    // The checks of one answer, for the section and the cursor it was asked with.
    static void checkAttendance(const boost::json::object &answer, QDate month);
    static void checkSection(const boost::json::object &answer, const QString &section, const std::optional<QString> &cursor);
    // Row ids of history pages: whole numbers of at least 1, none twice in `ids`.
    static void checkRowIds(const boost::json::value *items, QSet<qint64> &ids);

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void containerGone() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void foregroundChanged(bool resumed) override;

    bool paged() const { return m_section == u"employment" || m_section == u"contracts"; }
    bool inScope() const;
    bool currentAccess(qint64 revision) const;
    bool offlineNow() const;
    bool isCurrent() const;
    void reloadBy(int months);
    void resetPages();
    void discardAttendance();
    void endSession();
    void startLoad();
    QCoro::Task<> load(quint64 serial);
    QCoro::Task<boost::json::object> fetch(std::optional<QString> cursor);
    QCoro::Task<> fetchMore();
    QCoro::Task<> openChangeRequest();
    std::optional<QString> shownCursor() const;
    QList<const boost::json::object *> shownRows() const;

    bool m_shown = false;
    AuthSessionPtr m_lastSession;
    qint64 m_workerId = 0;
    QString m_section;
    bool m_detail = false;
    qint64 m_accessRevision = 0;
    QDate m_month;

    bool m_sessionChanged = false;
    bool m_discarded = false;
    bool m_foreground = true;
    bool m_offline = false;
    std::optional<rt::CancelToken> m_attendanceToken;

    quint64 m_serial = 0;
    bool m_loading = false;
    int m_loads = 0;
    std::exception_ptr m_error;
    std::optional<boost::json::object> m_answer;

    // Pages after the first, and what paging them used.
    std::vector<boost::json::object> m_extraRows;
    QSet<QString> m_usedCursors;
    std::optional<QString> m_nextCursor;
    std::exception_ptr m_moreError;
    bool m_loadingMore = false;
    quint64 m_generation = 0;
};

} // namespace vudar
