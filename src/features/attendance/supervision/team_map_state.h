#pragma once

// The workplace map of the teams a manager may see: office areas with the people last verified in
// them at check-in, each shown only until its sharing window ends by the estimated server clock.
// It holds nothing while the application is in the background or offline, and locks for good once
// the signed-in viewer changes.

#include "core/attendance/attendance_location.h"
#include "runtime/app_lifecycle.h"
#include "runtime/broadcast.h"
#include "runtime/clock.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"
#include "shared/widgets/screen_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar {

// The clock of the map's tick, expiry and estimated server time; tests move a manual one.
inline const rt::Provider<std::shared_ptr<rt::Clock>> attendanceMapClockProvider{
    [](rt::Ref &) { return rt::Clock::system(); }};

// An office area of the map: (branchId, officeId).
struct AttendanceAreaKey {
    qint64 branchId = 0;
    qint64 officeId = 0;
    bool operator==(const AttendanceAreaKey &) const = default;
};

// The areas of the diagram, numbered from 1 in the order their first person comes.
class TeamMapAreaModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the team map")

public:
    enum Role { NumberRole = Qt::UserRole + 1, LeftRole, TopRole, SelectedRole, TipRole };

    struct Area {
        AttendanceAreaKey key;
        double latitude = 0;
        double longitude = 0;
        int people = 0;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setAreas(QList<Area> areas, std::optional<AttendanceAreaKey> selected);
    void setWidth(double width);
    const QList<Area> &areas() const { return m_areas; }

    static constexpr double height = 220;

private:
    QPointF place(const Area &area) const;

    QList<Area> m_areas;
    std::optional<AttendanceAreaKey> m_selected;
    double m_width = 0;
    double m_minLat = 0, m_maxLat = 0, m_minLng = 0, m_maxLng = 0;
};

// The cards of the people shown: those of the chosen area, or everyone.
class TeamMapPeopleModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the team map")

public:
    enum Role { NameRole = Qt::UserRole + 1, SubtitleRole, OpensRole, EmployeeRole };

    struct Card {
        QString name;
        QString subtitle;
        bool opens = false;
        QString employeeId;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCards(QList<Card> cards);
    const Card *at(int row) const;

private:
    QList<Card> m_cards;
};

class TeamMapState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The session of the opener; the signed-in one when none is given.
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(double diagramWidth READ diagramWidth WRITE setDiagramWidth NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString updatedLine READ updatedLine NOTIFY changed)
    Q_PROPERTY(bool showBranchChoice READ showBranchChoice NOTIFY changed)
    Q_PROPERTY(QStringList branchNames READ branchNames NOTIFY changed)
    Q_PROPERTY(int branchIndex READ branchIndex NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool showChips READ showChips NOTIFY changed)
    Q_PROPERTY(int selectedArea READ selectedArea NOTIFY changed)
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY changed)
    Q_PROPERTY(vudar::TeamMapAreaModel *areas READ areas CONSTANT)
    Q_PROPERTY(vudar::TeamMapPeopleModel *people READ people CONSTANT)

public:
    enum class Body { Locked, Denied, Failed, Loading, Unavailable, Map };
    Q_ENUM(Body)

    explicit TeamMapState(QObject *parent = nullptr);
    ~TeamMapState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    double diagramWidth() const { return m_diagramWidth; }
    void setDiagramWidth(double width);

    Body body() const;
    QVariant error() const { return m_error; }
    bool loading() const { return m_loading; }
    QString updatedLine() const;
    bool showBranchChoice() const { return m_branches.size() > 1 || m_branchId.has_value(); }
    QStringList branchNames() const;
    int branchIndex() const;
    bool empty() const { return m_people.isEmpty(); }
    bool showChips() const { return m_areas.rowCount() > 1; }
    // 1-based; 0 for none.
    int selectedArea() const;
    bool canLoadMore() const { return m_cursor.has_value() && m_pages < 5; }
    TeamMapAreaModel *areas() { return &m_areas; }
    TeamMapPeopleModel *people() { return &m_cards; }

    int pages() const { return m_pages; }
    std::optional<QDateTime> estimatedServerTime() const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void loadMore();
    // Index into branchNames: 0 is every allowed branch.
    Q_INVOKABLE void selectBranch(int index);
    // A tap on the diagram's area: selects it, or clears the choice when it is the chosen one.
    Q_INVOKABLE void tapArea(int index);
    // A chip: -1 is every area, else the area's index, which stays chosen on a second tap.
    Q_INVOKABLE void chooseArea(int index);
    Q_INVOKABLE void openPerson(int row);

    QCoro::Task<> fetch(bool more = false);

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    AuthSessionPtr currentSession() const;
    bool matchesViewer(const AuthSessionPtr &session) const;
    bool sameOwner() const;
    bool accept(qint64 generation) const;
    bool offline() const;
    void clear();
    void purgeExpired();
    void filter(std::optional<qint64> branchId);
    void tick();
    void onLifecycle(rt::AppLifecycleState state);
    void showPeople();
    std::optional<AttendanceAreaKey> visibleSelection() const;

    std::shared_ptr<rt::Clock> m_clockSource;
    rt::Subscription m_lifecycle;
    bool m_shown = false;

    AuthSessionPtr m_session;
    std::optional<AttendanceMapSnapshot> m_snapshot;
    QList<AttendanceAreaPerson> m_people;
    QList<AttendanceMapBranch> m_branches;
    std::optional<qint64> m_branchId;
    std::optional<qint64> m_cursor;
    std::optional<AttendanceAreaKey> m_selectedArea;
    std::optional<QDateTime> m_serverTime;
    // The stopwatch reading when the estimated server time was last set; none while stopped. A
    // stopwatch, not the wall clock, so that a clock set back keeps nobody past their window.
    std::optional<std::chrono::milliseconds> m_clockStart;
    QVariant m_error;
    std::optional<int> m_errorStatus;
    qint64 m_generation = 0;
    int m_pages = 1;
    bool m_loading = false;
    bool m_resumed = true;
    bool m_sessionChanged = false;
    qint64 m_policyRevision = 0;
    std::optional<bool> m_lastConnectivity;
    bool m_watching = false;
    rt::AppLifecycleState m_lastLifecycle = rt::AppLifecycleState::resumed;
    rt::ClockTimer m_poller;
    rt::ClockTimer m_expiryTimer;
    double m_diagramWidth = 0;

    TeamMapAreaModel m_areas;
    TeamMapPeopleModel m_cards;
};

} // namespace vudar
