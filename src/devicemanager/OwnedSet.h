#pragma once

#include "devicemanager/Results.h"

#include <memory>
#include <vector>

namespace XVDeviceManager {

// Owns objects that clients know by their address and give back by it.
template <typename T>
class TOwnedSet {
public:
    T* Add(std::unique_ptr<T> object) { return m_objects.emplace_back(std::move(object)).get(); }

    // E_DM_INVALIDARG for an object that is not in the set.
    HRESULT Delete(const T* object)
    {
        const bool found = std::erase_if(m_objects, [object](const auto& owned) { return owned.get() == object; }) != 0;
        return found ? S_OK : E_DM_INVALIDARG;
    }

    void Clear() { m_objects.clear(); }

private:
    std::vector<std::unique_ptr<T>> m_objects;
};

} // namespace XVDeviceManager
