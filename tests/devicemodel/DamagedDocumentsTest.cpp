/*
 * Feeds sample documents, respelled or damaged, to the code that reads them, and checks the result
 * codes. Read has the fake client answer with the given text and then calls the readers for that
 * type of document, returning one code for each call. Respelled samples must read without error.
 * Damaged ones may fail, but just with a code from a fixed list, without leaving live objects
 * behind and without spoiling the sound documents read afterwards. One adaptor and one cache serve
 * a whole test, so traces of earlier damage would show.
 */
#include "devicemodel/common/KosmEventsHelper.h"
#include "devicemodel/common/ResourceTypes.h"
#include "devicemodel/scan/ScanDataAdaptor.h"
#include "devicemodel/scan/WalkupScanDataAdaptorHelper.h"
#include "tests/devicemodel/DocumentStack.h"
#include "tests/support/Fuzz.h"

#include <algorithm>
#include <array>
#include <regex>

namespace {

using namespace TestSupport;
using namespace XVDeviceModel;

// Damage to bytes seldom gets past the parser. This does: an element without children vanishes or gets another text.
std::string DamageAValue(std::string text, std::mt19937& random)
{
    // Limits of number types, numbers with a tail, format and path characters, a valid word in the
    // wrong place, and markup where text is expected.
    constexpr std::array kTexts{"",     "-1",     "1e999",     "4294967296", "99999999999999999999", "12x",
                                "%s%n", "/../..", "Completed", "<a/>",       "<![CDATA[]]>",         "\xE4\xB8\x96"};

    // The text must not be empty, because its size is the divisor. A start beyond the last end tag
    // finds nothing, and the text is then returned unchanged.
    const size_t endTag = text.find("</", random() % text.size());
    // The tag just before the end tag. In "<a><b>5</b></a>" the end of b leads back to <b>, a
    // value; the end of a leads back to </b>, so a has children and is left alone.
    const size_t startTag = text.rfind('<', endTag - 1);
    if (endTag == std::string::npos || text[startTag + 1] == '/')
        return text;

    // In about one of three cases the element goes, from its start tag up to and including the end
    // tag's closing bracket.
    if (random() % 3 == 0)
        return text.erase(startTag, text.find('>', endTag) + 1 - startTag);
    const size_t value = text.find('>', startTag) + 1;
    return text.replace(value, endTag - value, kTexts[random() % kTexts.size()]);
}

// The same content as another firmware might write it: other prefixes, attributes, layout and comments around every
// value, and after it an element of the same name from a schema that nobody knows.
std::string Respell(std::string text)
{
    // The order matters. The first rule needs the plain prefixes, as \w does not match the hyphen
    // that the second puts in, and the third looks for that new prefix. So <job:X>5</job:X> gets
    // its 5 wrapped in CDATA, then becomes my-job:X, and then has a comment before its end tag.
    // The stranger after it has no prefix and is not renamed.
    const std::pair<const char*, const char*> rewrites[] = {
        {R"(<(\w+):(\w+)>([^<]+)</\1:\2>)",
         "<$1:$2 access='readOnly'>\r\n\t<![CDATA[$3]]> </$1:$2 ><$2 xmlns='urn:other'>?</$2>"},
        {R"((</?|xmlns:)(\w+)([:=]))", "$1my-$2$3"},
        {"</my-", "<!-- end --></my-"},
    };
    for (const auto& [pattern, replacement] : rewrites)
        text = std::regex_replace(text, std::regex(pattern), replacement);
    // The declaration may follow the byte order mark but nothing else, so the comment comes after
    // it.
    return "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\n<!-- firmware 2 -->\n" + text + "\r\n";
}

class DamagedDocuments : public CDocumentStack {
protected:
    using Results = std::vector<HRESULT>;

    DamagedDocuments()
    {
        // The types share one address, since the client is scripted with the text before each
        // reading. The paths are noted here, before a reading can change them.
        for (const SampleDocument& sample : SampleDocuments()) {
            cache->RegisterResource(sample.resourceType, kUri, kVolatileResource, L"");
            m_paths.emplace_back(sample.resourceType, GetResourceTypeUri(sample.resourceType));
        }
    }

    // A damaged discovery tree has moved resources for the whole process.
    ~DamagedDocuments() override
    {
        for (const auto& [type, path] : m_paths)
            SetResourceTypeUri(type, path);
    }

    // What every reader of this type of document makes of the text.
    Results Read(const std::wstring& type, const std::string& text)
    {
        client->Script({{200, text}});
        // Forgets the requests of earlier readings, which would otherwise pile up over the rounds.
        client->requests.clear();

        if (type == ResourceType::kDiscoveryTree) {
            // Without this, Initialize could use the tree of an earlier reading instead of the new
            // text.
            cache->PurgeDocument(type, true);
            return {m_adaptor->Initialize(nullptr)};
        }
        if (type == ResourceType::kScanCaps)
            return ReadCapabilities();
        if (type == ResourceType::kJob)
            return ReadJob();
        if (type == ResourceType::kScanStatus)
            return ReadStatus();
        if (type == ResourceType::kEventTable)
            return ReadEvents();
        return ReadWalkupOrOther(type);
    }

private:
    static constexpr wchar_t kUri[] = L"/Resource";

