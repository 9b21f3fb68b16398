/*
 * Opens the voice capture sheet on the given navigator and turns its untyped result into an
 * optional clip, with nothing for a missing navigator.
 */
#include "shared/widgets/sheets/capture_voice_clip.h"

namespace vudar::widgets {

QCoro::Task<std::optional<VoiceClip>> captureVoiceClip(QPointer<rt::Navigator> navigator, VoiceCaptureRequest request)
{
    if (!navigator)
        co_return std::nullopt;
    rt::Route sheet = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/VoiceCaptureSheet.qml")),
                                      {{QStringLiteral("request"), QVariant::fromValue(std::move(request))}},
                                      QStringLiteral("voice_capture"));
    const QVariant result = co_await navigator->showModalBottomSheet(std::move(sheet));
    // The stored type must be exactly the optional clip type; a dismissal or another result type
    // ends as nothing.
    if (result.metaType() != QMetaType::fromType<std::optional<VoiceClip>>())
        co_return std::nullopt;
    co_return result.value<std::optional<VoiceClip>>();
}

} // namespace vudar::widgets
