#pragma once

#include <windows.h>

#include <oleauto.h>

#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The two forms in which bytes cross to the network communicator and back.
namespace XVIOStack {

// Replaces what the VARIANT holds by a copy of the bytes. Throws std::bad_alloc.
inline void SetByteArray(VARIANT& variant, std::span<const BYTE> bytes)
{
    ::VariantClear(&variant);
    variant.parray = ::SafeArrayCreateVector(VT_I1, 0, static_cast<ULONG>(bytes.size()));
    if (!variant.parray)
        throw std::bad_alloc();
    variant.vt = VT_ARRAY | VT_I1;
    std::ranges::copy(bytes, static_cast<BYTE*>(variant.parray->pvData));
}

// The bytes, which stay the VARIANT's; nothing unless it holds a one-dimensional array of them.
inline std::optional<std::span<const BYTE>> GetByteArray(const VARIANT& variant)
{
    if ((variant.vt != (VT_ARRAY | VT_I1) && variant.vt != (VT_ARRAY | VT_UI1)) || !variant.parray)
        return std::nullopt;
    const SAFEARRAY& array = *variant.parray;
    const ULONG count = array.rgsabound[0].cElements;
    if (array.cDims != 1 || array.cbElements != 1 || (count > 0 && !array.pvData))
        return std::nullopt;
    return std::span(static_cast<const BYTE*>(array.pvData), count);
}

// One character for each byte, by sign extension.
inline std::wstring BytesToCharacters(std::string_view bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The low byte of each character.
inline std::string CharactersToBytes(std::wstring_view characters)
{
    return {characters.begin(), characters.end()};
}

} // namespace XVIOStack
