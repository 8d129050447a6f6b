// Times the image pipe on Letter pages beside libjpeg-turbo and stb_image. Exits with 1 when a target is missed.

#include "tests/imagepipeline/PagePipe.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>

// These come last, because jpeglib.h relies on <cstdio>.
#include <jpeglib.h>
#include <stb/stb_image.h>

namespace {

using TestSupport::Bytes;

constexpr std::size_t kWidth = 2550;
constexpr std::size_t kHeight = 3300;
constexpr std::size_t kRgb = 3;
constexpr int kQuality = 85;
constexpr int kRounds = 15;
constexpr std::size_t kRowsPerRead = 16;

constexpr double kTargetAgainstTurbo = 1.5;
constexpr double kTargetAgainstStb = 1.0;

struct Format {
    const char* name;
    std::size_t components;
    int lumaFactor;
};

constexpr std::array<Format, 3> kFormats = {{{"grey", 1, 1}, {"4:2:0", kRgb, 2}, {"4:4:4", kRgb, 1}}};

// Lines of dark, glyph-like strokes on paper with a little sensor noise.
Bytes TextPage()
{
    // A glyph is 5 by 7 dots of 4 pixels, so 20 by 28, with gaps of 4 pixels to the next glyph and
    // 22 to the next line. The last glyph starts at column 2290 and row 3000, so every dot stays
    // inside the page.
    constexpr std::size_t kMargin = 250;
    constexpr std::size_t kLinePitch = 50;
    constexpr std::size_t kGlyphPitch = 24;
    constexpr std::size_t kDot = 4;
    constexpr std::size_t kGlyphColumns = 5;
    constexpr std::size_t kGlyphRows = 7;

    // The generator keeps its default seed, so each run draws the same page.
    std::minstd_rand random;
    Bytes page(kWidth * kHeight * kRgb);
    std::ranges::generate(page, [&] { return static_cast<BYTE>(243 + random() % 6); });

    const auto drawDot = [&](std::size_t left, std::size_t top) {
        // One shade is drawn for each row of a dot and fills the 12 bytes of its 4 pixels, so red,
        // green and blue are equal and the ink is a grey between 20 and 49.
        for (std::size_t y = top; y < top + kDot; ++y)
            std::fill_n(&page[(y * kWidth + left) * kRgb], kDot * kRgb, static_cast<BYTE>(20 + random() % 30));
    };
    for (std::size_t top = kMargin; top < kHeight - kMargin; top += kLinePitch) {
        for (std::size_t left = kMargin; left < kWidth - kMargin; left += kGlyphPitch) {
            const bool isSpace = random() % 6 == 0;
            // Dots are counted along the rows: dot 13 is column 3 of row 2 and lands 12 pixels
            // right and 8 down.
            for (std::size_t dot = 0; dot < kGlyphColumns * kGlyphRows && !isSpace; ++dot) {
                if (random() % 5 < 2)
                    drawDot(left + dot % kGlyphColumns * kDot, top + dot / kGlyphColumns * kDot);
            }
        }
    }
    return page;
}

// Gradients under heavy noise in every channel, which leaves few coefficients at zero.
Bytes NoisyPage()
{
    std::minstd_rand random;
    Bytes page;
    for (std::size_t y = 0; y < kHeight; ++y) {
        for (std::size_t x = 0; x < kWidth; ++x) {
            // The three bases run across, down and diagonally, each up to 159. With noise of at
            // most 95 the sum reaches 254, so the cast to a byte loses nothing.
            for (const std::size_t base : {x * 160 / kWidth, y * 160 / kHeight, (x + y) % 160})
                page.push_back(static_cast<BYTE>(base + random() % 96));
        }
    }
    return page;
}

Bytes Encode(Bytes& page, const Format& format)
{
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);

    // Given a null pointer and a size of zero, libjpeg allocates the output itself and enlarges it
    // as needed. The memory belongs to the caller even after the encoder is destroyed, hence the
    // owner below, which frees it once the bytes are copied.
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &data, &size);
    encoder.image_width = kWidth;
    encoder.image_height = kHeight;
    encoder.input_components = kRgb;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    // The order counts: the defaults choose a colour space, and setting the colour space also
    // resets the sampling factors, so the luma factor has to come after both. Chroma stays at 1,
    // so a luma factor of 2 halves it both ways and 1 gives 4:4:4.
    jpeg_set_colorspace(&encoder, format.components == 1 ? JCS_GRAYSCALE : JCS_YCbCr);
    jpeg_set_quality(&encoder, kQuality, TRUE);
    encoder.comp_info[0].h_samp_factor = encoder.comp_info[0].v_samp_factor = format.lumaFactor;

    jpeg_start_compress(&encoder, TRUE);
    for (std::size_t y = 0; y < kHeight; ++y) {
        JSAMPROW row = &page[y * kWidth * kRgb];
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);

    const std::unique_ptr<unsigned char, decltype(&std::free)> owner(data, std::free);
    return {data, data + size};
}

