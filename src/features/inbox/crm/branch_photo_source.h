#pragma once

#include "core/branch_crm/branch_crm_scope.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::inbox {

// One message photo of the branch CRM, read through the branch client for one scope and one view
// (the view's own copy): the bytes as an image address an Image decodes asynchronously. Nothing
// while the scope is not the live one.
class BranchPhotoSource : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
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

    QVariantMap scopeMap() const;
    void setScopeMap(const QVariantMap &scope);
    QUrl source() const { return m_source; }
    QString status() const { return m_status; }

signals:
    void inputChanged();
    void stateChanged();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;

    std::optional<BranchCrmScope> m_scope;
    QString m_path;
    QString m_mimeType;
    QObject *m_view = nullptr;
    QUrl m_source;
    QString m_status = QStringLiteral("loading");
};

} // namespace vudar::inbox
