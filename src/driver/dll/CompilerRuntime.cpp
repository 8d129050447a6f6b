// The compiler's run-time library is made for programs. In a DLL it leaves its reserve for exceptions behind at each
// unloading, and its thread library adds a TLS slot, its mutexes, and two handles for each thread that has called in.
// So the DLL gives the reserve back, and has the few thread functions that the run-time library calls for its local
// statics and its exceptions. They are fit for nothing else, std::mutex included.

#include "winapi/StartupOrder.h"

#include <windows.h>

#include <pthread.h>

#include <cerrno>

namespace __gnu_cxx {
void __freeres() noexcept;
} // namespace __gnu_cxx

namespace {

// The run-time library holds its mutexes briefly and never two at once, so one lock stands for all of them.
SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_condition = CONDITION_VARIABLE_INIT;
// It may initialise something once while it holds a mutex, but takes no mutex while it does so.
SRWLOCK g_onceLock = SRWLOCK_INIT;

// It has one key, for the exceptions that a thread is handling. Unlike a TLS slot, an FLS slot has its values
// destroyed: each at the end of its thread, and the rest when the slot is freed.
DWORD g_slot = FLS_OUT_OF_INDEXES;
void (*g_destroyValue)(void*) = nullptr;

void WINAPI DestroyValue(void* value)
{
    if (value)
        g_destroyValue(value);
}

struct RuntimeRelease {
    ~RuntimeRelease()
    {
        if (g_slot != FLS_OUT_OF_INDEXES)
            ::FlsFree(g_slot);
        __gnu_cxx::__freeres();
    }
};

RuntimeRelease g_release XV_BUILT_WITH(CompilerRuntime);

} // namespace

int pthread_mutex_init(pthread_mutex_t*, const pthread_mutexattr_t*)
{
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t*)
{
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t*)
{
    ::AcquireSRWLockExclusive(&g_lock);
    return 0;
}

int pthread_mutex_unlock(pthread_mutex_t*)
{
    ::ReleaseSRWLockExclusive(&g_lock);
    return 0;
}

int pthread_cond_wait(pthread_cond_t*, pthread_mutex_t*)
{
    return ::SleepConditionVariableSRW(&g_condition, &g_lock, INFINITE, 0) ? 0 : EINVAL;
}

int pthread_cond_broadcast(pthread_cond_t*)
{
    ::WakeAllConditionVariable(&g_condition);
    return 0;
}

int pthread_once(pthread_once_t* done, void (*initialize)())
{
    ::AcquireSRWLockExclusive(&g_onceLock);
    if (!*done)
        initialize();
    *done = TRUE;
    ::ReleaseSRWLockExclusive(&g_onceLock);
    return 0;
}

int pthread_key_create(pthread_key_t* key, void (*destroyValue)(void*))
{
    if (g_slot != FLS_OUT_OF_INDEXES)
        return EAGAIN;
    g_destroyValue = destroyValue;
    *key = g_slot = ::FlsAlloc(DestroyValue);
    return g_slot != FLS_OUT_OF_INDEXES ? 0 : EAGAIN;
}

// A handler may still want the last error of the call that made it throw.
void* pthread_getspecific(pthread_key_t key)
{
    const DWORD error = ::GetLastError();
    void* const value = ::FlsGetValue(key);
    ::SetLastError(error);
    return value;
}

int pthread_setspecific(pthread_key_t key, const void* value)
{
    return ::FlsSetValue(key, const_cast<void*>(value)) ? 0 : EINVAL;
}
