#pragma once

#include "devicemanager/Results.h"
#include "logging/Log.h"

// XV_CATCH_RETURN for this library, which has a code of its own for a failed allocation.
#define XV_DM_CATCH_RETURN(hr) XV_CATCH_RETURN_AS(E_DM_OUTOFMEMORY, hr)
