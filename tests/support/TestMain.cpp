#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// A filter for the tests that are written in one source file.
std::string FilterFor(std::string_view file)
{
    const std::string ending = "/" + std::string(file);
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    std::string filter;
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            if (std::string_view(test.file()).ends_with(ending))
                filter += std::string(suite.name()) + "." + test.name() + ":";
        }
    }
    return filter;
}

} // namespace

// Takes GoogleTest's options, and --file=NameTest.cpp to run that file's tests only.
int main(int argc, char** argv)
{
    constexpr std::string_view kFileOption = "--file=";

    testing::InitGoogleTest(&argc, argv);
    if (argc > 1 && std::string_view(argv[1]).starts_with(kFileOption)) {
        const std::string filter = FilterFor(argv[1] + kFileOption.size());
        if (filter.empty()) {
            std::fprintf(stderr, "%s holds no test\n", argv[1]);
            return 1;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
