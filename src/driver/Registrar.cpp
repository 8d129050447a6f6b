/*
 * Reads a registrar script into a tree of entries and applies it below HKEY_CLASSES_ROOT. Run
 * parses the whole script first, then walks the tree with Write for registering or Remove for
 * unregistering, so a syntax error is found before the registry is touched. A registry call that
 * fails ends the walk with its status, and what was done before it stays done.
 */
#include "driver/Registrar.h"

#include "utils/StringUtils.h"
#include "winapi/Handles.h"
#include "winapi/RegistryApi.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace XVWinApi;

namespace {

struct Entry {
    enum class Kind { Key, NoRemove, ForceRemove, Value };

    Kind kind = Kind::Key;
    std::wstring name;
    // For a key this is its default value. Without a text none is written, while an empty text
    // writes an empty string.
    std::optional<std::wstring> text;
    std::vector<Entry> children;
};

class CScriptParser {
public:
    CScriptParser(std::wstring_view script, const CRegistrar::Variables& variables)
        : m_rest(script), m_variables(variables)
    {}

    bool ParseScript(std::vector<Entry>& entries)
    {
        return Accept(L"HKCR") && Accept(L"{") && ParseBlock(entries) && Peek().empty();
    }

private:
    // The opening bracket has already been taken. A script that ends too early stops the loop,
    // because ParseEntry then finds no name.
    bool ParseBlock(std::vector<Entry>& entries)
    {
        while (!Accept(L"}"))
            if (!ParseEntry(entries.emplace_back()))
                return false;
        return true;
    }

    bool ParseEntry(Entry& entry)
    {
        // Peek keeps the quotes, so a key called val can still be written in quotes without being
        // taken for the keyword.
        if (Accept(L"NoRemove"))
            entry.kind = Entry::Kind::NoRemove;
        else if (Accept(L"ForceRemove"))
            entry.kind = Entry::Kind::ForceRemove;
        else if (Accept(L"val"))
            entry.kind = Entry::Kind::Value;

        entry.name = Take();
        if (entry.name.empty())
            return false;
        if (Accept(L"=")) {
            if (!Accept(L"s"))
                return false;
            entry.text = Take();
        }
        if (entry.kind == Entry::Kind::Value)
            return entry.text.has_value();
        return !Accept(L"{") || ParseBlock(entry.children);
    }

    // The next word, with its quotes if it has any; empty at the end of the script, or of its sense.
    std::wstring_view Peek()
    {
        constexpr std::wstring_view kBlanks = L" \t\r\n";
        m_rest.remove_prefix(std::min(m_rest.find_first_not_of(kBlanks), m_rest.size()));
        // A quoted word runs to its closing quote: 'a b' gives five characters. Without a closing
        // quote, npos + 1 wraps to 0 and the word is empty, as at the end of the script.
        return m_rest.substr(0, m_rest.starts_with(L'\'') ? m_rest.find(L'\'', 1) + 1 : m_rest.find_first_of(kBlanks));
    }

    bool Accept(std::wstring_view word)
    {
        if (Peek() != word)
            return false;
        m_rest.remove_prefix(word.size());
        return true;
    }

    // Variables are replaced only now, so that a quote or a blank in a path is never taken for part of the script.
    std::wstring Take()
    {
        const std::wstring_view word = Peek();
        m_rest.remove_prefix(word.size());
        std::wstring text(word.starts_with(L'\'') ? word.substr(1, word.size() - 2) : word);
        for (const auto& [name, value] : m_variables)
            text = XVUtils::CStringUtils::ReplaceAll(text, L"%" + name + L"%", value);
        return text;
    }

    // The parser copies neither script nor variables, so both must outlive it; Run uses it within
    // one expression.
    std::wstring_view m_rest;
    const CRegistrar::Variables& m_variables;
};

LSTATUS IgnoreMissing(LSTATUS status)
{
    // What is already gone counts as removed, so unregistering twice succeeds, and a first
    // registration can clear a ForceRemove key that is not there yet.
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LSTATUS DeleteTree(HKEY parent, const std::wstring& name)
{
    return IgnoreMissing(::RegDeleteTreeW(parent, name.c_str()));
}

LSTATUS SetText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    // The size is in bytes and includes the terminating null: three characters make 8 bytes.
    return g_pRegistryApi->SetValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

using Action = LSTATUS(HKEY parent, const Entry& entry);

LSTATUS ForEach(HKEY parent, const std::vector<Entry>& entries, Action action)
{
    for (const Entry& entry : entries)
        if (const LSTATUS status = action(parent, entry); status != ERROR_SUCCESS)
            return status;
    return ERROR_SUCCESS;
}

LSTATUS Write(HKEY parent, const Entry& entry)
{
    if (entry.kind == Entry::Kind::Value)
        return SetText(parent, entry.name.c_str(), entry.text.value_or(L""));

    // The old tree must go before CreateKey, which would otherwise open the existing key with its
    // old contents.
    LSTATUS status = entry.kind == Entry::Kind::ForceRemove ? DeleteTree(parent, entry.name) : ERROR_SUCCESS;
    UniqueRegKey key;
    if (status == ERROR_SUCCESS)
        status = g_pRegistryApi->CreateKey(parent, entry.name.c_str(), REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                           key.put(), nullptr);
    if (status == ERROR_SUCCESS && entry.text)
        status = SetText(key.get(), nullptr, *entry.text);
    return status == ERROR_SUCCESS ? ForEach(key.get(), entry.children, Write) : status;
}

LSTATUS Remove(HKEY parent, const Entry& entry)
{
    if (entry.kind == Entry::Kind::Value)
        return IgnoreMissing(g_pRegistryApi->DeleteValue(parent, entry.name.c_str()));
    if (entry.kind == Entry::Kind::ForceRemove)
        return DeleteTree(parent, entry.name);

    UniqueRegKey key;
    LSTATUS status = g_pRegistryApi->OpenKey(parent, entry.name.c_str(), KEY_READ | KEY_WRITE, key.put());
    if (status != ERROR_SUCCESS)
        return IgnoreMissing(status);
    // Children go first, so that the count below sees only keys that this script did not remove.
    status = ForEach(key.get(), entry.children, Remove);
    if (status != ERROR_SUCCESS || entry.kind == Entry::Kind::NoRemove)
        return status;

    DWORD subKeys = 0;
    status = g_pRegistryApi->QueryInfoKey(key.get(), &subKeys, nullptr, nullptr, nullptr, nullptr);
    // Only subkeys hold the key back; values left in it go with it.
    return status == ERROR_SUCCESS && subKeys == 0 ? g_pRegistryApi->DeleteKey(parent, entry.name.c_str()) : status;
}

HRESULT Run(std::wstring_view script, const CRegistrar::Variables& variables, Action action)
{
    std::vector<Entry> entries;
    if (!CScriptParser(script, variables).ParseScript(entries))
        return DISP_E_EXCEPTION;
    const LSTATUS status = ForEach(HKEY_CLASSES_ROOT, entries, action);
    return HRESULT_FROM_WIN32(status);
}

} // namespace

HRESULT CRegistrar::Register(std::wstring_view script) const
{
    return Run(script, m_variables, Write);
}

HRESULT CRegistrar::Unregister(std::wstring_view script) const
{
    return Run(script, m_variables, Remove);
}
