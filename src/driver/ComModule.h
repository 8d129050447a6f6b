#pragma once

#include <windows.h>

// The DLL as a COM server of the one scanner class. Any thread may call.
class CComModule {
public:
    static void Init(HINSTANCE instance);

    // Every scanner object, every reference to the class factory and every LockServer holds one lock.
    static void Lock();
    static void Unlock();
    static bool IsLocked();

    static HRESULT GetClassObject(REFCLSID classId, REFIID iid, void** object);

    // For the whole machine: the registrar script, then the type library. A failure is not rolled back.
    static HRESULT RegisterServer();
    static HRESULT UnregisterServer();
};
