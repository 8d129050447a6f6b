#pragma once

#include "utils/StringUtils.h"

#include <windows.h>

#include <span>
#include <vector>

namespace XVDeviceManager {

// The answer of a spooler function that is asked first for the size and then for the data. The records point into it.
template <typename Record>
class TSpoolerRecords {
public:
    // `call` takes (BYTE* buffer, DWORD size, DWORD* needed, DWORD* count) and answers a BOOL; one that has no count
    // gives a single record. False when there is nothing to read or the reading fails.
    template <typename Call>
    bool Read(Call call)
    {
        m_count = 0;
        DWORD needed = 0;
        DWORD count = 1;
        call(nullptr, DWORD{0}, &needed, &count);
        if (needed == 0)
            return false;

        m_buffer.assign(needed, 0);
        if (!call(m_buffer.data(), needed, &needed, &count))
            return false;
        m_count = count;
        return true;
    }

    std::span<const Record> Records() const { return {reinterpret_cast<const Record*>(m_buffer.data()), m_count}; }

private:
    std::vector<BYTE> m_buffer;
    size_t m_count = 0;
};

// The spooler leaves a text that it does not have null.
using XVUtils::TextOrEmpty;

} // namespace XVDeviceManager
