#pragma once

// The logging library needs Windows. Elsewhere the pipeline is silent.
#ifdef _WIN32
#include "logging/Log.h"
#else
#define XV_DEFINE_LOG_MODULE(Name) static_assert(true)
#define XV_LOG_SOURCE_FILE(Module) static_assert(true)
#define XV_LOG_FUNCTION(...) static_cast<void>(0)
#define XV_LOG_INFO(...) static_cast<void>(0)
#endif
