#include "tests/support/Sandbox.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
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

// Whatever a test writes by a path that names no folder, as a fault may make the product do, lands in a folder of the
// test's own, which goes with it: no later test meets it, and a test that checks that nothing was written looks there.
class CFolderOfEachTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_folder.emplace();
        if (!::SetCurrentDirectoryW(m_folder->Path().c_str()))
            ADD_FAILURE() << "the current folder cannot be " << testing::PrintToString(m_folder->Path());
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        ::SetCurrentDirectoryW(m_outside.c_str());
        m_folder.reset();
    }

private:
    const std::wstring m_outside = std::filesystem::temp_directory_path().wstring();
    std::optional<TestSupport::CTempFolder> m_folder;
};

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
    testing::UnitTest::GetInstance()->listeners().Append(new CFolderOfEachTest);
    return RUN_ALL_TESTS();
}
