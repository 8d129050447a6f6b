/*
 * Turns the client's scan settings into a ScanSettings value and renders the device's capabilities
 * and buffer sizes. ParseScanSettings reads the elements in their fixed order, and only then
 * checks the whole against the limits, since several rules join two or more values. The same
 * constants feed that check and the announced capabilities, so the two agree. Positions and sizes
 * are kept in units of 1/300 inch, and pixels are worked out from them on demand.
 */
#include "rig/scanner/ScanSettings.h"

#include "rig/scanner/Documents.h"
#include "rig/scanner/XmlElement.h"

#include <algorithm>
#include <array>

namespace Rig {

namespace {

constexpr unsigned kUnitsPerInch = 300;
// In units of 1/300 inch: 2550 is 8.5 inches, and the feeder's 4200 is 14 inches.
constexpr unsigned kMaxWidth = 2550;
constexpr unsigned kMaxPlatenHeight = 3508;
constexpr unsigned kMaxFeederHeight = 4200;
// Must stay in ascending order: the check uses a binary search, and the capabilities take the
// first and last as the minimum and maximum.
constexpr std::array kResolutions = {75u, 100u, 150u, 200u, 300u, 600u, 1200u};

void ReadOptionalNumber(CXmlSequence& sequence, std::string_view name)
{
    // The number is read for its check alone and then dropped.
    if (const XmlElement* element = sequence.Optional(name))
        element->Number();
}

ColorMode ReadColorMode(CXmlSequence& sequence)
{
    const std::string& space = sequence.Required("ColorSpace").OneOf({"K", "Gray", "Color"});
    // The depth allowed depends on the colour space just read: 1 bit for "K", 8 for the other two.
    sequence.Required("BitDepth").OneOf({space == "K" ? "1" : "8"});
    if (space == "K")
        return ColorMode::BlackAndWhite;
    return space == "Gray" ? ColorMode::Gray : ColorMode::Color;
}

void ReadFeederOptions(CXmlSequence& sequence, ScanSettings& settings)
{
    // Takes any number of lists, none included, but a list that is there must hold at least one
    // option. Flags are only ever set, so a repeated option does no harm and the two calls in
    // ParseScanSettings add up.
    while (const XmlElement* list = sequence.Optional("AdfOptions")) {
        CXmlSequence options(*list);
        // The conditional picks which of the two flags to set; OneOf has already limited the text
        // to these two options.
        for (const XmlElement* option = &options.Required("AdfOption"); option; option = options.Optional("AdfOption"))
            (option->OneOf({"Duplex", "SelectSinglePage"}) == "Duplex" ? settings.duplex : settings.singleSheet) = true;
        options.ExpectEnd();
    }
}

// These are checked and have no effect: a loaded page is sent as it is.
void ReadImageAdjustments(CXmlSequence& sequence)
{
    if (const XmlElement* rendering = sequence.Optional("GrayRendering"))
        rendering->OneOf({"NTSC", "GrayCcdEmulated"});
    if (const XmlElement* toneMap = sequence.Optional("ToneMap")) {
        CXmlSequence tones(*toneMap);
        // A tone map must bring these five in this order; only the threshold after them may be
        // missing.
        for (const char* name : {"Gamma", "Brightness", "Contrast", "Highlite", "Shadow"})
            tones.Required(name).Number();
        ReadOptionalNumber(tones, "Threshold");
        tones.ExpectEnd();
    }
    ReadOptionalNumber(sequence, "SharpeningLevel");
    ReadOptionalNumber(sequence, "NoiseRemoval");
    if (const XmlElement* content = sequence.Optional("ContentType"))
        content->OneOf({"Photo", "Document"});
}

void CheckAgainstCapabilities(const ScanSettings& settings, bool hasFeeder)
{
    for (const unsigned resolution : {settings.xResolution, settings.yResolution}) {
        // Both directions are checked separately and may differ, as with 300 by 600.
        if (!std::ranges::binary_search(kResolutions, resolution))
            throw CRefusal("no such resolution: " + std::to_string(resolution));
    }
    // The feeder stops at the sheet's end, so it takes its full height from any top edge.
    const bool fitsHeight = settings.feeder ? settings.height <= kMaxFeederHeight
                                            : std::uint64_t{settings.top} + settings.height <= kMaxPlatenHeight;
    // Summed in 64 bits so that a huge left edge cannot wrap round. Left 2500 with width 50 just
    // fits, and width 51 is refused.
    const bool fitsWidth = std::uint64_t{settings.left} + settings.width <= kMaxWidth;
    // The limits are tested first, which keeps the products behind the pixel sizes small: at most
    // 4200 * 1200 = 5040000. An area can be above zero and still hold no pixel: width 3 at 75 dpi
    // gives 225 / 300 = 0, while width 4 gives 1.
    if (!fitsHeight || !fitsWidth || settings.PixelWidth() == 0 || settings.PixelHeight() == 0)
        throw CRefusal("the scan area is empty or too large");
    if (settings.mode == ColorMode::BlackAndWhite && settings.format == PageFormat::Jpeg)
        throw CRefusal("black and white is raw only");
    // With the feeder chosen, the device must have one. With the platen chosen, neither duplex nor
    // single sheet may be set.
    if (settings.feeder ? !hasFeeder : settings.duplex || settings.singleSheet)
        throw CRefusal("feeder settings without the feeder");
}

std::string RenderSourceCaps(unsigned maxHeight, std::string_view heightKnown)
{
    std::string resolutions;
    for (const unsigned dpi : kResolutions)
        resolutions += Render("Resolution", {{"dpi", dpi}});
    return Render("InputSourceCaps", {{"maxWidth", kMaxWidth},
                                      {"maxHeight", maxHeight},
                                      {"minResolution", kResolutions.front()},
                                      {"maxResolution", kResolutions.back()},
                                      {"resolutions", resolutions},
                                      {"heightKnown", heightKnown}});
}

} // namespace

unsigned ScanSettings::PixelLeft() const
{
    // Multiplies before dividing, so that only the final result is rounded down: 1275 at 200 dpi
    // is 850 pixels, whereas 200 / 300 alone would be 0.
    return left * xResolution / kUnitsPerInch;
}

unsigned ScanSettings::PixelTop() const
{
    return top * yResolution / kUnitsPerInch;
}

unsigned ScanSettings::PixelWidth() const
{
    // Left edge and width are rounded down separately, so their sum never passes the rounded right
    // edge. Left 1 and width 3 at 150 dpi give 0 and 1, while the right edge at 4 gives 2.
    return width * xResolution / kUnitsPerInch;
}

unsigned ScanSettings::PixelHeight() const
{
    return height * yResolution / kUnitsPerInch;
}

ScanSettings ParseScanSettings(const ScannerRequest& request, bool hasFeeder)
{
    // The sequence reads from this element, so root has to live until the last element has been
    // taken.
    const XmlElement root = ParseBody(request, SchemaNamespace("/vtq/scan/2008/08/19"), "ScanSettings");
    CXmlSequence sequence(root);
    ScanSettings settings;
    settings.xResolution = sequence.Required("XResolution").Number();
    settings.yResolution = sequence.Required("YResolution").Number();
    settings.left = sequence.Required("XStart").Number();
    settings.top = sequence.Required("YStart").Number();
    settings.width = sequence.Required("Width").Number();
    settings.height = sequence.Required("Height").Number();
    settings.format = sequence.Required("Format").OneOf({"Raw", "Jpeg"}) == "Raw" ? PageFormat::Raw : PageFormat::Jpeg;
    ReadOptionalNumber(sequence, "CompressionQFactor");
    settings.mode = ReadColorMode(sequence);
    settings.feeder = sequence.Required("InputSource").OneOf({"Platen", "Adf"}) == "Adf";
    // The schema has the feeder's options here, and drivers in the field send them last. The device takes both.
    ReadFeederOptions(sequence, settings);
    ReadImageAdjustments(sequence);
    ReadFeederOptions(sequence, settings);
    // Elements that are unknown or out of order are still unread at this point and do not slip
    // through.
    sequence.ExpectEnd();

    CheckAgainstCapabilities(settings, hasFeeder);
    return settings;
}

std::string RenderScanCaps(bool hasFeeder)
{
    std::string feeder;
    // Without a feeder its part of the document stays empty, in line with the check that refuses
    // feeder settings then.
    if (hasFeeder) {
        feeder = Render("Adf", {{"source", RenderSourceCaps(kMaxFeederHeight, "HeightKnownAtEnd")},
                                {"maxWidth", kMaxWidth},
                                {"maxHeight", kMaxFeederHeight}});
    }
    return Render("ScanCaps",
                  {{"platen", RenderSourceCaps(kMaxPlatenHeight, "HeightKnownAtStart")}, {"feeder", feeder}});
}

std::string RenderBufferInfo(const ScanSettings& settings)
{
    // Serves both the answer to a buffer request and the job's page to come, so a client is told
    // the same sizes before and during the job.
    const bool oneBit = settings.mode == ColorMode::BlackAndWhite;
    const char* const eightBitSpace = settings.mode == ColorMode::Gray ? "Gray" : "Color";
    return Render("BufferInfo", {{"xResolution", settings.xResolution},
                                 {"yResolution", settings.yResolution},
                                 {"left", settings.left},
                                 {"top", settings.top},
                                 {"width", settings.width},
                                 {"height", settings.height},
                                 {"format", settings.format == PageFormat::Raw ? "Raw" : "Jpeg"},
                                 {"colorSpace", oneBit ? "K" : eightBitSpace},
                                 {"bitDepth", oneBit ? "1" : "8"},
                                 {"source", settings.feeder ? "Adf" : "Platen"},
                                 {"imageWidth", settings.PixelWidth()},
                                 {"imageHeight", settings.PixelHeight()},
                                 {"bytesPerLine", BytesPerLine(settings.mode, settings.PixelWidth())}});
}

} // namespace Rig
