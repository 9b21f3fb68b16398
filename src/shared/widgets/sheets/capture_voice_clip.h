#pragma once

#include "core/platform/voice_clip.h"
#include "runtime/navigator.h"
#include "shared/widgets/sheets/voice_capture_sheet_state.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

namespace vudar::widgets {

// Shows the voice sheet (with its drag handle) over the navigator's pages and completes with the
// clip that the user chose to use, or nothing when the sheet closed any other way. The caller
// owns the clip's file from then on (VoiceClip::discard).
QCoro::Task<std::optional<VoiceClip>> captureVoiceClip(QPointer<rt::Navigator> navigator, VoiceCaptureRequest request);

} // namespace vudar::widgets
