// The voice sheet as the user meets it: opened by captureVoiceClip over a real frame, driven by
// its buttons against a fake recorder, and what the caller receives however it closes.

#include "shared/widgets/sheets/capture_voice_clip.h"
#include "support/accessible_name.h"
#include "support/qml_harness.h"
#include "voice_sheet_fixture.h"

#include <QQuickItem>
#include <QTest>

using namespace vudar;
using namespace std::chrono_literals;
using vudar::testing::QmlHarness;
using vudar::testing::VoiceSheetFixture;

namespace {

const QByteArray kFrame = R"(
import QtQuick
import QtQuick.Controls
import Vudar.Widgets
AppFrame {
    themeAnimationDuration: 0
    homePage: Component { Page { objectName: "chatPage" } }
}
)";

// Both arguments are taken by value because the coroutine outlives the call that starts it: its
// frame keeps the task and the shared result alive while it waits. The write to out happens after
// the sheet has answered, so an unset outer optional means the caller is still waiting.
QCoro::Task<> collect(QCoro::Task<std::optional<VoiceClip>> task, std::shared_ptr<std::optional<std::optional<VoiceClip>>> out)
{
    std::optional<VoiceClip> clip = co_await std::move(task);
    *out = std::move(clip);
}

// The fixture is the base class, so the container and lifecycle that request() points to are built
// before the window and destroyed after both it and the pending task.
struct SheetOnScreen : VoiceSheetFixture {
    QmlHarness h{QSize(1280, 720)};
    rt::Navigator *navigator = nullptr;
    // Two optionals, two questions: the outer one is set once captureVoiceClip has returned, the
    // inner one holds a clip or is empty when none was handed over. A dismissed sheet therefore
    // reads as set outside and empty inside.
    std::shared_ptr<std::optional<std::optional<VoiceClip>>> outcome = std::make_shared<std::optional<std::optional<VoiceClip>>>();
    QCoro::Task<> pending;

    // False when the frame does not load, has no navigator or the sheet does not finish opening.
    // The wait asks for the opened property and not just for the item, so that clicks do not land
    // on a sheet still on its way in.
    bool open()
    {
        if (!h.loadInline(kFrame) || !h.waitForFrame())
            return false;
        navigator = qobject_cast<rt::Navigator *>(h.root()->property("navigator").value<QObject *>());
        if (!navigator)
            return false;
        pending = collect(widgets::captureVoiceClip(navigator, request()), outcome);
        return testing::pumpUntil([this] {
            auto *sheet = h.find(QStringLiteral("modalBottomSheet"));
            return sheet && sheet->property("opened").toBool();
        });
    }
    QQuickItem *item(const char *name) const { return h.find(QString::fromLatin1(name)); }
    // A missing item gives a marker text, so a QCOMPARE fails with a readable message instead of a
    // null dereference.
    QString text(const char *name) const
    {
        auto *i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<missing>");
    }
    // The click goes through the window at a position, so an item that is hidden or disabled must
    // be refused here: a press at its place could reach whatever else lies there.
    bool click(const char *name)
    {
        // Layouts place their items when the next frame is prepared.
        if (!h.waitForFrame())
            return false;
        auto *i = item(name);
        if (!i || !i->isVisible() || !i->isEnabled())
            return false;
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
        return true;
    }
    // True for a dismissal as well as for a clip, as it looks at the outer optional alone.
    bool closed() const { return outcome->has_value(); }
    // The sheet's item is gone once its closing slide is over.
    bool sheetGone() const { return h.find(QStringLiteral("voiceCaptureSheet")) == nullptr; }
};

} // namespace

class VoiceCaptureSheetTest : public QObject {
    Q_OBJECT

private slots:
    void recordsPreviewsAndHandsTheClipOver()
    {
        SheetOnScreen s;
        QVERIFY2(s.open(), qPrintable(s.h.errors()));
        QCOMPARE(s.text("voiceTitle"), QStringLiteral("Ghi âm"));
        QCOMPARE(s.text("voiceRecordButton"), QStringLiteral("Bắt đầu ghi"));
        QVERIFY(!s.item("voiceRecordingLine")->isVisible());
        QVERIFY(!s.item("voiceClipLine")->isVisible());
        QVERIFY(s.item("sheetDragHandle")->isVisible());

        QVERIFY(s.click("voiceRecordButton"));
        QCOMPARE(s.recorder.methods(), QStringList{QStringLiteral("start")});
        QCOMPARE(s.text("voiceRecordButton"), QStringLiteral("Dừng ghi"));
        QCOMPARE(testing::accessibleName(s.item("voiceRecordButton")), QStringLiteral("Dừng ghi"));
        QVERIFY(s.item("voiceRecordingLine")->isVisible());
        s.clock->advance(3s);
        QCOMPARE(s.text("voiceElapsed"), QStringLiteral("Đang ghi · 0:03"));

        // The second click is what sends finish, so its answer has to be in place first;
        // recording() also writes the file the clip will point to.
        s.recorder.answer(QStringLiteral("finish"), s.recording(3400));
        QVERIFY(s.click("voiceRecordButton"));
        QVERIFY(s.item("voiceClipLine")->isVisible());
        QVERIFY(!s.item("voiceRecordButton")->isVisible());
        // 3400 ms shows as 0:03 on screen, yet the clip handed over below keeps its milliseconds.
        QCOMPARE(s.text("voiceClipText"), QStringLiteral("Bản ghi · 0:03"));
        QCOMPARE(testing::accessibleName(s.item("voicePreviewButton")), QStringLiteral("Nghe lại"));
        QCOMPARE(testing::accessibleName(s.item("voiceUseButton")), QStringLiteral("Dùng bản ghi"));
        QCOMPARE(testing::accessibleName(s.item("voiceDiscardButton")), QStringLiteral("Bỏ bản ghi"));

        QVERIFY(s.click("voicePreviewButton"));
        QVERIFY(testing::pumpUntil([&] { return testing::accessibleName(s.item("voicePreviewButton")) == u"Dừng nghe"; }));

        // The clip is used while its preview still plays, so closing has playback to stop.
        QVERIFY(s.click("voiceUseButton"));
        QVERIFY(testing::pumpUntil([&] { return s.closed(); }));
        QVERIFY(s.outcome->value());
        QCOMPARE(s.outcome->value()->path(), s.recordingPath());
        QCOMPARE(s.outcome->value()->duration(), 3400ms);
        // Once the sheet is gone the recorder only stops playing: the file is the caller's now.
        QVERIFY(testing::pumpUntil([&] { return s.sheetGone(); }));
        QCOMPARE(s.recorder.methods().last(), QStringLiteral("stopPreview"));
        QVERIFY(!s.recorder.methods().contains(QStringLiteral("cancel")));
        QVERIFY(QFile::exists(s.recordingPath()));
        QVERIFY2(s.h.errors().isEmpty(), qPrintable(s.h.errors()));
    }

