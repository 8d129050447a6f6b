// The built DLL as a file: what it exports, imports and carries, and what it leaves in the registry.

#include "driver/Registrar.h"
#include "driver/ScannerApi.h"
#include "rig/frontend/DriverModule.h"
#include "tests/support/RegistryWrites.h"
#include "tests/support/Sandbox.h"
#include "winapi/Com.h"
#include "winapi/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace XVWinApi;

namespace {

// Stands in for a text that cannot be read, so that a comparison fails with a readable message.
constexpr wchar_t kMissing[] = L"(missing)";

// StringFromGUID2 writes 38 characters, braces included, and a null, so 40 are enough.
std::wstring GuidText(const GUID& guid)
{
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, std::size(text));
    return text;
}

// Reads the key's default value when no name is given. The size is in bytes, not characters. An
// error of whatever kind gives kMissing, which covers an absent key, a value that is not REG_SZ
// and a text too long for the buffer.
std::wstring ClassesValue(const std::wstring& key, const wchar_t* name = nullptr)
{
    wchar_t text[MAX_PATH] = {};
    DWORD size = sizeof(text);
    return RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) ? kMissing : text;
}

bool ClassesHas(const std::wstring& key)
{
    UniqueRegKey opened;
    return RegOpenKeyW(HKEY_CLASSES_ROOT, key.c_str(), opened.put()) == ERROR_SUCCESS;
}

// MEMBERID_NIL asks for the name of the type itself rather than that of a member.
std::wstring NameOf(ITypeInfo& type)
{
    UniqueBstr name;
    type.GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr);
    return FromBstr(name.get());
}

// The structure belongs to the type info and has to be given back, so it is copied first. Use only
// the plain numbers in the copy; its pointers lead to memory that has been released.
TYPEATTR AttributesOf(ITypeInfo& type)
{
    TYPEATTR* attributes = nullptr;
    type.GetTypeAttr(&attributes);
    const TYPEATTR copy = *attributes;
    type.ReleaseTypeAttr(attributes);
    return copy;
}

class Dll : public testing::Test {
protected:
    // The tests read the loaded image, so none of them can run without it.
    void SetUp() override { ASSERT_TRUE(module); }

    // Turns an address from the PE headers, which counts from the start of the image, into a
    // pointer. This works because a module handle is the address at which the image is loaded.
    template <typename T>
    const T* At(DWORD address) const
    {
        return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module.get()) + address);
    }

    // Goes from the DOS header at address 0, by its e_lfanew, to the NT headers, and from there to
    // the data directory with the given index.
    template <typename T>
    const T* Directory(int entry) const
    {
        return At<T>(At<IMAGE_NT_HEADERS>(At<IMAGE_DOS_HEADER>(0)->e_lfanew)
                         ->OptionalHeader.DataDirectory[entry]
                         .VirtualAddress);
    }

    // For exports that take no arguments and return an HRESULT. The name has to be one that the
    // DLL exports, since the address found is called straight away.
    HRESULT Call(const char* name) const
    {
        return reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
            reinterpret_cast<void*>(GetProcAddress(module.get(), name)))();
    }

    // Has to stay declared before module, which is loaded from it.
    const std::wstring path = Rig::CDriverModule::Path();
    const TUniqueResource<HMODULE, ::FreeLibrary> module{LoadLibraryW(path.c_str())};
};

} // namespace

TEST_F(Dll, ExportsFivePlainNames)
{
    const auto* exports = Directory<IMAGE_EXPORT_DIRECTORY>(IMAGE_DIRECTORY_ENTRY_EXPORT);
    std::vector<std::string> names;
    // AddressOfNames leads to an array of addresses, each of which leads to a name. The table is
    // sorted by name, hence the alphabetical list below.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.emplace_back(At<char>(At<DWORD>(exports->AddressOfNames)[i]));
    EXPECT_EQ(names, (std::vector<std::string>{"Create_KOSM_Scan_JobFactory", "DllCanUnloadNow", "DllGetClassObject",
                                               "DllRegisterServer", "DllUnregisterServer"}));
    // A function can also be exported by number alone, without a name. A total equal to the number
    // of names rules that out.
    EXPECT_EQ(exports->NumberOfFunctions, 5u);
}

