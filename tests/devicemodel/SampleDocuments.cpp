/*
 * Builds one sample XML document for each resource type that the tests use. Constant fragments
 * hold the inner elements, two small functions wrap them in an element or in a root that declares
 * the namespaces, and the finished list is made once and then shared. Tests look a sample up by
 * its resource type or wrap content of their own with the same functions. Several tests compare
 * against values in the fragments, so a change here can fail a test elsewhere.
 */
#include "tests/devicemodel/SampleDocuments.h"

#include <algorithm>
#include <utility>

namespace TestSupport {
namespace {

// Each pair is a namespace prefix and the path of its schema. DeviceXml declares all of them on
// every root, so a fragment may use any prefix listed here, and one that is missing makes the
// document invalid. The two generations of walk-up scanning have a prefix each, wus and wus2.
constexpr std::pair<const char*, const char*> kSchemas[] = {
    {"scan", "vtq/scan/2008/08/19"},
    {"wus", "vtq/walkupscan/2009/09/21"},
    {"wus2", "kosm/walkupscan/2010/09/28"},
    {"scantype", "kosm/scantype/2008/03/17"},
    {"dd", "dictionaries/1.0/"},
    {"dd3", "dictionaries/2009/04/06"},
    {"kosm", "kosm/2007/09/21"},
    {"ev", "kosm/events/2007/09/16"},
    {"jobs", "kosm/jobs/2009/04/30"},
    {"man", "kosm/manifest/2009/03/24"},
};

constexpr char kDiscoveryTree[] = R"(
  <kosm:SupportedTree>
    <dd:ResourceURI>/Scan/Status</dd:ResourceURI>
    <dd:ResourceType>scan:ScanStatus</dd:ResourceType>
    <dd:Revision>1.0</dd:Revision>
  </kosm:SupportedTree>
  <kosm:SupportedIfc>
    <kosm:ManifestURI>/Scan/ScanJobManifest.xml</kosm:ManifestURI>
    <dd:ResourceType>kosm:qzKosmScanJobIfc</dd:ResourceType>
    <dd:Revision>1.0</dd:Revision>
  </kosm:SupportedIfc>)";

// The payload names its resource by a full URL with host and port, unlike the discovery tree,
// which gives plain paths.
constexpr char kEventTable[] = R"(
  <ev:Event>
    <dd:UnqualifiedEventCategory>ScanEvent</dd:UnqualifiedEventCategory>
    <dd:AgingStamp>1-7</dd:AgingStamp>
    <ev:Payload>
      <dd:ResourceURI>http://printer:8080/Destinations/1</dd:ResourceURI>
      <dd:ResourceType>wus:WalkupScanToCompDestination</dd:ResourceType>
    </ev:Payload>
  </ev:Event>)";

// Values that come in pairs differ, such as 8 and 9 or 300 and 600, so a reader that mixes up
// width and height or X and Y gives a wrong number. The platen and the feeder both use this
// fragment.
constexpr char kInputSourceCaps[] = R"(
    <scan:InputSourceCaps>
      <scan:MinWidth>8</scan:MinWidth><scan:MinHeight>9</scan:MinHeight>
      <scan:MaxWidth>2550</scan:MaxWidth><scan:MaxHeight>3508</scan:MaxHeight>
      <scan:MinResolution>75</scan:MinResolution>
      <scan:MaxOpticalXResolution>1200</scan:MaxOpticalXResolution>
      <scan:MaxOpticalYResolution>2400</scan:MaxOpticalYResolution>
      <scan:SupportedResolutions>
        <scan:Resolution>
          <scan:XResolution>300</scan:XResolution><scan:YResolution>600</scan:YResolution><scan:NumCcd>1</scan:NumCcd>
          <scan:ColorTypes><scan:ColorType>K1</scan:ColorType><scan:ColorType>Color8</scan:ColorType></scan:ColorTypes>
        </scan:Resolution>
      </scan:SupportedResolutions>
      <scan:InputSourceOptions><scan:InputSourceOption>Preview</scan:InputSourceOption></scan:InputSourceOptions>
    </scan:InputSourceCaps>)";

