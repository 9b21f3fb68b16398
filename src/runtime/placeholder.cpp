#include "runtime/broadcast.h"
#include "runtime/errors.h"
