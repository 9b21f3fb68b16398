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
                   QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        env.insert(QStringLiteral("VUDAR_REPORT_FIRST_FRAME"), QStringLiteral("1"));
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
        // Every plugin the program names is one the library knows.
        QVERIFY2(!r.err.contains("was not registered"), r.err.constData());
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

    // Nowhere to open the window, or nothing to draw the view with: a failed start, exit code 1
    // with the reason on standard error, never an abort.
    void failedStartExitsWithOne_data()
    {
        QTest::addColumn<QStringList>("environment"); // name=value, or a bare name to remove
        QTest::addColumn<QString>("reason");
        QTest::newRow("no display") << QStringList{QStringLiteral("QT_QPA_PLATFORM=no-such-display")}
                                    << QStringLiteral("no-such-display");
        // Offscreen without an X display has no OpenGL, so the view's graphics cannot start.
        QTest::newRow("no graphics for the view")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("QT_QUICK_BACKEND=rhi"),
                           QStringLiteral("QSG_RHI_BACKEND=opengl"), QStringLiteral("DISPLAY"),
                           QStringLiteral("WAYLAND_DISPLAY")}
            << QStringLiteral("Failed to create view controller.");
    }
    void failedStartExitsWithOne()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, reason);
        auto env = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : environment) {
            const qsizetype eq = entry.indexOf(u'=');
            if (eq < 0)
                env.remove(entry);
            else
                env.insert(entry.left(eq), entry.mid(eq + 1));
        }
        QTemporaryDir cwd;
        const Run r = run(QStringLiteral(VUDAR_PROGRAM_PATH), cwd.path(), {}, env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.out.contains("first-frame"));
        QVERIFY2(r.err.contains(reason.toUtf8()), r.err.constData());
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "program_test.moc"
