/*
 * Logs what a stream listener threw, with the text errorMessage() gives, so that delivery can go
 * on.
 */
#include "runtime/broadcast.h"

#include "runtime/async_value.h"

#include <QLoggingCategory>

namespace vudar::rt::detail {

Q_LOGGING_CATEGORY(lcStream, "vudar.runtime.stream")

void reportStreamListenerFailure(const std::exception_ptr &error)
{
    qCCritical(lcStream).noquote() << "A stream listener failed:" << errorMessage(error);
}

} // namespace vudar::rt::detail
