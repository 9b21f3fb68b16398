/*
 * Sorts a caught error by its type to decide which exception travels on.
 */
#include "write_guard.h"

namespace vudar::widgets {

void rethrowAsWriteFailure(std::exception_ptr error, const ApiFailure &failure)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &) {
        // A bare throw passes on the same exception object, so nothing it carries is lost.
        throw;
    } catch (...) {
        throw failure;
    }
}

} // namespace vudar::widgets
