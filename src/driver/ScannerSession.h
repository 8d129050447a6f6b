#pragma once

#include "driver/ScannerLock2.h"

#include <cstdint>
#include <map>

// What stands behind a session handle: one record for each device index that is open in the process, shared by all its
// opens, and the table of these records. Any thread may call the static operations. A record outlives its last close
// for as long as a call still holds it.
template <typename State>
class CScannerSession {
public:
    using Ptr = std::shared_ptr<CScannerSession>;

    CScannerSession(const CLog2* log, const std::wstring& deviceIndex)
        : m_Lock(log, deviceIndex), m_szDeviceIndex(deviceIndex)
    {}
    virtual ~CScannerSession() = default;

    static Ptr OpenSession(const CLog2* log, const std::wstring& deviceIndex, LONG* sessionCount)
    {
        const CAutoCriticalSection lock(s_csTable);
        Ptr session = FindSessionByDeviceIndex(deviceIndex);
        if (!session) {
            session = std::make_shared<CScannerSession>(log, deviceIndex);
            session->m_dwHandle = UnusedHandleNear(session.get());
            s_table.emplace(deviceIndex, session.get());
            session->m_self = session;
        }
        ++session->m_lRefCount;
        if (sessionCount)
            *sessionCount = session->m_lRefCount;
        return session;
    }

    // The last close gives up the scanner lock and takes the record out of the table. False for a record that is not
    // open.
    static bool CloseSession(const Ptr& session, LONG* remainingCount)
    {
        const CAutoCriticalSection lock(s_csTable);
        if (!session || session->m_dwSignature != kSignature)
            return false;

        if (--session->m_lRefCount == 0) {
            while (session->m_Lock.IsLocked() && session->m_Lock.Unlock() == 1)
                continue;
            s_table.erase(session->m_szDeviceIndex);
            session->m_dwSignature = 0;
            session->m_self.reset();
        }
        if (remainingCount)
            *remainingCount = session->m_lRefCount;
        return true;
    }

    // The first open record for which `matches` holds, or null.
    template <typename Predicate>
    static Ptr FindSession(Predicate matches)
    {
        const CAutoCriticalSection lock(s_csTable);
        for (const auto& [deviceIndex, session] : s_table)
            if (matches(*session))
                return session->m_self;
        return nullptr;
    }

    static Ptr FindSessionByHandle(DWORD handle)
    {
        return FindSession([handle](const CScannerSession& session) { return session.m_dwHandle == handle; });
    }

    static Ptr FindSessionByDeviceIndex(const std::wstring& deviceIndex)
    {
        const CAutoCriticalSection lock(s_csTable);
        const auto entry = s_table.find(deviceIndex);
        return entry == s_table.end() ? nullptr : entry->second->m_self;
    }

    DWORD Handle() const { return m_dwHandle; }

    State m_State{};
    CScannerLock2 m_Lock;

private:
    static constexpr DWORD kSignature = 0xF1E2D3C4;

    // The record's address. At 64 bits that is only its low half, which may be 0 or another record's.
    static DWORD UnusedHandleNear(const CScannerSession* session)
    {
        auto handle = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(session));
        while (handle == 0 || FindSessionByHandle(handle))
            ++handle;
        return handle;
    }

    LONG m_lRefCount = 0;
    DWORD m_dwHandle = 0;
    DWORD m_dwSignature = kSignature;
    const std::wstring m_szDeviceIndex;

    // An open record owns itself. If the table did, a process that ends with a session open would have it call the
    // front end's sink while the modules are being torn down.
    Ptr m_self;

    static inline CCriticalSection2 s_csTable;
    static inline std::map<std::wstring, CScannerSession*> s_table;
};
