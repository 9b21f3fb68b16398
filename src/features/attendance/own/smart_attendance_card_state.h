#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vudar {

class SmartAttendanceController;

// Today's card: what the shell's smart-attendance state says about today, redrawn on each of its
// changes. It takes no space while smart attendance is off for the user.
class SmartAttendanceCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setController NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString timesLine READ timesLine NOTIFY changed)
    Q_PROPERTY(bool historicalGps READ historicalGps NOTIFY changed)
    Q_PROPERTY(bool reviewRequired READ reviewRequired NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit SmartAttendanceCardState(QObject *parent = nullptr) : QObject(parent) {}

    QObject *controllerObject() const;
    void setController(QObject *controller);

    bool shown() const;
    QString statusLine() const;
    QString timesLine() const;
    bool historicalGps() const;
    bool reviewRequired() const;
    bool loading() const;
    QString error() const;

signals:
    void changed();

private:
    QPointer<SmartAttendanceController> m_controller;
    QMetaObject::Connection m_connection;
};

} // namespace vudar
