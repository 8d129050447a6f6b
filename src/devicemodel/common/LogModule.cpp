#include "logging/Log.h"

XV_DEFINE_LOG_MODULE(KosmCommon);
