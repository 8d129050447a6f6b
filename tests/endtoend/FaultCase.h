#pragma once

#include "tests/endtoend/EndToEnd.h"

namespace TestSupport {

struct FaultCase {
    const char* name;
    Rig::Fault fault;
    Rig::ScanSource source;
    Rig::PageFormat format;
    Rig::Framing framing;
    unsigned page; // that it strikes
    const char* call;
    DWORD error;
};

// One case over one link. The cases are spread over two files, which run side by side.
class CFaultTest : public testing::WithParamInterface<std::tuple<Rig::Link, FaultCase>>, public CEndToEndTest {
public:
    static std::string NameOf(const testing::TestParamInfo<ParamType>& test);

protected:
    CFaultTest();

    void ExpectTheFailureAndThenAGoodScan();
};

} // namespace TestSupport
