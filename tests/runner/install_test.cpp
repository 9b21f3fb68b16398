// The build's install step: the program in a folder of its own beside its library, and the desktop
// entry that makes it the handler of our app links.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Installs the build once into a temporary prefix, then checks the desktop entry and starts the
// program that the entry names. The slots depend on their order: the second takes the program's
// path out of the Exec line into m_program, and the third runs exactly that path, so it fails at
// once when run alone.
class InstallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        QProcess install;
        install.start(QStringLiteral(VUDAR_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(VUDAR_BUILD_DIR), QStringLiteral("--prefix"), m_prefix.path()});
        // False after two minutes, and also when the command cannot be started.
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    }

    void theDesktopEntryHandlesOurLinks()
    {
        QFile file(m_prefix.filePath(QStringLiteral("share/applications/vn.zoviri.desktop.desktop")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QVERIFY(lines.contains(QStringLiteral("Name=DEZUR UVODE")));
        QVERIFY(lines.contains(QStringLiteral("MimeType=x-scheme-handler/zovirileads;")));

        // The installed program, quoted, then the link as its one argument.
        static const QRegularExpression exec(QRegularExpression::anchoredPattern(QStringLiteral("Exec=\"([^\"]+)\" %u")));
        // Exactly one Exec line may exist; the anchor keeps a TryExec line out of the count.
        const QStringList execLines = lines.filter(QRegularExpression(QStringLiteral("^Exec=")));
        QCOMPARE(execLines.size(), 1);
        const auto match = exec.match(execLines.first());
        QVERIFY2(match.hasMatch(), qPrintable(execLines.first()));
        // The captured group is the path without its quotes: Exec="/p/bin/app" %u gives
        // /p/bin/app.
        const QFileInfo program(match.captured(1));
        QVERIFY(program.isAbsolute());
        // The added slash makes this a test for the folder itself: with prefix /tmp/a, a program
        // in /tmp/ab would otherwise pass.
        QVERIFY2(program.filePath().startsWith(m_prefix.path() + u'/'), qPrintable(program.filePath()));
        QVERIFY(program.isExecutable());
        QVERIFY(QFileInfo::exists(program.dir().filePath(QStringLiteral("data/app.so"))));
        m_program = program.filePath();
    }

    // Started the way the desktop starts it for a link, the installed program opens its window.
    void theInstalledProgramStartsWithALink()
    {
        QVERIFY(!m_program.isEmpty());
        QTemporaryDir runtime;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A runtime directory of its own keeps this run apart from whatever the user's session
        // holds in the real one.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("VUDAR_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        QProcess p;
        p.setProcessEnvironment(env);
        // Not the install folder, so the program has to find its library without help from the
        // current directory.
        p.setWorkingDirectory(runtime.path());
        // No shell is involved, so the ampersand in the link needs no quoting and the link arrives
        // as one argument, as with %u.
        p.start(m_program, {QStringLiteral("zovirileads://push?type=lead&lead_id=7")});
        // The test never closes the window: the program has to end by itself within a minute.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(p.readAllStandardOutput().contains("first-frame"), p.readAllStandardError().constData());
    }

private:
    QTemporaryDir m_prefix;
    QString m_program;
};

QTEST_GUILESS_MAIN(InstallTest)
#include "install_test.moc"
