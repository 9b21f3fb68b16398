// The native side of the attachments channel: which files it hands to the default application.
// The launch is replaced, so no application is ever started.

#include "core/platform/attachment_opener.h"
#include "plugins/attachments_channel.h"
#include "runtime/method_channel.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

using namespace vudar;
using vudar::testing::waitForTask;

namespace {

const QString channel = QStringLiteral("vn.zoviri.vudar/attachments");

QVariant openFile(const QString &path, const QString &mimeType)
{
    return waitForTask(rt::MethodChannel(channel).invoke(
        QStringLiteral("openFile"), QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("mimeType"), mimeType}}));
}

} // namespace

class AttachmentsChannelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<QUrl> m_launched;

private slots:
    void init()
    {
        m_launched.clear();
        plugins::installAttachmentsChannel([this](const QUrl &file) {
            m_launched.append(file);
            return true;
        });
    }

    void cleanup() { rt::ChannelRegistry::instance().removeHandler(channel); }

    void opensDocumentsButNeverCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("opened");

        const QByteArray pdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
        const QByteArray jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11);
        const QByteArray pe = QByteArray("MZ\x90\x00", 4) + QByteArray(60, '\0') + "PE\0\0";
        const QByteArray elf = QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(57, '\0');

        QTest::newRow("pdf") << "Hợp đồng.pdf" << pdf << "application/pdf" << false << true;
        QTest::newRow("photo") << "photo.jpg" << jpeg << "image/jpeg" << false << true;
        QTest::newRow("plain text") << "ghi chú.txt" << QByteArray("Xin chào\n") << "text/plain" << false << true;
        QTest::newRow("unknown type") << "data.bin.pdf" << pdf << "application/octet-stream" << false << true;

        QTest::newRow("windows program") << "setup.exe" << pe << "application/octet-stream" << false << false;
        QTest::newRow("upper-case extension") << "SETUP.EXE" << pe << "application/octet-stream" << false << false;
        QTest::newRow("double extension") << "invoice.pdf.exe" << pe << "application/pdf" << false << false;
        QTest::newRow("trailing dot and blank") << "setup.exe. " << pe << "application/pdf" << false << false;
        QTest::newRow("program posing as a pdf") << "invoice.pdf" << pe << "application/pdf" << false << false;
        QTest::newRow("linux program without extension") << "report" << elf << "application/octet-stream" << false << false;
        QTest::newRow("shell script") << "cai_dat.sh" << QByteArray("echo hi\n") << "text/plain" << false << false;
        QTest::newRow("script without extension") << "readme" << QByteArray("#!/bin/sh\necho hi\n") << "" << false << false;
        QTest::newRow("python") << "tool.py" << QByteArray("print(1)\n") << "text/plain" << false << false;
        QTest::newRow("javascript") << "view.js" << QByteArray("alert(1)\n") << "text/plain" << false << false;
        QTest::newRow("batch") << "run.bat" << QByteArray("echo hi\r\n") << "text/plain" << false << false;
        QTest::newRow("powershell") << "run.ps1" << QByteArray("Write-Host hi\r\n") << "text/plain" << false << false;
        QTest::newRow("windows installer") << "setup.msi" << QByteArray("\xd0\xcf\x11\xe0", 4) << "" << false << false;
        QTest::newRow("debian package") << "app.deb" << QByteArray("!<arch>\n") << "" << false << false;
        QTest::newRow("android package") << "app.apk" << QByteArray("PK\x03\x04", 4) << "" << false << false;
        QTest::newRow("java archive") << "app.jar" << QByteArray("PK\x03\x04", 4) << "" << false << false;
        QTest::newRow("compiled help") << "huong_dan.chm" << QByteArray("ITSF\x03\0\0\0", 8) << "" << false << false;
        QTest::newRow("disk image") << "ho_so.iso" << QByteArray(64, '\0') << "" << false << false;
        QTest::newRow("settings shortcut") << "wifi.settingcontent-ms" << QByteArray("<PCSettings/>") << "" << false << false;
        QTest::newRow("windows shortcut") << "report.lnk" << QByteArray("L\0\0\0", 4) << "" << false << false;
        QTest::newRow("internet shortcut") << "site.url" << QByteArray("[InternetShortcut]\nURL=file:///x\n") << "" << false << false;
        QTest::newRow("desktop entry") << "app.desktop" << QByteArray("[Desktop Entry]\nExec=sh\n") << "" << false << false;
        QTest::newRow("desktop entry posing as text") << "note.txt" << QByteArray("[Desktop Entry]\nType=Application\nExec=sh\n")
                                                      << "text/plain" << false << false;
        QTest::newRow("executable bit on a photo") << "photo.jpg" << jpeg << "image/jpeg" << true << false;
        QTest::newRow("declared as a program") << "photo.jpg" << jpeg << "application/x-msdownload" << false << false;
        QTest::newRow("declared as a script") << "notes.txt" << QByteArray("hi\n") << "application/x-shellscript" << false << false;
    }

    void opensDocumentsButNeverCode()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, mimeType);
        QFETCH(bool, executable);
        QFETCH(bool, opened);

        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            permissions |= QFileDevice::ExeOwner;
        QVERIFY(QFile::setPermissions(path, permissions));

        QCOMPARE(openFile(path, mimeType), QVariant(opened));
        if (opened)
            QCOMPARE(m_launched, QList<QUrl>{QUrl::fromLocalFile(path)});
        else
            QVERIFY(m_launched.isEmpty());
    }

    void refusesWhatIsNotAPlainFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("relative path") << "relative";
        QTest::newRow("empty path") << "empty";
        QTest::newRow("document name linked to a script") << "link";
    }

    void refusesWhatIsNotAPlainFile()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        QString path;
        if (what == u"missing")
            path = dir.filePath(QStringLiteral("none.pdf"));
        else if (what == u"folder")
            path = dir.path();
        else if (what == u"relative")
            path = QStringLiteral("report.pdf");
        else if (what == u"link") {
            const QString script = dir.filePath(QStringLiteral("run.sh"));
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("echo hi\n");
            f.close();
            path = dir.filePath(QStringLiteral("report.pdf"));
            QVERIFY(QFile::link(script, path));
        }
        QCOMPARE(openFile(path, QStringLiteral("application/pdf")), QVariant(false));
        QVERIFY(m_launched.isEmpty());
    }

    void aLinkToADocumentOpensTheDocumentItself()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("real.pdf"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.close();
        const QString link = dir.filePath(QStringLiteral("link.pdf"));
        QVERIFY(QFile::link(target, link));
        QCOMPARE(openFile(link, QStringLiteral("application/pdf")), QVariant(true));
        QCOMPARE(m_launched, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(target).canonicalFilePath())});
    }

    // Through the opener: a downloaded script is kept from the desktop, and the user is told no
    // application can open it.
    void theOpenerNeverLaunchesDownloadedCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("opened");
        QTest::newRow("document") << "Hợp đồng.pdf" << QByteArray("%PDF-1.4\n") << true;
        QTest::newRow("script") << "cai_dat.sh" << QByteArray("#!/bin/sh\nrm -rf ~\n") << false;
        QTest::newRow("program named as a photo") << "anh.jpg" << QByteArray("MZ\x90\x00", 4) + QByteArray(60, '\0') + "PE\0\0"
                                                  << false;
    }

    void theOpenerNeverLaunchesDownloadedCode()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, opened);
        QTemporaryDir temp;
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        vudar::testing::SignedInClient s;
        s.backend.on("GET", vudar::testing::SignedInClient::api(QStringLiteral("/attachments/9")),
                     vudar::testing::Response::bytes(content, "application/octet-stream"));
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        auto task = opener.open(QStringLiteral("application/octet-stream"), name, QStringLiteral("/attachments/9"));
        if (opened) {
            const QString file = waitForTask(std::move(task));
            QCOMPARE(m_launched, QList<QUrl>{QUrl::fromLocalFile(file)});
        } else {
            try {
                waitForTask(std::move(task));
                QFAIL("downloaded code was opened");
            } catch (const AttachmentOpenFailure &e) {
                QCOMPARE(e.message(), QStringLiteral("Thiết bị chưa có ứng dụng phù hợp để mở tệp này."));
            }
            QVERIFY(m_launched.isEmpty());
        }
    }

    void otherMethodsAreMissing()
    {
        try {
            waitForTask(rt::MethodChannel(channel).invoke(QStringLiteral("openFolder"), QVariantMap{}));
            QFAIL("an unknown method was answered");
        } catch (const rt::MissingPluginException &e) {
            QVERIFY(e.message().contains(QStringLiteral("openFolder")));
        }
    }
};

QTEST_GUILESS_MAIN(AttachmentsChannelTest)
#include "attachments_channel_test.moc"
