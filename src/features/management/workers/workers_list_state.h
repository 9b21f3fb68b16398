#pragma once

// The workers list "Lao động 360°": the server's search (sent 350 ms after the last keystroke, or
// at once on Enter), the status chips, the advanced filters, 20 workers a page, a worker's detail,
// creating a worker, and the reconciliation list for an administrator whom the ERP grants it.
// Each load cancels the one before; a session that leaves the list's scope ends it for good.

#include "core/models/auth_session.h"
#include "features/management/workers/worker_filter_sheet.h"
#include "runtime/cancel_token.h"
#include "runtime/clock.h"
#include "runtime/navigator.h"
#include "features/management/workers/worker_screen_state.h"
#include "shared/widgets/sheets/choice_list.h"

#include <QAbstractListModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <chrono>
#include <exception>
#include <optional>

namespace vudar {

struct WorkerCard {
    qint64 id = 0;
    QString name;
    QString status;
    QString company;
    // The factory badge, else the worker code; empty when neither.
    QString badge;
    QString startDate;
    QString recruiter;
    bool operator==(const WorkerCard &) const = default;
};

// A row of the list answer as its card shows it.
WorkerCard workerCard(const boost::json::object &row);
// The cards of a list answer's "items".
QList<WorkerCard> workerCards(const boost::json::object &answer);

class ManagementWorkerCardModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the workers list")

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, StatusRole, WorkingRole, CompanyRole, BadgeRole, BadgeTextRole,
                StartRole, OpenableRole };
    using QAbstractListModel::QAbstractListModel;

    void setCards(QList<WorkerCard> cards);
    const QList<WorkerCard> &cards() const { return m_cards; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<WorkerCard> m_cards;
};

class ManagementWorkersState : public WorkerScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool sessionChanged READ sessionChanged NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool createShown READ createShown NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(vudar::widgets::ChoiceListModel *chips READ chips NOTIFY changed)
    Q_PROPERTY(vudar::ManagementWorkerCardModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    Q_PROPERTY(bool reconciliationShown READ reconciliationShown NOTIFY changed)
    Q_PROPERTY(bool filtered READ filtered NOTIFY changed)
    Q_PROPERTY(int answerSerial READ answerSerial NOTIFY changed)

public:
    enum class Body { Loading, Failed, Empty, Cards };
    Q_ENUM(Body)

    static constexpr int maxSearchLength = 190;
    static constexpr std::chrono::milliseconds searchPause{350};

    explicit ManagementWorkersState(QObject *parent = nullptr);
    ~ManagementWorkersState() override;


    bool sessionChanged() const { return m_sessionChanged; }
    Body body() const;
    bool locked() const;
    QVariant error() const;
    QString totalText() const;
    bool createShown() const;
    QString status() const { return m_status; }
    widgets::ChoiceListModel *chips() const { return m_chips; }
    ManagementWorkerCardModel *cards() { return &m_cards; }
    bool pagerShown() const { return !m_loading && !m_error && m_answer && m_totalPages > 1; }
    QString pageText() const;
    bool previousEnabled() const { return m_page > 1; }
    bool nextEnabled() const { return m_page < m_totalPages; }
    bool reconciliationShown() const;
    bool filtered() const { return !m_filters.isEmpty(); }
    int answerSerial() const { return m_answerSerial; }

    qint64 page() const { return m_page; }
    bool loading() const { return m_loading; }
    const WorkerFilters &filters() const { return m_filters; }
    QString search() const { return m_search; }

    // Every change of the field's text; the search starts once typing pauses.
    Q_INVOKABLE void setSearchText(const QString &text);
    // Enter: at once.
    Q_INVOKABLE void submitSearch(const QString &text);
    Q_INVOKABLE void chooseStatus(const QString &value);
    Q_INVOKABLE void retry() { reload(); }
    Q_INVOKABLE void previousPage() { reload(m_page - 1); }
    Q_INVOKABLE void nextPage() { reload(m_page + 1); }
    Q_INVOKABLE void openCard(int row);
    // A long press on a card's badge.
    Q_INVOKABLE void copyBadge(int row);
    Q_INVOKABLE void create();
    Q_INVOKABLE void openFilters();
    Q_INVOKABLE void openReconciliation();

    void reload(std::optional<qint64> page = std::nullopt);
    QCoro::Task<> advancedFilters();
    QCoro::Task<> createWorker();

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void containerGone() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void startLoad();
    QCoro::Task<> load(quint64 serial, rt::CancelToken cancel);
    void apply(boost::json::object answer);
    void dropLoad();
    void syncChips();
    bool ownsScope() const;
    bool currentAccess() const;
    bool isCurrent() const;
    qint64 readRevision() const;
    qint64 readInvalidations() const;
    QCoro::Task<QVariant> push(rt::Route route);
    QCoro::Task<> open(rt::Route route);
    void showSnackBar(const QString &text);

    bool m_shown = false;
    AuthSessionPtr m_lastSession;
    std::shared_ptr<rt::Clock> m_clock;
    bool m_sessionChanged = false;
    qint64 m_accessRevision = 0;

    qint64 m_page = 1;
    QString m_search;
    QString m_typed;
    QString m_status;
    WorkerFilters m_filters;
    rt::ClockTimer m_debounce;

    // The current load: none before the first and after the session left.
    bool m_hasLoad = false;
    quint64 m_serial = 0;
    std::optional<rt::CancelToken> m_cancel;
    bool m_loading = false;
    std::exception_ptr m_error;
    std::optional<boost::json::object> m_answer;
    qint64 m_total = 0;
    qint64 m_totalPages = 1;
    bool m_canCreate = false;
    int m_answerSerial = 0;

    bool m_grant = false;
    bool m_current = true;
    ManagementWorkerCardModel m_cards;
    widgets::ChoiceListModel *m_chips = nullptr;
};

} // namespace vudar