TEST_F(Dll, ImportsOnlyWhatWindowsHas)
{
    const std::set<std::wstring> windows = {
        L"advapi32.dll", L"cfgmgr32.dll", L"crypt32.dll", L"iphlpapi.dll", L"kernel32.dll", L"msvcrt.dll",
        L"ole32.dll",    L"oleaut32.dll", L"psapi.dll",   L"secur32.dll",  L"setupapi.dll", L"shell32.dll",
        L"shlwapi.dll",  L"user32.dll",   L"version.dll", L"winspool.drv", L"ws2_32.dll"};
    // A descriptor whose Name is 0 ends the table. The names are put in lower case first, because
    // their case carries no meaning on Windows while the set compares exactly.
    for (const auto* import = Directory<IMAGE_IMPORT_DESCRIPTOR>(IMAGE_DIRECTORY_ENTRY_IMPORT); import->Name; ++import)
        EXPECT_TRUE(windows.contains(ToLower(Widen(At<char>(import->Name), CP_ACP)))) << At<char>(import->Name);
}

TEST_F(Dll, CarriesItsNameAndItsTypeLibrary)
{
    wchar_t name[16] = {};
    LoadStringW(module.get(), 100, name, std::size(name));
    EXPECT_STREQ(name, L"driver");

    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library from the DLL without registering it.
    ASSERT_HRESULT_SUCCEEDED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.put()));
    std::map<std::wstring, ComPtr<ITypeInfo>> types;
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        ComPtr<ITypeInfo> type;
        library->GetTypeInfo(i, type.put());
        types[NameOf(*type)] = type;
    }

    // The interfaces in the order in which the class lists them, each with its number of
    // functions. A reordered or extended interface fails here.
    const std::pair<const wchar_t*, int> interfaces[] = {
        {L"IScanner", 17},          {L"IADF", 3},         {L"IADF2", 4},   {L"IADF3", 5},       {L"IHWProperty", 2},
        {L"ILampInstantWarmup", 2}, {L"ICompression", 4}, {L"IResCCD", 1}, {L"IStiHandler", 7}, {L"IEventNotify", 4}};
    ITypeInfo& coclass = *types.at(L"scanner");
    // The loop below uses one index for both lists, so their lengths have to agree before it
    // starts.
    ASSERT_EQ(AttributesOf(coclass).cImplTypes, std::size(interfaces));
    for (UINT i = 0; i < std::size(interfaces); ++i) {
        HREFTYPE reference = 0;
        ComPtr<ITypeInfo> type;
        // An implemented interface is reached in two steps: its index gives a reference, and the
        // reference gives its type info.
        coclass.GetRefTypeOfImplType(i, &reference);
        ASSERT_HRESULT_SUCCEEDED(coclass.GetRefTypeInfo(reference, type.put()));
        EXPECT_EQ(NameOf(*type), interfaces[i].first);
        EXPECT_EQ(AttributesOf(*type).cFuncs, interfaces[i].second) << interfaces[i].first;
    }

    // Looks the methods up by member id, so the test notices when an id comes to mean another
    // method.
    for (const auto& [type, id, method] : {std::tuple{L"IScanner", 0x60010010, L"ReadScanEx"},
                                           {L"IADF2", 0x60020000, L"GetADF2Capabilities"},
                                           {L"IADF3", 0x60030004, L"ADFEndJob"},
                                           {L"IEventCallback", 0x60010000, L"EventCallback"}}) {
        UniqueBstr found;
        types.at(type)->GetDocumentation(id, found.put(), nullptr, nullptr, nullptr);
        EXPECT_EQ(FromBstr(found.get()), method);
    }

    // Callers and driver share these records as raw memory, so a changed size would break a caller
    // built with the former layout.
    for (const auto& [type, size] : {std::pair{L"SCANNER_CAPABILITIES", 124u},
                                     {L"SCANNER_PARAMETERS", 84u},
                                     {L"TONEMAP_PARAMETERS", 8u},
                                     {L"BUFFER_INFO", 52u},
                                     {L"ADF_CAPABILITIES", 116u},
                                     {L"ADF2_CAPABILITIES", 188u},
                                     {L"ADF3_CAPABILITIES", 192u},
                                     {L"COMPRESSION_CAPABILITIES", 64u},
                                     {L"RESCCD_CAPABILITIES", 524u},
                                     {L"STI_EVENT_INFO", 528u},
                                     {L"EVENT_CAPABILITIES", 48u},
                                     {L"VOREL_EVENT", 4u}})
        EXPECT_EQ(AttributesOf(*types.at(type)).cbSizeInstance, size) << type;
}

