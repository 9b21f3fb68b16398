#pragma once

// The one form that changes the document library: adds a document with its first file, changes
// one and optionally uploads a new version, hides one, makes an older version current, or
// creates, changes and removes folders. It loads the ERP's management form, shows the fields the
// mode needs and sends one change; the password of a step-up travels in that change, once. The
// editor serves the session that opened it under the access it had then: a change of owner,
// role or role code, or an explicit access invalidation (a branch switch included), ends it and
// cancels what it sent. A return to the window alone does not: the editor keeps its fields and
// a send in flight keeps its answer.

#include "core/models/auth_session.h"
#include "features/management/library/document_library_state.h"
#include "runtime/cancel_token.h"
#include "shared/widgets/controls/file_dialog.h"
#include "shared/widgets/controls/form_field.h"
#include "shared/widgets/screen_state.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

class DocumentLibraryEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    // A LibraryWriteMode index.
    Q_PROPERTY(int mode READ modeValue WRITE setModeValue NOTIFY changed)
    // 0 when none.
    Q_PROPERTY(qint64 documentId READ documentId WRITE setDocumentId NOTIFY changed)
    Q_PROPERTY(qint64 versionId READ versionId WRITE setVersionId NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariant loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool confirmMode READ confirmMode NOTIFY changed)
    Q_PROPERTY(bool folderMode READ folderMode NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(QString documentTitle READ documentTitle NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString nameLabel READ nameLabel NOTIFY changed)
    Q_PROPERTY(int nameLimit READ nameLimit NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    // The step-up password, sent once with the next write and emptied as it starts.
    Q_PROPERTY(vudar::widgets::FormField *passwordField READ passwordField CONSTANT)
    Q_PROPERTY(bool stepUp READ stepUp NOTIFY changed)
    Q_PROPERTY(bool configurable READ configurable NOTIFY changed)
    Q_PROPERTY(QVariantList branchOptions READ branchOptions NOTIFY changed)
    Q_PROPERTY(int branchIndex READ branchIndex NOTIFY changed)
    Q_PROPERTY(QVariantList folderOptions READ folderOptions NOTIFY changed)
    Q_PROPERTY(int folderIndex READ folderIndex NOTIFY changed)
    Q_PROPERTY(QVariantList categoryOptions READ categoryOptions NOTIFY changed)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY changed)
    Q_PROPERTY(QVariantList audienceOptions READ audienceOptions NOTIFY changed)
    Q_PROPERTY(int audienceIndex READ audienceIndex NOTIFY changed)
    Q_PROPERTY(bool status READ status WRITE setStatus NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(bool featured READ featured WRITE setFeatured NOTIFY changed)
    Q_PROPERTY(bool canPreview READ canPreview WRITE setCanPreview NOTIFY changed)
    Q_PROPERTY(bool canDownload READ canDownload WRITE setCanDownload NOTIFY changed)
    Q_PROPERTY(QString fileLabel READ fileLabel NOTIFY changed)
    Q_PROPERTY(bool canRemoveFolder READ canRemoveFolder NOTIFY changed)
    Q_PROPERTY(QString submitText READ submitText NOTIFY changed)

public:
    enum class Body { Locked, Loading, Failed, Form };
    Q_ENUM(Body)

    static constexpr qint64 maxFileBytes = 80LL * 1024 * 1024;
    static const QStringList extensions;

    explicit DocumentLibraryEditorState(QObject *parent = nullptr);
    ~DocumentLibraryEditorState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    int modeValue() const { return int(m_mode); }
    void setModeValue(int mode);
    qint64 documentId() const { return m_documentId.value_or(0); }
    void setDocumentId(qint64 id);
    qint64 versionId() const { return m_versionId.value_or(0); }
    void setVersionId(qint64 id);

    Body body() const;
    QString title() const;
    QVariant loadError() const { return m_loadError; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    bool confirmMode() const { return m_mode == LibraryWriteMode::remove || m_mode == LibraryWriteMode::activate; }
    bool folderMode() const { return m_mode == LibraryWriteMode::folders; }
    QString explanation() const;
    QString documentTitle() const;
    QString name() const { return m_name; }
    void setName(const QString &text);
    QString nameLabel() const { return folderMode() ? QStringLiteral("Tên thư mục") : QStringLiteral("Tên tài liệu"); }
    int nameLimit() const { return folderMode() ? 190 : 255; }
    QString nameError() const { return m_nameError; }
    QString description() const { return m_description; }
    void setDescription(const QString &text);
    widgets::FormField *passwordField() const { return m_passwordField; }
    QString password() const { return m_passwordField->text(); }
    void setPassword(const QString &text) { m_passwordField->setText(text); }
    bool stepUp() const;
    bool configurable() const;
    QVariantList branchOptions() const;
    int branchIndex() const;
    QVariantList folderOptions() const;
    int folderIndex() const;
    QVariantList categoryOptions() const;
    int categoryIndex() const;
    QVariantList audienceOptions() const;
    int audienceIndex() const;
    bool status() const { return m_status; }
    void setStatus(bool on);
    QString statusLabel() const { return folderMode() ? QStringLiteral("Thư mục hoạt động") : QStringLiteral("Công bố tài liệu"); }
    bool featured() const { return m_featured; }
    void setFeatured(bool on);
    bool canPreview() const { return m_canPreview; }
    void setCanPreview(bool on);
    bool canDownload() const { return m_canDownload; }
    void setCanDownload(bool on);
    QString fileLabel() const;
    bool canRemoveFolder() const { return folderMode() && m_folderId != 0; }
    QString submitText() const;

    QString category() const { return m_category; }
    std::optional<QString> audience() const { return m_audience; }
    qint64 folderId() const { return m_folderId; }
    bool validScope() const;

    Q_INVOKABLE void chooseBranch(qint64 branch);
    Q_INVOKABLE void chooseFolder(qint64 folder);
    Q_INVOKABLE void chooseCategory(const QString &key);
    Q_INVOKABLE void chooseAudience(const QString &key);
    Q_INVOKABLE void retry() { load(std::nullopt); }
    Q_INVOKABLE void pickFile() { pickFileTask(); }
    Q_INVOKABLE void submit(bool removeFolder = false) { submitTask(removeFolder); }

    QCoro::Task<> load(std::optional<qint64> branch);
    QCoro::Task<> pickFileTask();
    QCoro::Task<> submitTask(bool removeFolder);

signals:
    void changed();
    // The ERP's confirmation, as the page closes with it.
    void finished(const QString &message);

protected:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    const boost::json::object &document() const;
    QList<const boost::json::object *> rowsOf(std::string_view key) const;
    void fill();
    void end();
    bool editable() const { return !m_busy && validScope(); }
    bool validate();
    boost::json::object requestFields(bool removeFolder) const;
    // Throws "Chọn tệp có dung lượng từ 1 byte đến 80 MB." outside 1 byte to 80 MiB.
    static QCoro::Task<qint64> fileLength(widgets::PickedFilePtr file);

    AuthSessionPtr m_session;
    LibraryWriteMode m_mode = LibraryWriteMode::edit;
    std::optional<qint64> m_documentId;
    std::optional<qint64> m_versionId;

    bool m_mounted = false;
    bool m_ended = false;
    // The access the editor was opened under: the explicit invalidations, since a return to the
    // window moves the revision without a change of access.
    qint64 m_invalidations = -1;
    rt::CancelToken m_cancel;
    quint64 m_loadSequence = 0;
    bool m_loading = false;
    std::optional<boost::json::object> m_form;
    QVariant m_loadError;

    QString m_name;
    QString m_nameError;
    QString m_description;
    widgets::FormField *m_passwordField;
    widgets::PickedFilePtr m_file;
    QString m_category = QStringLiteral("company");
    std::optional<QString> m_audience;
    qint64 m_folderId = 0;
    bool m_status = true;
    bool m_featured = false;
    bool m_canPreview = true;
    bool m_canDownload = true;
    bool m_busy = false;
    bool m_filled = false;
    QString m_errorText;
};

} // namespace vudar