    void errorsAndDiscardOnScreen()
    {
        SheetOnScreen s;
        QVERIFY2(s.open(), qPrintable(s.h.errors()));
        QVERIFY(!s.item("voiceError")->isVisible());
        s.recorder.fail(QStringLiteral("start"), QStringLiteral("microphone_denied"));
        QVERIFY(s.click("voiceRecordButton"));
        QVERIFY(s.item("voiceError")->isVisible());
        QCOMPARE(s.text("voiceError"), QStringLiteral("Cần cấp quyền micrô trong Cài đặt để ghi âm."));
        QCOMPARE(s.text("voiceRecordButton"), QStringLiteral("Bắt đầu ghi"));

        // An empty code lifts the failure, and the hold keeps finish unanswered so the state
        // between stopping and the clip can be looked at.
        s.recorder.fail(QStringLiteral("start"), {});
        s.recorder.hold(QStringLiteral("finish"));
        QVERIFY(s.click("voiceRecordButton"));
        QVERIFY(!s.item("voiceError")->isVisible());
        s.clock->advance(2s);
        QVERIFY(s.click("voiceRecordButton"));
        QVERIFY(s.item("voiceProgress")->isVisible());
        QVERIFY(!s.item("voiceRecordButton")->isEnabled());
        s.recorder.release(QStringLiteral("finish"), s.recording(2000));
        QVERIFY(testing::pumpUntil([&] { return s.item("voiceClipLine")->isVisible(); }));
        QVERIFY(!s.item("voiceProgress")->isVisible());

        QVERIFY(s.click("voiceDiscardButton"));
        QVERIFY(!s.item("voiceClipLine")->isVisible());
        QCOMPARE(s.text("voiceRecordButton"), QStringLiteral("Bắt đầu ghi"));
        // Discarding returns to the start of the sheet and must not answer the caller.
        QVERIFY(!s.closed());
        QVERIFY2(s.h.errors().isEmpty(), qPrintable(s.h.errors()));
    }

    void dismissingGivesNothing()
    {
        SheetOnScreen s;
        QVERIFY2(s.open(), qPrintable(s.h.errors()));
        QVERIFY(s.click("voiceRecordButton"));
        // Forgets the start call, so the list at the end can be compared whole: cancel and nothing
        // else, not even a second cancel.
        s.recorder.clear();
        QTest::keyClick(s.h.window(), Qt::Key_Escape);
        QVERIFY(testing::pumpUntil([&] { return s.closed(); }));
        QVERIFY(!s.outcome->value());
        QVERIFY(testing::pumpUntil([&] { return s.sheetGone(); }));
        QCOMPARE(s.recorder.methods(), QStringList{QStringLiteral("cancel")});
        QVERIFY2(s.h.errors().isEmpty(), qPrintable(s.h.errors()));
    }

    void signingOutClosesTheSheet()
    {
        SheetOnScreen s;
        QVERIFY2(s.open(), qPrintable(s.h.errors()));
        QVERIFY(s.click("voiceRecordButton"));
        s.clock->advance(2s);
        QVERIFY(s.click("voiceRecordButton"));
        QVERIFY(s.item("voiceClipLine")->isVisible());
        // The request's currentSession watches this provider, so clearing it is how the sheet
        // learns of the sign-out.
        s.setCurrentSession(nullptr);
        QVERIFY(testing::pumpUntil([&] { return s.closed(); }));
        QVERIFY(!s.outcome->value());
        QVERIFY(testing::pumpUntil([&] { return s.sheetGone(); }));
        // The recording was already finished here, but no caller took it, so it still ends with
        // cancel rather than stopPreview.
        QCOMPARE(s.recorder.methods().last(), QStringLiteral("cancel"));
        QVERIFY2(s.h.errors().isEmpty(), qPrintable(s.h.errors()));
    }
};

QTEST_MAIN(VoiceCaptureSheetTest)
#include "voice_capture_sheet_test.moc"
