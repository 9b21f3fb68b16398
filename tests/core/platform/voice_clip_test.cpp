// What the recorder hands over is accepted only as a file of the recordings folder with the
// announced name, type, length and size; and the duration label of the voice sheet.

#include "core/platform/voice_clip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

using namespace vudar;
using namespace std::chrono_literals;

namespace {

// Makes the parent folders first, so a test can name a file in a folder that does not exist yet.
// Opening with WriteOnly empties a file already there, which lets limitsTheSize write the same
// path twice. A QVERIFY that fails here marks the test as failed but returns from this helper
// alone; the calling test runs on.
void writeBytes(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Sparse where the system allows it: the size is what counts.
    QVERIFY(f.resize(size));
}

} // namespace

// Each test takes an answer that fromNative would accept, spoils one thing about it or about the
// file on disk, and checks whether a clip comes back. init rebuilds the good recording before
// every test function and every data row, so a refusal comes from the one change made.
class VoiceClipTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;
    // A second root outside the temporary directory handed to fromNative, for link targets and for
    // a directory without a recordings folder.
    QTemporaryDir m_elsewhere;

    QString folder() const { return m_temp.filePath(QStringLiteral("zoz_voice")); }
    QString recording() const { return folder() + QStringLiteral("/zoz-voice-1a2b.m4a"); }
    // Stands in for the system's temporary directory. The callable holds its own copy of the path,
    // so it does not depend on this object.
    VoiceClip::TemporaryDirectory temporary() const
    {
        const QString path = m_temp.path();
        return [path] { return path; };
    }
    // The default size equals the 4096 bytes init writes. A test that writes another size has to
    // pass it here too, or the mismatch alone gets the answer refused.
    QVariantMap answer(const QString &path, qint64 bytes = 4096) const
    {
        return {{QStringLiteral("path"), path},
                {QStringLiteral("duration_ms"), 4200},
                {QStringLiteral("bytes"), bytes},
                {QStringLiteral("mime_type"), QStringLiteral("audio/mp4")}};
    }

