#include "tests/devicemodel/ScannerBench.h"
#include "tests/support/Fuzz.h"

#include <regex>

using namespace TestSupport;
using namespace XVDeviceModel;

namespace {

// Damage to the bytes rarely gets past the parser, so half of the time a value or an element is spoilt instead.
std::string Spoil(const std::string& document, std::mt19937& random)
{
    static const std::regex leaf(R"((<[\w:]+>)[^<]+(</[\w:]+>))");
    static const char* const replacements[] = {"",      "$&$&",  "$1$2",     "$1-1$2",  "$1 0$2",
                                               "$1x$2", "$1/$2", "$1<a/>$2", "$1NaN$2", "$1 99999999999999999999$2"};

    const std::vector<std::smatch> leaves(std::sregex_iterator(document.begin(), document.end(), leaf), {});
    if (leaves.empty() || random() % 2 == 0)
        return Damage(document, random);
    const std::smatch& victim = leaves[random() % leaves.size()];
    return std::string(document).replace(victim.position(), victim.length(),
                                         victim.format(replacements[random() % std::size(replacements)]));
}

} // namespace

// The job acts on what it reads, so here a spoilt document also leads to requests and waits that make no sense.
TEST(DamagedJob, RandomDamageToItsDocumentsNeverYieldsAWrongPage)
{
    CScannerBench bench;
    bench.refusalsExpected = true;
    const Rig::Page page = Rig::NoisePage(Rig::ColorMode::Gray, 64, 64);

    FuzzRounds(40, [&](std::mt19937& seeded) {
        bench.LoadFeeder({page, page});
        bench.scanner.SetInterceptor([random = std::make_shared<std::mt19937>(seeded)](const auto&, auto& response) {
            if (!response.body.empty() && (*random)() % 4 == 0)
                response.body = Spoil(response.body, *random);
        });
        for (int sheet = 0; sheet < 2 && SUCCEEDED(bench.Job().StartScan()); ++sheet) {
            const PageRead read = bench.ReadPage();
            EXPECT_TRUE(FAILED(read.result) || read.data == *page.data);
            bench.Stop();
        }
        bench.Job().AbortScan();
        bench.scanner.PressCancel();
        bench.scanner.ClearLog();
    });
    bench.ExpectRecovery();
}