    Results ReadCapabilities() const
    {
        std::wstring name;
        DWORD number = 0;
        bool flag = false;
        std::vector<ResolutionEntry> resolutions;
        std::vector<EInputSourceOption> options;
        std::vector<ColorEntry> colors;
        // A braced list is evaluated from left to right, so each SetInputSource comes before the
        // readings that follow it. The values read are dropped, as the codes alone are compared.
        return {m_adaptor->SetInputSource(eInputSource_Platen),
                m_adaptor->GetMinWidth(number),
                m_adaptor->GetInputSourceOptions(options),
                m_adaptor->SetInputSource(eInputSource_Adf),
                m_adaptor->GetMaxHeight(number),
                m_adaptor->GetResolutions(resolutions),
                m_adaptor->GetModelName(name),
                m_adaptor->GetMaxAdfPages(number),
                m_adaptor->GetColorEntries(colors),
                m_adaptor->GetDuplexInfo(flag, number, number),
                m_adaptor->IsSinglePageSupported(flag)};
    }

    Results ReadJob() const
    {
        EFWJobState job{};
        EPageState page{};
        PreScanPageInfo before;
        PostScanPageInfo after;
        return {m_adaptor->GetJobAndPageState(kUri, job, page), m_adaptor->GetPreScanInfo(kUri, job, before),
                m_adaptor->GetPostScanInfo(kUri, job, after)};
    }

    Results ReadStatus() const
    {
        EScannerState scanner{};
        EAdfState feeder{};
        return {m_adaptor->GetScannerState(scanner), m_adaptor->GetAdfState(feeder)};
    }

    Results ReadEvents() const
    {
        std::wstring etag;
        KosmEvent event;
        return {CKosmEventsHelper(cache.get(), client.get())
                    .GetLastEvent(eEventCategory_ScanEvent, etag, L"/Destinations/1", event, nullptr)};
    }

    Results ReadWalkupOrOther(const std::wstring& type) const
    {
        // The two generations have document types of their own. Below, the destinations list of
        // the first goes to one helper and the types of the second to the other.
        CWalkupScanDataAdaptorHelper first(cache.get(), kWalkupGenerationFirst);
        CWalkupScanDataAdaptorHelper second(cache.get(), kWalkupGenerationSecond);
        WalkupScanCaps caps;
        WalkupScanClients clients;
        WalkupScanClientInfo destination;
        if (type == ResourceType::kWalkupScanDestinations)
            return {first.GetWalkupScanClients(&clients, nullptr),
                    first.GetWalkupScanClientInfo(kUri, &destination, nullptr)};
        if (type == ResourceType::kWalkupScanToCompCaps)
            return {second.GetWalkupScanCaps(&caps, nullptr)};
        if (type == ResourceType::kWalkupScanToCompDestinations)
            return {second.GetWalkupScanClients(&clients, nullptr)};
        if (type == ResourceType::kWalkupScanToCompDestination)
            return {second.GetWalkupScanClientInfo(kUri, &destination, nullptr)};
        // This reader gives no result code, so an unknown event is turned into a failure.
        if (type == ResourceType::kWalkupScanToCompEvent)
            return {second.GetScanEventType() != Event_Unknown ? S_OK : E_FAIL};

        // Types without a reader above are just fetched and parsed.
        DocumentPtr document;
        return {cache->GetDocument(type, document.put(), nullptr)};
    }

    // Uses the cache of the base class, which is built before it and destroyed after it.
    const XVUtils::DisposablePtr<CScanDataAdaptor> m_adaptor =
        XVUtils::MakeDisposable<CScanDataAdaptor>(cache.get(), nullptr);
    std::vector<std::pair<std::wstring, std::wstring>> m_paths;
};

TEST_F(DamagedDocuments, AnotherSpellingIsNoDamage)
{
    for (const auto& [type, sound] : SampleDocuments()) {
        const Results results = Read(type, Respell(sound));
        // As many S_OK as there were readers, whatever their number for this type.
        EXPECT_EQ(results, Results(results.size(), S_OK)) << Respell(sound);
    }
}

TEST_F(DamagedDocuments, RandomDamageGivesAResultCodeAndLeavesNothingBehind)
{
    // The codes by which a reader may refuse a document. Another one would mean that an inner
    // error got out untranslated.
    constexpr std::array kDocumentResults{S_OK,
                                          E_FAIL,
                                          E_INVALIDARG,
                                          E_KCM_DESERIALIZE_FAILED,
                                          E_KCM_ROOT_ELEMENT_NOT_EXPECTED,
                                          E_KCM_EVENT_NOT_FOUND,
                                          E_SM_INFORMATIONNOTSUPPLIED};
    // Counted once the fixture stands, so its own objects are in both numbers and a surplus at the
    // end comes from the readings.
    const size_t objects = XVUtils::CountLiveDisposables();

    FuzzRounds(40, [&](std::mt19937& random) {
        for (const auto& [type, sound] : SampleDocuments()) {
            // Half of the texts are damaged as bytes, the other half in up to two values, which
            // more often gets through the parser to the readers.
            const std::string text =
                random() % 2 ? Damage(sound, random) : DamageAValue(DamageAValue(sound, random), random);
            for (const HRESULT result : Read(type, text))
                EXPECT_EQ(std::ranges::count(kDocumentResults, result), 1) << std::hex << result << " from " << text;
        }
    });

    EXPECT_EQ(XVUtils::CountLiveDisposables(), objects);
    // The same adaptor and cache must still read each sound sample, the discovery tree among them,
    // after the damaged ones.
    for (const auto& [type, sound] : SampleDocuments()) {
        const Results results = Read(type, sound);
        EXPECT_EQ(results, Results(results.size(), S_OK)) << type;
    }
}

} // namespace
