#pragma once

#include <windows.h>

namespace XVLogging {

// What kind of line it is. The same bits in the "LogCategories" setting say which kinds are written.
constexpr DWORD LOGF_LEVEL_MASK = 0xF;
constexpr DWORD LOGF_INFO = 0x10;
constexpr DWORD LOGF_EXCEPTION = 0x20;
constexpr DWORD LOGF_WARNING = 0x40;
constexpr DWORD LOGF_ERROR = 0x80;
constexpr DWORD LOGF_STATUS = 0x100;
constexpr DWORD LOGF_DEBUG = 0x200;
constexpr DWORD LOGF_ENTRY = 0x400;
constexpr DWORD LOGF_EXIT = 0x800;
constexpr DWORD LOGF_MODULE_MASK = 0xF000;
constexpr DWORD LOGF_LOCK = 0x2000000;
constexpr DWORD LOGF_IP = 0x4000000;
constexpr DWORD LOGF_DEBUGGER = 0x8000000;
constexpr DWORD LOGF_RETURN = 0x10000000;
constexpr DWORD LOGF_STARS = 0x20000000;
constexpr DWORD LOGF_PLUS = 0x40000000;

// In the root key's "LogCategories": each module creates its own key, which shows what there is to configure.
constexpr DWORD LOGCAT_CREATE_MODULE_KEY = 0x1000000;

// The "LogOptions" setting.
constexpr DWORD LOGOPT_SIZE_LIMIT_MASK = 0xFFFF; // in KB, 0 for no limit
constexpr DWORD LOGOPT_CREATE_NEW = 0x10000;
constexpr DWORD LOGOPT_TEMP_FILE = 0x20000;
constexpr DWORD LOGOPT_DEBUGGER = 0x80000;
constexpr DWORD LOGOPT_MODULE_LIST = 0x100000;
constexpr DWORD LOGOPT_INDENT = 0x200000;
constexpr DWORD LOGOPT_DURATION = 0x400000;
constexpr DWORD LOGOPT_COMPACT = 0x800000;
constexpr DWORD LOGOPT_DATE = 0x1000000;
constexpr DWORD LOGOPT_TIME = 0x2000000;
constexpr DWORD LOGOPT_PID = 0x4000000;
constexpr DWORD LOGOPT_TID = 0x8000000;
constexpr DWORD LOGOPT_DELTA = 0x10000000;
constexpr DWORD LOGOPT_COUNTER = 0x20000000;

} // namespace XVLogging
