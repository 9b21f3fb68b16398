#pragma once

// The organisation screens the configuration hub and a customer's detail open.

#include "core/management/management_records.h"
#include "core/models/auth_session.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"

namespace vudar {

// A customer's recruitment needs.
rt::Route recruitmentNeedsRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, const ManagementItem &customer);
// A branch's departments, or the departments shared across the workspace.
rt::Route departmentsRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, bool workspace);
// `directorsEnabled`: each branch offers its director accounts.
rt::Route branchDirectoryRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, bool directorsEnabled);
rt::Route branchKpiRoute(rt::ContainerHandle *container, const AuthSessionPtr &session);
rt::Route branchRewardRulesRoute(rt::ContainerHandle *container, const AuthSessionPtr &session);

} // namespace vudar
