#pragma once

#include "devicemanager/Results.h"
#include "logging/Log.h"

// XV_CATCH_RETURN for this library, which has a code of its own for a failed allocation.
#define XV_DM_CATCH_RETURN(hr)                 \
    catch (const std::bad_alloc&)              \
    {                                          \
        XV_LOG_EXCEPTION(L"Out of memory");    \
        XV_RETURN(E_DM_OUTOFMEMORY);           \
    }                                          \
    catch (...)                                \
    {                                          \
        XV_LOG_EXCEPTION(L"Exception caught"); \
        XV_RETURN(hr);                         \
    }
