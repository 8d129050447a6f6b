/*
 * Decodes two pages whose frame height of 99 is overruled by a DNL, and checks that the captured
 * log names the ignored height and the ones used.
 */
#include "tests/imagepipeline/SyntheticJpeg.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace TestSupport;

TEST(JPEGLog, SaysWhereAFeederPagesHeightCameFrom)
{
    const CLogCapture log;
    const SyntheticJpeg image = SyntheticJpeg{8, 13, {{1, 1}}}.Randomize();
    Decode(image.Header(99) + image.Data() + Dnl(13) + kEoi, {.useDnlHeight = true});
    // Behind a stray zero byte the DNL is logged by checkForDNLMarker instead of mar_parse_dnl.
    Decode(image.Header(99) + image.Data(0) + Bytes{0} + Dnl(12) + kEoi, {.useDnlHeight = true});

    const std::wstring text = log.Text();
    for (const std::wstring line :
         {L"mar_parse_sof Should be ignoring SOF height 99", L"mar_parse_dnl Should be using DNL height 13",
          L"checkForDNLMarker Should be using DNL height 12"})
        EXPECT_NE(text.find(L"XVImagePipeline::CJPEGDecodeTransform::" + line), text.npos) << line;
}