private slots:
    void init()
    {
        // Tests delete the recording, enlarge it or put links and directories beside it, so both
        // places are emptied first. Other folders made below m_temp stay. writeBytes creates the
        // recordings folder again.
        QDir(folder()).removeRecursively();
        QDir(m_elsewhere.path()).removeRecursively();
        QDir().mkpath(m_elsewhere.path());
        writeBytes(recording(), 4096);
    }

    void acceptsTheRecordersAnswer()
    {
        const auto clip = VoiceClip::fromNative(answer(recording()), temporary());
        QVERIFY(clip);
        QCOMPARE(clip->path(), recording());
        QCOMPARE(clip->duration(), 4200ms);
        // 4200 ms is four whole seconds; the remaining 200 ms are dropped.
        QCOMPARE(clip->durationLabel(), QStringLiteral("0:04"));
    }

    // Each row replaces one key of a valid answer while the file keeps its 4096 bytes. An invalid
    // QVariant stands for a missing key.
    void checksTheAnswersValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");

        // Both ends of the range are tried: 300 and 120000 ms pass, 200 and 120001 do not.
        QTest::newRow("shortest duration") << "duration_ms" << QVariant(300) << true;
        QTest::newRow("stopped after 0.2 s") << "duration_ms" << QVariant(200) << false;
        QTest::newRow("two minutes") << "duration_ms" << QVariant(qint64(120000)) << true;
        QTest::newRow("over two minutes") << "duration_ms" << QVariant(120001) << false;
        // The number itself is in range here and in the text row, so these are refused for their
        // type. A check that merely converted the QVariant would let them through.
        QTest::newRow("duration as a real number") << "duration_ms" << QVariant(4200.0) << false;
        QTest::newRow("duration as text") << "duration_ms" << QVariant(QStringLiteral("4200")) << false;
        QTest::newRow("duration as a boolean") << "duration_ms" << QVariant(true) << false;
        QTest::newRow("no duration") << "duration_ms" << QVariant() << false;
        // answer() gives a signed size, this row an unsigned one; both count as whole numbers.
        QTest::newRow("unsigned size") << "bytes" << QVariant(qulonglong(4096)) << true;
        QTest::newRow("size differs from the file") << "bytes" << QVariant(4095) << false;
        QTest::newRow("empty size") << "bytes" << QVariant(0) << false;
        QTest::newRow("size as text") << "bytes" << QVariant(QStringLiteral("4096")) << false;
        QTest::newRow("another type") << "mime_type" << QVariant(QStringLiteral("audio/mpeg")) << false;
        // The type is compared as it stands, without trimming.
        QTest::newRow("type with a blank") << "mime_type" << QVariant(QStringLiteral("audio/mp4 ")) << false;
        QTest::newRow("no type") << "mime_type" << QVariant() << false;
        QTest::newRow("path as a number") << "path" << QVariant(7) << false;
    }

    void checksTheAnswersValues()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QVariantMap map = answer(recording());
        if (value.isValid())
            map.insert(key, value);
        else
            map.remove(key);
        QCOMPARE(VoiceClip::fromNative(map, temporary()).has_value(), accepted);
    }

    // Paths are relative to the temporary directory, so the recordings folder has to be its direct
    // child.
    void checksTheFilesNameAndPlace_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("dots and dashes") << "zoz_voice/zoz-voice-2026_01.a-b.m4a" << true;
        QTest::newRow("another prefix") << "zoz_voice/voice-1a2b.m4a" << false;
        QTest::newRow("prefix alone") << "zoz_voice/zoz-voice-.m4a" << false;
        QTest::newRow("another extension") << "zoz_voice/zoz-voice-1a2b.mp4" << false;
        QTest::newRow("blank in the name") << "zoz_voice/zoz-voice-1 2.m4a" << false;
        // A regular expression closed with a plain $ also matches before a final line break, so a
        // name check has to be anchored at the very end to pass this row.
        QTest::newRow("line break after the name") << "zoz_voice/zoz-voice-1a2b.m4a\n" << false;
        QTest::newRow("another folder") << "recordings/zoz-voice-1a2b.m4a" << false;
        QTest::newRow("a folder of that name inside another") << "other/zoz_voice/zoz-voice-1a2b.m4a" << false;
    }

    void checksTheFilesNameAndPlace()
    {
        QFETCH(QString, relative);
        QFETCH(bool, accepted);
        const QString path = m_temp.filePath(relative);
        // The file really exists with the announced size, so a refused row is refused for its name
        // or place and not because nothing is there.
        writeBytes(path, 4096);
        QCOMPARE(VoiceClip::fromNative(answer(path), temporary()).has_value(), accepted);
    }

    // QTest calls this before init, which is fine because recording() just builds a string. Apart
    // from the relative and the empty one, the rows lead to the existing recording and differ from
    // its accepted path in spelling alone.
    void refusesPathsThatAreNotPlain_data()
    {
        QTest::addColumn<QString>("path");
        const QString inside = recording();
        QTest::newRow("relative") << QStringLiteral("zoz_voice/zoz-voice-1a2b.m4a");
        QTest::newRow("doubled separator") << QString(inside).replace(QStringLiteral("/zoz_voice/"), QStringLiteral("/zoz_voice//"));
        QTest::newRow("dot segment") << QString(inside).replace(QStringLiteral("/zoz_voice/"), QStringLiteral("/./zoz_voice/"));
        QTest::newRow("back and forth") << QString(inside).replace(QStringLiteral("/zoz_voice/"), QStringLiteral("/zoz_voice/../zoz_voice/"));
        QTest::newRow("empty") << QString();
    }

    void refusesPathsThatAreNotPlain()
    {
        QFETCH(QString, path);
        QVERIFY(!VoiceClip::fromNative(answer(path), temporary()));
    }

    void followsLinksToTheRealFolder()
    {
        // A link to another folder named like the recordings folder is not the recordings folder.
        const QString elsewhereFolder = m_elsewhere.filePath(QStringLiteral("target"));
        // Name, size and type would all pass; what is wrong is the folder the link resolves to.
        writeBytes(elsewhereFolder + QStringLiteral("/zoz-voice-1a2b.m4a"), 4096);
        const QString linkRoot = m_elsewhere.filePath(QStringLiteral("links"));
        QVERIFY(QDir().mkpath(linkRoot));
        QVERIFY(QFile::link(elsewhereFolder, linkRoot + QStringLiteral("/zoz_voice")));
        QVERIFY(!VoiceClip::fromNative(answer(linkRoot + QStringLiteral("/zoz_voice/zoz-voice-1a2b.m4a")), temporary()));

        // A link that leads to the recordings folder itself reaches the same file.
        const QString sameRoot = m_elsewhere.filePath(QStringLiteral("same"));
        QVERIFY(QDir().mkpath(sameRoot));
        QVERIFY(QFile::link(folder(), sameRoot + QStringLiteral("/zoz_voice")));
        // The path is spelled differently from recording() and still accepted, so folders are
        // compared after links are resolved.
        QVERIFY(VoiceClip::fromNative(answer(sameRoot + QStringLiteral("/zoz_voice/zoz-voice-1a2b.m4a")), temporary()));
    }

    // Links may occur in the folder part, but the last component must be the file itself. The
    // target has the announced 4096 bytes and the link a valid name, so nothing else can cause the
    // refusal.
    void refusesALinkInPlaceOfTheFile()
    {
        const QString target = m_elsewhere.filePath(QStringLiteral("secret.txt"));
        writeBytes(target, 4096);
        const QString link = folder() + QStringLiteral("/zoz-voice-link.m4a");
        QVERIFY(QFile::link(target, link));
        QVERIFY(!VoiceClip::fromNative(answer(link), temporary()));
    }

    void needsTheFolderAndTheFile()
    {
        QVERIFY(!VoiceClip::fromNative(answer(folder() + QStringLiteral("/zoz-voice-gone.m4a")), temporary()));
        // A directory with a valid recording name exists at the path but is not a file.
        QVERIFY(QDir().mkpath(folder() + QStringLiteral("/zoz-voice-dir.m4a")));
        QVERIFY(!VoiceClip::fromNative(answer(folder() + QStringLiteral("/zoz-voice-dir.m4a")), temporary()));
        // The recordings folder of another temporary directory does not count.
        const QString other = m_elsewhere.path();
        // The recording is intact, but init left this directory empty, so it has no recordings
        // folder to compare with.
        QVERIFY(!VoiceClip::fromNative(answer(recording()), [other] { return other; }));
        QVERIFY(!VoiceClip::fromNative(QVariant(QStringLiteral("not a map")), temporary()));
    }

    // The limit is inclusive. File and announced size grow together, so the one byte more is
    // refused for the limit and not for a mismatch.
    void limitsTheSize()
    {
        writeBytes(recording(), VoiceClip::maximumBytes);
        QVERIFY(VoiceClip::fromNative(answer(recording(), VoiceClip::maximumBytes), temporary()));
        writeBytes(recording(), VoiceClip::maximumBytes + 1);
        QVERIFY(!VoiceClip::fromNative(answer(recording(), VoiceClip::maximumBytes + 1), temporary()));
    }

    void discardRemovesTheFile()
    {
        const auto clip = VoiceClip::fromNative(answer(recording()), temporary());
        QVERIFY(clip);
        clip->discard();
        QVERIFY(!QFile::exists(recording()));
        clip->discard(); // already gone: nothing happens
    }

    // The casts to qint64 are needed because QTest requires the exact column type; plain literals
    // are turned into QString by its stream operator.
    void durationLabel_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("label");
        QTest::newRow("nothing") << qint64(0) << "0:00";
        QTest::newRow("under a second") << qint64(999) << "0:00";
        QTest::newRow("five seconds") << qint64(5000) << "0:05";
        // Seconds are cut, not rounded: 59999 ms gives 59, so the label does not jump to 1:00
        // early.
        QTest::newRow("truncated") << qint64(59999) << "0:59";
        QTest::newRow("a minute and one") << qint64(61000) << "1:01";
        QTest::newRow("two minutes") << qint64(120000) << "2:00";
        // 500000 ms would be 8:20, but the label is held at the two minutes a clip may last;
        // negative values are held at zero in the same way.
        QTest::newRow("longer") << qint64(500000) << "2:00";
        QTest::newRow("negative") << qint64(-5000) << "0:00";
    }

    void durationLabel()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, label);
        QCOMPARE(voiceDurationLabel(std::chrono::milliseconds(ms)), label);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(VoiceClipTest)
#include "voice_clip_test.moc"
