#pragma once

#include "logging/Platform.h"

#include <memory>

namespace XVLogging {

// One module's hold on a named block that all the log modules of this DLL in this process share. Nobody waits longer
// than 50 ms for a block: logging loses a line sooner than it holds up a scan.
class CSharedMemBlockBase {
protected:
    // Maps the block and leaves it locked, or gives null. A block that did not exist before is all zeros.
    void* Open(const wchar_t* stem, DWORD size);

    // The mapped block, or null when it is not open or its mutex is not had in time.
    void* Lock();
    void Unlock();

    void* GetView() const { return m_view.get(); }

    // Leaves the block mapped for the rest of the process.
    void Abandon() { m_view.release(); }

private:
    bool TakeMutex();

    PlainHandle m_mutex;
    PlainHandle m_mapping;
    XVWinApi::TUniqueResource<void*, ::UnmapViewOfFile> m_view;
};

// A block with a Record, built by the first module that opens it and destroyed by the last one.
template <typename Record>
class TSharedMemBlock : private CSharedMemBlockBase {
    struct Unlocker {
        void operator()(Record*) const { block->Unlock(); }
        TSharedMemBlock* block;
    };

public:
    using Locked = std::unique_ptr<Record, Unlocker>;

    explicit TSharedMemBlock(const wchar_t* stem)
    {
        if (auto* layout = static_cast<Layout*>(Open(stem, sizeof(Layout)))) {
            if (layout->references++ == 0)
                layout->record = new Record;
            Unlock();
        }
    }

    ~TSharedMemBlock()
    {
        auto* layout = static_cast<Layout*>(CSharedMemBlockBase::Lock());
        if (!layout) {
            Abandon();
            return;
        }
        if (--layout->references == 0)
            delete layout->record;
        Unlock();
    }

    // The record for as long as the result lives, or null.
    Locked Lock() { return Locked(CSharedMemBlockBase::Lock() ? &Unguarded() : nullptr, Unlocker{this}); }

    // For members that have a lock of their own. The block must be open.
    Record& Unguarded() const { return *static_cast<Layout*>(GetView())->record; }

private:
    // Each module sees the block at another address, so a record that holds pointers cannot lie in the block itself.
    struct Layout {
        LONG references;
        Record* record;
    };
};

} // namespace XVLogging
