#pragma once

#include "core/branch_crm/branch_crm_scope.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::inbox {

// One message photo of the branch CRM, read through the branch client for one scope and one view
// (the view's own copy): the bytes as an image address an Image decodes asynchronously. Nothing
// while the scope is not the live one.
class BranchPhotoSource : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY inputChanged)
    Q_PROPERTY(QVariantMap scope READ scopeMap WRITE setScopeMap NOTIFY inputChanged)
    Q_PROPERTY(QString path MEMBER m_path NOTIFY inputChanged)
    Q_PROPERTY(QString mimeType MEMBER m_mimeType NOTIFY inputChanged)
    // Whose copy: the detail screen or one opening of the viewer.
    Q_PROPERTY(QObject *view MEMBER m_view NOTIFY inputChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY stateChanged)
    // "loading", "ready" or "unavailable".
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)

public:
    explicit BranchPhotoSource(QObject *parent = nullptr);
    ~BranchPhotoSource() override;

    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container);
    QVariantMap scopeMap() const;
    void setScopeMap(const QVariantMap &scope);
    QUrl source() const { return m_source; }
    QString status() const { return m_status; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void inputChanged();
    void stateChanged();

private:
    void restart();

    QPointer<rt::ContainerHandle> m_container;
    std::optional<BranchCrmScope> m_scope;
    QString m_path;
    QString m_mimeType;
    QObject *m_view = nullptr;
    QUrl m_source;
    QString m_status = QStringLiteral("loading");
    std::unique_ptr<rt::ProviderWatcher> m_watcher;
    bool m_complete = false;
};

} // namespace vudar::inbox
