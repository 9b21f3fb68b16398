/*
 * Declares the list model, the change signature and the state object behind the monthly GPS
 * history card. The state object owns the model and fills it on rebuild, while the signature
 * decides whether a controller change is worth a reload. Setting the month or the controller
 * renews the signature, so later changes are measured against the right baseline.
 */
#pragma once

#include "core/models/auth_session.h"
#include "features/attendance/own/attendance_history.h"
#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderWatcher;
}

namespace vudar {

class SmartAttendanceController;

// The days of the GPS history, newest first.
class SmartAttendanceHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the history card")

public:
    // Roles start above Qt::UserRole to stay clear of the ones Qt reserves.
    enum Role { TitleRole = Qt::UserRole + 1, TextRole, ReviewRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Replaces the whole list and keeps the given order; nothing is sorted here.
    void setDays(std::vector<SmartAttendanceHistoryDay> days);

private:
    std::vector<SmartAttendanceHistoryDay> m_days;
};

// Today's state as far as the history cares: a change of it means a new check-in or check-out.
struct SmartHistorySignature {
    QString workDate;
    QString status;
    std::optional<QDateTime> checkInAt;
    std::optional<QDateTime> checkOutAt;
    bool reviewRequired = false;
    // Compares all five fields, so a field added here also becomes a reason to reload.
    bool operator==(const SmartHistorySignature &) const = default;
};

// The GPS history card of one month: it follows the page's month and reloads after each new
// check-in or check-out of that month that the smart-attendance state reports.
class SmartAttendanceHistoryCardState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setController NOTIFY changed)
    Q_PROPERTY(QString month READ month WRITE setMonth NOTIFY changed)
    Q_PROPERTY(Mode mode READ mode NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY changed)
    Q_PROPERTY(vudar::SmartAttendanceHistoryModel *days READ days CONSTANT)

public:
    // Hidden covers another sign-in, a missing key, unavailable history and refused access; Empty
    // means the history is available but has no days.
    enum class Mode { Hidden, Loading, Failed, Empty, Days };
    Q_ENUM(Mode)

    explicit SmartAttendanceHistoryCardState(QObject *parent = nullptr);
    ~SmartAttendanceHistoryCardState() override;

    QObject *controllerObject() const;
    void setController(QObject *controller);
    QString month() const { return m_month; }
    void setMonth(const QString &month);
    Mode mode() const { return m_mode; }
    QString subtitle() const { return m_subtitle; }
    bool expanded() const;
    void setExpanded(bool expanded);
    // The pointer stays the same for the object's life, as the CONSTANT property requires; new
    // rows are announced by model resets.
    SmartAttendanceHistoryModel *days() { return &m_days; }

    Q_INVOKABLE void retry();

    // None without a controller, without a state for today, or when today lies outside the month.
    static std::optional<SmartHistorySignature> signatureOf(const SmartAttendanceController *controller,
                                                            const QString &month);

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void onTodayChanged();
    // Built from the captured session, not the current one, so rebuild can tell the two apart.
    std::optional<SmartHistoryKey> key() const { return smartHistoryKey(m_session, m_month); }

    // Not owned; the pointer turns null when the controller is destroyed.
    QPointer<SmartAttendanceController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    AuthSessionPtr m_session;
    QString m_month;
    // The last signature seen, against which onTodayChanged tests the next one.
    std::optional<SmartHistorySignature> m_signature;
    Mode m_mode = Mode::Hidden;
    QString m_subtitle;
    SmartAttendanceHistoryModel m_days;
};

} // namespace vudar
