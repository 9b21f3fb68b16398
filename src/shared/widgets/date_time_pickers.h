#pragma once

#include "runtime/navigator.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QObject>
#include <QTime>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar::widgets {

// QML has no time-of-day value of its own: the time picker hands its choice over as a QTime.
class TimeValues : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TimeValues(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE static QTime make(int hour, int minute) { return QTime(hour, minute); }
};

// A day between `first` and `last`, opened on `initial` (moved into the bounds); nothing when
// the dialog was dismissed.
QCoro::Task<std::optional<QDate>> pickDate(QPointer<rt::Navigator> navigator, QDate initial, QDate first, QDate last);
// An hour and minute, opened on `initial`; nothing when the dialog was dismissed.
QCoro::Task<std::optional<QTime>> pickTime(QPointer<rt::Navigator> navigator, QTime initial);

} // namespace vudar::widgets
