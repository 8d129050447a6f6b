/*
 * Turns the marker segments ahead of a JPEG's entropy-coded data into one JPEGHeader that the
 * readers fill in turn. Each public reader starts at its segment's length word and moves the
 * shared CSegmentReader past what it consumes. The frame header has to come before the scan
 * header, because it sizes the component list that the scan header walks by position. One short
 * APP1 segment can instead supply dimensions, tables and slots together. The readers check little
 * beyond what they need themselves, so IsDecodable tests dimensions, sampling factors and table
 * slots at the end.
 */
#include "imagepipeline/JPEGHeader.h"

#include "imagepipeline/StandardTables.h"

#include <numeric>
#include <string_view>

namespace XVImagePipeline {

namespace {

using namespace std::string_view_literals;

constexpr std::size_t kLengthBytes = 2; // a segment's length counts itself
// The length word itself and one 16-bit value, as in the DRI and DNL segments.
constexpr std::size_t kOneWordSegmentLength = 4;
// The length word and the 16 bytes that ReadCompactHeader consumes.
constexpr std::size_t kCompactHeaderLength = 18;
constexpr unsigned kSampleBits = 8;
constexpr unsigned kMaxSamplingFactor = 4;

// A longer segment would hardly leave room for the tables in the bytes that the header is parsed from, so its length
// is not believed: the search for the next marker walks through it.
constexpr std::size_t kMaxSkip = 15000;

unsigned HighNibble(unsigned byte)
{
    return byte >> 4;
}

unsigned LowNibble(unsigned byte)
{
    return byte & 0x0F;
}

bool IsSamplingFactor(unsigned factor)
{
    return factor >= 1 && factor <= kMaxSamplingFactor;
}

// The bytes of a segment that follow its length.
std::size_t BodyBytes(std::size_t length)
{
    // The max keeps a length of 0 or 1 from wrapping round to a huge std::size_t: 0, 1 and 2 all
    // give 0, and 16 gives 14.
    return std::max(length, kLengthBytes) - kLengthBytes;
}

void SkipIfShort(CSegmentReader& reader, std::size_t bytes)
{
    if (bytes <= kMaxSkip)
        reader.Skip(bytes);
}

LONG RowsOrUnknown(std::uint16_t lines)
{
    // A frame may give 0 lines and leave the number to a DNL segment after the scan, so 0 is not
    // an error here.
    return lines == 0 ? kUnknownRows : lines;
}

void SetResolution(ImageTraits& traits, DWORD xDpi, DWORD yDpi)
{
    traits.lXResolution = static_cast<LONG>(xDpi * kOneDpi);
    traits.lYResolution = static_cast<LONG>(yDpi * kOneDpi);
}

void SetComponentCount(JPEGHeader& header, std::uint8_t count, unsigned precision)
{
    // Replaces whatever components an earlier header left, so no factor or slot survives from it.
    // Three components of 8 bits give 24 bits per pixel.
    header.m_components.assign(count, {});
    header.m_traits.lNumComponents = count;
    header.m_traits.lBitsPerPixel = static_cast<LONG>(count * precision);
}

std::string_view AsText(std::span<const std::uint8_t> bytes)
{
    // Only a view: it is valid as long as the bytes beneath it are.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool IsJfif(std::string_view identifier)
{
    constexpr char kLowerCaseBit = 0x20;
    // Setting bit 0x20 turns 'J' (0x4A) into 'j' (0x6A), so capitals and small letters both match.
    // An identifier of another length, the empty one included, compares unequal.
    return std::ranges::equal(identifier, "jfi"sv, [](char a, char b) { return (a | kLowerCaseBit) == b; });
}

void ReadJfif(CSegmentReader& reader, std::size_t length, ImageTraits& traits)
{
    constexpr std::size_t kLengthWithoutThumbnail = 16;
    constexpr std::size_t kIdentifierAndVersionBytes = 7;
    constexpr std::size_t kThumbnailSizeBytes = 2;
    constexpr std::uint8_t kDotsPerInch = 1;

    if (length != kLengthWithoutThumbnail) {
        reader.Skip(1);
        // The caller comes here only with more than three body bytes, so taking one off cannot
        // wrap.
        SkipIfShort(reader, BodyBytes(length) - 1);
        return;
    }
    // The 14 body bytes are used up exactly: 7 here, 1 for the units, 2 for each density and 2 for
    // the thumbnail's size. A different split would leave the reader off the next marker.
    reader.Skip(kIdentifierAndVersionBytes);
    const std::uint8_t units = reader.ReadByte();
    const std::uint16_t xDensity = reader.ReadWord();
    const std::uint16_t yDensity = reader.ReadWord();
    reader.Skip(kThumbnailSizeBytes);
    // With other units the densities are not dots per inch, and the resolution stays as it was.
    if (units == kDotsPerInch)
        SetResolution(traits, xDensity, yDensity);
}

void ReadG3Fax(CSegmentReader& reader, std::size_t length, JPEGHeader& header)
{
    constexpr std::size_t kLength = 12;
    // The sv suffix makes the view count the bytes after the embedded NUL, 8 in all; built from a
    // plain pointer it would end after "G3FAX".
    constexpr std::string_view kIdentifierAndVersion = "G3FAX\0\x07\xCA"sv; // 1994
    constexpr std::array<std::uint16_t, 3> kResolutions = {200, 300, 400};

    if (length != kLength) {
        SkipIfShort(reader, BodyBytes(length));
        return;
    }
    const std::string_view identifier = AsText(reader.ReadBytes(kIdentifierAndVersion.size()));
    const std::uint16_t dpi = reader.ReadWord();
    // The 10 body bytes have been consumed by now, so a segment that fails this test is simply
    // passed over and changes nothing.
    if (identifier == kIdentifierAndVersion && std::ranges::count(kResolutions, dpi) > 0) {
        SetResolution(header.m_traits, dpi, dpi);
        header.m_bG3Fax = true;
    }
}

// Says how the components are coded.
void ReadAdobe(CSegmentReader& reader, std::size_t length, JPEGHeader& header)
{
    constexpr std::size_t kLength = 14;
    constexpr std::string_view kIdentifier = "Adobe"sv;
    constexpr std::size_t kVersionAndFlagsBytes = 6;

    if (length < kLength) {
        SkipIfShort(reader, BodyBytes(length));
        return;
    }
    const std::string_view identifier = AsText(reader.ReadBytes(kIdentifier.size()));
    reader.Skip(kVersionAndFlagsBytes);
    const std::uint8_t transform = reader.ReadByte();
    // The fields read so far make up 12 body bytes, which with the length word are kLength. A
    // segment of 20 bytes therefore has 6 left to skip.
    SkipIfShort(reader, length - kLength);
    if (identifier == kIdentifier)
        header.m_adobeTransform = transform;
}

// A word holds the factors of four components, the first in its highest nibble. Returns the largest, for which the
// nibbles of absent components count too.
unsigned UnpackSamplingFactors(std::uint16_t word, unsigned JPEGComponent::*factor, JPEGHeader& header)
{
    unsigned largest = 0;
    for (std::size_t index = 0; index < kMaxComponents; ++index) {
        // The shift runs 12, 8, 4, 0. For 0x2111 the first component gets 2 and the others 1, and
        // the largest is 2.
        const unsigned nibble = LowNibble(word >> (4 * (kMaxComponents - 1 - index)));
        largest = std::max(largest, nibble);
        if (index < header.m_components.size())
            header.m_components[index].*factor = nibble;
    }
    return largest;
}

// Stands for the frame, table and scan headers together.
void ReadCompactHeader(CSegmentReader& reader, JPEGHeader& header)
{
    header.m_traits.lNumRows = RowsOrUnknown(reader.ReadWord());
    header.m_traits.lNumCols = reader.ReadWord();
    const std::uint16_t xDpi = reader.ReadWord();
    const std::uint16_t yDpi = reader.ReadWord();
    SetResolution(header.m_traits, xDpi, yDpi);
    const std::uint8_t acFactor = reader.ReadByte();
    // Has to precede the unpacking of the factors, which stores them only for components that
    // already exist.
    SetComponentCount(header, reader.ReadByte(), kSampleBits);
    header.m_maxH = UnpackSamplingFactors(reader.ReadWord(), &JPEGComponent::m_H, header);
    header.m_maxV = UnpackSamplingFactors(reader.ReadWord(), &JPEGComponent::m_V, header);
    const std::uint8_t dcFactor = reader.ReadByte();
    reader.Skip(1);

    for (const EStandardTables kind : {kLuminanceTables, kChrominanceTables}) {
        BuildStandardHuffmanTables(kind, header.m_dcTables[kind], header.m_acTables[kind]);
        // A DC factor of 0 means that the AC factor serves for both.
        BuildStandardQuantTable(kind, dcFactor != 0 ? dcFactor : acFactor, acFactor, header.m_quantTables[kind]);
    }
    for (std::size_t index = 0; index < header.m_components.size(); ++index) {
        JPEGComponent& component = header.m_components[index];
        // The second and third components are taken for chroma; the first and a possible fourth
        // use the luminance tables.
        const EStandardTables kind = index == 1 || index == 2 ? kChrominanceTables : kLuminanceTables;
        component.m_Tq = component.m_Td = component.m_Ta = kind;
    }
    header.m_restartInterval = 0;
    // No scan header follows this segment, so it is the one that announces the entropy-coded data.
    header.m_bComplete = true;
}

} // namespace

bool ReadFrameHeader(CSegmentReader& reader, std::uint8_t marker, JPEGHeader& header)
{
    constexpr std::size_t kFixedBytes = 8;
    constexpr std::size_t kBytesPerComponent = 3;

    const std::size_t length = reader.ReadWord();
    const unsigned precision = reader.ReadByte();
    header.m_traits.lNumRows = RowsOrUnknown(reader.ReadWord());
    header.m_traits.lNumCols = reader.ReadWord();
    SetComponentCount(header, reader.ReadByte(), precision);
    // The expected length depends on the count, so it can be compared only now: three components
    // need 8 + 3 * 3 = 17. The dimensions are already stored when this returns false.
    if ((marker != Marker::kSof0 && marker != Marker::kSof1) || precision != kSampleBits ||
        length != kFixedBytes + kBytesPerComponent * header.m_components.size())
        return false;

    // The maxima start at 1, the smallest valid factor, and are raised component by component;
    // sampling bytes 0x22, 0x11, 0x11 give 2 and 2.
    header.m_maxH = header.m_maxV = 1;
    for (JPEGComponent& component : header.m_components) {
        component.m_id = reader.ReadByte(); // known by its position, though 'R', 'G' and 'B' name colours
        const std::uint8_t sampling = reader.ReadByte();
        component.m_Tq = reader.ReadByte();
        if (!IsSamplingFactor(HighNibble(sampling)) || !IsSamplingFactor(LowNibble(sampling)))
            return false;

        // A lone component is not interleaved: its MCU is one block, whatever its factors.
        const bool interleaved = header.m_components.size() > 1;
        component.m_H = interleaved ? HighNibble(sampling) : 1;
        component.m_V = interleaved ? LowNibble(sampling) : 1;
        header.m_maxH = std::max(header.m_maxH, component.m_H);
        header.m_maxV = std::max(header.m_maxV, component.m_V);
    }
    return true;
}

bool ReadHuffmanTables(CSegmentReader& reader, JPEGHeader& header)
{
    constexpr std::size_t kFixedBytes = 1 + kMaxCodeBits;

    // One segment may hold several tables. A length of 31 leaves 29 bytes: 17 for the slot and
    // counts, then 12 values, which brings the rest to 0.
    for (std::size_t rest = BodyBytes(reader.ReadWord()); rest > kFixedBytes;) {
        const std::uint8_t classAndSlot = reader.ReadByte();
        const auto counts = reader.ReadBytes(kMaxCodeBits);
        const std::size_t codes = std::accumulate(counts.begin(), counts.end(), std::size_t{0});
        // Counts that promise more values than the segment has left end the reading without an
        // error; tables built before them stay. The check also keeps the subtraction below from
        // wrapping.
        if (codes > rest - kFixedBytes)
            break;
        const auto values = reader.ReadBytes(codes);
        const unsigned slot = LowNibble(classAndSlot);
        // Must precede the use of the spans and the slot: the nibble can reach 15, while there are
        // kTableSlots tables of each class.
        if (reader.HasOverrun() || slot >= kTableSlots)
            return false;

        const auto build = [&](auto& table) { return table.Build(counts.first<kMaxCodeBits>(), values); };
        // Class 0 is DC; every other class is taken as AC.
        if (!(HighNibble(classAndSlot) == 0 ? build(header.m_dcTables[slot]) : build(header.m_acTables[slot])))
            return false;
        rest -= kFixedBytes + codes;
    }
    return true;
}

bool ReadQuantTables(CSegmentReader& reader, JPEGHeader& header)
{
    constexpr std::size_t kTableBytes = 1 + kBlockSize;

    // A length of 132 leaves 130 bytes, two tables of 65. A remainder too short for a table is not
    // read.
    for (std::size_t rest = BodyBytes(reader.ReadWord()); rest >= kTableBytes; rest -= kTableBytes) {
        const std::uint8_t slot = reader.ReadByte(); // 16-bit steps would show in the high nibble
        const auto steps = reader.ReadBytes(kBlockSize);
        // The whole byte is compared, not just its low nibble, so a table of 16-bit steps (0x10
        // and up) is refused here as well as a slot that does not exist.
        if (reader.HasOverrun() || slot >= kTableSlots)
            return false;
        header.m_quantTables[slot].Build(steps.first<kBlockSize>());
    }
    return true;
}

bool ReadScanHeader(CSegmentReader& reader, JPEGHeader& header)
{
    constexpr std::size_t kFixedBytes = 6;
    constexpr std::size_t kBytesPerComponent = 2;
    constexpr std::size_t kProgressionBytes = 3;

    // The one scan must hold every component.
    if (reader.ReadWord() != kFixedBytes + kBytesPerComponent * header.m_components.size())
        return false;

    reader.Skip(1); // the count
    // The selectors are matched to the components by position, so the scan is taken to list them
    // in frame order. Slots may be as high as 15 here; IsDecodable compares them with the tables.
    for (JPEGComponent& component : header.m_components) {
        reader.Skip(1); // the identifier
        const std::uint8_t tables = reader.ReadByte();
        component.m_Td = HighNibble(tables);
        component.m_Ta = LowNibble(tables);
    }
    reader.Skip(kProgressionBytes);
    header.m_bComplete = true;
    return true;
}

void ReadRestartInterval(CSegmentReader& reader, JPEGHeader& header)
{
    // With another length the interval keeps its former value.
    if (reader.ReadWord() == kOneWordSegmentLength)
        header.m_restartInterval = reader.ReadWord();
}

void ReadApplicationSegment(CSegmentReader& reader, std::uint8_t marker, JPEGHeader& header)
{
    constexpr std::size_t kIdentifierBytes = 3;

    const std::size_t length = reader.ReadWord();
    const bool hasIdentifier = BodyBytes(length) > kIdentifierBytes;
    // The identifier is only looked at, so the reader chosen below still finds it at the start of
    // the body. If the data ends early, substr yields fewer characters and no comparison matches.
    const std::string_view identifier = AsText(reader.Rest()).substr(0, hasIdentifier ? kIdentifierBytes : 0);

    // Identifiers are tried before the compact header, which is known by its length alone: an
    // 18-byte APP1 segment starting with "G3F" goes to ReadG3Fax.
    if (marker == Marker::kApp1 && identifier == "G3F")
        ReadG3Fax(reader, length, header);
    else if (marker == Marker::kApp0 && IsJfif(identifier)) {
        // Set even if ReadJfif then skips the segment for its length, because AreComponentsRgb
        // needs only its presence.
        header.m_bJfif = true;
        ReadJfif(reader, length, header.m_traits);
    } else if (marker == Marker::kApp14 && identifier == "Ado")
        ReadAdobe(reader, length, header);
    else if (marker == Marker::kApp1 && length == kCompactHeaderLength)
        ReadCompactHeader(reader, header);
    else if (length <= kMaxSkip)
        reader.Skip(BodyBytes(length));
}

void SkipSegment(CSegmentReader& reader)
{
    SkipIfShort(reader, BodyBytes(reader.ReadWord()));
}

LONG ReadNumberOfLines(CSegmentReader& reader)
{
    // Both words are consumed whatever the length says.
    const std::size_t length = reader.ReadWord();
    const std::uint16_t lines = reader.ReadWord();
    return length == kOneWordSegmentLength ? lines : 0;
}

bool AreComponentsRgb(const JPEGHeader& header)
{
    constexpr std::size_t kColourComponents = 3;
    constexpr std::uint8_t kUntransformed = 0;
    constexpr std::array<std::uint8_t, kColourComponents> kRgbIdentifiers = {'R', 'G', 'B'};

    if (header.m_components.size() != kColourComponents)
        return false;
    if (header.m_adobeTransform)
        return *header.m_adobeTransform == kUntransformed;
    if (header.m_bJfif)
        return false;
    // The identifiers must be these capitals in this order. Components from a compact header keep
    // the identifier 0 and so do not count as RGB.
    return std::ranges::equal(header.m_components, kRgbIdentifiers, {}, &JPEGComponent::m_id);
}

bool IsDecodable(const JPEGHeader& header)
{
    // The slot is compared first because it comes straight from the stream and would otherwise
    // index past the array.
    const auto isDefined = [](const auto& tables, unsigned slot) {
        return slot < tables.size() && tables[slot].IsDefined();
    };
    const auto isUsable = [&](const JPEGComponent& component) {
        return IsSamplingFactor(component.m_H) && IsSamplingFactor(component.m_V) &&
               isDefined(header.m_quantTables, component.m_Tq) && isDefined(header.m_dcTables, component.m_Td) &&
               isDefined(header.m_acTables, component.m_Ta);
    };
    // The number of rows is not tested, since it may still be unknown. The maxima need their own
    // test: in a compact header with three components, the word 0x1115 gives a maximum of 5
    // through the absent fourth, and the image is refused.
    return !header.m_components.empty() && header.m_components.size() <= kMaxComponents && !AreComponentsRgb(header) &&
           header.m_traits.lNumCols > 0 && IsSamplingFactor(header.m_maxH) && IsSamplingFactor(header.m_maxV) &&
           std::ranges::all_of(header.m_components, isUsable);
}

} // namespace XVImagePipeline
