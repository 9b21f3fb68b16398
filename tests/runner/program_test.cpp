// The program as a user starts it: where it finds the application library and how it exits.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class ProgramTest : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    static Run run(const QString &program, const QString &workingDir, const QStringList &args = {},
                   const QProcessEnvironment &extra = {})
    {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VUDAR_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(extra);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(workingDir);
        p.start(program, args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
    }

private slots:
    void drawsItsFirstFrameAndExitsCleanly()
    {
        QTemporaryDir cwd;
        const Run r = run(QStringLiteral(VUDAR_PROGRAM_PATH), cwd.path(), {QStringLiteral("--anything"), QStringLiteral("Xin chào")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("first-frame"), r.err.constData());
    }

    // A library beside the working directory is never loaded: only the one next to the program.
    void withoutItsOwnLibraryFailsEvenIfTheWorkingDirectoryHasOne()
    {
        QTemporaryDir programDir, cwd;
        const QString copy = programDir.filePath(QStringLiteral("vudar"));
        QVERIFY(QFile::copy(QStringLiteral(VUDAR_PROGRAM_PATH), copy));
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
        QVERIFY(QDir(cwd.path()).mkdir(QStringLiteral("data")));
        QVERIFY(QFile::copy(QStringLiteral(VUDAR_APP_LIBRARY_PATH), cwd.filePath(QStringLiteral("data/app.so"))));

        const Run r = run(copy, cwd.path());
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("Failed to create view controller."));
        QVERIFY(!r.out.contains("first-frame"));
    }

    // No window can be opened at all (no display to show it on): a failed start with exit code
    // 1, not an abort.
    void withoutADisplayExitsWithOne()
    {
        QTemporaryDir cwd;
        QProcessEnvironment noDisplay;
        noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-display"));
        const Run r = run(QStringLiteral(VUDAR_PROGRAM_PATH), cwd.path(), {}, noDisplay);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.out.contains("first-frame"));
        QVERIFY2(r.err.contains("no-such-display"), r.err.constData());
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "program_test.moc"