constexpr char kDeviceAndColorCaps[] = R"(
  <scan:DeviceCaps><scan:ModelName>KW5172</scan:ModelName></scan:DeviceCaps>
  <scan:ColorEntries>
    <scan:ColorEntry>
      <scan:ColorType>Color8</scan:ColorType>
      <scan:Formats><scan:Format>Raw</scan:Format><scan:Format>Jpeg</scan:Format></scan:Formats>
      <scan:ImageTransforms><scan:ImageTransform>ToneMap</scan:ImageTransform></scan:ImageTransforms>
      <scan:GrayRenderings><scan:GrayRendering>NTSC</scan:GrayRendering></scan:GrayRenderings>
    </scan:ColorEntry>
  </scan:ColorEntries>)";

// Follows the common input source fragment inside the feeder's element only; the platen has none
// of this.
constexpr char kFeederCaps[] = R"(
    <scan:FeederCapacity>50</scan:FeederCapacity>
    <scan:AdfDuplexer>
      <scan:AdfDuplexMaxWidth>2550</scan:AdfDuplexMaxWidth><scan:AdfDuplexMaxHeight>3508</scan:AdfDuplexMaxHeight>
    </scan:AdfDuplexer>
    <scan:AdfOptions><scan:AdfOption>Duplex</scan:AdfOption></scan:AdfOptions>)";

constexpr char kScanSettings[] = "<scan:XResolution>300</scan:XResolution><scan:Format>Jpeg</scan:Format>";

// The numbers fit together: 2550 pixels of 3 bytes each make the 7650 bytes of a line. It serves
// as a document of its own and as part of the page that is ready for upload.
constexpr char kBufferInfo[] = R"(
  <scan:ScanSettings><scan:Format>Jpeg</scan:Format></scan:ScanSettings>
  <scan:ImageWidth>2550</scan:ImageWidth><scan:ImageHeight>3300</scan:ImageHeight>
  <scan:BytesPerLine>7650</scan:BytesPerLine><scan:Cooked>enabled</scan:Cooked>)";

// The job tests expect this URL and the update value 1-4 when they read the sample.
constexpr char kJobHead[] = R"(
  <jobs:JobUrl>/Jobs/JobList/1</jobs:JobUrl>
  <jobs:JobCategory>Scan</jobs:JobCategory>
  <jobs:JobState>Processing</jobs:JobState>
  <jobs:JobStateUpdate>1-4</jobs:JobStateUpdate>)";

constexpr char kPostScanPage[] = R"(
    <scan:PostScanPage>
      <scan:PageNumber>1</scan:PageNumber><scan:PageState>UploadCompleted</scan:PageState>
      <scan:TotalLines>3300</scan:TotalLines>
    </scan:PostScanPage>)";

// Comes without its enclosing element, unlike the finished page above, because the buffer's
// description still has to be added inside it.
constexpr char kPreScanPage[] = R"(
      <scan:PageNumber>2</scan:PageNumber><scan:PageState>ReadyToUpload</scan:PageState>
      <scan:BinaryURL>/Scan/Jobs/1/Pages/2</scan:BinaryURL><scan:ImageOrientation>Normal</scan:ImageOrientation>)";

constexpr char kScanStatus[] = "<scan:ScannerState>Idle</scan:ScannerState><scan:AdfState>Loaded</scan:AdfState>";

// The timeout has a fraction, so a reader that takes it for a whole number loses the half second.
constexpr char kWalkupCaps[] = R"(
  <wus2:MaxNetworkDestinations>15</wus2:MaxNetworkDestinations>
  <wus2:SupportsMultiItemScanFromPlaten>true</wus2:SupportsMultiItemScanFromPlaten>
  <wus2:UserActionTimeout><dd:ValueFloat>60.5</dd:ValueFloat><dd:Unit>seconds</dd:Unit></wus2:UserActionTimeout>)";

// Serves both generations of destinations, which differ in prefix and in the name of the settings
// element. With "wus" and "WalkupScanSettings" the settings become wus:WalkupScanSettings, and the
// link type and the shortcut get the same prefix.
std::string Destination(const std::string& prefix, const std::string& settingsName)
{
    const std::string settings = Element("scantype:ScanSettings", Element("dd:ScanPlexMode", "Duplex")) +
                                 Element(prefix + ":Shortcut", "SavePDF");
    return Element("dd:ResourceURI", "/Destinations/1") + Element("dd:Name", "DESK") + Element("dd3:Hostname", "DESK") +
           Element(prefix + ":LinkType", "USB") + Element(prefix + ':' + settingsName, settings);
}

