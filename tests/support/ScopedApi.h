#pragma once

#include <type_traits>
#include <utility>

namespace TestSupport {

// Puts a fake in the place of an OS wrapper object until the scope ends. A fake usually derives from the real class:
//
//     struct CNoPorts : XVWinApi::CSpoolerApi { BOOL EnumPorts(...) override; } fake;
//     CScopedApi scope(XVWinApi::g_pSpoolerApi, fake);
template <typename Api>
class CScopedApi {
public:
    CScopedApi(Api*& global, std::type_identity_t<Api>& fake)
        : m_global(global), m_previous(std::exchange(global, &fake))
    {}
    CScopedApi(const CScopedApi&) = delete;
    CScopedApi& operator=(const CScopedApi&) = delete;
    ~CScopedApi() { m_global = m_previous; }

private:
    Api*& m_global;
    Api* const m_previous;
};

} // namespace TestSupport
