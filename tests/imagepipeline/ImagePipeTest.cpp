/*
 * Drives CImagePipe through ipConvert with stub transforms that turn each input byte into zero or
 * more output bytes, so that counts, positions and statuses can be worked out by hand. Add appends
 * a stub to the pipe, and Push makes one ipConvert call and keeps its results in the fixture for
 * the tests to compare. Pushing no bytes passes a null input, which tells the pipe that the input
 * has ended. The last two tests run a real JPEG pipe instead, to check row counts and header
 * traits.
 */
#include "tests/imagepipeline/SyntheticJpeg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <tuple>

using namespace TestSupport;
using namespace XVImagePipeline;

namespace {

// Takes one byte a call and answers with the bytes that a function makes of it, one a call.
class CByteTransform : public CTransform {
public:
    explicit CByteTransform(std::function<Bytes(BYTE)> map) : m_map(std::move(map)) {}

    Status SetInputTraits(const ImageTraits*) override { return IP_DONE; }
    Status SetParameters(const DWORD*) override { return IP_DONE; }
    Status Reserved8(DWORD) override { return IP_ERROR; }

    Status GetHeaderSize(DWORD* bytes) override
    {
        *bytes = headerBytes;
        return IP_DONE;
    }

    Status ParseHeader(DWORD, const BYTE*, DWORD* inUsed, DWORD* inNextPos, ImageTraits* in, ImageTraits* out) override
    {
        *inUsed = *inNextPos = 0;
        *out = *in;
        return headerStatus;
    }

    // A row is one byte on both sides, so the rows counted in the traits equal the bytes taken and
    // given.
    Status GetBufferSizes(DWORD* inRowBytes, DWORD* outRowBytes) override
    {
        *inRowBytes = *outRowBytes = 1;
        return IP_DONE;
    }

    // Input is taken only when nothing is pending, and one pending byte goes out in the same call.
    // With a map that makes "a-" of 'a', the first call takes 'a' and gives 'a'; the second takes
    // nothing, gives '-' and asks for input again.
    Status Convert(DWORD, const BYTE* in, DWORD* inUsed, DWORD* inNextPos, DWORD, BYTE* out, DWORD* outUsed,
                   DWORD* outThisPos) override
    {
        Status status = 0;
        *inUsed = *outUsed = 0;
        if (m_pending.empty()) {
            if (!in)
                return IP_DONE;
            m_pending = m_map(*in);
            *inUsed = 1;
            // The position of the next byte wanted. With a gap it lies beyond the byte that
            // follows this one.
            m_inPos += 1 + inGap;
            status |= IP_ROWS_IN | (*in == '.' ? IP_IMAGE_END : 0);
        }
        *inNextPos = m_inPos;
        *outThisPos = m_outPos;
        if (!m_pending.empty()) {
            *out = m_pending.front();
            m_pending.erase(m_pending.begin());
            *outUsed = 1;
            m_outPos += 1 + outGap;
            status |= IP_ROWS_OUT;
        }
        // While bytes are pending the flag stays off, so that the pipe calls again without new
        // input. It is also set when the map made nothing of the byte.
        return status | (m_pending.empty() ? IP_NEED_INPUT : 0);
    }

    Status NotifyImageEnd() override
    {
        ++imageEnds;
        return IP_DONE;
    }

    DWORD headerBytes = 0;
    // The header is finished and data may follow. Without IP_DONE the transform never gets past
    // its header.
    Status headerStatus = IP_DONE | IP_NEED_INPUT;
    DWORD inGap = 0; // skipped after each byte
    DWORD outGap = 0;
    int imageEnds = 0;

private:
    std::function<Bytes(BYTE)> m_map;
    Bytes m_pending;
    DWORD m_inPos = 0;
    DWORD m_outPos = 0;
};

Bytes Same(BYTE byte)
{
    return {byte};
}

Bytes Text(std::string_view text)
{
    return {text.begin(), text.end()};
}

class ImagePipe : public testing::Test {
protected:
    // The reference is taken before ownership moves to the pipe. It stays valid because only the
    // pointer moves, so tests can set gaps or a status after adding.
    CByteTransform& Add(std::function<Bytes(BYTE)> map = Same)
    {
        auto transform = std::make_unique<CByteTransform>(std::move(map));
        CByteTransform& added = *transform;
        m_pipe.AddTransform(std::move(transform));
        return added;
    }

