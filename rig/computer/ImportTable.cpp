#include "rig/computer/ImportTable.h"

#include <stdexcept>

namespace Rig {

namespace {

template <typename T>
T* At(HMODULE module, ULONG_PTR offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

void Overwrite(void** slot, void* address)
{
    // The table may share its page with code that another thread is running.
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof(*slot), PAGE_EXECUTE_READWRITE, &protection))
        throw std::runtime_error("the import table cannot be written");
    *slot = address;
    VirtualProtect(slot, sizeof(*slot), protection, &protection);
}

} // namespace

void RewriteImports(HMODULE module, const ImportRewriter& rewrite)
{
    const auto* headers = At<IMAGE_NT_HEADERS>(module, At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    if (imports == 0)
        return;

    for (const auto* library = At<IMAGE_IMPORT_DESCRIPTOR>(module, imports); library->Name != 0; ++library) {
        const auto* entry = At<IMAGE_THUNK_DATA>(module, library->OriginalFirstThunk);
        for (auto* slot = At<void*>(module, library->FirstThunk); entry->u1.AddressOfData != 0; ++entry, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(entry->u1.Ordinal))
                continue;
            const char* name = At<char>(module, entry->u1.AddressOfData + offsetof(IMAGE_IMPORT_BY_NAME, Name));
            if (void* address = rewrite(name, *slot); address != *slot)
                Overwrite(slot, address);
        }
    }
}

} // namespace Rig
