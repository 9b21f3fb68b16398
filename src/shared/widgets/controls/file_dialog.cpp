/*
 * Opens a QML file dialog from C++ and waits for its outcome as a coroutine, then offers a chosen
 * path as a file read in pieces. The dialog becomes a child of the caller's context object and is
 * deleted once its paths are read. pickFileWithDialog() joins the two halves: it asks for one path
 * and wraps it, or returns a null pointer on cancel.
 */
#include "shared/widgets/controls/file_dialog.h"

#include <QFile>

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

namespace vudar::widgets {

namespace {

// Turns the dialog's two outcomes into one signal.
class DialogOutcome : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void accepted() { emit done(true); }
    void rejected() { emit done(false); }
signals:
    void done(bool accepted);
};

// Builds one filter with all patterns: "pdf" and "docx" become "(*.pdf *.docx)". Extensions come
// without a dot.
QStringList nameFilters(const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &e : extensions)
        patterns << QString::fromUtf8("*.") + e;
    return {QString::fromUtf8("(%1)").arg(patterns.join(u' '))};
}

// The window of the nearest item at or above `object` (a page's state object sits below its page).
QWindow *windowOf(QObject *object)
{
    for (; object; object = object->parent())
        if (auto *item = qobject_cast<QQuickItem *>(object); item && item->window())
            return item->window();
    return nullptr;
}

// The user's documents, not the folder the program happened to start in.
QString startFolder()
{
    // The documents location may be empty or name a folder that does not exist; the home folder is
    // used then.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

QCoro::Task<QStringList> pickFilesWithDialog(QObject *context, QStringList extensions, bool several)
{
    QQmlEngine *engine = qmlEngine(context);
    if (!engine)
        throw std::runtime_error("no view to open the file dialog over");
    QQmlComponent component(engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Dialogs\n"
                                        "FileDialog { acceptLabel: \"Mở\"; rejectLabel: \"Hủy\" }"),
                      QUrl());
    // The context will own the dialog and may be destroyed while it is open, hence the guarded
    // pointer, checked again after the wait.
    QPointer<QObject> dialog = component.create(engine->rootContext());
    if (!dialog)
        throw std::runtime_error("the file dialog is not available");
    // Beside the view it opens over, where a test finds it; a dialog made from C++ learns no
    // window of its own and would never show.
    dialog->setObjectName(QStringLiteral("fileDialog"));
    // FileDialog.OpenFile and FileDialog.OpenFiles.
    dialog->setProperty("fileMode", several ? 1 : 0);
    dialog->setParent(context);
    if (QWindow *window = windowOf(context))
        dialog->setProperty("parentWindow", QVariant::fromValue(window));
    dialog->setProperty("nameFilters", nameFilters(extensions));
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(startFolder()));
    auto *outcome = new DialogOutcome(dialog);
    // The dialog's type exists only in QML, so its signals and its open method are reached by
    // name. Connecting before opening means no outcome can be missed.
    QObject::connect(dialog, SIGNAL(accepted()), outcome, SLOT(accepted()));
    QObject::connect(dialog, SIGNAL(rejected()), outcome, SLOT(rejected()));
    QMetaObject::invokeMethod(dialog, "open");
    const bool accepted = co_await qCoro(outcome, &DialogOutcome::done);
    QStringList paths;
    if (dialog && accepted)
        for (const QUrl &url : dialog->property("selectedFiles").value<QList<QUrl>>())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    // Deletion is left to the event loop, in case this resumes while the dialog is still emitting
    // its signal.
    if (dialog)
        dialog->deleteLater();
    co_return paths;
}

namespace {

class LocalPickedFile final : public PickedFile {
public:
    // Nothing is opened here: a missing file shows up as no length, or as an exception from the
    // first read().
    explicit LocalPickedFile(const QString &path) : m_info(path), m_file(path) {}

    QString name() const override { return m_info.fileName(); }
    QString localPath() const override { return m_info.absoluteFilePath(); }
    QString extension() const override
    {
        // "a.tar.gz" gives "gz"; "README" and "name." both give an empty text.
        const QString name = m_info.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        return dot < 0 ? QString() : name.mid(dot + 1);
    }
    QCoro::Task<std::optional<qint64>> length() override
    {
        // QFileInfo caches what it reads, so a new one is made to get the present size. A folder
        // or a missing file has no length.
        QFileInfo fresh(m_info.filePath());
        if (!fresh.isFile())
            co_return std::nullopt;
        co_return fresh.size();
    }
    QCoro::Task<QByteArray> read() override
    {
        if (m_cancelled)
            co_return QByteArray();
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the file cannot be opened");
        // The file stays open between calls, so each read continues where the last ended: 150 KiB
        // comes as 64, 64 and 22 KiB, then an empty piece.
        QByteArray piece = m_file.read(64 * 1024);
        // An empty piece alone would look like the end of the file; the error state tells a failed
        // read apart.
        if (piece.isEmpty() && m_file.error() != QFileDevice::NoError)
            throw std::runtime_error("the file cannot be read");
        co_return piece;
    }
    void cancel() override
    {
        // Closing is not enough, because the next read() would open the file again from its start.
        m_cancelled = true;
        m_file.close();
    }

private:
    QFileInfo m_info;
    QFile m_file;
    bool m_cancelled = false;
};

} // namespace

PickedFilePtr localPickedFile(const QString &path)
{
    return std::make_shared<LocalPickedFile>(path);
}

QCoro::Task<PickedFilePtr> pickFileWithDialog(QObject *context, QStringList extensions)
{
    const QStringList paths = co_await pickFilesWithDialog(context, std::move(extensions), false);
    if (paths.isEmpty())
        co_return PickedFilePtr();
    co_return localPickedFile(paths.first());
}

} // namespace vudar::widgets

#include "file_dialog.moc"
