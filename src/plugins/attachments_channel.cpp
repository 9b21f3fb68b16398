/*
 * Answers "openFile" calls on a method channel by launching a local file, unless it looks like
 * something the system would run, install or follow. handle() unpacks the arguments and asks
 * isSafeToOpen(), which judges the path, the permissions, the names, the content and the declared
 * type in turn; one objection is enough to refuse. The launcher is passed in through
 * installAttachmentsChannel(), and registerAttachmentsChannel() supplies the desktop's own. A
 * refusal reaches the caller as false, an unknown method as an exception.
 */
#include "plugins/attachments_channel.h"

#include "runtime/method_channel.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QVariantMap>

namespace vudar::plugins {

namespace {

const QString channelName = QStringLiteral("vn.zoviri.vudar/attachments");

// Names that Windows, macOS or a Linux desktop would run, install or follow rather than show.
const QSet<QString> &codeExtensions()
{
    // Entries must be lower case and without the dot, since hasCodeExtension() looks up the
    // lower-cased text after the last dot.
    static const QSet<QString> extensions{
        // programs and libraries
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("scr"), QStringLiteral("pif"),
        QStringLiteral("cpl"), QStringLiteral("dll"), QStringLiteral("ocx"), QStringLiteral("sys"),
        QStringLiteral("drv"), QStringLiteral("so"), QStringLiteral("elf"), QStringLiteral("bin"),
        QStringLiteral("run"), QStringLiteral("out"), QStringLiteral("app"), QStringLiteral("appimage"),
        QStringLiteral("xbap"), QStringLiteral("gadget"), QStringLiteral("xll"), QStringLiteral("msu"),
        // help files and components that run script
        QStringLiteral("chm"), QStringLiteral("hlp"), QStringLiteral("htc"), QStringLiteral("sct"),
        QStringLiteral("shs"), QStringLiteral("shb"),
        // scripts
        QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("ps1"), QStringLiteral("psm1"),
        QStringLiteral("psd1"), QStringLiteral("vb"), QStringLiteral("vbs"), QStringLiteral("vbe"),
        QStringLiteral("js"), QStringLiteral("jse"), QStringLiteral("mjs"), QStringLiteral("ws"),
        QStringLiteral("wsf"), QStringLiteral("wsh"), QStringLiteral("wsc"), QStringLiteral("hta"),
        QStringLiteral("msc"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("csh"), QStringLiteral("ksh"), QStringLiteral("fish"), QStringLiteral("command"),
        QStringLiteral("tool"), QStringLiteral("py"), QStringLiteral("pyw"), QStringLiteral("pyc"),
        QStringLiteral("pl"), QStringLiteral("rb"), QStringLiteral("php"), QStringLiteral("lua"),
        QStringLiteral("jar"), QStringLiteral("jnlp"), QStringLiteral("action"), QStringLiteral("workflow"),
        QStringLiteral("ps1xml"), QStringLiteral("ps2"), QStringLiteral("ps2xml"), QStringLiteral("psc1"),
        QStringLiteral("psc2"), QStringLiteral("msh"), QStringLiteral("msh1"), QStringLiteral("msh2"),
        QStringLiteral("mshxml"), QStringLiteral("msh1xml"), QStringLiteral("msh2xml"), QStringLiteral("pyz"),
        QStringLiteral("pyzw"), QStringLiteral("pyo"), QStringLiteral("vbp"), QStringLiteral("vsmacros"),
        QStringLiteral("ade"), QStringLiteral("adp"), QStringLiteral("mde"), QStringLiteral("wsb"),
        QStringLiteral("diagcab"),
        // disk images: opening one mounts it and shows the programs inside as local files
        QStringLiteral("iso"), QStringLiteral("img"), QStringLiteral("vhd"), QStringLiteral("vhdx"),
        // installers and packages
        QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("mst"), QStringLiteral("msix"),
        QStringLiteral("msixbundle"), QStringLiteral("appx"), QStringLiteral("appxbundle"),
        QStringLiteral("appinstaller"), QStringLiteral("application"), QStringLiteral("appref-ms"),
        QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("apk"), QStringLiteral("dmg"),
        QStringLiteral("pkg"), QStringLiteral("mpkg"), QStringLiteral("flatpak"), QStringLiteral("flatpakref"),
        QStringLiteral("snap"), QStringLiteral("reg"), QStringLiteral("inf"),
        // shortcuts and launchers
        QStringLiteral("lnk"), QStringLiteral("url"), QStringLiteral("website"), QStringLiteral("scf"),
        QStringLiteral("desktop"), QStringLiteral("webloc"), QStringLiteral("settingcontent-ms"),
        QStringLiteral("appcontent-ms"), QStringLiteral("library-ms"), QStringLiteral("searchconnector-ms"),
        QStringLiteral("theme"), QStringLiteral("themepack"), QStringLiteral("deskthemepack"),
    };
    return extensions;
}

// Checked with inherits(), so every script type derived from these counts too.
const QStringList &codeMimeTypes()
{
    // Entries are also compared literally with the declared type, so they must be lower case and
    // carry no parameters.
    static const QStringList types{
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-ms-ne-executable"),
        QStringLiteral("application/vnd.microsoft.portable-executable"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-ms-shortcut"),
        QStringLiteral("application/x-mswinurl"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-java-jnlp-file"),
        QStringLiteral("application/vnd.android.package-archive"),
        QStringLiteral("application/vnd.debian.binary-package"),
        QStringLiteral("application/x-rpm"),
        QStringLiteral("application/x-iso9660-appimage"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/vnd.flatpak"),
        QStringLiteral("application/vnd.flatpak.ref"),
        QStringLiteral("application/vnd.snap"),
        QStringLiteral("application/x-apple-diskimage"),
        QStringLiteral("application/x-cd-image"),
        QStringLiteral("application/x-raw-disk-image"),
        QStringLiteral("application/x-vhd-disk"),
        QStringLiteral("application/x-vhdx-disk"),
        QStringLiteral("application/vnd.ms-htmlhelp"),
        QStringLiteral("application/winhlp"),
        QStringLiteral("application/javascript"),
        QStringLiteral("text/javascript"),
        QStringLiteral("application/x-bat"),
        QStringLiteral("text/x-msdos-batch"),
        QStringLiteral("text/vbscript"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("application/x-ruby"),
        QStringLiteral("application/x-php"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
    };
    return types;
}

bool isCodeMimeType(const QMimeType &type)
{
    // A type the database does not know is invalid and proves nothing here, so callers that have
    // only a name must compare it with the list themselves.
    if (!type.isValid())
        return false;
    for (const QString &code : codeMimeTypes()) {
        if (type.inherits(code))
            return true;
    }
    return false;
}

bool hasCodeExtension(const QString &fileName)
{
    // Windows ignores trailing dots and blanks: "setup.exe. " runs as "setup.exe".
    QString name = fileName;
    while (!name.isEmpty() && (name.back() == u'.' || name.back().isSpace()))
        name.chop(1);
    // Only the last extension counts. "Setup.EXE" has its dot at 5, which leaves "EXE" and matches
    // as "exe"; ".bat" matches too, while "README" has no dot and does not.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && codeExtensions().contains(name.mid(dot + 1).toLower());
}

bool namesCode(const QMimeDatabase &db, const QString &fileName)
{
    if (hasCodeExtension(fileName))
        return true;
    // Several types can claim one file name, and a single one that counts as code is enough. This
    // also catches extensions that the fixed list lacks but the local database knows.
    for (const QMimeType &type : db.mimeTypesForFileName(fileName)) {
        if (isCodeMimeType(type))
            return true;
    }
    return false;
}

// Arguments are taken by value because the coroutine may outlive the call that started it.
// Arguments that are not a map give an empty path and so the answer false.
QCoro::Task<QVariant> handle(FileLaunch launch, QString method, QVariant arguments)
{
    if (method != u"openFile")
        throw rt::MissingPluginException();
    const QVariantMap map = arguments.toMap();
    const QString path = map.value(QStringLiteral("path")).toString();
    const QString mimeType = map.value(QStringLiteral("mimeType")).toString();
    if (path.isEmpty() || !isSafeToOpen(path, mimeType))
        co_return false;
    // The resolved path is launched, so the desktop receives the target that was examined and not
    // a symbolic link to it.
    co_return launch(QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()));
}

} // namespace

bool isSafeToOpen(const QString &path, const QString &mimeType)
{
    const QFileInfo given(path);
    // A relative path would depend on the process's working directory, so it is refused before
    // anything is resolved.
    if (!given.isAbsolute() || !given.exists())
        return false;
    const QString canonical = given.canonicalFilePath();
    const QFileInfo target(canonical);
    // The link is followed first, so one that points to a folder is refused here like the folder
    // itself.
    if (canonical.isEmpty() || !target.isFile())
        return false;
#ifndef Q_OS_WIN
    // One execute bit for anyone is enough: mode 0644 passes and 0744 is refused. Windows is left
    // out because its files do not carry these mode bits.
    if (target.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther))
        return false;
#endif
    const QMimeDatabase db;
    // Both names are tested because either may reveal code: a link "photo.jpg" to "run.sh" fails
    // by its target, and a link "run.sh" to "photo.jpg" by its own name.
    if (namesCode(db, given.fileName()) || namesCode(db, target.fileName()))
        return false;
    // MatchContent ignores the name, so a program renamed to "notes.txt" is judged by its bytes.
    if (isCodeMimeType(db.mimeTypeForFile(target, QMimeDatabase::MatchContent)))
        return false;
    // The declared type may be one the local database does not know (application/x-msdownload).
    const QString declared = mimeType.section(u';', 0, 0).trimmed().toLower();
    // Parameters and case are gone by now: "Application/X-MSDownload; v=1" has become
    // "application/x-msdownload" and is found in the list. The database lookup adds types derived
    // from listed ones. A missing type is no objection, since the checks above have already looked
    // at the file.
    if (!declared.isEmpty() && (codeMimeTypes().contains(declared) || isCodeMimeType(db.mimeTypeForName(declared))))
        return false;
    return true;
}

// The handler keeps its own copy of the launcher for as long as it is registered, so whatever the
// launcher captures must live that long.
void installAttachmentsChannel(FileLaunch launch)
{
    rt::ChannelRegistry::instance().setHandler(channelName, [launch](QString method, QVariant arguments) {
        return handle(launch, std::move(method), std::move(arguments));
    });
}

void registerAttachmentsChannel()
{
    // The result of openUrl() goes back to the caller, so a desktop that cannot open the file
    // gives false, the same answer as a refusal.
    installAttachmentsChannel([](const QUrl &file) { return QDesktopServices::openUrl(file); });
}

} // namespace vudar::plugins
