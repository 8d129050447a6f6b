// The type library in the built DLL against the surface that front ends are built for, written out here by hand. The
// DLL's type library and its C++ declarations come from one interface-definition file, so nothing else would notice
// two methods or two fields that trade places there.

#include "rig/frontend/DriverModule.h"
#include "winapi/Com.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <vector>

using namespace XVWinApi;

namespace {

// Methods in slot order, each with its parameters as "[direction] type name", from the first slot after those of the
// base interface.
struct Interface {
    // Both the key under which the fixture finds the type and the start of its help text, as in
    // "IADF Interface".
    const wchar_t* name;
    // The direct base only. IADF3 names IADF2 here, not IADF or IUnknown.
    const wchar_t* base;
    // Counts the slots of the whole chain of bases. IUnknown fills slots 0 to 2, so IADF starts at
    // 3; its three methods put IADF2 at 6, and the four of IADF2 put IADF3 at 10. A method added
    // to IADF would have to move both numbers.
    UINT firstSlot;
    // Member ids run on from here in slot order. The high word goes up by one with each step of
    // inheritance: 0x6001 directly above IUnknown, 0x6002 for IADF2, 0x6003 for IADF3.
    MEMBERID firstId;
    // Only the interface's own methods; inherited ones are covered by the base's entry and by
    // firstSlot. The position in the vector is the position in the vtable, so the order must not
    // be tidied up.
    std::vector<std::pair<const wchar_t*, const wchar_t*>> methods;
};

// The parameter texts are compared letter for letter with what MethodAt builds, so the spacing,
// the order of the words in brackets and the parameter names all count, pdwdErrorCode of
// GetBufferInfo included. Where a text is split over two literals, the space between the
// parameters has to be in one of them.
const Interface kInterfaces[] = {
    {L"IScanner",
     L"IUnknown",
     3,
     0x60010000,
     {
         {L"OpenScannerSession",
          L"[in] LPWSTR pszDevName, [in] DWORD dwDevIOType, [out] DWORD* phSession, [out] DWORD* pdwErrorCode"},
         {L"CloseScannerSession", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
         {L"LockScanner", L"[in] DWORD hSession, [in] WORD wLockType, [in] DWORD dwTimeout, [out] DWORD* pdwErrorCode"},
         {L"UnlockScanner", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
         {L"GetLampStatus", L"[in] DWORD hSession, [out] BYTE* pbLampOn, [out] DWORD* pdwErrorCode"},
         {L"LampOn", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
         {L"LampOff", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
         {L"GetScannerCapabilities",
          L"[in] DWORD hSession, [out] SCANNER_CAPABILITIES* pScannerCapabilities, [out] DWORD* pdwErrorCode"},
         {L"GetBufferInfo",
          L"[in] DWORD hSession, [in] SCANNER_PARAMETERS* pScanParam, [out] BUFFER_INFO* pBufferInfo, "
          L"[out] DWORD* pdwdErrorCode"},
         {L"InitializeScanner", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
         {L"ResetScanner", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
         {L"SetScannerParameters",
          L"[in] DWORD hSession, [in] SCANNER_PARAMETERS* pScanParam, [out] DWORD* pdwErrorCode"},
         {L"SetGammaTable", L"[in] DWORD hSession, [in] DWORD uSz, [in] BYTE* pbyRed, [in] BYTE* pbyGreen, "
                            L"[in] BYTE* pbyBlue, [out] DWORD* pdwErrorCode"},
         {L"StartScan", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
         {L"StopScan", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
         {L"ReadScan", L"[in] DWORD hSession, [out] BYTE* pbyBuffer, [in] DWORD dwBytes, [out] DWORD* pdwErrorCode"},
         {L"ReadScanEx", L"[in] DWORD hSession, [out] BYTE* pbyBuffer, [in] DWORD dwBytes, [out] DWORD* pdwBytesRead, "
                         L"[out] DWORD* pdwErrorCode"},
     }},
    {L"IADF",
     L"IUnknown",
     3,
     0x60010000,
     {
         {L"GetADFCapabilities",
          L"[in] DWORD hSession, [out] ADF_CAPABILITIES* pADFCapabilities, [out] DWORD* pdwErrorCode"},
         {L"ADFPaperFeed", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
         {L"ADFIsReady", L"[in] DWORD hSession, [out] BYTE* pbIsReady, [out] DWORD* pdwErrorCode"},
     }},
    {L"IADF2",
     L"IADF",
     6,
     0x60020000,
     {
         {L"GetADF2Capabilities",
          L"[in] DWORD hSession, [out] ADF2_CAPABILITIES* pADF2Capabilities, [out] DWORD* pdwErrorCode"},
         {L"SetADFOptions", L"[in] DWORD hSession, [in] DWORD dwADFOptionsSelected, [out] DWORD* pdwErrorCode"},
         {L"ADFEjectMedia", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
         {L"ADF2PaperFeed", L"[in] DWORD hSession, [out] DWORD* pdwLength, [out] DWORD* pdwErrorCode"},
     }},
    {L"IADF3",
     L"IADF2",
     10,
     0x60030000,
     {
         {L"GetADF3Capabilities",
          L"[in] DWORD hSession, [out] ADF3_CAPABILITIES* pADF3Capabilities, [out] DWORD* pdwErrorCode"},
         {L"GetHWDuplexToggleState", L"[in] DWORD hSession, [out] BYTE* pbyState, [out] DWORD* pdwErrorCode"},
         {L"SetHWDuplexToggleState", L"[in] DWORD hSession, [in] BYTE byState, [out] DWORD* pdwErrorCode"},
         {L"ADFStartJob", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
         {L"ADFEndJob", L"[in] DWORD hSession, [out] DWORD* pdwErrorCode"},
     }},
    {L"IHWProperty",
     L"IUnknown",
     3,
     0x60010000,
     {
         {L"GetHWPropString",
          L"[in] DWORD hSession, [in] LPWSTR pszTagString, [out] LPWSTR* ppszString, [out] DWORD* pdwErrorCode"},
         {L"GetHWPropValue",
          L"[in] DWORD hSession, [in] LPWSTR pszTagString, [out] DWORD* pdwValue, [out] DWORD* pdwErrorCode"},
     }},
    {L"ILampInstantWarmup",
     L"IUnknown",
     3,
     0x60010000,
     {
         {L"GetLampInstantWarmupState", L"[in] DWORD hSession, [out] BYTE* pbyState, [out] DWORD* pdwErrorCode"},
         {L"SetLampInstantWarmupState", L"[in] DWORD hSession, [in] BYTE byState, [out] DWORD* pdwErrorCode"},
     }},
    {L"ICompression",
     L"IUnknown",
     3,
     0x60010000,
     {
         {L"GetCompressionCapabilities",
          L"[in] DWORD hSession, [out] COMPRESSION_CAPABILITIES* pCompressionCapabilities, [out] DWORD* pdwErrorCode"},
         {L"SetCompressionType", L"[in] DWORD hSession, [in] DWORD dwType, [out] DWORD* pdwErrorCode"},
         {L"SetCompressionLongevity", L"[in] DWORD hSession, [in] DWORD dwLongevity, [out] DWORD* pdwErrorCode"},
         {L"SetCompressionOption",
          L"[in] DWORD hSession, [in] DWORD dwCompOption, [in] DWORD dwValue, [out] DWORD* pdwErrorCode"},
     }},
    {L"IResCCD",
     L"IUnknown",
     3,
     0x60010000,
     {
         {L"GetResCCDCapabilities", L"[in] DWORD hSession, [in] WORD wScanMethod, [out] RESCCD_CAPABILITIES* "
                                    L"pResCCDcaps, [out] DWORD* pdwErrorCode"},
     }},
    {L"IStiHandler",
     L"IUnknown",
     3,
     0x60010000,
     {
         {L"StiInitialize", L"[in] LPWSTR pszDevName, [in] DWORD dwDevIOType, [in] DWORD dwStiCapabilities, "
                            L"[in] HKEY hParametersKey, [out, retval] DWORD* pdwErrorCode"},
         {L"GetNumStiEvents", L"[out] DWORD* pdwNumEvents"},
         {L"GetStiEventInfo", L"[in] DWORD dwEventIndex, [out] STI_EVENT_INFO* pEventInfo"},
         {L"SetStiEventHandle", L"[in] HANDLE hEvent"},
         {L"GetStiEventGuid", L"[out] GUID* pEventGUID"},
         {L"EnableStiEventMonitoring", L""},
         {L"DisableStiEventMonitoring", L"[in] LONG IsDeviceDisconnected"},
     }},
    {L"IEventNotify",
     L"IUnknown",
     3,
     0x60010000,
     {
         {L"GetEventCapabilities",
          L"[in] DWORD dwSession, [out] EVENT_CAPABILITIES* pEventCaps, [out] DWORD* pdwErrorCode"},
         {L"SendAppEvent", L"[in] DWORD dwSession, [in] VOREL_EVENT event, [out] DWORD* pdwErrorCode"},
         {L"SubscribeDriverEvents", L"[in] DWORD dwSession, [in] IEventCallback* pIEvent, [in] VOREL_EVENT events, "
                                    L"[out] DWORD* pdwErrorCode"},
         {L"UnsubscribeDriverEvents", L"[in] DWORD dwSession, [in] VOREL_EVENT events, [out] DWORD* pdwErrorCode"},
     }},
    {L"IEventCallback",
     L"IUnknown",
     3,
     0x60010000,
     {
         {L"EventCallback",
          L"[in] DWORD hSession, [in] VOREL_EVENT event, [in] LONG lEventData, [out] DWORD* pdwErrorCode"},
     }},
};

// Fields as "offset type name". None holds a pointer, so the layout is the same at either width.
struct Record {
    const wchar_t* name;
    // Includes the padding at the end. The last field of RESCCD_DISCRETE_RES is a byte at offset
    // 4, which ends at 5, but the size is 6 because the record is aligned to 2.
    ULONG size;
    // Follows from the widest member: 2 where a record holds nothing wider than a WORD, 4 where it
    // holds a DWORD. It also decides where the record may start inside another one.
    WORD alignment;
    // In order of offset, with gaps left visible. In SCANNER_CAPABILITIES the eight bytes at 70
    // end at 78, and the DWORD after them starts at 80; such a gap is padding and has no entry of
    // its own.
    std::vector<const wchar_t*> fields;
    // Declared as an alias of an unnamed record.
    bool alias = false;
};

// Offsets, nested records and sizes have to agree with each other. In RESCCD_CAPABILITIES, 30
// discrete entries of 6 bytes lead from 4 to 184, 30 continuous ones of 10 bytes lead to 484, and
// the nine reserved DWORDs from 488 end at 524, the size of the record. Changing a nested record
// therefore means changing the records that embed it.
const Record kRecords[] = {
    {L"SCANNER_CAPABILITIES",
     124,
     4,
     {L"0 BYTE[16] byModelNumber",
      L"16 WORD wLampWarmupTime",
      L"18 WORD wOpticalResolution",
      L"20 WORD wMaximumXResolution",
      L"22 WORD wMaximumYResolution",
      L"24 WORD wMinimumResolution",
      L"28 DWORD dwMaximumWidth",
      L"32 DWORD dwMinimumWidth",
      L"36 DWORD dwMaximumHeight",
      L"40 DWORD dwMinimumHeight",
      L"44 WORD wRawPixelOrder",
      L"46 WORD wPixelPacking",
      L"48 DWORD dwScanModesSupported",
      L"52 DWORD dwScanOptionsSupported",
      L"56 WORD wGreyChannelsSupported",
      L"58 WORD wPaperPath",
      L"60 WORD wGammaTableSize",
      L"62 BYTE[8] byColorBitsPerChannel",
      L"70 BYTE[8] byGreyBitsPerChannel",
      L"80 DWORD dwGammaEntriesPerChannel",
      L"84 DWORD dwGammaMaxEntryValue",
      L"88 WORD dwGammaBytesPerEntry",
      L"90 WORD wMaxGreyCCDResolution",
      L"92 DWORD dwMaxRotationBytes",
      L"96 BYTE byCanSharpen",
      L"97 BYTE byCanSmooth",
      L"98 CHAR cSharpSmoothDefault",
      L"99 BYTE byNoiseRemovalDefault",
      L"100 BYTE byBlankPageSensitivityLevels",
      L"101 BYTE byACDsensitivityLevels",
      L"102 BYTE bySupportedFillColors",
      L"103 BYTE bySupportedAutoCropTypes",
      L"104 BYTE byACDsensitivityLevelsBW",
      L"106 WORD wFiller",
      L"108 DWORD dwAutoOrientSupportedLanguages",
      L"112 WORD[6] wReserved"}},
    {L"SCANNER_PARAMETERS",
     84,
     4,
     {L"0 DWORD dwLeft",
      L"4 DWORD dwTop",
      L"8 DWORD dwWidth",
      L"12 DWORD dwLength",
      L"16 DWORD dwScanMode",
      L"20 DWORD dwScanOptions",
      L"24 BYTE byBitsPerChannel",
      L"25 BYTE byEdgeEraseTop",
      L"26 WORD wXResolution",
      L"28 WORD wYResolution",
      L"30 WORD wGreyChannel",
      L"32 WORD wScanMethod",
      L"36 DWORD dwBWThreshold",
      L"40 WORD wFeedEdge",
      L"42 TONEMAP_PARAMETERS tonemap",
      L"50 CHAR cSharpSmoothLevel",
      L"51 BYTE byNoiseRemovalLevel",
      L"52 BYTE byContentType",
      L"53 BYTE byBlankPageSensitivity",
      L"54 BYTE byEdgeEraseBottom",
      L"55 BYTE byFillColor",
      L"56 DWORD dwPageWidth",
      L"60 DWORD dwPageHeight",
      L"64 BYTE byAutoCropType",
      L"65 BYTE byACDmapping",
      L"66 BYTE byACDsensitivity",
      L"67 BYTE byEdgeEraseLeft",
      L"68 BYTE byEdgeEraseRight",
      L"69 BYTE byAutoOrientQualityMode",
      L"70 BYTE byACDsensitivityBW",
      L"71 BYTE byAutoOrientLanguage",
      L"72 BYTE byAutoXclusionTop",
      L"73 BYTE byAutoXclusionLeft",
      L"74 BYTE byAutoXclusionRight",
      L"75 BYTE byAutoXclusionBottom",
      L"76 WORD[4] wReserved"}},
    {L"TONEMAP_PARAMETERS",
     8,
     2,
     {L"0 WORD wGamma", L"2 BYTE byBrightness", L"3 BYTE byContrast", L"4 WORD wHighlight", L"6 WORD wShadow"}},
    {L"BUFFER_INFO",
     52,
     4,
     {L"0 DWORD dwPixelWidth", L"4 DWORD dwPixelHeight", L"8 DWORD dwBytesPerLine", L"12 DWORD[10] dwReserved"}},
    {L"ADF_CAPABILITIES",
     116,
     4,
     {L"0 BYTE byHasADF",
      L"1 BYTE[16] byModelNumber",
      L"18 WORD wADFType",
      L"20 WORD wOpticalResolution",
      L"22 WORD wMaximumXResolution",
      L"24 WORD wMaximumYResolution",
      L"26 WORD wMinimumResolution",
      L"28 DWORD dwMaximumWidth",
      L"32 DWORD dwMinimumWidth",
      L"36 DWORD dwMaximumHeight",
      L"40 DWORD dwMinimumHeight",
      L"44 DWORD dwScanModesSupported",
      L"48 DWORD dwScanOptionsSupported",
      L"52 WORD wGreyChannelsSupported",
      L"54 WORD wGammaTableSize",
      L"56 BYTE[8] byColorBitsPerChannel",
      L"64 BYTE[8] byGreyBitsPerChannel",
      L"72 DWORD dwGammaEntriesPerChannel",
      L"76 DWORD dwGammaMaxEntryValue",
      L"80 WORD dwGammaBytesPerEntry",
      L"82 WORD wMaxGreyCCDResolution",
      L"84 BYTE byCanSharpen",
      L"85 BYTE byCanSmooth",
      L"86 CHAR cSharpSmoothDefault",
      L"87 BYTE byNoiseRemovalDefault",
      L"88 BYTE byBlankPageSensitivityLevels",
      L"89 BYTE byACDsensitivityLevels",
      L"90 BYTE bySupportedFillColors",
      L"91 BYTE bySupportedAutoCropTypes",
      L"92 BYTE byACDsensitivityLevelsBW",
      L"94 WORD wReserved1",
      L"96 DWORD dwAutoOrientSupportedLanguages",
      L"100 WORD[8] wReserved"}},
    {L"ADF2_CAPABILITIES",
     188,
     4,
     {L"0 BYTE byHasADF",
      L"1 BYTE[16] byModelNumber",
      L"18 WORD wADFType",
      L"20 BYTE byADFCanDetectEndOfPage",
      L"21 BYTE byADFFeedCanDetectLengthOfPage",
      L"24 DWORD dwADFOptionsSupported",
      L"28 WORD wOpticalResolution",
      L"30 WORD wMaximumXResolution",
      L"32 WORD wMaximumYResolution",
      L"34 WORD wMinimumResolution",
      L"36 DWORD dwMaximumWidth",
      L"40 DWORD dwMinimumWidth",
      L"44 DWORD dwMaximumHeight",
      L"48 DWORD dwMinimumHeight",
      L"52 DWORD dwDuplexMaximumWidth",
      L"56 DWORD dwDuplexMinimumWidth",
      L"60 DWORD dwDuplexMaximumHeight",
      L"64 DWORD dwDuplexMinimumHeight",
      L"68 DWORD dwScanModesSupported",
      L"72 DWORD dwScanOptionsSupported",
      L"76 WORD wGreyChannelsSupported",
      L"78 BYTE[8] byColorBitsPerChannel",
      L"86 BYTE[8] byGreyBitsPerChannel",
      L"96 DWORD dwGammaEntriesPerChannel",
      L"100 DWORD dwGammaMaxEntryValue",
      L"104 WORD dwGammaBytesPerEntry",
      L"106 WORD wMaxGreyCCDResolution",
      L"108 DWORD dwLongPageMaximumHeight",
      L"112 DWORD dwDuplexLongPageMaximumHeight",
      L"116 DWORD dwOverscanYDelta",
      L"120 BYTE byCanSharpen",
      L"121 BYTE byCanSmooth",
      L"122 CHAR cSharpSmoothDefault",
      L"123 BYTE byNoiseRemovalDefault",
      L"124 BYTE byBlankPageSensitivityLevels",
      L"125 BYTE byACDsensitivityLevels",
      L"126 BYTE bySupportedFillColors",
      L"127 BYTE bySupportedAutoCropTypes",
      L"128 BYTE byACDsensitivityLevelsBW",
      L"129 BYTE byReserved1",
      L"130 WORD wMaxELPResolution",
      L"132 DWORD dwELPMaximumHeight",
      L"136 DWORD dwDuplexELPMaximumHeight",
      L"140 DWORD dwAutoOrientSupportedLanguages",
      L"144 WORD[22] wReserved"}},
    {L"ADF3_CAPABILITIES",
     192,
     4,
     {L"0 BYTE byHasADF",
      L"1 BYTE[16] byModelNumber",
      L"18 WORD wADFType",
      L"20 BYTE byADFCanDetectEndOfPage",
      L"21 BYTE byADFFeedCanDetectLengthOfPage",
      L"22 BYTE byHasHWDuplexToggle",
      L"24 WORD wHWDuplexToggleType",
      L"26 BYTE byADFReverseOrder",
      L"28 DWORD dwADFOptionsSupported",
      L"32 WORD wOpticalResolution",
      L"34 WORD wMaximumXResolution",
      L"36 WORD wMaximumYResolution",
      L"38 WORD wMinimumResolution",
      L"40 DWORD dwMaximumWidth",
      L"44 DWORD dwMinimumWidth",
      L"48 DWORD dwMaximumHeight",
      L"52 DWORD dwMinimumHeight",
      L"56 DWORD dwDuplexMaximumWidth",
      L"60 DWORD dwDuplexMinimumWidth",
      L"64 DWORD dwDuplexMaximumHeight",
      L"68 DWORD dwDuplexMinimumHeight",
      L"72 DWORD dwScanModesSupported",
      L"76 DWORD dwScanOptionsSupported",
      L"80 WORD wGreyChannelsSupported",
      L"82 BYTE[8] byColorBitsPerChannel",
      L"90 BYTE[8] byGreyBitsPerChannel",
      L"100 DWORD dwGammaEntriesPerChannel",
      L"104 DWORD dwGammaMaxEntryValue",
      L"108 WORD dwGammaBytesPerEntry",
      L"110 WORD wMaxGreyCCDResolution",
      L"112 WORD wMaxFeederCapacity",
      L"114 WORD wRotation",
      L"116 DWORD dwLongPageMaximumHeight",
      L"120 DWORD dwDuplexLongPageMaximumHeight",
      L"124 DWORD dwOverscanYDelta",
      L"128 BYTE byCanSharpen",
      L"129 BYTE byCanSmooth",
      L"130 CHAR cSharpSmoothDefault",
      L"131 BYTE byNoiseRemovalDefault",
      L"132 BYTE byBlankPageSensitivityLevels",
      L"133 BYTE byACDsensitivityLevels",
      L"134 BYTE bySupportedFillColors",
      L"135 BYTE bySupportedAutoCropTypes",
      L"136 BYTE byACDsensitivityLevelsBW",
      L"137 BYTE byReserved1",
      L"138 WORD wMaxELPResolution",
      L"140 DWORD dwELPMaximumHeight",
      L"144 DWORD dwDuplexELPMaximumHeight",
      L"148 DWORD dwAutoOrientSupportedLanguages",
      L"152 WORD[20] wReserved"}},
    {L"COMPRESSION_CAPABILITIES",
     64,
     4,
     {L"0 DWORD dwTypesOfCompression", L"4 DWORD dwDefaultCompressionType", L"8 DWORD dwCompressionLongevity",
      L"12 DWORD dwJPEGLevelMinimum", L"16 DWORD dwJPEGLevelMaximum", L"20 DWORD dwCompressionOptions",
      L"24 WORD wMaxHWCompressionResolution", L"28 DWORD dwExcludeColorCompressionTypes",
      L"32 DWORD dwExcludeGreyscaleCompressionTypes", L"36 DWORD dwExcludeBWCompressionTypes",
      L"40 WORD[12] wReserved"}},
    {L"RESCCD_CAPABILITIES",
     524,
     4,
     {L"0 WORD wDiscreteResCount", L"2 WORD wContinuousResCount", L"4 RESCCD_DISCRETE_RES[30] wDiscreteRes",
      L"184 RESCCD_CONTINUOUS_RES[30] wContinuousRes", L"484 DWORD dwXMagCorrectDiscrete", L"488 DWORD[9] dwReserved"}},
    {L"RESCCD_DISCRETE_RES", 6, 2, {L"0 WORD wXRes", L"2 WORD wYRes", L"4 BYTE byNumCCD"}},
    {L"RESCCD_CONTINUOUS_RES",
     10,
     2,
     {L"0 WORD wMinXRes", L"2 WORD wMaxXRes", L"4 WORD wMinYRes", L"6 WORD wMaxYRes", L"8 BYTE byNumCCD",
      L"9 CHAR bXYSame"}},
    {L"STI_EVENT_INFO", 528, 4, {L"0 GUID guid", L"16 WCHAR[256] szName"}},
    {L"EVENT_CAPABILITIES",
     48,
     4,
     {L"0 DWORD dwAppEventsSupported", L"4 DWORD dwDriverEventsSupported", L"8 DWORD[10] dwReserved"},
     true},
};

// A type library has fewer words than the declarations: handles are untyped pointers, and a UTF-16 code unit is an
// unsigned 16-bit number like any other.
std::wstring InLibraryTerms(const std::wstring& declared)
{
    // The word boundaries limit the replacement to whole type names: "HKEY hParametersKey" becomes
    // "void* hParametersKey", with the parameter's name untouched.
    static const std::wregex handle(L"\\b(HKEY|HANDLE)\\b");
    // A bracket also ends a word, so "16 WCHAR[256] szName" becomes "16 WORD[256] szName".
    static const std::wregex character(L"\\bWCHAR\\b");
    // The order of the two replacements does not matter, since neither produces a word that the
    // other looks for.
    return std::regex_replace(std::regex_replace(declared, handle, L"void*"), character, L"WORD");
}

// Gives the name of the type itself when no member is passed, because MEMBERID_NIL asks
// GetDocumentation for the type's own entry.
std::wstring NameOf(ITypeInfo& type, MEMBERID member = MEMBERID_NIL)
{
    // The caller of GetDocumentation has to free the string it receives, which the wrapper does on
    // return, after FromBstr has built the result.
    UniqueBstr name;
    type.GetDocumentation(member, name.put(), nullptr, nullptr, nullptr);
    return FromBstr(name.get());
}

// Reads the help text that the interface definition attaches to the type. It comes from the same
// call as the name, but through the next output argument.
std::wstring HelpOf(ITypeInfo& type)
{
    UniqueBstr help;
    type.GetDocumentation(MEMBERID_NIL, nullptr, help.put(), nullptr, nullptr);
    return FromBstr(help.get());
}

// Hands out a copy so that callers need not pair GetTypeAttr with ReleaseTypeAttr. Plain numbers
// in the copy, such as counts, flags, sizes and reference handles, stay usable; anything reached
// through a pointer inside it must not be followed, because that memory belongs to the released
// original.
TYPEATTR AttributesOf(ITypeInfo& type)
{
    TYPEATTR* attributes = nullptr;
    // On failure the attributes are all zero. That reads as TKIND_ENUM, whose value is 0, but with
    // no size, no members and no functions, so a check of the kind alone would not notice it for
    // an enumeration.
    if (FAILED(type.GetTypeAttr(&attributes)))
        return {};
    const TYPEATTR copy = *attributes;
    type.ReleaseTypeAttr(attributes);
    return copy;
}

// Follows a reference from one type to another. The handle has a meaning only within the type
// description it was read from, so it has to be passed together with that owner. The result is
// null if the reference cannot be followed, and the callers test for that.
ComPtr<ITypeInfo> Referenced(ITypeInfo& type, HREFTYPE reference)
{
    ComPtr<ITypeInfo> found;
    type.GetRefTypeInfo(reference, found.put());
    return found;
}

// The aliased type, for an alias of a named type.
ComPtr<ITypeInfo> Resolved(ITypeInfo& type)
{
    const TYPEATTR attributes = AttributesOf(type);
    // The description of the aliased type is a union, and hreftype is its active member only for
    // VT_USERDEFINED. An alias of a built-in type, like a type that is no alias at all, gives
    // null.
    if (attributes.typekind != TKIND_ALIAS || attributes.tdescAlias.vt != VT_USERDEFINED)
        return nullptr;
    return Referenced(type, attributes.tdescAlias.hreftype);
}

// A type in the words of the declarations above, but for the few that the library cannot tell apart.
std::wstring TypeText(ITypeInfo& owner, const TYPEDESC& type)
{
    // Automation type codes in the words of the tables. A code missing here is no error at this
    // point: it comes out as "VT" and its number, so that a failed comparison shows which code
    // turned up.
    static const std::map<VARTYPE, std::wstring> plain = {
        {VT_UI1, L"BYTE"},        {VT_I1, L"CHAR"},          {VT_UI2, L"WORD"},    {VT_I2, L"SHORT"},
        {VT_UI4, L"DWORD"},       {VT_I4, L"LONG"},          {VT_INT, L"INT"},     {VT_UINT, L"UINT"},
        {VT_VOID, L"void"},       {VT_LPWSTR, L"LPWSTR"},    {VT_LPSTR, L"LPSTR"}, {VT_BSTR, L"BSTR"},
        {VT_HRESULT, L"HRESULT"}, {VT_BOOL, L"VARIANT_BOOL"}};
    switch (type.vt) {
    case VT_PTR:
        // Peels off one level of pointer at a time. "DWORD*" is VT_PTR around VT_UI4, and
        // "LPWSTR*" is VT_PTR around VT_LPWSTR, which gives one asterisk and not two. Handles
        // arrive as VT_PTR around VT_VOID and so become "void*", the form that InLibraryTerms
        // gives to the expected text.
        return TypeText(owner, *type.lptdesc) + L"*";
    case VT_CARRAY: {
        // The element type comes first and then one bracket for each dimension, so an array of 16
        // VT_UI1 reads "BYTE[16]". The elements may be records themselves, as in
        // "RESCCD_DISCRETE_RES[30]", which the recursion resolves by name.
        std::wstring text = TypeText(owner, type.lpadesc->tdescElem);
        for (USHORT i = 0; i < type.lpadesc->cDims; ++i)
            text += L"[" + std::to_wstring(type.lpadesc->rgbounds[i].cElements) + L"]";
        return text;
    }
    case VT_USERDEFINED:
        // Records, enumerations and interfaces are all stored as references and appear under their
        // own names. The same owner is passed down through pointers and arrays, since the handle
        // belongs to it however deeply it is nested.
        if (const ComPtr<ITypeInfo> named = Referenced(owner, type.hreftype))
            return NameOf(*named);
        return L"(unknown type)";
    default:
        if (const auto found = plain.find(type.vt); found != plain.end())
            return found->second;
        return L"VT " + std::to_wstring(type.vt);
    }
}

// Turns the flags of a parameter into the bracketed words of the table. Flags that are not listed
// are left out, and a parameter without a listed flag reads "[]", which matches no entry in the
// table.
std::wstring DirectionText(USHORT flags)
{
    std::vector<std::wstring> words;
    // The order of this list fixes the order of the words, whatever the order in the interface
    // definition, so the table has to write "[out, retval]" and never "[retval, out]". The first
    // element spells out std::pair so that the type of the whole list can be deduced from it.
    for (const auto& [flag, word] : {std::pair{PARAMFLAG_FIN, L"in"},
                                     {PARAMFLAG_FOUT, L"out"},
                                     {PARAMFLAG_FRETVAL, L"retval"},
                                     {PARAMFLAG_FLCID, L"lcid"},
                                     {PARAMFLAG_FOPT, L"optional"},
                                     {PARAMFLAG_FHASDEFAULT, L"defaultvalue"}})
        if (flags & flag)
            words.emplace_back(word);
    // The text starts with the bracket, so a length above 1 in the loop below means that a word is
    // already there and a comma is due.
    std::wstring text = L"[";
    for (const std::wstring& word : words)
        text += (text.size() > 1 ? L", " : L"") + word;
    return text + L"]";
}

// One method as the table above writes it, and what else the library says of it.
struct Method {
    std::wstring name;
    // Built in the same form as the second string of a table entry, so that the two can be
    // compared as they are.
    std::wstring parameters;
    // Expected to be the interface's first id plus the index of the method.
    MEMBERID id;
    // In bytes, not in slots. Slot 3 lies at 24 where pointers have eight bytes and at 12 where
    // they have four.
    SHORT vtableOffset;
    bool plainCall; // pure virtual, stdcall, returns an HRESULT, nothing optional
};

// Collects everything the tests need into values of its own, so that the function description can
// be released before returning. The index counts the interface's own methods from zero, without
// the inherited ones.
Method MethodAt(ITypeInfo& type, UINT index)
{
    FUNCDESC* function = nullptr;
    // A method that cannot be read gets a name no table entry has and a false plainCall, so the
    // test reports it and goes on.
    if (FAILED(type.GetFuncDesc(index, &function)))
        return {L"(none)", L"", 0, 0, false};
    // The flags are folded into one value because the same answer is expected for each method. A
    // failure therefore says that one of the conditions broke, but not which one.
    Method method{L"", L"", function->memid, function->oVft,
                  function->funckind == FUNC_PUREVIRTUAL && function->invkind == INVOKE_FUNC &&
                      function->callconv == CC_STDCALL && function->elemdescFunc.tdesc.vt == VT_HRESULT &&
                      function->cParamsOpt == 0};
    // One place more than there are parameters, because GetNames returns the method's own name
    // first and the names of the parameters after it.
    std::vector<BSTR> names(function->cParams + 1u);
    UINT count = 0;
    type.GetNames(function->memid, names.data(), static_cast<UINT>(names.size()), &count);
    // Takes over only the entries that GetNames reports as filled, and each of these strings is
    // freed with the vector. The array of raw pointers is not used after this.
    std::vector<UniqueBstr> owned(names.begin(), names.begin() + count);
    method.name = FromBstr(count ? owned[0].get() : nullptr);
    for (SHORT i = 0; i < function->cParams; ++i) {
        const ELEMDESC& parameter = function->lprgelemdescParam[i];
        // Parameter i has its name at i + 1, behind the name of the method. If the library holds
        // fewer names than parameters, the rest are marked instead of being read past the count.
        const std::wstring name = i + 1u < count ? FromBstr(owned[i + 1].get()) : L"(unnamed)";
        method.parameters += (i ? L", " : L"") + DirectionText(parameter.paramdesc.wParamFlags) + L" " +
                             TypeText(type, parameter.tdesc) + L" " + name;
    }
    // Must stay behind the loop: the parameter descriptions, and the types they point to, live
    // inside the function description.
    type.ReleaseFuncDesc(function);
    return method;
}

// Lists the members of a record or an enumeration in library order, one text for each. A field of
// a record reads "offset type name", as in the table above, and an enumerator reads "name =
// value". Other kinds of member are given with the number of their kind, so that they spoil the
// comparison visibly.
std::vector<std::wstring> FieldsOf(ITypeInfo& type)
{
    std::vector<std::wstring> fields;
    for (UINT i = 0; i < AttributesOf(type).cVars; ++i) {
        VARDESC* variable = nullptr;
        // Ends the list early. The shortened list then differs from the expected one, so the
        // failure still surfaces in the test.
        if (FAILED(type.GetVarDesc(i, &variable)))
            break;
        BSTR name = nullptr;
        UINT count = 0;
        type.GetNames(variable->memid, &name, 1, &count);
        // Owns the string from here on, while the raw pointer stays valid for the texts built
        // below.
        const UniqueBstr owned(name);
        // Receives the enumerator's value as a VT_I4, so that it prints as a decimal number
        // whichever integer type the library stores. If the conversion fails, the member falls
        // through to the last branch.
        CVariant value;
        // oInst is the byte offset within an instance and applies only to members of this kind.
        // For a constant the same place in the description holds the pointer to its value, which
        // is why the kind is checked before either is read.
        if (variable->varkind == VAR_PERINSTANCE)
            fields.push_back(std::to_wstring(variable->oInst) + L" " + TypeText(type, variable->elemdescVar.tdesc) +
                             L" " + FromBstr(name));
        else if (variable->varkind == VAR_CONST && SUCCEEDED(VariantChangeType(&value, variable->lpvarValue, 0, VT_I4)))
            fields.push_back(FromBstr(name) + L" = " + std::to_wstring(V_I4(&value)));
        else
            fields.push_back(FromBstr(name) + L" of kind " + std::to_wstring(variable->varkind));
        // Comes after the last use of the description, since both the element type and the
        // constant's value are reached through it.
        type.ReleaseVarDesc(variable);
    }
    return fields;
}

// Loads the type library out of the built DLL anew for each test and indexes its types by name.
// The tests fetch a type through Type() and follow references from there with the helpers above.
class TypeLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        // REGKIND_NONE loads the library without registering it, so the test leaves the registry
        // alone. A failed assertion here also keeps the test body from running, so the tests can
        // use library without checking it.
        ASSERT_HRESULT_SUCCEEDED(LoadTypeLibEx(Rig::CDriverModule::Path().c_str(), REGKIND_NONE, library.put()));
        for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
            ComPtr<ITypeInfo> type;
            library->GetTypeInfo(i, type.put());
            types[NameOf(*type)] = type;
        }
    }

    // Lends a pointer that the map keeps alive until the fixture is destroyed; the caller must not
    // release it. An unknown name gives null, which the tests assert against before they use the
    // type.
    ITypeInfo* Type(const std::wstring& name) const
    {
        const auto found = types.find(name);
        return found == types.end() ? nullptr : found->second.get();
    }

    ComPtr<ITypeLib> library;
    std::map<std::wstring, ComPtr<ITypeInfo>> types;
};

} // namespace

TEST_F(TypeLibrary, IsTheDriverLibraryWithOneCreatableClass)
{
    TLIBATTR* attributes = nullptr;
    // An assertion and not an expectation, because the lines below read through the pointer.
    ASSERT_HRESULT_SUCCEEDED(library->GetLibAttr(&attributes));
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    EXPECT_EQ(attributes->lcid, 0u);
    library->ReleaseTLibAttr(attributes);
    UniqueBstr name;
    UniqueBstr help;
    // An index of -1 asks for the library's own documentation instead of that of one of its types.
    library->GetDocumentation(-1, name.put(), help.put(), nullptr, nullptr);
    EXPECT_EQ(FromBstr(name.get()), L"DRIVERLib");
    EXPECT_EQ(FromBstr(help.get()), L"driver 1.0 Type Library");

    ITypeInfo* coclass = Type(L"scanner");
    ASSERT_TRUE(coclass);
    const TYPEATTR attributesOfClass = AttributesOf(*coclass);
    EXPECT_EQ(attributesOfClass.typekind, TKIND_COCLASS);
    // Marks a class that clients can create by its class id, as with CoCreateInstance.
    EXPECT_TRUE(attributesOfClass.wTypeFlags & TYPEFLAG_FCANCREATE);
    EXPECT_EQ(HelpOf(*coclass), L"scanner Class");
    std::vector<std::wstring> implemented;
    // For a class this counts the interfaces it lists. Each is found in two steps: the index gives
    // a reference handle, and the handle gives the type description with the name.
    for (UINT i = 0; i < attributesOfClass.cImplTypes; ++i) {
        HREFTYPE reference = 0;
        INT flags = 0;
        coclass->GetRefTypeOfImplType(i, &reference);
        coclass->GetImplTypeFlags(i, &flags);
        const ComPtr<ITypeInfo> type = Referenced(*coclass, reference);
        // The prefix shows the flags in the compared text: nothing for a plain interface,
        // "[default]" for exactly that one flag, and "[other]" for any other combination, such as
        // an event source. An unexpected flag thus fails the comparison even if the name is right.
        implemented.push_back((flags == IMPLTYPEFLAG_FDEFAULT ? L"[default] "
                               : flags                        ? L"[other] "
                                                              : L"") +
                              (type ? NameOf(*type) : L"(unknown)"));
    }
    // The order counts as well as the names. IEventCallback is in the table of interfaces but not
    // here: SubscribeDriverEvents takes it as an input, so it is implemented by the caller and not
    // by this class.
    EXPECT_EQ(implemented, (std::vector<std::wstring>{L"[default] IScanner", L"IADF", L"IADF2", L"IADF3",
                                                      L"IHWProperty", L"ILampInstantWarmup", L"ICompression",
                                                      L"IResCCD", L"IStiHandler", L"IEventNotify"}));
}

// Compares name, parameters, id and vtable offset for each index. The expected id and offset
// follow from the index alone, so two methods that trade places show up through their names or, if
// only their signatures were swapped, through their parameters.
TEST_F(TypeLibrary, HoldsEachMethodInItsSlotWithItsParameters)
{
    for (const Interface& expected : kInterfaces) {
        SCOPED_TRACE(expected.name);
        ITypeInfo* type = Type(expected.name);
        ASSERT_TRUE(type);
        const TYPEATTR attributes = AttributesOf(*type);
        EXPECT_EQ(attributes.typekind, TKIND_INTERFACE);
        // None of the three may be set: these are plain vtable interfaces, neither dual, nor
        // marked for automation, nor callable through IDispatch.
        EXPECT_EQ(attributes.wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE), 0);
        EXPECT_EQ(HelpOf(*type), std::wstring(expected.name) + L" Interface");
        // One base is required before the base at index 0 is asked for.
        ASSERT_EQ(attributes.cImplTypes, 1);
        HREFTYPE reference = 0;
        type->GetRefTypeOfImplType(0, &reference);
        const ComPtr<ITypeInfo> base = Referenced(*type, reference);
        EXPECT_EQ(base ? NameOf(*base) : L"(unknown)", expected.base);

        // The table size covers the inherited slots too. IADF3 has 10 + 5 = 15 slots, which is 120
        // bytes with eight-byte pointers.
        const UINT slots = expected.firstSlot + static_cast<UINT>(expected.methods.size());
        EXPECT_EQ(attributes.cbSizeVft, slots * sizeof(void*));
        // cFuncs leaves the inherited methods out, unlike the size above. The counts have to match
        // before the loop uses one index for both sides.
        ASSERT_EQ(attributes.cFuncs, expected.methods.size());
        for (UINT i = 0; i < expected.methods.size(); ++i) {
            const auto& [name, parameters] = expected.methods[i];
            SCOPED_TRACE(name);
            const Method method = MethodAt(*type, i);
            EXPECT_EQ(method.name, name);
            EXPECT_EQ(method.parameters, InLibraryTerms(parameters));
            EXPECT_EQ(method.id, expected.firstId + static_cast<MEMBERID>(i));
            // For ADF2PaperFeed, index 3 of IADF2, the slot is 6 + 3 = 9, so the offset is 72 with
            // eight-byte pointers, and the id checked above is 0x60020003.
            EXPECT_EQ(method.vtableOffset, static_cast<SHORT>((expected.firstSlot + i) * sizeof(void*)));
            EXPECT_TRUE(method.plainCall);
        }
    }
}

TEST_F(TypeLibrary, LaysOutEachRecordFieldByField)
{
    for (const Record& expected : kRecords) {
        SCOPED_TRACE(expected.name);
        ITypeInfo* named = Type(expected.name);
        ASSERT_TRUE(named);
        EXPECT_EQ(AttributesOf(*named).typekind, expected.alias ? TKIND_ALIAS : TKIND_RECORD);
        // For an alias the name leads only to the alias, which has no fields; the layout belongs
        // to the record behind it.
        const ComPtr<ITypeInfo> record = expected.alias ? Resolved(*named) : ComPtr<ITypeInfo>(named);
        ASSERT_TRUE(record);
        const TYPEATTR attributes = AttributesOf(*record);
        EXPECT_EQ(attributes.typekind, TKIND_RECORD);
        EXPECT_EQ(attributes.cbSizeInstance, expected.size);
        EXPECT_EQ(attributes.cbAlignment, expected.alignment);

        std::vector<std::wstring> declared;
        // Only the expected side is translated. The library cannot say whether a 16-bit number was
        // meant as a character, so its own text could not be turned back.
        for (const wchar_t* field : expected.fields)
            declared.push_back(InLibraryTerms(field));
        // Comparing the whole lists catches a field that is missing, added, moved, renamed or of
        // another type, and a failure prints both lists.
        EXPECT_EQ(FieldsOf(*record), declared);
    }
}

TEST_F(TypeLibrary, NamesEachEventBit)
{
    ITypeInfo* alias = Type(L"VOREL_EVENT");
    ASSERT_TRUE(alias);
    EXPECT_EQ(AttributesOf(*alias).typekind, TKIND_ALIAS);
    // The parameters of the event methods name the alias, while the values belong to the
    // enumeration behind it.
    const ComPtr<ITypeInfo> values = Resolved(*alias);
    ASSERT_TRUE(values);
    const TYPEATTR attributes = AttributesOf(*values);
    EXPECT_EQ(attributes.typekind, TKIND_ENUM);
    // Four bytes, the same as a DWORD. Attributes that could not be read would have a size of zero
    // and fail here, although their kind would pass for an enumeration.
    EXPECT_EQ(attributes.cbSizeInstance, 4u);
    // Each value is a single bit, from 1 to 128, so several events fit into one argument: 4 + 64 =
    // 68 stands for T_EVENT_SCAN together with T_EVENT_LAMP_WARMUP.
    EXPECT_EQ(FieldsOf(*values),
              (std::vector<std::wstring>{L"T_EVENT_SW_CANCEL = 1", L"T_EVENT_PERCENT_COMPLETE = 2", L"T_EVENT_SCAN = 4",
                                         L"T_EVENT_SCAN_S3L = 8", L"T_EVENT_SCAN_IR = 16", L"T_EVENT_CALIBRATION = 32",
                                         L"T_EVENT_LAMP_WARMUP = 64", L"T_EVENT_SW_PAUSE = 128"}));
}
