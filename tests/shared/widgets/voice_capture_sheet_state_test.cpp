// The voice sheet's states driven through the voice channel with a fake recorder: recording into
// a clip, every failure's text, the two-minute limit, preview, use and discard, a paused
// application, another session, and what the recorder is told when the sheet goes.

#include "shared/widgets/sheets/voice_capture_sheet_state.h"
#include "voice_sheet_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace vudar;
using namespace std::chrono_literals;
using vudar::testing::VoiceSheetFixture;
using vudar::widgets::VoiceCaptureSheetState;
using Capture = vudar::widgets::VoiceCaptureSheetState::Capture;

namespace {

// The recorder's method names. They serve both to script the fake's answers and to compare, in
// order, what it was asked to do.
const QString kStart = QStringLiteral("start");
const QString kFinish = QStringLiteral("finish");
const QString kCancel = QStringLiteral("cancel");
const QString kPreview = QStringLiteral("preview");
const QString kStopPreview = QStringLiteral("stopPreview");

// The state is built after the fixture it takes its request from and destroyed before it, so the
// recorder and the clock still exist while the sheet closes. Tests reset `state` early to see what
// closing sends.
struct Sheet : VoiceSheetFixture {
    std::unique_ptr<VoiceCaptureSheetState> state = std::make_unique<VoiceCaptureSheetState>(request());

    // Recorded for `length` on the test clock and handed over as a clip.
    void recordClip(std::chrono::milliseconds length = 4200ms)
    {
        // The same button starts and finishes. Answers that are not held arrive without pumping
        // events, so the second press already finds a running recording.
        state->toggleRecording();
        clock->advance(length);
        state->toggleRecording();
    }
};

} // namespace

// A recording goes from Ready through Starting, Recording and Finishing to Review; a failure, a
// discard or a paused application leads back to Ready. The tests step through this by holding,
// releasing or failing the recorder's answers and by advancing a test clock, so no real time has
// to pass. A count of 0 pending timers shows that nothing is left to fire later.
class VoiceCaptureSheetStateTest : public QObject {
    Q_OBJECT

private slots:
    void recordsIntoAClip()
    {
        Sheet s;
        QCOMPARE(s.state->capture(), Capture::Ready);
        QVERIFY(s.state->recordEnabled());
        // Without the hold the answer would be in before Starting could be looked at.
        s.recorder.hold(kStart);
        s.state->toggleRecording();
        QCOMPARE(s.state->capture(), Capture::Starting);
        QVERIFY(!s.state->recordEnabled());
        // The recorder counts as engaged from the request on, not from its answer.
        QVERIFY(s.state->nativeEngaged());
        // Pressed again while starting: nothing more.
        s.state->toggleRecording();
        QCOMPARE(s.recorder.methods(), QStringList{kStart});

        s.recorder.release(kStart, true);
        QVERIFY(testing::pumpUntil([&] { return s.state->capture() == Capture::Recording; }));
        QCOMPARE(s.state->recordingText(), QStringLiteral("Đang ghi · 0:00"));
        // The spy is set up only now, so it counts the ticks of the running stopwatch alone: one a
        // second, 5 for the 5 s below.
        QSignalSpy ticks(s.state.get(), &VoiceCaptureSheetState::elapsedChanged);
        s.clock->advance(5s);
        QCOMPARE(s.state->recordingText(), QStringLiteral("Đang ghi · 0:05"));
        QCOMPARE(ticks.count(), 5);

        s.recorder.hold(kFinish);
        s.state->toggleRecording();
        QCOMPARE(s.state->capture(), Capture::Finishing);
        QVERIFY(!s.state->recordEnabled());
        s.state->toggleRecording();
        // The recorder reports 5100 ms where the stopwatch saw 5 s. The clip takes the recorder's
        // length, and its text drops the part of a second: 5100 ms reads 0:05.
        s.recorder.release(kFinish, s.recording(5100));
        QVERIFY(testing::pumpUntil([&] { return s.state->capture() == Capture::Review; }));
        QCOMPARE(s.recorder.methods(), (QStringList{kStart, kFinish}));
        QVERIFY(s.state->hasClip());
        QCOMPARE(s.state->clip()->path(), s.recordingPath());
        QCOMPARE(s.state->clip()->duration(), 5100ms);
        QCOMPARE(s.state->clipText(), QStringLiteral("Bản ghi · 0:05"));
        QVERIFY(s.state->errorText().isEmpty());
        // The stopwatch stopped with the recording.
        s.clock->advance(3s);
        QCOMPARE(s.state->recordingText(), QStringLiteral("Đang ghi · 0:05"));
    }

