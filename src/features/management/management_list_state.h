/*
 * Holds the state behind a QML record list, together with its row model and the fields of the
 * officer filter sheet. ManagementListState owns the filters, the last answer and the chosen
 * officers; the row model keeps the shown rows and asks a predicate which of them are ticked. QML
 * reads properties and calls the invokable methods. Apart from rows, the list's properties share
 * one changed signal, so a change of state has to end in emitting it or the view stays as it was.
 */
#pragma once

// The record list of one management module: the server's search, status filter (for officers a
// filter sheet), 20 records a page with one fallback to the last page, the create button and its
// editor, the archives, and the choice of up to 20 officers for a batch schedule. Every step
// re-checks that the signed-in session is still the page's own; once it is not, the page stays
// the session-changed page for good.

#include "core/management/erp_management_api.h"
#include "core/models/auth_session.h"
#include "features/management/detail/management_detail_state.h"
#include "runtime/clock.h"
#include "shared/widgets/sheets/choice_list.h"
#include "runtime/navigator.h"
#include "shared/widgets/screen_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <map>
#include <optional>

namespace vudar {

// One row as shown, copied out of the answer, so the model does not depend on the page's lifetime.
struct ManagementListRow {
    qint64 id = 0;
    QString title;
    QString line;
    QString avatarUrl;
};

// The rows of one answer: title, then the subtitle and the status label joined by " · ".
QList<ManagementListRow> managementListRows(const ManagementPage &page, ManagementModule module);

class ManagementRecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by a management list")

public:
    // Starts above Qt::UserRole, which keeps these roles clear of the ones Qt defines itself.
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, LineRole, AvatarRole, SelectedRole, CheckEnabledRole };
    using QAbstractListModel::QAbstractListModel;

    // Replaces all rows with a model reset; the ticks are not touched, as they go by id and not by
    // row.
    void setRows(QList<ManagementListRow> rows);
    // The ticks changed: only those roles are announced.
    void setSelection(std::function<bool(qint64)> selected, bool full);
    const QList<ManagementListRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ManagementListRow> m_rows;
    // Must stay callable as long as the model is read, so whatever it points to has to outlive the
    // model.
    std::function<bool(qint64)> m_selected;
    // True when the limit is reached; it disables the rows that are not ticked.
    bool m_full = false;
};

// One drop-down of the officer filter sheet: "Tất cả" first, then the options.
class ManagementFilterField : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the officer filter sheet")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(vudar::widgets::ChoiceListModel *options READ options CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)

public:
    ManagementFilterField(QString label, const QList<ManagementChoice> &options, const QString &value, QObject *parent);

    QString label() const { return m_label; }
    widgets::ChoiceListModel *options() const { return m_model; }
    int currentIndex() const;
    QString value() const { return m_value; }
    // Takes a row of the drop-down, where 0 is "Tất cả". Emits changed() only if the value
    // differs.
    Q_INVOKABLE void select(int index);
    void clear();

signals:
    void changed();

private:
    QString m_label;
    // Without the "Tất cả" row, so positions here are one less than in m_model.
    QList<ManagementChoice> m_options;
    // A child of this field, deleted with it.
    widgets::ChoiceListModel *m_model;
    // Empty means no filter; otherwise it is the value of one of m_options.
    QString m_value;
};

// The officer filter sheet: copies of the four filters, applied only when it closes with true.
class ManagementOfficerFilterSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the officer list")
    Q_PROPERTY(vudar::ManagementFilterField *role READ role CONSTANT)
    Q_PROPERTY(vudar::ManagementFilterField *branch READ branch CONSTANT)
    Q_PROPERTY(vudar::ManagementFilterField *status READ status CONSTANT)
    Q_PROPERTY(vudar::ManagementFilterField *account READ account CONSTANT)
    Q_PROPERTY(bool branchShown READ branchShown CONSTANT)
    Q_PROPERTY(bool resetShown READ resetShown CONSTANT)

public:
    // The fields are created as children of the sheet. An empty branch list hides the branch
    // field, and filtered decides whether the reset button is there.
    ManagementOfficerFilterSheet(const QList<ManagementIdName> &branches, const QList<ManagementChoice> &statuses,
                                 const QString &role, std::optional<qint64> branch, const QString &status,
                                 const QString &account, bool filtered, QObject *parent = nullptr);

    ManagementFilterField *role() const { return m_role; }
    ManagementFilterField *branch() const { return m_branch; }
    ManagementFilterField *status() const { return m_status; }
    ManagementFilterField *account() const { return m_account; }
    bool branchShown() const { return m_branchShown; }
    // Fixed when the sheet opens: it tells whether the list was filtered then and does not follow
    // changes made in the sheet.
    bool resetShown() const { return m_resetShown; }
    // "Đặt lại": all four copies emptied.
    Q_INVOKABLE void reset();
    // The branch field's text as a number, or nothing for "Tất cả".
    std::optional<qint64> branchId() const;