    Status Push(const Bytes& in, DWORD outBytes = 16)
    {
        m_out.resize(outBytes);
        DWORD outUsed = 0;
        const Status status =
            m_pipe.ipConvert(static_cast<DWORD>(in.size()), in.empty() ? nullptr : in.data(), &m_inUsed, &m_inNextPos,
                             outBytes, m_out.data(), &outUsed, &m_outThisPos);
        // Cut to what was delivered, so that comparing m_out checks the count as well as the
        // bytes.
        m_out.resize(outUsed);
        return status;
    }

    CImagePipe m_pipe;
    Bytes m_out;
    DWORD m_inUsed = 0;
    DWORD m_inNextPos = 0;
    DWORD m_outThisPos = 0;
};

} // namespace

TEST_F(ImagePipe, RefusesToWorkWithoutTransformsOrCounts)
{
    ImageTraits traits;
    m_pipe.AddTransform(nullptr);
    EXPECT_EQ(m_pipe.ipSetDefaultInputTraits(&traits), IP_ERROR);
    EXPECT_EQ(m_pipe.ipGetImageTraits(nullptr, nullptr), IP_ERROR);
    EXPECT_EQ(Push(Text("a")), IP_ERROR);

    Add();
    BYTE byte = 0;
    DWORD count = 0;
    // Each of the two calls leaves out the count of used bytes for a side that has a byte to
    // offer.
    EXPECT_EQ(m_pipe.ipConvert(1, &byte, nullptr, &count, 1, &byte, &count, &count), IP_ERROR);
    EXPECT_EQ(m_pipe.ipConvert(1, &byte, &count, &count, 1, &byte, nullptr, &count), IP_ERROR);
}

TEST_F(ImagePipe, TakesDefaultTraitsOnlyBeforeItRunsAndPassesThemDown)
{
    Add();
    Add();
    // The fourth value goes in as 300 and is read back as 0x12C0000, which is 300 shifted left by
    // 16 bits. The fifth already has that form and comes back unchanged.
    const ImageTraits defaults{5, 8, 1, 300, 0x12C0000, kUnknownRows, 6, 7, 1};
    ImageTraits in;
    ImageTraits out;
    EXPECT_EQ(m_pipe.ipSetDefaultInputTraits(&defaults), IP_DONE);
    EXPECT_EQ(m_pipe.ipGetImageTraits(&in, nullptr), IP_ERROR);
    EXPECT_EQ(m_pipe.ipGetImageTraits(nullptr, &out), IP_ERROR);

    EXPECT_EQ(Push(Text("a")), 0);
    EXPECT_EQ(m_pipe.ipSetDefaultInputTraits(&defaults), IP_ERROR);
    EXPECT_EQ(m_pipe.ipGetImageTraits(&in, &out), IP_DONE);
    EXPECT_EQ(in, (ImageTraits{5, 8, 1, 0x12C0000, 0x12C0000, kUnknownRows, 6, 7, 1}));
    EXPECT_EQ(out, in);
}

TEST_F(ImagePipe, LosesNothingBetweenTransformsThatSwallowOrMultiplyTheirInput)
{
    // The first transform makes "a-b-.-" of the five bytes, the second "aa-bb-..-", and the third
    // drops both full stops, which leaves the seven bytes expected. Pieces of one byte force the
    // pipe to hold the rest between calls.
    Add([](BYTE byte) { return byte == ' ' ? Bytes{} : Bytes{byte, '-'}; });
    const CByteTransform& middle = Add([](BYTE byte) { return Bytes(byte == '-' ? 1 : 2, byte); });
    Add([](BYTE byte) { return byte == '.' ? Bytes{} : Bytes{byte}; });

    EXPECT_EQ(RunPipe(m_pipe, Text(" a b."), {.inPiece = 2, .outPiece = 1}).pixels, Text("aa-bb--"));
    EXPECT_EQ(middle.imageEnds, 1);

    ImageTraits in;
    ImageTraits out;
    m_pipe.ipGetImageTraits(&in, &out);
    EXPECT_EQ(in.lNumRows, 5);
    EXPECT_EQ(out.lNumRows, 7);
}

TEST_F(ImagePipe, ReportsPositionsAndIsDoneOnlyWhenAllIsDelivered)
{
    Add();
    EXPECT_EQ(Push(Text("abc")), 0);
    // All three bytes are taken though there is room for one, so the input position is 6 while the
    // output is 'd' at position 3. The two calls after it fetch 'e' and 'f', and only the one that
    // empties the pipe is done.
    EXPECT_EQ(Push(Text("def"), 1), 0);
    EXPECT_EQ(std::tuple(m_out, m_inUsed, m_inNextPos, m_outThisPos), std::tuple(Text("d"), 3U, 6U, 3U));
    EXPECT_EQ(Push({}, 1), 0);
    EXPECT_EQ(Push({}, 1), IP_DONE);
    EXPECT_EQ(std::tuple(m_out, m_outThisPos), std::tuple(Text("f"), 5U));

    // Input after the end is counted as used but yields nothing.
    EXPECT_EQ(Push(Text("late")), IP_DONE);
    EXPECT_EQ(std::tuple(m_out, m_inUsed), std::tuple(Bytes{}, 4U));
}

