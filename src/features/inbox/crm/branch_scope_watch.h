#pragma once

#include "core/branch_crm/branch_crm_scope.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::inbox {

// Whether a view opened in a branch scope may still show it: true until the live scope first
// differs, then false for good.
class BranchScopeWatch : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vudar::rt::ContainerHandle *container MEMBER m_container NOTIFY changed)
    Q_PROPERTY(QVariantMap scope READ scopeMap WRITE setScopeMap NOTIFY changed)
    Q_PROPERTY(bool current READ current NOTIFY changed)

public:
    explicit BranchScopeWatch(QObject *parent = nullptr) : QObject(parent) {}
    QVariantMap scopeMap() const;
    void setScopeMap(const QVariantMap &scope);
    bool current() const { return m_watcher && !m_closed; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

private:
    QPointer<rt::ContainerHandle> m_container;
    std::optional<BranchCrmScope> m_scope;
    std::unique_ptr<rt::ProviderWatcher> m_watcher;
    bool m_closed = false;
};

} // namespace vudar::inbox
