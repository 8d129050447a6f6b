#pragma once

#include "logging/LogFunction.h"
#include "logging/LogModule.h"
#include "logging/LogSourceFile.h"
#include "logging/QualifiedName.h"
#include "winapi/StartupOrder.h"

#include <new>

// How the libraries log:
//
//     XV_DEFINE_LOG_MODULE(IOUSB);      in one file of the library
//     XV_LOG_SOURCE_FILE(IOUSB);        in each file that logs
//
//     HRESULT CExample::Open(const std::wstring& path)
//     {
//         XV_LOG_FUNCTION(L"path=%s", path);
//         XV_FAIL_IF(path.empty(), E_INVALIDARG, L"No path given");
//         XV_RETURN(Connect(path));
//     }
//
// Formats are wide: %s takes a wide text or string, %S a narrow one. In a function without XV_LOG_FUNCTION the other
// macros write their lines all the same, and results are only returned.

#define XV_DEFINE_LOG_MODULE(Name)                                                                        \
    extern "C" XVLogging::CLogModule g_logModule##Name;                                                   \
    XVLogging::CLogModule g_logModule##Name XV_BUILT_WITH(LogRecords)(#Name, __DATE__, __TIME__, nullptr, \
                                                                      XVLogging::kDefaultPollSeconds)

#define XV_LOG_SOURCE_FILE(Module) XV_LOG_SOURCE_FILE_AS(Module, __FILE__)

// For a file that shares the log settings of another, whose work it does a part of. The module is declared in a
// namespace apart: declared again beside its definition, GCC silently builds it with the ordinary statics, and it is
// gone when the last of them log.
#define XV_LOG_SOURCE_FILE_AS(Module, fileName)                                                       \
    namespace XVLogModules {                                                                          \
    extern "C" XVLogging::CLogModule g_logModule##Module;                                             \
    }                                                                                                 \
    static const XVLogging::CLogSourceFile xvSourceFile XV_BUILT_WITH(LogRecords)(fileName);          \
    static constexpr XVLogging::FileLog xvFileLog{&XVLogModules::g_logModule##Module, &xvSourceFile}; \
    [[maybe_unused]] static constexpr const XVLogging::FileLog& xvLog = xvFileLog

// Writes the entry and exit lines of the enclosing operation. A format and its arguments go into the entry line.
#define XV_LOG_FUNCTION(...) XV_LOG_ENTER(Enter, __VA_ARGS__)

// The same for an operation that answers with a bool, which XV_RETURN then reports.
#define XV_LOG_PREDICATE(...) XV_LOG_ENTER(EnterPredicate, __VA_ARGS__)

#define XV_LOG_ENTER(enter, ...)                                \
    static constexpr auto xvFunctionName = XV_QUALIFIED_NAME(); \
    auto xvLog = XVLogging::enter(xvFileLog, xvFunctionName.data(), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// For a step that a helper carries out for an operation of another class: its lines bear the qualified name of that
// operation, such as L"XVIOStack::CHTTPClient::ReadResponse", whose log they belong to.
#define XV_LOG_OPERATION(name, ...) XV_LOG_ENTER_AS(Enter, name, __VA_ARGS__)

#define XV_LOG_ENTER_AS(enter, name, ...)                     \
    static constexpr std::wstring_view xvFunctionName = name; \
    auto xvLog = XVLogging::enter(xvFileLog, xvFunctionName.data(), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// The qualified name of an operation that has XV_LOG_FUNCTION or XV_LOG_OPERATION, for a %s.
#define XV_FUNCTION_NAME xvFunctionName.data()

#define XV_LOG(flags, ...) XVLogging::Write(xvLog, flags, __LINE__, __VA_ARGS__)
#define XV_LOG_ERROR(...) XV_LOG(XVLogging::LOGF_ERROR, __VA_ARGS__)
#define XV_LOG_WARNING(...) XV_LOG(XVLogging::LOGF_WARNING, __VA_ARGS__)
#define XV_LOG_EXCEPTION(...) XV_LOG(XVLogging::LOGF_EXCEPTION, __VA_ARGS__)
#define XV_LOG_DEBUG(...) XV_LOG(XVLogging::LOGF_DEBUG, __VA_ARGS__)
#define XV_LOG_INFO(level, ...) XV_LOG(XVLogging::LOGF_INFO | (level), __VA_ARGS__)

// Returns a result and has it reported after the exit line.
#define XV_RETURN(hr) return xvLog.Return(hr)

#define XV_RETURN_IF(condition, hr) \
    do {                            \
        if (condition)              \
            XV_RETURN(hr);          \
    } while (false)

#define XV_RETURN_IF_FAILED(call) XV_RETURN_IF(const HRESULT xvResult = (call); FAILED(xvResult), xvResult)

// Writes an error line and returns the result.
#define XV_FAIL(hr, ...)           \
    do {                           \
        XV_LOG_ERROR(__VA_ARGS__); \
        XV_RETURN(hr);             \
    } while (false)

#define XV_FAIL_IF(condition, hr, ...) \
    do {                               \
        if (condition)                 \
            XV_FAIL(hr, __VA_ARGS__);  \
    } while (false)

// The format's arguments may name the call's result as xvResult.
#define XV_FAIL_IF_FAILED(call, ...) \
    XV_FAIL_IF(const HRESULT xvResult = (call); FAILED(xvResult), xvResult, __VA_ARGS__)

// Ends a try block at an interface: a failed allocation gives E_OUTOFMEMORY, any other exception the given result.
#define XV_CATCH_RETURN(hr) XV_CATCH_RETURN_AS(E_OUTOFMEMORY, hr)

// The same for a library that has a code of its own for a failed allocation.
#define XV_CATCH_RETURN_AS(outOfMemory, hr)    \
    catch (const std::bad_alloc&)              \
    {                                          \
        XV_LOG_EXCEPTION(L"Out of memory");    \
        XV_RETURN(outOfMemory);                \
    }                                          \
    catch (...)                                \
    {                                          \
        XV_LOG_EXCEPTION(L"Exception caught"); \
        XV_RETURN(hr);                         \
    }
