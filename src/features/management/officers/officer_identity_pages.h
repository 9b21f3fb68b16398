#pragma once

// What the two identity editors share: the page's confirmation before a write, and the way a
// page closes with its result.

#include "runtime/navigator.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

namespace vudar {

// Asks "Hủy" / "Xác nhận lưu"; true only for the confirmation, false when the dialog could not
// be shown.
QCoro::Task<bool> confirmOfficerIdentitySave(QObject *from, QString title, QString text);
// Closes the route `from` stands on with the result.
void closeOfficerIdentityPage(QObject *from, const QVariant &result);
// Takes the keyboard focus away from the form's fields, onto the page's own item.
void dropOfficerIdentityFocus(QObject *state);

} // namespace vudar