private:
    ManagementFilterField *m_role;
    ManagementFilterField *m_branch;
    ManagementFilterField *m_status;
    ManagementFilterField *m_account;
    bool m_branchShown;
    bool m_resetShown;
};

// session and module have to be set before the page starts watching its providers, as their
// property setters do nothing after that. Afterwards the providers, the timer and the invokable
// methods drive it.
class ManagementListState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(int module READ moduleValue WRITE setModuleValue NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY changed)
    Q_PROPERTY(bool sessionChanged READ sessionChanged NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(bool officers READ officers NOTIFY changed)
    Q_PROPERTY(bool filtersActive READ filtersActive NOTIFY changed)
    Q_PROPERTY(QString headerText READ headerText NOTIFY changed)
    Q_PROPERTY(bool createShown READ createShown NOTIFY changed)
    Q_PROPERTY(QString createText READ createText NOTIFY changed)
    Q_PROPERTY(bool createEnabled READ createEnabled NOTIFY changed)
    Q_PROPERTY(bool scheduleMenuShown READ scheduleMenuShown NOTIFY changed)
    Q_PROPERTY(bool customerArchiveShown READ customerArchiveShown NOTIFY changed)
    Q_PROPERTY(bool officerArchiveShown READ officerArchiveShown NOTIFY changed)
    Q_PROPERTY(bool selecting READ selecting NOTIFY changed)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY changed)
    Q_PROPERTY(bool reviewEnabled READ reviewEnabled NOTIFY changed)
    Q_PROPERTY(bool chipsShown READ chipsShown NOTIFY changed)
    Q_PROPERTY(vudar::widgets::ChoiceListModel *chips READ chips NOTIFY changed)
    Q_PROPERTY(vudar::ManagementRecordListModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QString moduleIcon READ moduleIcon NOTIFY changed)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    // Counts answers shown, so a view can start its rows at the top.
    Q_PROPERTY(int answerSerial READ answerSerial NOTIFY changed)

public:
    // One value at a time, tested in the order loading, failure, empty, so a view needs no further
    // flags to choose its body.
    enum class Body { Loading, Failed, Empty, Rows };
    Q_ENUM(Body)

    static constexpr int maxSelection = 20;
    // Counted before trimming; longer text is cut without notice.
    static constexpr int maxSearchLength = 120;
    // The quiet time after the last change of the search text before a request goes out.
    static constexpr std::chrono::milliseconds searchPause{280};

    explicit ManagementListState(QObject *parent = nullptr);
    ~ManagementListState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    // For C++ callers: unlike setSessionValue it neither checks watching() nor emits changed().
    void setSession(AuthSessionPtr session) { m_session = std::move(session); }
    int moduleValue() const { return int(m_module); }
    void setModuleValue(int value);
    void setModule(ManagementModule module) { m_module = module; }
    ManagementModule module() const { return m_module; }

    QString title() const;
    QString searchHint() const;
    bool sessionChanged() const { return m_sessionChanged; }
    Body body() const;
    QVariant error() const;
    bool offline() const { return m_offline; }
    bool officers() const { return m_module == ManagementModule::officers; }
    bool filtersActive() const;
    QString headerText() const;
    bool createShown() const;
    QString createText() const;
    bool createEnabled() const { return !m_loadingForm; }
    bool scheduleMenuShown() const;
    bool customerArchiveShown() const;
    bool officerArchiveShown() const;
    bool selecting() const;
    QString selectionText() const;
    bool reviewEnabled() const { return !m_targets.empty(); }
    // Officers choose their status in the filter sheet, so they get no chips.
    bool chipsShown() const { return m_module != ManagementModule::officers && !m_statusOptions.isEmpty(); }
    widgets::ChoiceListModel *chips() const { return m_chips; }
    ManagementRecordListModel *rows() { return &m_rows; }
    QString emptyMessage() const;
    QString moduleIcon() const;
    bool pagerShown() const;
    QString pageText() const;
    bool previousEnabled() const;
    bool nextEnabled() const;
    // Goes up with each applied answer; failed and stale requests do not count, unlike in
    // requests().
    int answerSerial() const { return m_answerSerial; }

    const std::optional<ManagementPage> &shown() const { return m_shownPage; }
    qint64 page() const { return m_page; }
    int requests() const { return m_requestSerial; }
    bool loading() const { return m_loading; }
    // Ordered by record id, not by the order of choosing.
    const std::map<qint64, QString> &targets() const { return m_targets; }
    const QList<ManagementChoice> &statusOptions() const { return m_statusOptions; }
    QString status() const { return m_status; }

    Q_INVOKABLE void setSearchText(const QString &text);
    Q_INVOKABLE void reload() { reloadPage(1); }
    Q_INVOKABLE void previousPage() { reloadPage(m_page - 1); }
    // Has no upper bound of its own: a page past the end is met by the fallback in load.
    Q_INVOKABLE void nextPage() { reloadPage(m_page + 1); }
    Q_INVOKABLE void chooseStatus(const QString &value);
    Q_INVOKABLE void openRow(int row);
    Q_INVOKABLE void toggleRow(int row);
    Q_INVOKABLE void startSelection();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void reviewSelection();
    Q_INVOKABLE void openCustomerArchive();
    Q_INVOKABLE void openOfficerArchive();
    Q_INVOKABLE void create();
    Q_INVOKABLE void openFilters();
    void reloadPage(qint64 page);
    // The sheet's copies become the filters.
    void applyFilters(const ManagementOfficerFilterSheet &sheet);
    QCoro::Task<> createRecord();

