/*
 * Stores the container's address only; the container must outlive its use.
 */
#include "runtime/container_handle.h"

namespace vudar::rt {

ContainerHandle::ContainerHandle(ProviderContainer &container, QObject *parent)
    : QObject(parent), m_container(&container)
{
}

} // namespace vudar::rt
