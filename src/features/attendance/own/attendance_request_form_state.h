#pragma once

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <functional>
#include <optional>

namespace vudar {

// The request form: one attendance request of the employee, its type's date and time limits,
// and the body the page sends. The page gives the offered types, today (in Vietnam), whether half
// days are allowed, the first day and the send; the dialog only binds to this.
class AttendanceRequestFormState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the attendance page")
    Q_PROPERTY(QStringList typeLabels READ typeLabels CONSTANT)
    Q_PROPERTY(int typeIndex READ typeIndex NOTIFY changed)
    Q_PROPERTY(bool leave READ leave NOTIFY changed)
    Q_PROPERTY(bool interval READ interval NOTIFY changed)
    Q_PROPERTY(bool correction READ correction NOTIFY changed)
    Q_PROPERTY(bool showLeaveKind READ showLeaveKind NOTIFY changed)
    Q_PROPERTY(QStringList leaveKindLabels READ leaveKindLabels CONSTANT)
    Q_PROPERTY(int leaveKindIndex READ leaveKindIndex NOTIFY changed)
    Q_PROPERTY(bool showPeriod READ showPeriod NOTIFY changed)
    Q_PROPERTY(QStringList periodLabels READ periodLabels CONSTANT)
    Q_PROPERTY(int periodIndex READ periodIndex NOTIFY changed)
    Q_PROPERTY(bool halfDay READ halfDay NOTIFY changed)
    Q_PROPERTY(QString dayLabel READ dayLabel NOTIFY changed)
    Q_PROPERTY(QString dayWire READ dayWire NOTIFY changed)
    Q_PROPERTY(QString dayText READ dayText NOTIFY changed)
    Q_PROPERTY(QString firstDay READ firstDayWire NOTIFY changed)
    Q_PROPERTY(QString lastDay READ lastDayWire NOTIFY changed)
    Q_PROPERTY(bool showEndDay READ showEndDay NOTIFY changed)
    Q_PROPERTY(QString endDayWire READ endDayWire NOTIFY changed)
    Q_PROPERTY(QString endDayText READ endDayText NOTIFY changed)
    Q_PROPERTY(QString latestLeaveEnd READ latestLeaveEndWire NOTIFY changed)
    Q_PROPERTY(bool showWholeDayNote READ showWholeDayNote NOTIFY changed)
    Q_PROPERTY(QString startTime READ startTime NOTIFY changed)
    Q_PROPERTY(QString endTime READ endTime NOTIFY changed)
    Q_PROPERTY(QString proposedTime READ proposedTime NOTIFY changed)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY changed)
    Q_PROPERTY(QString reasonError READ reasonError NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool revoked READ revoked NOTIFY changed)
    Q_PROPERTY(QString revokedMessage READ revokedMessage NOTIFY changed)

public:
    static constexpr int reasonLimit = 1500;
    using Submit = std::function<QCoro::Task<QString>(boost::json::object)>;

    AttendanceRequestFormState(QStringList types, QDate today, bool halfDayAllowed, std::optional<QDate> initialDay,
                               Submit submit, QObject *parent = nullptr);

    QStringList typeLabels() const;
    int typeIndex() const { return int(m_types.indexOf(m_type)); }
    QString type() const { return m_type; }
    bool leave() const;
    bool interval() const;
    bool correction() const { return !leave() && !interval(); }
    bool showLeaveKind() const { return m_type == u"leave"; }
    QStringList leaveKindLabels() const;
    int leaveKindIndex() const;
    bool showPeriod() const { return leave() && m_halfDayAllowed; }
    QStringList periodLabels() const;
    int periodIndex() const;
    bool halfDay() const { return leave() && m_period != u"full_day"; }
    QString dayLabel() const;
    QDate day() const { return m_day; }
    QString dayText() const;
    QDate firstDay() const;
    QDate lastDay() const;
    bool showEndDay() const { return leave() && !halfDay(); }
    QDate endDay() const { return m_endDay; }
    QString endDayText() const;
    QDate latestLeaveEnd() const;
    bool showWholeDayNote() const { return leave() && !m_halfDayAllowed; }
    QString startTime() const { return clock(m_start); }
    QString endTime() const { return clock(m_end); }
    QString proposedTime() const { return clock(m_proposed); }
    QString reason() const { return m_reason; }
    void setReason(const QString &reason);
    QString reasonError() const { return m_reasonError; }
    QString error() const { return m_error; }
    bool sending() const { return m_sending; }
    bool ready() const;
    bool revoked() const { return !m_revokedMessage.isEmpty(); }
    QString revokedMessage() const { return m_revokedMessage; }

    Q_INVOKABLE void selectType(int index);
    Q_INVOKABLE void selectLeaveKind(int index);
    Q_INVOKABLE void selectPeriod(int index);
    // C++ only: a QDate reaches QML as a Date at UTC midnight; the page picks through the texts below.
    void pickDay(const QDate &day);
    void pickEndDay(const QDate &day);
    // "start", "end" or "proposed".
    Q_INVOKABLE void pickTime(const QString &field, int hour, int minute);
    // Where the time picker opens: the field's time, else the hour and minute in Vietnam now, as
    // { hour, minute }.
    Q_INVOKABLE QVariantMap pickerTime(const QString &field) const;
    // The pickers' "yyyy-MM-dd" days.
    Q_INVOKABLE void pickDayText(const QString &day);
    Q_INVOKABLE void pickEndDayText(const QString &day);
    QString dayWire() const;
    QString firstDayWire() const;
    QString lastDayWire() const;
    QString endDayWire() const;
    QString latestLeaveEndWire() const;
    Q_INVOKABLE void send();

    // The body the form would send now.
    boost::json::object body() const;
    QCoro::Task<> sendNow();
    // The page's word that the form may no longer be used; the dialog shows it in its place.
    void revoke(const QString &message);

signals:
    void changed();
    // Sent once, with the ERP's confirmation.
    void finished(const QString &confirmation);

private:
    static QString clock(const std::optional<QTime> &time);
    void keepLeaveDatesInRange();
    void edited();

    QStringList m_types;
    QDate m_today;
    bool m_halfDayAllowed = false;
    Submit m_submit;
    QString m_type;
    QDate m_day;
    QDate m_endDay;
    QString m_leaveKind = QStringLiteral("annual");
    QString m_period = QStringLiteral("full_day");
    std::optional<QTime> m_start;
    std::optional<QTime> m_end;
    std::optional<QTime> m_proposed;
    QString m_reason;
    QString m_reasonError;
    QString m_error;
    bool m_sending = false;
    bool m_done = false;
    QString m_revokedMessage;
};

} // namespace vudar