TEST_F(Dll, UnregistrationRemovesAllThatRegistrationWrote)
{
    const TestSupport::CPrivateRegistry classes(HKEY_CLASSES_ROOT);
    const std::wstring classId = GuidText(CLSID_scanner);
    const std::wstring classKey = L"CLSID\\" + classId;
    const std::wstring libraryKey = L"TypeLib\\" + GuidText(LIBID_DRIVERLib);
    // Plays the part of a remnant under the class key. Registration has to clear that key before
    // it writes, so this subkey must be gone afterwards.
    classes.Set(classKey + L"\\Stale", L"Left", 1);

    ASSERT_EQ(Call("DllRegisterServer"), S_OK);
    const std::pair<std::wstring, std::wstring> defaults[] = {
        {L"VORELDriver.scanner.1", L"scanner Class"},
        {L"VORELDriver.scanner.1\\CLSID", classId},
        {L"VORELDriver.scanner", L"scanner Class"},
        {L"VORELDriver.scanner\\CLSID", classId},
        {L"VORELDriver.scanner\\CurVer", L"VORELDriver.scanner.1"},
        {classKey, L"scanner Class"},
        {classKey + L"\\ProgID", L"VORELDriver.scanner.1"},
        {classKey + L"\\VersionIndependentProgID", L"VORELDriver.scanner"},
        {classKey + L"\\InprocServer32", path},
        {classKey + L"\\TypeLib", GuidText(LIBID_DRIVERLib)},
        {libraryKey + L"\\1.0", L"driver 1.0 Type Library"},
        {libraryKey + L"\\1.0\\HELPDIR", Rig::CDriverModule::Path().parent_path()},
    };
    for (const auto& [key, text] : defaults)
        EXPECT_EQ(ClassesValue(key), text) << key;
    EXPECT_EQ(ClassesValue(classKey + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    EXPECT_FALSE(ClassesHas(classKey + L"\\Stale"));

    // Not written by the registration, yet it has to go too: the class key is removed with
    // everything below it.
    classes.Set(classKey + L"\\Added", L"Later", 1);
    ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
    for (const auto& [key, text] : defaults)
        EXPECT_FALSE(ClassesHas(key)) << key;
    EXPECT_FALSE(ClassesHas(libraryKey));
    // The CLSID key is shared by all classes, so only the entry below it may be removed.
    EXPECT_TRUE(ClassesHas(L"CLSID"));
}

TEST(Registrar, TakesAPathAsItIsAndSparesTheKeysOfOthers)
{
    const TestSupport::CPrivateRegistry classes(HKEY_CLASSES_ROOT);
    // The path holds a quote, braces and spaces, which have a meaning in a script. It has to
    // arrive unchanged, so it must be taken as text and not parsed along with the script.
    const std::wstring path = L"C:\\Jo's { files }\\a.dll";
    const CRegistrar registrar({{L"Module", path}});
    const wchar_t script[] = L"HKCR { Ours { Server = s '%Module%' } }";

    ASSERT_EQ(registrar.Register(script), S_OK);
    EXPECT_EQ(ClassesValue(L"Ours\\Server"), path);
    // The script does not name this key. Unregister() removes Server but has to leave Ours
    // standing, because Ours still holds a key that is not its own.
    classes.Set(L"Ours\\Theirs", L"Value", 1);
    EXPECT_EQ(registrar.Unregister(script), S_OK);
    EXPECT_FALSE(ClassesHas(L"Ours\\Server"));
    EXPECT_TRUE(ClassesHas(L"Ours\\Theirs"));

    // In turn: an empty script, an open brace, an open quote, a quoted text after d, a val without
    // a value, and text after the end. Most of these name A before they go wrong, and the check
    // after the loop demands that A does not exist, so a broken script must leave nothing behind.
    for (const wchar_t* broken :
         {L"", L"HKCR { A", L"HKCR { A = s 'x }", L"HKCR { A = d '1' }", L"HKCR { A { val B } }", L"HKCR { A } B"})
        EXPECT_EQ(registrar.Register(broken), DISP_E_EXCEPTION) << broken;
    EXPECT_FALSE(ClassesHas(L"A"));
}

// Windows asks for a text's terminating null within its size; Wine would add a missing one.
TEST(Registrar, GivesTheRegistryEachTextWithItsTerminatingNull)
{
    const TestSupport::CPrivateRegistry classes(HKEY_CLASSES_ROOT);
    // Has to be in place before Register() is called, so that it sees each write.
    const TestSupport::CRegistryWrites values;
    const CRegistrar registrar({{L"Module", std::wstring(L"C:\\a.dll")}});
    const wchar_t script[] = L"HKCR { Ours = s 'Our class' { Server = s '%Module%' { val Empty = s '' } } }";

    ASSERT_EQ(registrar.Register(script), S_OK);
    // The script sets three texts: the default of Ours, the path as the default of Server, and the
    // value named Empty. Checking the count first keeps the loop from passing with nothing
    // recorded.
    ASSERT_EQ(values.values.size(), 3u);
    for (const TestSupport::WrittenValue& value : values.values)
        EXPECT_EQ(TestSupport::TerminationFault(value), "") << value.name;
    EXPECT_EQ(registrar.Unregister(script), S_OK);
}
