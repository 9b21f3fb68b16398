/*
 * Declares a list model over one shared report and two screen states that each hold a report of
 * their own: a small one that tells QML whether it is shown, and a larger one that also holds the
 * filters. The larger state gives QML a single body value, labels and switches to draw from, and
 * the model as a member it owns. QML changes the filters through the invokable methods, and
 * query() takes no argument because it works from the fields held here. Whether a month is set
 * decides between the two forms of the report.
 */
#pragma once

// The staff attendance report: its entry tile on the attendance page and the report page, by day
// (employees with their times and thumbnails) or by month (counts per day).

#include "core/attendance/team_attendance_summary.h"
#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace vudar {

// The rows of a report: employees of a day, or days of a month. The rows read the one shared
// answer; their texts and photo references are made when a view asks for them.
class TeamSummaryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the attendance report")

public:
    // Starts one above Qt::UserRole to stay clear of Qt's own roles. The order fixes the numbers:
    // TitleRole is UserRole + 1 and BranchRole UserRole + 6.
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, OpensRole, CheckInPhotoRole, CheckOutPhotoRole, BranchRole };

    // What a tap on a row opens.
    struct Row {
        // False by default, so a row that is left unfilled opens nothing.
        bool opens = false;
        qint64 branch = 0;
        // The day the row opens: an employee's, or a month's day.
        QString employeeId;
        QString day;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The photos of a day's employees are bound to the viewer's session and additional branch.
    void setReport(TeamSummaryReport report, bool month, AuthSessionPtr session, std::optional<qint64> selectedBranch);
    // The optional keeps "there is no such row" apart from a row that exists but has opens set to
    // false.
    std::optional<Row> at(int row) const;

private:
    Row rowOf(const boost::json::object &entry) const;
    QVariant photoOf(const boost::json::object &entry, QStringView slot) const;

    // m_entries holds raw pointers to JSON objects of this report, so the two must be replaced
    // together: a new report with the old pointers would leave rows reading freed memory.
    TeamSummaryReport m_report;
    // The report's map entries, in its order.
    std::vector<const boost::json::object *> m_entries;
    bool m_month = false;
    std::optional<QDate> m_date;
    AuthSessionPtr m_session;
    std::optional<qint64> m_selectedBranch;
};

// The state of the entry tile. Its one property is read-only, so QML can only show or hide the
// tile and call open(); the rest comes from the providers through rebuild().
class TeamSummaryEntryState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    explicit TeamSummaryEntryState(QObject *parent = nullptr) : ScreenState(parent) {}

    bool shown() const { return m_shown; }

    Q_INVOKABLE void open();

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;
    // Takes the container as a parameter, unlike the report page's query(), which has none.
    TeamSummaryQuery query(rt::ProviderContainer &c) const;

    AuthSessionPtr m_session;
    bool m_shown = false;
    TeamSummaryReport m_report;
    std::optional<qint64> m_fixedBranch;
};

// The state of the report page. Session and the two branches are written from QML, the other
// properties are read-only. All but rows share the one signal changed(), so a single emission
// makes QML read them all again; the fields should agree with each other before it is sent.
class TeamSummaryState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(QVariant fixedBranch READ fixedBranchValue WRITE setFixedBranchValue NOTIFY changed)
    Q_PROPERTY(QVariant selectedBranch READ selectedBranchValue WRITE setSelectedBranchValue NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(bool monthView READ monthView NOTIFY changed)
    Q_PROPERTY(bool showModes READ showModes NOTIFY changed)
    Q_PROPERTY(bool showDayAction READ showDayAction NOTIFY changed)
    Q_PROPERTY(bool showReset READ showReset NOTIFY changed)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY changed)
    Q_PROPERTY(QString shownDay READ shownDay NOTIFY changed)
    Q_PROPERTY(QString latestDay READ latestDay NOTIFY changed)
    Q_PROPERTY(QString monthLabel READ monthLabel NOTIFY changed)
    Q_PROPERTY(bool canPreviousMonth READ canPreviousMonth NOTIFY changed)
    Q_PROPERTY(bool canNextMonth READ canNextMonth NOTIFY changed)
    Q_PROPERTY(QStringList branchNames READ branchNames NOTIFY changed)
    Q_PROPERTY(int branchIndex READ branchIndex NOTIFY changed)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool canPreviousPage READ canPreviousPage NOTIFY changed)
    Q_PROPERTY(bool canNextPage READ canNextPage NOTIFY changed)
    Q_PROPERTY(vudar::TeamSummaryModel *rows READ rows CONSTANT)

public:
    // The alternatives exclude each other, so the page draws from one value and not from a
    // combination of flags.
    enum class Body { OwnerChanged, BranchChanged, Offline, Loading, Failed, Unavailable, Report };
    Q_ENUM(Body)

    explicit TeamSummaryState(QObject *parent = nullptr) : ScreenState(parent) {}

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    // A QVariant because the branch is optional: a plain number could not tell "no branch" from a
    // branch numbered 0.
    QVariant fixedBranchValue() const;
    void setFixedBranchValue(const QVariant &value);
    QVariant selectedBranchValue() const;
    void setSelectedBranchValue(const QVariant &value);

    Body body() const { return m_body; }
    QVariant error() const { return m_error; }
    bool online() const { return m_online; }
    // The view has no flag of its own. It follows from m_month, so setting or clearing that field
    // is what switches the form of the report.
    bool monthView() const { return m_month.has_value(); }
    bool showModes() const;
    bool showDayAction() const;
    bool showReset() const;
    QString dateLabel() const;
    QString shownDay() const;
    QString latestDay() const;
    QString monthLabel() const;
    bool canPreviousMonth() const;
    bool canNextMonth() const;
    QStringList branchNames() const;
    int branchIndex() const;
    QStringList chips() const;
    QString emptyText() const;
    // An empty cursor list stands for the first page, where there is nothing to go back to. The
    // month form has no way back either, even if cursors are left.
    bool canPreviousPage() const { return !m_month && !m_cursors.isEmpty(); }
    bool canNextPage() const;
    TeamSummaryModel *rows() { return &m_rows; }

    TeamSummaryQuery query() const;

    Q_INVOKABLE void showMonth(bool month);
    Q_INVOKABLE void pickDay(const QString &day);
    Q_INVOKABLE void monthStep(int delta);
    Q_INVOKABLE void selectBranch(int index);
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void resetFilters();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openRow(int row);

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;
    void applyReport();
    bool current() const;
    // Callers have to cope with no value: the current day may be unknown.
    std::optional<QDate> today() const;
    QList<std::pair<qint64, QString>> listedBranches() const;

    AuthSessionPtr m_session;
    std::optional<qint64> m_fixedBranch;
    std::optional<qint64> m_selectedBranch;

    std::optional<QDate> m_date;
    std::optional<QDate> m_month;
    std::optional<qint64> m_branch;
    QList<qint64> m_cursors;

    // Loading until the first rebuild has something better to say.
    Body m_body = Body::Loading;
    QVariant m_error;
    bool m_online = true;
    TeamSummaryReport m_report;
    // Kept beside m_report because the filters can move on while an older report is still held;
    // query() speaks for the filters, this field for the report.
    TeamSummaryQuery m_reportQuery;
    // A value member, so its address stays the same for the life of the state. That is why the
    // property can be CONSTANT, and why QML must not use the model after the state is gone.
    TeamSummaryModel m_rows;
};

} // namespace vudar
