/*
 * Builds the example from ReadmeExample.inc into this program and checks that its platen scan
 * gives the loaded page's picture.
 */
#include "tests/endtoend/EndToEnd.h"

#include <comdef.h>

using namespace Rig;
using namespace TestSupport;

namespace {

#include "ReadmeExample.inc"

using Readme = CEndToEndTest;

TEST_F(Readme, ExampleScansAPage)
{
    const Page page = NoisePage(ColorMode::Color, 70, 80);
    Load(ScanSource::Platen, {page});
    EXPECT_TRUE(SamePicture(RawPage(page.mode, page.width, ScanInColor(deviceId, page.width, page.height)), page));
}

} // namespace
