#pragma once

// The pages the management screens push, in one place: the record list, the editor and the
// titled stand-ins of pages that are not in this version yet.

#include "runtime/navigator.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace vudar {

QUrl managementViewUrl(const char *file);
// A titled page with a way back, for an entry whose own page comes later.
rt::Route managementPlaceholderRoute(const QString &title, const QString &name);

// The page `object` stands on is the top route; true when that cannot be told.
bool managementPageOnTop(const QObject *object);
// Pushes the route and waits until it closes; an empty result without a navigator.
QCoro::Task<QVariant> pushManagementPage(QObject *from, rt::Route route);

} // namespace vudar