    // Only a real `true` counts as a start: false, nothing and the text "true" are failures alike.
    // A refused microphone has a text of its own, while an unavailable one shares the general
    // text. A finish that answers nothing is treated as an empty recording, not as a failed one.
    void failuresShowTheirText_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("failure"); // a platform error code, "missing", or empty for the answer below
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("text");

        const QString retry = VoiceCaptureSheetState::recordFailedText();
        const QString empty = VoiceCaptureSheetState::voiceEmptyText();
        QTest::newRow("start answers false") << kStart << "" << QVariant(false) << retry;
        QTest::newRow("start answers nothing") << kStart << "" << QVariant() << retry;
        QTest::newRow("start answers a text") << kStart << "" << QVariant(QStringLiteral("true")) << retry;
        QTest::newRow("microphone refused") << kStart << "microphone_denied" << QVariant()
                                            << VoiceCaptureSheetState::microphoneDeniedText();
        QTest::newRow("no microphone") << kStart << "microphone_unavailable" << QVariant() << retry;
        QTest::newRow("no recorder") << kStart << "missing" << QVariant() << retry;
        QTest::newRow("finish fails") << kFinish << "recorder_failed" << QVariant() << retry;
        QTest::newRow("finish says empty") << kFinish << "voice_empty" << QVariant() << empty;
        QTest::newRow("finish answers nothing") << kFinish << "" << QVariant() << empty;
    }

    void failuresShowTheirText()
    {
        QFETCH(QString, method);
        QFETCH(QString, failure);
        QFETCH(QVariant, answer);
        QFETCH(QString, text);
        Sheet s;
        // Exactly one of the three is scripted: the method is taken away, made to fail with a
        // platform code, or given the row's answer. `answer` is therefore not used in rows that
        // name a failure.
        if (failure == u"missing")
            s.recorder.remove(method);
        else if (!failure.isEmpty())
            s.recorder.fail(method, failure);
        else
            s.recorder.answer(method, answer);
        s.recordClip();
        QVERIFY(testing::pumpUntil([&] { return s.state->capture() == Capture::Ready; }));
        QCOMPARE(s.state->errorText(), text);
        QVERIFY(!s.state->hasClip());
        QVERIFY(s.state->recordEnabled());
        QVERIFY(!s.state->errorText().contains(QStringLiteral("exploded")));
    }

    // Only the first row is accepted. The others each change one thing: a length of 200 ms, a name
    // without the "zoz-voice-" prefix, or an announced size that is not the file's.
    void handedOverFilesAreChecked_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("announcedBytes"); // -1: the file's own size
        QTest::addColumn<bool>("accepted");

        QTest::newRow("a good recording") << qint64(4200) << "zoz-voice-ok.m4a" << qint64(-1) << true;
        QTest::newRow("stopped after 0.2 s") << qint64(200) << "zoz-voice-short.m4a" << qint64(-1) << false;
        QTest::newRow("another prefix") << qint64(4200) << "voice-ok.m4a" << qint64(-1) << false;
        QTest::newRow("size differs") << qint64(4200) << "zoz-voice-ok.m4a" << qint64(100) << false;
    }

    void handedOverFilesAreChecked()
    {
        QFETCH(qint64, durationMs);
        QFETCH(QString, name);
        QFETCH(qint64, announcedBytes);
        QFETCH(bool, accepted);
        Sheet s;
        QVariantMap answer = s.recording(durationMs, name);
        // The map already holds the file's real size under this key, and insert replaces it; -1
        // leaves it alone.
        if (announcedBytes >= 0)
            answer.insert(QStringLiteral("bytes"), announcedBytes);
        s.recorder.answer(kFinish, answer);
        // The stopwatch runs 4200 ms in every row, so the short row is refused for the length the
        // recorder reports and not for the time that passed here.
        s.recordClip();
        // Waiting for the end of Finishing suits both outcomes, since an accepted file leads to
        // Review and a refused one to Ready.
        QVERIFY(testing::pumpUntil([&] { return s.state->capture() != Capture::Finishing; }));
        QCOMPARE(s.state->hasClip(), accepted);
        QCOMPARE(s.state->capture(), accepted ? Capture::Review : Capture::Ready);
        QCOMPARE(s.state->errorText(), accepted ? QString() : VoiceCaptureSheetState::voiceEmptyText());
    }

    void stopsByItselfAtTwoMinutes()
    {
        Sheet s;
        // Held so that the sheet stays in Finishing, where a late press or a late tick could still
        // do harm.
        s.recorder.hold(kFinish);
        s.state->toggleRecording();
        QCOMPARE(s.state->capture(), Capture::Recording);
        // One second short of the limit: 119 s must still be recording, and the next second, the
        // 120th, must finish it without a press.
        s.clock->advance(119s);
        QCOMPARE(s.state->capture(), Capture::Recording);
        QCOMPARE(s.state->recordingText(), QStringLiteral("Đang ghi · 1:59"));
        s.clock->advance(1s);
        QCOMPARE(s.state->capture(), Capture::Finishing);
        QCOMPARE(s.state->recordingText(), QStringLiteral("Đang ghi · 2:00"));
        // Neither a late press nor more time finishes it twice.
        s.state->toggleRecording();
        s.clock->advance(10s);
        QCOMPARE(s.recorder.methods(), (QStringList{kStart, kFinish}));
        QCOMPARE(s.clock->pendingTimers(), 0);
        s.recorder.release(kFinish, s.recording(120000));
        QVERIFY(testing::pumpUntil([&] { return s.state->capture() == Capture::Review; }));
        QCOMPARE(s.state->clipText(), QStringLiteral("Bản ghi · 2:00"));
    }

    // A paused application cancels the recording instead of finishing it, so the 3 s recorded here
    // never become a clip. It happens within the report itself; no events are pumped before the
    // checks.
    void pausingDropsTheRecording()
    {
        Sheet s;
        s.state->toggleRecording();
        s.clock->advance(3s);
        s.lifecycle.report(rt::AppLifecycleState::hidden);
        QCOMPARE(s.state->capture(), Capture::Recording); // minimised: still recording
        s.lifecycle.report(rt::AppLifecycleState::paused);
        QCOMPARE(s.state->capture(), Capture::Ready);
        QCOMPARE(s.state->errorText(), VoiceCaptureSheetState::pausedText());
        QCOMPARE(s.recorder.methods(), (QStringList{kStart, kCancel}));
        QVERIFY(!s.state->nativeEngaged());
        QCOMPARE(s.clock->pendingTimers(), 0);
        // Already dropped: closing tells the recorder nothing more.
        s.state.reset();
        QCOMPARE(s.recorder.methods(), (QStringList{kStart, kCancel}));
    }

    void previewPlaysAndStops()
    {
        Sheet s;
        s.recordClip();
        QCOMPARE(s.state->capture(), Capture::Review);
        // Clears the start and finish from the log, so that the lists below hold preview calls
        // only.
        s.recorder.clear();

        s.recorder.hold(kPreview);
        s.state->togglePreview();
        QVERIFY(s.state->previewBusy());
        QVERIFY(!s.state->clipActionsEnabled());
        s.state->togglePreview(); // busy: ignored
        s.state->useClip();       // busy: ignored
        s.state->discardClip();   // busy: ignored
        QCOMPARE(s.recorder.methods(), QStringList{kPreview});
        QCOMPARE(s.recorder.calls().first().arguments.toMap().value(QStringLiteral("path")).toString(), s.recordingPath());
        s.recorder.release(kPreview, true);
        QVERIFY(testing::pumpUntil([&] { return !s.state->previewBusy(); }));
        QVERIFY(s.state->previewing());
        // The useClip pressed while busy was dropped, not kept for later: nothing is accepted once
        // the answer is in.
        QVERIFY(!s.state->accepted());

        // The playback ends by itself after the clip's length.
        s.clock->advance(4100ms);
        // The clip is 4200 ms long: after 4100 ms it still plays, and the last 100 ms end it.
        QVERIFY(s.state->previewing());
        s.clock->advance(100ms);
        QVERIFY(!s.state->previewing());

        s.state->togglePreview();
        QVERIFY(testing::pumpUntil([&] { return !s.state->previewBusy(); }));
        QVERIFY(s.state->previewing());
        s.recorder.fail(kStopPreview, QStringLiteral("player_gone"));
        s.state->togglePreview();
        QVERIFY(testing::pumpUntil([&] { return !s.state->previewBusy(); }));
        QVERIFY(!s.state->previewing());
        QVERIFY(s.state->errorText().isEmpty()); // a platform failure of stopPreview is ignored
        QCOMPARE(s.clock->pendingTimers(), 0);
        // Two previews but one stopPreview: the playback that ran out by itself told the recorder
        // nothing, and only the one stopped by hand did.
        QCOMPARE(s.recorder.methods(), (QStringList{kPreview, kPreview, kStopPreview}));
    }

    // As with a start, only a real `true` counts, so the number 1 is a failure too.
    void previewFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("answers false") << "" << QVariant(false);
        QTest::newRow("answers a number") << "" << QVariant(1);
        QTest::newRow("platform error") << "no_player" << QVariant();
    }

    void previewFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QVariant, answer);
        Sheet s;
        s.recordClip();
        if (failure.isEmpty())
            s.recorder.answer(kPreview, answer);
        else
            s.recorder.fail(kPreview, failure);
        s.state->togglePreview();
        QVERIFY(testing::pumpUntil([&] { return !s.state->previewBusy(); }));
        QVERIFY(!s.state->previewing());
        QCOMPARE(s.state->errorText(), VoiceCaptureSheetState::previewFailedText());
        // A preview that fails costs nothing but the preview: the clip stays in review and can
        // still be used.
        QCOMPARE(s.state->capture(), Capture::Review);
    }

    void discardReturnsToReady()
    {
        Sheet s;
        s.recorder.fail(kFinish, QStringLiteral("voice_empty"));
        s.recordClip();
        QVERIFY(!s.state->errorText().isEmpty());
        s.recorder.answer(kFinish, s.recording(4200));
        // An empty code lifts the failure set above; without this the second recording would fail
        // like the first, whatever answer was given.
        s.recorder.fail(kFinish, {});
        s.recordClip();
        QVERIFY(s.state->hasClip());
        QVERIFY(s.state->errorText().isEmpty()); // a new start clears the last failure
        s.state->togglePreview();
        QVERIFY(testing::pumpUntil([&] { return s.state->previewing(); }));
        s.recorder.clear();

        s.state->discardClip();
        QCOMPARE(s.state->capture(), Capture::Ready);
        QVERIFY(!s.state->hasClip());
        QVERIFY(!s.state->previewing());
        QVERIFY(s.state->errorText().isEmpty());
        // One cancel is all that is sent, though a preview was playing: no separate stopPreview
        // goes out with it.
        QCOMPARE(s.recorder.methods(), QStringList{kCancel});
        QCOMPARE(s.clock->pendingTimers(), 0);
        // Dropping the file is the recorder's business, not the sheet's.
        QVERIFY(QFile::exists(s.recordingPath()));
        // A failing recorder does not keep the sheet from going on.
        s.recorder.fail(kCancel, QStringLiteral("busy"));
        s.recordClip();
        s.state->discardClip();
        QCOMPARE(s.state->capture(), Capture::Ready);
    }

    // An accepted clip belongs to whoever reads `result`. From the press to the end of the sheet
    // the recorder hears stopPreview, even with nothing playing, and no cancel, which is the call
    // that gives a recording up.
    void usingTheClipKeepsItsFile()
    {
        Sheet s;
        s.recordClip();
        QSignalSpy closing(s.state.get(), &VoiceCaptureSheetState::closeRequested);
        s.recorder.clear();
        s.state->useClip();
        QCOMPARE(closing.count(), 1);
        QVERIFY(s.state->accepted());
        // The result is always an optional inside the variant: filled after useClip, and empty
        // when the sheet closes in another way.
        const auto result = s.state->result().value<std::optional<VoiceClip>>();
        QVERIFY(result);
        QCOMPARE(result->path(), s.recordingPath());
        s.state.reset();
        QCOMPARE(s.recorder.methods(), QStringList{kStopPreview});
        QVERIFY(QFile::exists(s.recordingPath()));
    }

    void closingOtherwiseCancels_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("in review") << "review";
        QTest::newRow("while recording") << "recording";
        QTest::newRow("after a failed start") << "failed";
    }

    // Once a start has been asked for, closing without accepting sends exactly one cancel, even
    // when that start failed and the sheet is back in Ready. The log is cleared just before
    // closing, so the cancel can only come from there.
    void closingOtherwiseCancels()
    {
        QFETCH(QString, when);
        Sheet s;
        if (when == u"review")
            s.recordClip();
        else if (when == u"recording")
            s.state->toggleRecording();
        else {
            s.recorder.answer(kStart, false);
            s.state->toggleRecording();
        }
        QVERIFY(s.state->result().value<std::optional<VoiceClip>>() == std::nullopt);
        s.recorder.clear();
        s.state.reset();
        QCOMPARE(s.recorder.methods(), QStringList{kCancel});
        QCOMPARE(s.clock->pendingTimers(), 0);
    }

    // No start was ever asked for, so there is nothing to cancel.
    void closingUntouchedTellsTheRecorderNothing()
    {
        Sheet s;
        s.state.reset();
        QVERIFY(s.recorder.methods().isEmpty());
    }

    // Two late answers, to a finish and to a start. The cancel goes out although the finish is
    // still unanswered, and the clip that arrives afterwards has to be cleaned up because no sheet
    // will own it.
    void answersAfterTheSheetIsGoneAreDropped()
    {
        Sheet s;
        s.recorder.hold(kFinish);
        s.state->toggleRecording();
        s.clock->advance(2s);
        s.state->toggleRecording();
        s.state.reset();
        QCOMPARE(s.recorder.methods(), (QStringList{kStart, kFinish, kCancel}));
        // The clip arrives for a sheet that no longer exists: its file is removed.
        s.recorder.release(kFinish, s.recording(2000));
        QVERIFY(testing::pumpUntil([&] { return !QFile::exists(s.recordingPath()); }));

        Sheet starting;
        starting.recorder.hold(kStart);
        starting.state->toggleRecording();
        // Disposed but not destroyed, so that the object can still be looked at: the late `true`
        // must neither move it on to Recording nor start the stopwatch.
        starting.state->dispose();
        starting.recorder.release(kStart, true);
        testing::pumpEvents();
        QCOMPARE(starting.state->capture(), Capture::Starting);
        QCOMPARE(starting.clock->pendingTimers(), 0);
    }

    void anotherSessionClosesTheSheet_data()
    {
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("signed out") << true;
        QTest::newRow("another account") << false;
    }

    // Sessions are compared by their account, not by object: a new object for "42" changes
    // nothing, while "43" or none closes the sheet once and cancels the running recording.
    void anotherSessionClosesTheSheet()
    {
        QFETCH(bool, signedOut);
        Sheet s;
        s.state->toggleRecording();
        QSignalSpy closing(s.state.get(), &VoiceCaptureSheetState::closeRequested);
        // The same sign-in read again (another object) is still the sheet's session.
        s.setCurrentSession(testing::SignedInClient::makeSession(QStringLiteral("42")));
        testing::pumpEvents();
        QCOMPARE(closing.count(), 0);
        QVERIFY(s.state->recordEnabled());

        s.setCurrentSession(signedOut ? nullptr : testing::SignedInClient::makeSession(QStringLiteral("43")));
        // wait() only notices a signal that comes after it is called. The count covers one that
        // was emitted while the session was being set.
        QVERIFY(closing.wait() || closing.count() == 1);
        QCOMPARE(closing.count(), 1);
        QVERIFY(!s.state->recordEnabled());
        QVERIFY(!s.state->accepted());
        QCOMPARE(s.recorder.methods(), (QStringList{kStart, kCancel}));
        QCOMPARE(s.clock->pendingTimers(), 0);
    }

    void buttonsWaitForTheSheetsSession()
    {
        Sheet s;
        s.setCurrentSession(testing::SignedInClient::makeSession(QStringLiteral("43")));
        // The other account is current before this state is built, so the mismatch is there from
        // the start and does not arrive as a change. The state it replaces was never used, so it
        // too must leave the recorder's log empty.
        s.state = std::make_unique<VoiceCaptureSheetState>(s.request());
        QVERIFY(!s.state->recordEnabled());
        QVERIFY(!s.state->clipActionsEnabled());
        s.state->toggleRecording();
        QCOMPARE(s.state->capture(), Capture::Ready);
        QVERIFY(s.recorder.methods().isEmpty());
    }

    // Unlike a recording, a finished clip survives the pause: only its playback ends, along with
    // the timer that would have ended it.
    void pausingStopsThePreview()
    {
        Sheet s;
        s.recordClip();
        s.state->togglePreview();
        QVERIFY(testing::pumpUntil([&] { return s.state->previewing(); }));
        s.lifecycle.report(rt::AppLifecycleState::paused);
        QVERIFY(!s.state->previewing());
        QCOMPARE(s.state->capture(), Capture::Review);
        QCOMPARE(s.clock->pendingTimers(), 0);
    }
};

QTEST_MAIN(VoiceCaptureSheetStateTest)
#include "voice_capture_sheet_state_test.moc"