// Each decoder returns the bytes it produced. The first two write a few rows at a time into the same buffer.

std::size_t DecodeWithPipe(const Bytes& jpeg, const Format& format)
{
    // The scan session reads a fifth as much from the device as it is asked for.
    const auto request = static_cast<DWORD>(kRowsPerRead * kWidth * format.components);
    const TestSupport::PipeOptions options{.inPiece = request / 5, .outPiece = request, .toRgb = true};

    std::size_t bytes = 0;
    XVImagePipeline::CImagePipe pipe = TestSupport::MakePagePipe(options);
    TestSupport::Pump(pipe, jpeg, options, [&bytes](std::span<const BYTE> piece) {
        bytes += piece.size();
        return true;
    });
    return bytes;
}

std::size_t DecodeWithTurbo(const Bytes& jpeg, const Format& format)
{
    const std::size_t rowBytes = kWidth * format.components;
    Bytes buffer(kRowsPerRead * rowBytes);
    std::array<JSAMPROW, kRowsPerRead> rows{};
    for (std::size_t y = 0; y < kRowsPerRead; ++y)
        rows[y] = &buffer[y * rowBytes];

    jpeg_decompress_struct decoder{};
    jpeg_error_mgr errors{};
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, jpeg.data(), jpeg.size());
    jpeg_read_header(&decoder, TRUE);
    // Reading the header fills in the default settings, so this has to stand between it and the
    // start of decompression. Chroma samples are then repeated instead of interpolated.
    decoder.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&decoder);

    std::size_t bytes = 0;
    // A call may return fewer rows than it was asked for, so its result is added up, not the 16.
    // Each call overwrites the rows of the one before.
    while (decoder.output_scanline < decoder.output_height)
        bytes += jpeg_read_scanlines(&decoder, rows.data(), kRowsPerRead) * rowBytes;
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return bytes;
}

std::size_t DecodeWithStb(const Bytes& jpeg, const Format& /*format*/)
{
    int width = 0;
    int height = 0;
    int components = 0;
    // Zero as the last argument keeps the file's own channel count, so a grey page stays at one
    // byte per pixel. The page is decoded whole, into memory that is allocated and freed within
    // the timed call.
    stbi_image_free(stbi_load_from_memory(jpeg.data(), static_cast<int>(jpeg.size()), &width, &height, &components, 0));
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(components);
}

// Processor time, so that other work on the machine counts as little as possible.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Prints one line of the table; returns whether the targets are met.
bool Measure(const char* pageName, Bytes& page, const Format& format)
{
    // The array needs one function type for all its entries, which is why the stb_image decoder
    // takes a format that it does not use.
    constexpr std::array kDecoders = {DecodeWithPipe, DecodeWithTurbo, DecodeWithStb};

    const Bytes jpeg = Encode(page, format);
    std::array<double, kDecoders.size()> best{};
    best.fill(std::numeric_limits<double>::infinity());
    bool complete = true;
    // The decoders take turns within a round, so a slow spell does not fall on one of them alone.
    // Each is judged by its fastest round.
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t index = 0; index < kDecoders.size(); ++index) {
            const double start = ThreadMilliseconds();
            complete &= kDecoders[index](jpeg, format) == kWidth * kHeight * format.components;
            best[index] = std::min(best[index], ThreadMilliseconds() - start);
        }
    }

    const auto [ours, turbo, stb] = best;
    // Both limits must hold: with 20 ms for libjpeg-turbo and 25 ms for stb_image, the pipe may
    // take 25 ms, not 30.
    const bool fast = ours <= turbo * kTargetAgainstTurbo && ours <= stb * kTargetAgainstStb;
    std::printf("%-6s %-6s %8zu %8.1f %9.1f %8.1f %8.2f %7.2f%s%s\n", pageName, format.name, jpeg.size() / 1024, ours,
                turbo, stb, ours / turbo, ours / stb, fast ? "" : "  TOO SLOW", complete ? "" : "  INCOMPLETE");
    return fast && complete;
}

} // namespace

int main()
{
    std::printf("%zu x %zu, quality %d, best of %d. Targets: at most %.1f x libjpeg-turbo and %.1f x stb_image.\n\n",
                kWidth, kHeight, kQuality, kRounds, kTargetAgainstTurbo, kTargetAgainstStb);
    std::printf("page   format      KiB  ours ms  turbo ms   stb ms  / turbo   / stb\n");

    bool met = true;
    for (auto& [name, page] : std::array{std::pair{"text", TextPage()}, std::pair{"noisy", NoisyPage()}}) {
        // The results are joined with &=, which does not short-circuit, so the table is completed
        // even after a missed target.
        for (const Format& format : kFormats)
            met &= Measure(name, page, format);
    }
    return met ? EXIT_SUCCESS : EXIT_FAILURE;
}
