#pragma once

// Where a branch room's one attachment comes from: a sheet of six sources (photo, gallery, video,
// video file, voice, file), then the checks of a branch draft.

#include "core/internal/branch_media.h"
#include "core/models/auth_session.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace vudar::internal {

// The draft of the picked file, none when the sheet or the source was dismissed. Fails with
// BranchMediaDraft::pickRefused() for a file the room does not take; a source's own failure passes on.
using BranchMediaPick =
    std::function<QCoro::Task<std::optional<BranchMediaDraft>>(QObject *context, rt::ProviderContainer *container, AuthSessionPtr session)>;

QCoro::Task<std::optional<BranchMediaDraft>> pickBranchMedia(QObject *context, rt::ProviderContainer *container,
                                                             AuthSessionPtr session);

// The picker seam: tests and other platforms put another pick here.
inline const rt::Provider<BranchMediaPick> branchMediaPickerProvider{[](rt::Ref &) -> BranchMediaPick { return pickBranchMedia; }};

} // namespace vudar::internal
