#pragma once

// What the inbox list needs beside the feeds of the provider graph (first pages keyed by the
// query and the filter options live there): the read scope and who may open the distribution
// settings.

#include "core/models/mobile_capabilities.h"
#include "core/providers/feed_providers.h"
#include "core/repositories/inbox_repository.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QHashFunctions>

namespace vudar {

// "workspace" when the verified capabilities grant reading the whole workspace, else "assigned"
// (also while they are not known).
QString inboxReadScope(const std::optional<MobileCapabilities> &capabilities);

namespace build {
bool assignmentSettingsAccess(rt::Ref &ref);
} // namespace build

// A signed-in branch director while a branch CRM scope is set; anyone else whose capabilities
// grant managing the automatic distribution. False without a session.
inline const rt::Provider<bool> assignmentSettingsAccessProvider{build::assignmentSettingsAccess};

} // namespace vudar
