// The native side of the voice channel without a sound device: the recordings folder is made
// private and refused when unsafe, a machine without a microphone gets an error and no crash,
// and only recordings of that folder are ever played.

#include "plugins/voice_recording_channel.h"
#include "runtime/method_channel.h"
#include "support/wait_for_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <unistd.h>

using namespace vudar;
using vudar::testing::waitForTask;

namespace {

// Drives VoiceRecorder through its method channel, as a caller that knows only method names and
// error codes. Before each test a new temporary folder and a recorder that is told there is no
// microphone are set up, so start can never succeed. Its error code then shows how far it got:
// storage_unavailable means the folder was refused, microphone_unavailable means the folder was
// accepted. Preview answers a refused path with false instead of an error.
const QString channel = QStringLiteral("vn.zoviri.vudar/voice_recording");

QVariant call(const QString &method, const QVariant &arguments = {})
{
    // A platform error leaves here as an exception, which failureOf turns into its code.
    return waitForTask(rt::MethodChannel(channel).invoke(method, arguments));
}

// The code of the platform error a call fails with; empty when it does not fail that way.
QString failureOf(const QString &method)
{
    try {
        call(method);
    } catch (const rt::PlatformException &e) {
        return e.code();
    }
    return {};
}

void writeFile(const QString &path)
{
    // A failed QVERIFY returns from this helper alone: the test is marked as failed, but its
    // caller goes on.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not really audio");
}

// Mode 0700.
const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

class VoiceRecordingChannelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;
    std::shared_ptr<plugins::VoiceRecorder> m_recorder;

    // Must be the same subfolder that the recorder uses below the path it is given, since the
    // tests prepare and inspect it from outside.
    QString folder() const { return m_temp->filePath(QStringLiteral("zoz_voice")); }

private slots:
    void init()
    {
        // QTest runs init before every data row too, so a link or file that one row puts in the
        // folder's place is not there for the next. The assignment deletes the previous directory.
        m_temp = std::make_unique<QTemporaryDir>();
        // No microphone, whatever this machine has.
        m_recorder = std::make_shared<plugins::VoiceRecorder>(m_temp->path(), [] { return false; });
        plugins::installVoiceRecordingChannel(m_recorder);
    }

    void cleanup()
    {
        // The registry outlives the test object's members, so the handler is taken out before the
        // recorder is let go.
        rt::ChannelRegistry::instance().removeHandler(channel);
        m_recorder.reset();
    }

    void withoutAMicrophoneStartFails()
    {
        QCOMPARE(failureOf(QStringLiteral("start")), QStringLiteral("microphone_unavailable"));
        // The folder was made for this user alone, and nothing was recorded into it.
        const QFileInfo info(folder());
        QVERIFY(info.isDir());
        // Qt reports the current user's rights as User flags beside the Owner flags. With those
        // masked out, a 0700 folder leaves exactly ownerOnly, and a single group or other bit
        // would make the comparison fail.
        QCOMPARE(info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), ownerOnly);
        QVERIFY(QDir(folder()).isEmpty());
        // The failed start must leave no half-open recording: finish has nothing to finish, while
        // cancel and stopPreview with nothing under way succeed and return null.
        QCOMPARE(failureOf(QStringLiteral("finish")), QStringLiteral("not_recording"));
        QCOMPARE(call(QStringLiteral("cancel")), QVariant());
        QCOMPARE(call(QStringLiteral("stopPreview")), QVariant());
    }

    void unknownMethods()
    {
        QVERIFY_THROWS_EXCEPTION(rt::MissingPluginException, call(QStringLiteral("record")));
    }

    void anOpenFolderIsClosedToOthers()
    {
        QVERIFY(QDir().mkdir(folder()));
        // Set explicitly to 0707, because the mode mkdir gives depends on the umask.
        QVERIFY(QFile::setPermissions(folder(), ownerOnly | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
        // Past the folder check: the missing microphone is what stops it.
        QCOMPARE(failureOf(QStringLiteral("start")), QStringLiteral("microphone_unavailable"));
        // The folder is the user's own, so start tightens it from 0707 to 0700 instead of refusing
        // it.
        QCOMPARE(QFileInfo(folder()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), ownerOnly);
    }

    void unsafeFoldersAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to another folder") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("a file") << "file";
        // Only root can give a folder to another user. Root could also write into that folder, so
        // the refusal has to come from a check of the owner and not from a failed write.
        if (::geteuid() == 0)
            QTest::newRow("another user's folder") << "foreign";
    }

    void unsafeFoldersAreRefused()
    {
        QFETCH(QString, kind);
        const QString elsewhere = m_temp->filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(elsewhere));
        if (kind == u"link") {
            QVERIFY(QFile::link(elsewhere, folder()));
        } else if (kind == u"dangling") {
            QVERIFY(QFile::link(m_temp->filePath(QStringLiteral("nowhere")), folder()));
        } else if (kind == u"file") {
            writeFile(folder());
        } else {
            QVERIFY(QDir().mkdir(folder()));
            // Any id other than that of root, which runs this row, makes the folder foreign.
            QCOMPARE(::chown(QFile::encodeName(folder()).constData(), 65534, 65534), 0);
        }
        QCOMPARE(failureOf(QStringLiteral("start")), QStringLiteral("storage_unavailable"));
        // For the link row this shows that start did not follow the link and create something in
        // its target.
        QVERIFY(QDir(elsewhere).isEmpty());
    }

    void previewPlaysOnlyRecordingsOfTheFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("prepare");
        // Each row breaks one condition and keeps the others: here the file name fits but the
        // folder does not, and in the next row it is the other way round.
        QTest::newRow("outside the folder") << "elsewhere/zoz-voice-a.m4a" << "file";
        QTest::newRow("another name") << "zoz_voice/song.m4a" << "file";
        QTest::newRow("missing") << "zoz_voice/zoz-voice-gone.m4a" << "";
        // Folder and name both fit, so only looking at the link itself or at its target can tell
        // that the audio lies elsewhere.
        QTest::newRow("link to a file elsewhere") << "zoz_voice/zoz-voice-link.m4a" << "link";
        QTest::newRow("relative") << "relative" << "";
    }

    void previewPlaysOnlyRecordingsOfTheFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, prepare);
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(QDir().mkpath(m_temp->filePath(QStringLiteral("elsewhere"))));
        // The word relative is a marker, swapped for a path whose folder and name would fit if it
        // were absolute. The other rows become absolute paths below the temporary folder.
        const QString full = path == u"relative" ? QStringLiteral("zoz_voice/zoz-voice-a.m4a") : m_temp->filePath(path);
        if (prepare == u"file") {
            writeFile(full);
        } else if (prepare == u"link") {
            const QString target = m_temp->filePath(QStringLiteral("elsewhere/secret.m4a"));
            writeFile(target);
            QVERIFY(QFile::link(target, full));
        }
        QCOMPARE(call(QStringLiteral("preview"), QVariantMap{{QStringLiteral("path"), full}}), QVariant(false));
        // A number where the path should be is answered with false as well, not with an exception.
        QCOMPARE(call(QStringLiteral("preview"), QVariantMap{{QStringLiteral("path"), 7}}), QVariant(false));
    }
};

QTEST_MAIN(VoiceRecordingChannelTest)
#include "voice_recording_channel_test.moc"
