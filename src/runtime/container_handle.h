#pragma once

#include <QObject>

namespace vudar::rt {

class ProviderContainer;

// How a screen's state object reaches the provider container: the root view is given this
// handle and passes it on to each page as a `required property`; the page hands it to its state
// object, which reads, watches and listens through container(). Nothing global holds the
// container, so every screen works with the container of the view it is shown in.
//
// Only the owner of the container makes one (QML cannot), and destroys it before the container.
// A state object keeps a QPointer to the handle and drops its watcher when the handle goes
// (QObject::destroyed), since views may be torn down after their container.
class ContainerHandle : public QObject {
    Q_OBJECT

public:
    explicit ContainerHandle(ProviderContainer &container, QObject *parent = nullptr);

    ProviderContainer &container() const { return *m_container; }

private:
    ProviderContainer *m_container;
};

} // namespace vudar::rt