signals:
    void changed();
    void releaseFocus();

private:
    // The filters of one request, passed to load by value so that they live in the coroutine.
    struct Filters {
        QString query;
        QString status;
        QString officerRole;
        QString officerAccountStatus;
        std::optional<qint64> officerBranchId;
    };

    void starting(rt::ProviderContainer &c) override;
    void started() override { fetch(1); }
    void containerGone() override;
    void rebuild(rt::ProviderWatcher &w) override;
    // Sends the filters as they are now, without taking up pending text; does nothing without a
    // container or a session.
    void fetch(qint64 page);
    QCoro::Task<> load(int serial, qint64 page, Filters filters, qint64 revision, ErpManagementApiPtr api);
    void apply(ManagementPage answer);
    // Ends choosing and empties the chosen officers; the caller emits changed().
    void leaveSelection();
    void syncRows();
    void syncChips();
    // Compares with m_session, the session the page was opened with; false for good once
    // m_sessionChanged is set.
    bool sameListScope(const AuthSessionPtr &session) const;
    bool sameListScopeNow() const;
    bool onlineNow() const;
    bool isCurrent() const;
    qint64 readRevision() const;
    bool canSchedule() const;
    QCoro::Task<QVariant> push(rt::Route route);
    QCoro::Task<> openArchive(rt::Route route);
    QCoro::Task<> scheduleTargets();
    QCoro::Task<> openDetail(ManagementModule module, qint64 id,
                             ManagementOfficerSection section = ManagementOfficerSection::profile);
    QCoro::Task<> filterOfficers();
    void showSnackBar(const QString &text, const QString &action = {}, std::function<void()> onAction = {});

    // True from starting() until containerGone() or destruction; resumed coroutines drop their
    // results when it is false.
    bool m_shown = false;
    AuthSessionPtr m_session;
    ManagementModule m_module = ManagementModule::officers;
    std::shared_ptr<rt::Clock> m_clock;

    // The last answer applied. It stays during a new request and is reset when a request fails.
    std::optional<ManagementPage> m_shownPage;
    // Starts true, so the page shows loading before its first request.
    bool m_loading = true;
    std::exception_ptr m_error;
    // The revision the rows were requested under. A different live value makes row taps do nothing
    // until the list has been fetched again.
    qint64 m_accessRevision = 0;
    // Tells apart two kinds of revision change: if this count moved too, the chosen officers are
    // dropped, otherwise they are kept.
    qint64 m_invalidations = 0;
    qint64 m_page = 1;
    int m_requestSerial = 0;
    rt::ClockTimer m_searchDebounce;
    QString m_query;
    // What was typed last; it becomes m_query in reloadPage. While the two differ, a search is
    // still to be sent.
    QString m_pendingQuery;
    QString m_status;
    QString m_officerRole;
    QString m_officerAccountStatus;
    std::optional<qint64> m_officerBranchId;
    QList<ManagementIdName> m_branchOptions;
    QList<ManagementChoice> m_statusOptions;
    bool m_selectingScheduleTargets = false;
    // Set once and not cleared again.
    bool m_sessionChanged = false;
    // Chosen officers, id to title, at most maxSelection entries, gathered across pages.
    std::map<qint64, QString> m_targets;
    bool m_loadingForm = false;
    bool m_offline = false;
    // Empty until rebuild has run once, so that there is something to compare with.
    std::optional<bool> m_wasOffline;
    AuthSessionPtr m_lastSession;
    int m_answerSerial = 0;

    // Declared after m_targets on purpose of lifetime: its predicate points into that map, and
    // members are destroyed in reverse order.
    ManagementRecordListModel m_rows;
    widgets::ChoiceListModel *m_chips = nullptr;
};

} // namespace vudar
