/*
 * Asks for one attachment through a bottom sheet, hands the choice to the voice recorder, the file
 * picker or the media source, and turns the result into a draft. Dismissing the sheet or a source
 * yields an empty optional, while exceptions travel on to the awaiting caller. The context object
 * can be destroyed during a wait, so a guarded pointer to it is checked before a result is used.
 */
#include "features/internal/branch/branch_media_picker.h"

#include "core/providers/auth_controller.h"
#include "features/chat/chat_file_picker.h"
#include "features/internal/media/internal_media_sources.h"
#include "runtime/clock.h"
#include "runtime/navigator.h"
#include "shared/widgets/sheets/capture_voice_clip.h"
#include "shared/widgets/sheets/voice_capture_sheet_state.h"

#include <QPointer>
#include <QUrl>

namespace vudar::internal {

namespace {
const QUrl sheetPage(QStringLiteral("qrc:/qt/qml/Vudar/Internal/BranchMediaSheet.qml"));
} // namespace

QCoro::Task<std::optional<BranchMediaDraft>> pickBranchMedia(QObject *context, rt::ProviderContainer *container,
                                                             AuthSessionPtr session)
{
    QPointer<QObject> guard = context;
    QPointer<rt::Navigator> navigator = rt::Navigator::of(context);
    if (!navigator || !container)
        co_return std::nullopt;
    rt::Route sheet = rt::Route::page(sheetPage, {}, QStringLiteral("internal/branch-media"));
    const QVariant chosen = co_await navigator->showModalBottomSheet(std::move(sheet));
    if (!guard || !chosen.isValid() || chosen.toString().isEmpty())
        co_return std::nullopt;
    const QString source = chosen.toString();
    if (source == u"voice") {
        widgets::VoiceCaptureRequest request;
        request.session = session;
        request.container = container;
        // The recorder gets the session it starts with and a way to look up the current one, so it
        // can compare the two.
        request.currentSession = [](rt::ProviderWatcher &w) { return sessionOf(w.watch(authControllerProvider)); };
        const std::optional<VoiceClip> clip = co_await widgets::captureVoiceClip(navigator, std::move(request));
        if (!clip)
            co_return std::nullopt;
        // No draft will take over this recording once the context is gone, so it is discarded
        // here.
        if (!guard) {
            clip->discard();
            co_return std::nullopt;
        }
        co_return BranchMediaDraft::fromFile(clip->path(), *clip);
    }
    QStringList picked;
    if (source == u"file") {
        const chat::FilePicker picker = container->read(chat::chatFilePickerProvider);
        picked = co_await picker(context, branchMediaExtensions());
    } else {
        const MediaSource media = container->read(internalMediaSourceProvider);
        // The company room's source keys; the gallery of photos is its "photos".
        const QString key = source == u"photo" ? QStringLiteral("photos") : source;
        picked = co_await media(context, key);
    }
    if (!guard || picked.isEmpty() || picked.first().isEmpty())
        co_return std::nullopt;
    // One attachment per message: a selection of three files yields a draft of the first.
    co_return BranchMediaDraft::fromFile(picked.first());
}

} // namespace vudar::internal