std::vector<SampleDocument> MakeSamples()
{
    // Two character arrays cannot be added, so one of them is turned into a string first. In the
    // other sums Element already returns one.
    const std::string caps = kDeviceAndColorCaps + Element("scan:Platen", kInputSourceCaps) +
                             Element("scan:Adf", std::string(kInputSourceCaps) + kFeederCaps);
    const std::string pages =
        kPostScanPage + Element("scan:PreScanPage", kPreScanPage + Element("scan:BufferInfo", kBufferInfo));
    const std::string first = Destination("wus", "WalkupScanSettings");
    const std::string second = Destination("wus2", "WalkupScanToCompSettings");
    // The key is the resource type, which need not match the root element: job:Job has the root
    // jobs:Job, and the second generation's documents are listed under wus but use wus2. Each
    // destination appears twice, alone and within its list.
    return {
        {L"kosm:qzKosmDiscoveryTree", DeviceXml("kosm:DiscoveryTree", kDiscoveryTree)},
        {L"kosm:qzKosmScanJobIfc", DeviceXml("man:Manifest", Element("dd:Version", Element("dd:Revision", "1.0")))},
        {L"kosm:qzKosmEventTable", DeviceXml("ev:EventTable", kEventTable)},
        {L"job:Job", DeviceXml("jobs:Job", kJobHead + Element("scan:ScanJob", pages))},
        {L"scan:ScanCaps", DeviceXml("scan:ScanCaps", caps)},
        {L"scan:ScanSettings", DeviceXml("scan:ScanSettings", kScanSettings)},
        {L"scan:BufferInfo", DeviceXml("scan:BufferInfo", kBufferInfo)},
        {L"scan:ScanStatus", DeviceXml("scan:ScanStatus", kScanStatus)},
        {L"wus:WalkupScanDestinations",
         DeviceXml("wus:WalkupScanDestinations",
                   Element("wus:MaxNetworkDestinations", "15") + Element("wus:WalkupScanDestination", first))},
        {L"wus:WalkupScanDestination", DeviceXml("wus:WalkupScanDestination", first)},
        {L"wus:WalkupScanToCompCaps", DeviceXml("wus2:WalkupScanToCompCaps", kWalkupCaps)},
        {L"wus:WalkupScanToCompDestinations",
         DeviceXml("wus2:WalkupScanToCompDestinations", Element("wus2:WalkupScanToCompDestination", second))},
        {L"wus:WalkupScanToCompDestination", DeviceXml("wus2:WalkupScanToCompDestination", second)},
        {L"wus:WalkupScanToCompEvent",
         DeviceXml("wus2:WalkupScanToCompEvent", Element("wus2:WalkupScanToCompEventType", "ScanRequested"))},
    };
}

} // namespace

// The root's prefix has to be one from the schema table. The content goes in as it is, without
// escaping, so it must be well-formed XML or plain text without markup characters.
std::string DeviceXml(std::string_view root, std::string_view content)
{
    std::string text = '<' + std::string(root);
    for (const auto& [prefix, path] : kSchemas)
        text += std::string(" xmlns:") + prefix + "=\"" + SchemaUri(path) + '"';
    return text + '>' + std::string(content) + "</" + std::string(root) + '>';
}

// Calls can be nested, since the result is valid content for another element. Nothing is escaped
// here either, and the name is repeated in the closing tag, so it cannot carry attributes.
std::string Element(std::string_view name, std::string_view content)
{
    return '<' + std::string(name) + '>' + std::string(content) + "</" + std::string(name) + '>';
}

// The host is joined to its neighbours by the compiler, so the macro must expand to a narrow
// string literal. The path is appended unchanged, including the slash that ends one of them.
std::string SchemaUri(std::string_view path)
{
    return "http://" XV_SCHEMA_HOST "/schemas/imaging/con/" + std::string(path);
}

const std::vector<SampleDocument>& SampleDocuments()
{
    // Built on the first call, which C++ makes safe between threads, and kept until the program
    // ends, so references to the samples stay valid.
    static const std::vector<SampleDocument> samples = MakeSamples();
    return samples;
}

const std::string& SampleOf(std::wstring_view resourceType)
{
    // The resource type must be one of those listed in MakeSamples, spelled exactly, since the
    // result of the search is used directly.
    return std::ranges::find(SampleDocuments(), resourceType, &SampleDocument::resourceType)->text;
}

} // namespace TestSupport
