#include "devicemanager/DevNodeCache.h"

#include "devicemanager/Results.h"
#include "devicemanager/SizedRecord.h"
#include "logging/Log.h"
#include "winapi/Handles.h"
#include "winapi/SetupApi.h"

#include <algorithm>

XV_LOG_SOURCE_FILE(DeviceManagerLib);

using XVUtils::ci_wstring;
using XVUtils::CProgressAggregator;
using XVUtils::IProgress;
using XVWinApi::g_pSetupApi;

namespace XVDeviceManager {

namespace {

void DestroySet(HDEVINFO set)
{
    if (!g_pSetupApi->DestroyDeviceInfoList(set))
        XV_LOG_ERROR(L"DestroyDeviceInfoList failed with err = %d", ::GetLastError());
}

ci_wstring ReadPrefix(DEVINST node)
{
    ci_wstring prefix;
    CDevNode(node).GetEnumValue(L"ParentIdPrefix", prefix);
    return prefix;
}

// A node whose key cannot be read (access denied, or gone since the walk began) counts as one without a prefix, so that
// it costs only its own links.
ci_wstring ReadPrefixOrLog(DEVINST node)
{
    ci_wstring prefix;
    const HRESULT hr = CDevNode(node).ReadEnumValue(L"ParentIdPrefix", prefix);
    if (hr == S_OK)
        return prefix;
    if (hr != E_DM_VALUENOTFOUND && hr != E_DM_WRONGDATATYPE)
        XV_LOG_ERROR(L"The ParentIdPrefix of device node %u cannot be read, hr = 0x%08X", node, hr);
    return {};
}

ci_wstring ReadInstancePart(DEVINST node)
{
    ci_wstring part;
    CDevNode(node).GetInstanceIDPart(part);
    return part;
}

// A node whose id cannot be read counts as one without an instance part, and so as nobody's child.
ci_wstring ReadInstancePartOrLog(DEVINST node)
{
    ci_wstring id;
    if (!CDevNode(node).GetDeviceID(id)) {
        XV_LOG_ERROR(L"The instance id of device node %u cannot be read", node);
        return {};
    }
    const size_t last = id.rfind(L'\\');
    return last == ci_wstring::npos ? ci_wstring() : id.substr(last + 1);
}

bool CarriesPrefix(DEVINST node, const ci_wstring& prefix)
{
    return !prefix.empty() && ReadInstancePart(node).starts_with(prefix);
}

} // namespace

CDevNodeCache::CDevNodeCache()
{
    XV_LOG_FUNCTION();
}

CDevNodeCache::~CDevNodeCache()
{
    XV_LOG_FUNCTION();
}

void CDevNodeCache::RefreshMap(DEVINST node, IProgress* progress, bool force)
{
    XV_LOG_FUNCTION();
    const std::scoped_lock childrenLock(m_childrenLock);
    const std::scoped_lock parentLock(m_parentLock);

    CProgressAggregator steps(progress, 2);
    const bool rebuild = force || IsStale(node);
    steps.NextStep();
    if (rebuild)
        Rebuild(steps);
    steps.NextStep();
}

bool CDevNodeCache::GetParent(DEVINST& parent, DEVINST node)
{
    RefreshMap(node, nullptr, false);

    const std::scoped_lock lock(m_parentLock);
    const DEVINST recorded = RecordedParent(node);
    if (recorded != 0)
        parent = recorded;
    return recorded != 0;
}

bool CDevNodeCache::GetChild(DEVINST& child, DEVINST node, IProgress* progress)
{
    RefreshMap(node, progress, false);

    const std::scoped_lock lock(m_childrenLock);
    const auto entry = m_children.find(node);
    if (entry == m_children.end() || entry->second.empty())
        return false;
    child = entry->second.front();
    return true;
}

bool CDevNodeCache::GetSibling(DEVINST& sibling, DEVINST node)
{
    DEVINST parent = 0;
    if (!GetParent(parent, node))
        return false;

    const std::scoped_lock lock(m_childrenLock);
    const auto entry = m_children.find(parent);
    if (entry == m_children.end())
        return false;
    auto position = std::ranges::find(entry->second, node);
    if (position == entry->second.end() || ++position == entry->second.end())
        return false;
    sibling = *position;
    return true;
}

bool CDevNodeCache::IsStale(DEVINST node) const
{
    if (!m_parents.contains(node))
        return true;
    if (const DEVINST parent = RecordedParent(node);
        m_children.contains(parent) && !CarriesPrefix(node, ReadPrefix(parent)))
        return true;

    const ci_wstring prefix = ReadPrefix(node);
    const auto entry = m_children.find(node);
    if (entry == m_children.end())
        return !prefix.empty();
    return entry->second.empty() ||
           !std::ranges::all_of(entry->second, [&](DEVINST child) { return CarriesPrefix(child, prefix); });
}

void CDevNodeCache::Rebuild(IProgress& progress)
{
    CProgressAggregator steps(&progress, 2);
    Forget();

    const XVWinApi::TUniqueResource<HDEVINFO, DestroySet> set(
        g_pSetupApi->GetClassDevs(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PROFILE));
    if (!set)
        return;

    // Maps that lack nodes would pass for fresh ones, so an enumeration that cannot finish leaves none. A node that
    // cannot be read is kept, without links.
    PrefixOwners owners;
    if (!ListNodes(set.get(), owners, steps)) {
        Forget();
        return;
    }
    steps.NextStep();
    LinkNodes(owners, steps);
    steps.NextStep();
}

void CDevNodeCache::Forget()
{
    m_children.clear();
    m_parents.clear();
}

bool CDevNodeCache::ListNodes(HDEVINFO set, PrefixOwners& owners, IProgress& progress)
{
    auto record = SizedRecord<SP_DEVINFO_DATA>();
    DWORD index = 0;
    for (; g_pSetupApi->EnumDeviceInfo(set, index, &record); ++index) {
        progress.Refresh();
        const DEVINST node = record.DevInst;
        m_parents[node] = 0;
        if (ci_wstring prefix = ReadPrefixOrLog(node); !prefix.empty()) {
            m_children.try_emplace(node);
            owners.try_emplace(std::move(prefix), node);
        }
    }
    if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_ITEMS) {
        XV_LOG_ERROR(L"SetupDiEnumDeviceInfo failed at index %u with err = %d", index, error);
        return false;
    }
    return true;
}

void CDevNodeCache::LinkNodes(const PrefixOwners& owners, IProgress& progress)
{
    if (m_parents.empty())
        return;

    CProgressAggregator steps(&progress, static_cast<unsigned>(m_parents.size()));
    for (auto& [node, parent] : m_parents) {
        const ci_wstring part = ReadInstancePartOrLog(node);
        steps.NextStep();
        for (const auto& [prefix, owner] : owners) {
            // A device chooses its own serial number. It must not close a circle, round which walks would never end.
            if (part.starts_with(prefix) && !DescendsFrom(owner, node)) {
                m_children[owner].push_back(node);
                parent = owner;
                break;
            }
        }
    }
}

// A node counts as its own descendant.
bool CDevNodeCache::DescendsFrom(DEVINST node, DEVINST ancestor) const
{
    while (node != 0 && node != ancestor)
        node = RecordedParent(node);
    return node != 0;
}

DEVINST CDevNodeCache::RecordedParent(DEVINST node) const
{
    const auto entry = m_parents.find(node);
    return entry == m_parents.end() ? 0 : entry->second;
}

} // namespace XVDeviceManager
