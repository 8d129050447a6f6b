#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <string_view>

// Carries out a registrar script, as far as this server's needs the language. Its words stand between blanks:
//
//     script: HKCR { entry... }
//     entry:  [NoRemove | ForceRemove] NAME [= s 'TEXT'] [{ entry... }]
//             val NAME = s 'TEXT'
//
// %Variable% in a text is replaced. A script that cannot be read gives DISP_E_EXCEPTION and changes nothing.
class CRegistrar {
public:
    using Variables = std::map<std::wstring, std::wstring>;

    explicit CRegistrar(Variables variables) : m_variables(std::move(variables)) {}

    // A ForceRemove key is removed whole before it is written.
    HRESULT Register(std::wstring_view script) const;

    // A ForceRemove key is removed whole, a NoRemove key never, and any other unless somebody else has keys below it.
    HRESULT Unregister(std::wstring_view script) const;

private:
    const Variables m_variables;
};
