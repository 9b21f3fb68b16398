#pragma once

// What the KPI views open of the management section, which is built over the dashboard and so
// cannot be called from it: the application puts the real screens here; without them the views
// open nothing.

#include "core/models/auth_session.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace vudar {

struct KpiManagementScreens {
    // A branch's KPI targets of that month ("yyyy-MM").
    std::function<rt::Route(rt::ContainerHandle *container, const AuthSessionPtr &session, const QString &month)> branchKpi;
    // The view of a branch's reward rules, given `container`, `session` and `fixedBranch`.
    QUrl branchRulesSection;
};

inline const rt::Provider<KpiManagementScreens> kpiManagementScreensProvider{[](rt::Ref &) { return KpiManagementScreens{}; }};

} // namespace vudar
