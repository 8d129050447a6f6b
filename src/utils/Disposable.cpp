#include "utils/Disposable.h"

#include "logging/Log.h"
#include "winapi/CriticalSection.h"

#include <set>

namespace XVUtils {

XV_DEFINE_LOG_MODULE(Utils);
XV_LOG_SOURCE_FILE(Utils);

static const char* TypeNameOf(const CDisposable& object)
{
    const char* name = object.GetTypeName();
    return name ? name : "";
}

// Every disposable object that is alive.
class CDisposableSet {
public:
    ~CDisposableSet()
    {
        XV_LOG_FUNCTION();
        const std::scoped_lock lock(m_lock);
        try {
            for (const IDisposable* object : m_objects) {
                if (const auto* counted = dynamic_cast<const CDisposable*>(object))
                    XV_LOG_ERROR(L"%S (%p) remains in object set with ref count of %d", TypeNameOf(*counted), counted,
                                 counted->m_references.load());
                else
                    XV_LOG_ERROR(L"%p remains in object set but could not be cast as CDisposable*", object);
            }
        } catch (...) {
            XV_LOG_EXCEPTION(L"Exception caught in CDisposableSet::~CDisposableSet()");
        }
    }

    void Add(const IDisposable* object)
    {
        const std::scoped_lock lock(m_lock);
        m_objects.insert(object);
    }

    void Remove(const IDisposable* object)
    {
        const std::scoped_lock lock(m_lock);
        m_objects.erase(object);
    }

    size_t Count()
    {
        const std::scoped_lock lock(m_lock);
        return m_objects.size();
    }

private:
    XVWinApi::CCriticalSection m_lock;
    std::set<const IDisposable*> m_objects;
};

static CDisposableSet g_liveObjects XV_BUILT_WITH(LiveObjects);

CDisposable::CDisposable()
{
    g_liveObjects.Add(this);
}

CDisposable::~CDisposable()
{
    g_liveObjects.Remove(this);
}

long CDisposable::AddRefImpl() const
{
    XV_LOG_FUNCTION();
    const long count = ++m_references;
    XV_LOG_INFO(0, L"%S (%p) ref is %d", TypeNameOf(*this), this, count);
    return count;
}

long CDisposable::DisposeImpl() const
{
    XV_LOG_FUNCTION();
    // Once our reference is gone, another thread may delete the object.
    const char* typeName = TypeNameOf(*this);
    const long count = --m_references;
    XV_LOG_INFO(0, L"%S (%p) ref is %d", typeName, this, count);
    if (count == 0 && !m_noDelete)
        delete this;
    return count;
}

size_t CountLiveDisposables()
{
    return g_liveObjects.Count();
}

} // namespace XVUtils
