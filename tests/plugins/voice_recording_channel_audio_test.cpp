// A real recording: the voice sheet records through the native recorder on Qt Multimedia from
// the machine's audio input (the silent one that the test's sound server provides), and the
// file it hands over is an MPEG-4 AAC file that passes every check. Skipped where the machine has
// no audio input at all.

#include "plugins/voice_recording_channel.h"
#include "runtime/method_channel.h"
#include "shared/widgets/sheets/voice_capture_sheet_state.h"
#include "support/provider_test_support.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>

using namespace vudar;
using namespace std::chrono_literals;
using vudar::testing::waitForTask;
using vudar::widgets::VoiceCaptureSheetState;

namespace {

const QString channel = QStringLiteral("vn.zoviri.vudar/voice_recording");

inline const rt::Provider<AuthSessionPtr> sessionProvider{[](rt::Ref &) -> AuthSessionPtr { return nullptr; }};

QVariant call(const QString &method, const QVariant &arguments = {})
{
    return waitForTask(rt::MethodChannel(channel).invoke(method, arguments));
}

// The control for a stalled recording: whether the machine's sound server gives samples to a bare
// audio source on the same input at all. Without it a stall of the sound server itself reads as a
// fault of the recorder.
qint64 bareInputBytes(std::chrono::milliseconds window)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSource source(QMediaDevices::defaultAudioInput(), format);
    QIODevice *device = source.start();
    if (!device)
        return 0;
    qint64 bytes = 0;
    testing::pumpUntil([&] {
        bytes += device->readAll().size();
        return bytes >= 48000; // half a second of samples
    }, window);
    source.stop();
    return bytes;
}

} // namespace

class VoiceRecordingAudioTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;

private slots:
    void initTestCase()
    {
        if (QMediaDevices::audioInputs().isEmpty())
            QSKIP("No audio input on this machine (and no PulseAudio server to give a silent one): "
                  "the real recording is not tried.");
        installRecorder();
    }

    void installRecorder()
    {
        rt::ChannelRegistry::instance().removeHandler(channel);
        plugins::installVoiceRecordingChannel(std::make_shared<plugins::VoiceRecorder>(m_temp.path()));
    }

    void cleanupTestCase() { rt::ChannelRegistry::instance().removeHandler(channel); }

    void theSheetRecordsAnAacFile()
    {
        const AuthSessionPtr session = testing::SignedInClient::makeSession(QStringLiteral("42"));
        const QString temporary = m_temp.path();
        rt::ProviderContainer container = testing::makeTestContainer({
            rt::overrideWithValue(voiceTemporaryDirectoryProvider, VoiceClip::TemporaryDirectory([temporary] { return temporary; })),
            rt::overrideWithValue(sessionProvider, session),
        });
        rt::AppLifecycle lifecycle;
        widgets::VoiceCaptureRequest request;
        request.session = session;
        request.container = &container;
        request.currentSession = [](rt::ProviderWatcher &w) { return w.watch(sessionProvider); };
        request.lifecycle = &lifecycle;
        // A second of silence or more: on a busy machine the recorder's pipeline may take a while
        // before samples flow, so the file's growth says when enough has been recorded.
        const QDir folder(QDir(m_temp.path()).filePath(QStringLiteral("zoz_voice")));
        const auto recorded = [&] {
            const QFileInfoList files = folder.entryInfoList(QDir::Files);
            return files.size() == 1 && files.first().size() > 12000;
        };
        // Under a fully loaded machine a recording's pipeline has received no sample at all; a fresh
        // sheet and recorder must then record, unless the sound server gives a bare audio source
        // nothing either (then the machine, not the recorder, is what failed).
        std::unique_ptr<VoiceCaptureSheetState> sheet;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            sheet = std::make_unique<VoiceCaptureSheetState>(request);
            sheet->toggleRecording();
            QVERIFY2(testing::pumpUntil([&] { return sheet->capture() != VoiceCaptureSheetState::Capture::Starting; }),
                     "the recorder never answered");
            QVERIFY2(sheet->capture() == VoiceCaptureSheetState::Capture::Recording,
                     qPrintable(sheet->errorText() + QStringLiteral(" (scripts/setup installs the GStreamer plugins)")));
            QTest::qWait(1000);
            if (testing::pumpUntil(recorded, 20s))
                break;
            if (attempt == 2) {
                sheet.reset();
                const qint64 bare = bareInputBytes(10s);
                if (bare < 48000)
                    QSKIP(qPrintable(QStringLiteral("The sound server gives no samples to a bare audio source either "
                                                    "(%1 bytes in 10 s): the recorder cannot be judged here.").arg(bare)));
                QFAIL(qPrintable(QStringLiteral("the recording does not grow, while a bare audio source reads %1 bytes").arg(bare)));
            }
            qWarning("the first recording did not grow; trying once more on a fresh sheet and recorder");
            sheet.reset();
            QVERIFY2(testing::pumpUntil([&] { return folder.entryList(QDir::Files).isEmpty(); }),
                     "the stalled recording was not removed");
            // A recorder's pipeline that stalled once is not asked again, as a fresh process would not.
            installRecorder();
        }
        sheet->toggleRecording();
        QVERIFY(testing::pumpUntil([&] { return sheet->capture() != VoiceCaptureSheetState::Capture::Finishing; }, 15s));
        QVERIFY2(sheet->capture() == VoiceCaptureSheetState::Capture::Review, qPrintable(sheet->errorText()));

        const VoiceClip clip = *sheet->clip();
        QCOMPARE(QFileInfo(clip.path()).absolutePath(), QDir(m_temp.path()).filePath(QStringLiteral("zoz_voice")));
        QVERIFY(clip.duration() >= VoiceClip::minimumDuration);
        QFile file(clip.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.mid(4, 4), QByteArray("ftyp")); // an ISO/MPEG-4 file
        QVERIFY(bytes.contains("mp4a"));               // with an AAC audio track
        QVERIFY(bytes.contains("moov"));               // and its index: the file is complete

        // Played back on the silent output, where there is one.
        const bool hasOutput = !QMediaDevices::audioOutputs().isEmpty();
        sheet->togglePreview();
        QVERIFY(testing::pumpUntil([&] { return !sheet->previewBusy(); }));
        QCOMPARE(sheet->previewing(), hasOutput);
        if (sheet->previewing()) {
            sheet->togglePreview();
            QVERIFY(testing::pumpUntil([&] { return !sheet->previewBusy(); }));
        }

        // Thrown away: the recorder removes the file.
        sheet->discardClip();
        QVERIFY(testing::pumpUntil([&] { return !QFile::exists(clip.path()); }));
    }

    void cancellingARecordingLeavesNoFile()
    {
        const QDir folder(QDir(m_temp.path()).filePath(QStringLiteral("zoz_voice")));
        QCOMPARE(call(QStringLiteral("start")), QVariant(true));
        QVERIFY_THROWS_EXCEPTION(rt::PlatformException, call(QStringLiteral("start")));
        QTest::qWait(500);
        call(QStringLiteral("cancel"));
        // At once again, while the cancelled recording may still be winding down.
        QCOMPARE(call(QStringLiteral("start")), QVariant(true));
        call(QStringLiteral("cancel"));
        QVERIFY(testing::pumpUntil([&] { return folder.entryList(QDir::Files).isEmpty(); }));
        QVERIFY_THROWS_EXCEPTION(rt::PlatformException, call(QStringLiteral("finish")));
    }
};

QTEST_MAIN(VoiceRecordingAudioTest)
#include "voice_recording_channel_audio_test.moc"
