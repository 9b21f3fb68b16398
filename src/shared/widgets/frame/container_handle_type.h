#pragma once

#include "runtime/container_handle.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace vudar::widgets {

// `required property ContainerHandle container` on the root view and on every page.
struct ContainerHandleForeign {
    Q_GADGET
    QML_FOREIGN(vudar::rt::ContainerHandle)
    QML_NAMED_ELEMENT(ContainerHandle)
    QML_UNCREATABLE("A ContainerHandle is given to pages by the root view.")
};

} // namespace vudar::widgets
