/*
 * Turns the command line into an Options object that is ready to scan with. ParseOptions takes the
 * arguments in pairs and gives them to SetOption, which looks up named choices and loads page
 * files at once. Checks that involve several options wait until the pairs are read, as these may
 * come in any order. With no page given, the sample page is used. Bad input, including an unusable
 * page file, ends as a CUsageError whose text is meant for the user.
 */
#include "rig/frontend/command/Options.h"

#include "rig/frontend/Files.h"
#include "rig/frontend/Netpbm.h"
#include "rig/frontend/SamplePage.h"

#include <algorithm>

namespace Rig {

namespace {

// The limits are inclusive. The message in LoadPage spells them out, so change both together.
constexpr unsigned kMinSize = 64;
constexpr unsigned kMaxWidth = 2550;
constexpr unsigned kMaxHeight = 3300;
// Enough to tell the two kinds apart, because a Netpbm file begins with P.
constexpr std::uint8_t kFirstJpegByte = 0xFF;

// The values are named in the calls, as in Choose<Link>, because a nested braced list gives the
// compiler nothing to deduce them from.
template <typename Value>
using Choices = std::initializer_list<std::pair<std::string_view, Value>>;

// Gathers the names while it searches, so the list is complete just when nothing matched. The
// match is exact, with case: "--via wifi" fails with "--via cannot be 'wifi': choose from usb,
// network".
template <typename Value>
Value Choose(const std::string& option, const std::string& given, Choices<Value> choices)
{
    std::string names;
    for (const auto& [name, value] : choices) {
        if (name == given)
            return value;
        names.append(names.empty() ? "" : ", ").append(name);
    }
    throw CUsageError(option + " cannot be '" + given + "': choose from " + names);
}

// The handler covers the whole function, so a read error, a damaged header and the size error
// thrown here all reach the user with the file's name.
Page LoadPage(const std::filesystem::path& path)
try {
    Bytes file = ReadWholeFile(path);
    // One branch moves the file away and the other reads it, and just one of them runs. An empty
    // file goes to DecodeNetpbm, which refuses it.
    Page page = !file.empty() && file.front() == kFirstJpegByte ? JpegPage(std::move(file)) : DecodeNetpbm(file);
    if (std::min(page.width, page.height) < kMinSize || page.width > kMaxWidth || page.height > kMaxHeight) {
        throw std::invalid_argument("it has " + std::to_string(page.width) + " x " + std::to_string(page.height) +
                                    " pixels, and a page has from 64 x 64 to 2550 x 3300");
    }
    return page;
} catch (const std::exception& problem) {
    throw CUsageError("cannot use " + Printable(path) + ": " + problem.what());
}

void AddPage(std::vector<Page>& pages, const std::filesystem::path& path)
{
    // The format counts too, so a JPEG and a raw page of the same size do not mix.
    const auto kindOf = [](const Page& page) { return std::tuple(page.format, page.mode, page.width, page.height); };
    // Added before the comparison, so that the first page is compared with itself and needs no
    // case of its own.
    pages.push_back(LoadPage(path));
    if (kindOf(pages.back()) != kindOf(pages.front()))
        throw CUsageError("cannot use " + Printable(path) + ": it differs from the first page in kind or size");
}

// A repeated option replaces the earlier value, except for --page, which adds a page in the order
// given.
void SetOption(Options& options, const std::string& option, const std::filesystem::path& value)
{
    // For comparing and for messages. File names are used from the path itself.
    const std::string text = Printable(value);
    if (option == "--via") {
        options.link = Choose<Link>(option, text, {{"usb", Link::Usb}, {"network", Link::Network}});
    } else if (option == "--source") {
        options.source = Choose<ScanSource>(
            option, text,
            {{"platen", ScanSource::Platen}, {"feeder", ScanSource::Feeder}, {"duplex", ScanSource::Duplex}});
    } else if (option == "--fault") {
        // The names are sorted, and the error message lists them in this order. Some differ from
        // their enumerator, such as narrow-page for OtherImage and tab-chunked for
        // VerticalTabChunked, so one cannot be derived from the other.
        options.fault = Choose<Fault>(option, text,
                                      {{"babble", Fault::Babble},
                                       {"broken-job-answer", Fault::BrokenJobAnswer},
                                       {"chunked-gzip", Fault::ChunkedGzip},
                                       {"chunked-then-gzip", Fault::ChunkedThenGzip},
                                       {"colonless-chunked", Fault::ColonlessChunked},
                                       {"compact-chunked", Fault::CompactChunked},
                                       {"cut", Fault::Cut},
                                       {"early-end", Fault::EarlyEnd},
                                       {"empty-page", Fault::EmptyPage},
                                       {"error-status", Fault::ErrorStatus},
                                       {"error-with-page", Fault::ErrorWithPage},
                                       {"feed-chunked", Fault::FormFeedChunked},
                                       {"folded-chunked", Fault::FoldedChunked},
                                       {"folded-gzip", Fault::FoldedChunkedGzip},
                                       {"folded-identity", Fault::FoldedIdentityChunked},
                                       {"garbled", Fault::Garbled},
                                       {"garbled-status", Fault::GarbledStatus},
                                       {"gzip-chunked", Fault::GzipChunked},
                                       {"gzip-page", Fault::GzipPage},
                                       {"half-page", Fault::HalfPage},
                                       {"hex-chunk-size", Fault::HexChunkSize},
                                       {"html-page", Fault::HtmlPage},
                                       {"huge-frame", Fault::HugeFrame},
                                       {"interim-status", Fault::InterimStatus},
                                       {"jam", Fault::Jam},
                                       {"long-codings", Fault::LongCodings},
                                       {"missing-with-page", Fault::MissingWithPage},
                                       {"narrow-page", Fault::OtherImage},
                                       {"negative-length", Fault::NegativeLength},
                                       {"padded-chunked", Fault::PaddedChunked},
                                       {"panel-cancel", Fault::PanelCancel},
                                       {"renumbered-page", Fault::RenumberedPage},
                                       {"silent-in-body", Fault::SilentInBody},
                                       {"silent-in-chunk", Fault::SilentInChunk},
                                       {"silent-in-head", Fault::SilentInHead},
                                       {"silent-job", Fault::SilentJob},
                                       {"silent-page", Fault::SilentPage},
                                       {"spaced-chunked", Fault::SpacedChunked},
                                       {"spaced-gzip", Fault::SpacedGzip},
                                       {"stall", Fault::Stall},
                                       {"tab-chunked", Fault::VerticalTabChunked},
                                       {"two-lengths", Fault::TwoLengths},
                                       {"unplug", Fault::Unplug},
                                       {"unusable-url", Fault::UnusableUrl},
                                       {"wide-lines", Fault::WideLines},
                                       {"word-length", Fault::WordLength},
                                       {"xml-page", Fault::XmlPage}});
    } else if (option == "--page") {
        AddPage(options.pages, value);
    } else {
        // This is --out, as ParseOptions has refused unknown names. An option added to kNames but
        // not handled above would be taken for the output path.
        options.out = value;
    }
}

void CheckOutput(Options& options)
{
    const std::string name = Printable(options.out);
    // Chooses the encoder in Save. The case matters, so .PNG is refused.
    options.png = name.ends_with(".png");
    if (!options.png && !name.ends_with(".pnm"))
        throw CUsageError("--out cannot be '" + name + "': it must end in .png or .pnm");
}

} // namespace

Options ParseOptions(std::span<wchar_t*> arguments)
{
    constexpr std::string_view kNames[] = {"--via", "--source", "--page", "--fault", "--out"};
    Options options;
    // A step of two cannot pass the end, because the body throws when a name has no value after
    // it.
    for (; !arguments.empty(); arguments = arguments.subspan(2)) {
        const std::string option = Printable(arguments[0]);
        if (std::ranges::find(kNames, option) == std::end(kNames))
            throw CUsageError("unknown option '" + option + "' (see --help)");
        if (arguments.size() < 2)
            throw CUsageError(option + " needs a value");
        SetOption(options, option, arguments[1]);
    }
    CheckOutput(options);

    // Follows the loop because --source may come after the pages.
    if (options.source == ScanSource::Platen && options.pages.size() > 1)
        throw CUsageError("the platen takes one page: use --source feeder or duplex for more");
    const bool changesAJpeg =
        options.fault == Fault::HugeFrame || options.fault == Fault::EarlyEnd || options.fault == Fault::OtherImage;
    // Must precede the default below: an empty list means the sample page, which is raw and not
    // JPEG.
    if (changesAJpeg && (options.pages.empty() || options.pages.front().format != PageFormat::Jpeg))
        throw CUsageError("this --fault needs JPEG pages");
    // From here on there is at least one page, which Scan relies on when it takes the front one.
    if (options.pages.empty()) {
        options.pages.push_back(SamplePage());
        // Duplex needs a back side as well, and Turned makes it from the front.
        if (options.source == ScanSource::Duplex)
            options.pages.push_back(Turned(options.pages.front()));
    }
    return options;
}

std::string Printable(const std::filesystem::path& text)
{
    // A path converts the system's wide characters to UTF-8. The result consists of char8_t, which
    // std::string does not accept directly, so it is copied unit by unit.
    const std::u8string utf8 = text.u8string();
    return {utf8.begin(), utf8.end()};
}

} // namespace Rig