TEST_F(ImagePipe, LetsATransformSkipInput)
{
    // After 'a' the transform wants position 1 + 99 = 100, so 'b' and 'c' fall into the gap and
    // are used up without reaching it.
    Add().inGap = 99;
    EXPECT_EQ(Push(Text("abc")), 0);
    EXPECT_EQ(std::tuple(m_out, m_inUsed, m_inNextPos), std::tuple(Text("a"), 3U, 100U));
}

TEST_F(ImagePipe, DeliversOnlyAdjoiningOutputInOneCall)
{
    // 'b' belongs at position 0 + 1 + 9 = 10. One call reports a single output position, so 'b'
    // has to wait for the next call although the buffer has room.
    Add().outGap = 9;
    EXPECT_EQ(Push(Text("ab")), 0);
    EXPECT_EQ(std::tuple(m_out, m_outThisPos), std::tuple(Text("a"), 0U));
    EXPECT_EQ(Push({}), IP_DONE);
    EXPECT_EQ(std::tuple(m_out, m_outThisPos), std::tuple(Text("b"), 10U));
}

TEST_F(ImagePipe, RefusesAHeaderAnywhereButFirst)
{
    Add();
    Add().headerBytes = 1;
    EXPECT_EQ(Push(Text("a")), IP_ERROR);
}

TEST_F(ImagePipe, FailsRatherThanSpinOnATransformThatGetsNowhere)
{
    // It asks for input but uses none of what it gets, so calling it again would change nothing.
    Add().headerStatus = IP_NEED_INPUT;
    EXPECT_EQ(Push(Text("a")), IP_ERROR);
}

TEST_F(ImagePipe, TurnsAFailedAllocationIntoAnError)
{
    Add([](BYTE) -> Bytes { throw std::bad_alloc(); });
    EXPECT_EQ(Push(Text("a")), IP_ERROR);
}

TEST_F(ImagePipe, CountsRowsThatItDiscards)
{
    const Bytes stream = SyntheticJpeg{9, 21, {{1, 1}}}.Randomize().Stream();
    m_pipe = MakePagePipe({.toRgb = true});
    // With no output buffer the output counts may be null as well. The rows are decoded and
    // dropped, yet still counted.
    EXPECT_EQ(m_pipe.ipConvert(static_cast<DWORD>(stream.size()), stream.data(), &m_inUsed, &m_inNextPos, 0, nullptr,
                               nullptr, nullptr),
              0);
    EXPECT_EQ(m_pipe.ipConvert(0, nullptr, &m_inUsed, &m_inNextPos, 0, nullptr, nullptr, nullptr), IP_DONE);

    ImageTraits traits;
    EXPECT_EQ(m_pipe.ipGetImageTraits(nullptr, &traits), IP_DONE);
    EXPECT_EQ(traits.lNumRows, 21);
}

TEST_F(ImagePipe, TellsTheShapeThatTheHeaderGaveAlsoAfterTheRowsAreCounted)
{
    const SyntheticJpeg image = SyntheticJpeg{40, 48, {{2, 2}, {1, 1}, {1, 1}}}.Randomize();
    SyntheticJpeg firstRowOfMcus = image;
    firstRowOfMcus.height = 16;
    m_pipe = MakePagePipe({.toRgb = true});
    ImageTraits header;
    EXPECT_EQ(m_pipe.ipGetHeaderTraits(&header), IP_ERROR);

    // The header promises 48 rows, but the data hold one row of MCUs, which is 16 rows at a
    // vertical factor of 2. The header's traits must keep the 48 while the image traits follow the
    // data.
    const Bytes stream = image.Header(image.height) + firstRowOfMcus.Data() + kEoi;
    ASSERT_EQ(RunPipe(m_pipe, stream).status, IP_DONE);
    ASSERT_EQ(m_pipe.ipGetHeaderTraits(&header), IP_DONE);
    EXPECT_EQ(std::tuple(header.lNumCols, header.lNumRows, header.lNumComponents), std::tuple(40, 48, 3));
    ImageTraits out;
    m_pipe.ipGetImageTraits(nullptr, &out);
    EXPECT_EQ(out.lNumRows, 16);
}
