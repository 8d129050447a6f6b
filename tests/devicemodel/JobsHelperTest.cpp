/*
 * Checks how jobs are read, listed and cancelled, with a scripted client in the place of the
 * device. A test scripts the answers, calls a freshly made helper and then looks at both the
 * returned job and the requests that went out. For cancelling, the number of requests matters as
 * much as the result, since it tells whether the job was read first and whether the PUT followed.
 */
#include "devicemodel/bindings/XVKosmXml.h"
#include "devicemodel/common/FWJobsHelper.h"
#include "devicemodel/common/ResourceTypes.h"
#include "tests/devicemodel/DocumentStack.h"

namespace {

using namespace TestSupport;
using namespace XVDeviceModel;

// The smallest job the tests need: a category and a state, without a URL.
std::string Job(const char* state, const char* category = "Scan")
{
    return DeviceXml("jobs:Job", Element("jobs:JobCategory", category) + Element("jobs:JobState", state));
}

class JobsHelper : public CDocumentStack {
protected:
    JobsHelper() { RegisterKnownResource(*cache, ResourceType::kJob); }

    // The helper gets plain pointers to the fixture's cache and client, so it must not outlive the
    // fixture. Each call makes a new one, and nothing carries over from one to the next.
    CFWJobsHelper Helper(bool readBeforeCancel = true) const { return {cache.get(), client.get(), readBeforeCancel}; }

    // Shared by successive reads on purpose: values left from an earlier read would show in the
    // next check.
    FWJob job;
};

TEST(JobUrl, IsCutDownToItsPath)
{
    // Scheme, host and port are cut off, and the colons inside an IPv6 address must not be taken
    // for the start of a port. A URL without a path fails and is left as it was.
    const std::tuple<const wchar_t*, HRESULT, const wchar_t*> cases[] = {
        {L"/Jobs/JobList/1", S_OK, L"/Jobs/JobList/1"},
        {L"/Scan/Jobs/List/1", S_OK, L"/Scan/Jobs/List/1"},
        {L"http://host:8080/Jobs/JobList/1", S_OK, L"/Jobs/JobList/1"},
        {L"https://[::1]/Other", S_OK, L"/Other"},
        {L"http://host", E_FAIL, L"http://host"},
        {L"", E_FAIL, L""},
    };
    for (const auto& [given, result, path] : cases) {
        // The function rewrites its argument in place, so it needs a copy.
        std::wstring url = given;
        EXPECT_EQ(MakeRelativeJobUrl(url), result) << given;
        EXPECT_EQ(url, path);
    }
}

TEST_F(JobsHelper, ReadsAJobFromTheDevice)
{
    client->Script({{200, SampleOf(L"job:Job")}});
    ASSERT_EQ(Helper().GetJob(L"/Jobs/JobList/1", &job), S_OK);
    EXPECT_EQ(client->requests.back().uri, L"/Jobs/JobList/1");
    EXPECT_EQ(job.JobUrl, L"/Jobs/JobList/1");
    EXPECT_EQ(job.JobStateUpdate, L"1-4");

    // Completed is read as 6 and FaxTest as 9. The answers 204 and 304 succeed but must clear
    // those values. In the case of Blocked the state 3 is already stored when the unknown category
    // fails, so the state is read first. A document with another root is refused as a whole.
    const std::tuple<ScriptedAnswer, HRESULT, DWORD, DWORD> cases[] = {
        {{200, Job("Completed", "FaxTest")}, S_OK, 6, 9},
        {{204}, S_OK, 0, 0},
        {{304}, S_OK, 0, 0},
        {{404}, E_FAIL, 0, 0},
        {{200, Job("Sleeping")}, E_INVALIDARG, 0, 0},
        {{200, Job("Blocked", "Toast")}, E_INVALIDARG, 3, 0},
        {{200, DeviceXml("jobs:JobList")}, E_ACCESSDENIED, 0, 0},
    };
    for (const auto& [answer, result, state, category] : cases) {
        client->Script({answer});
        EXPECT_EQ(Helper().GetJob(L"/Jobs/JobList/1", &job), result) << answer.content;
        EXPECT_EQ(job.JobState, state);
        EXPECT_EQ(job.JobCategory, category);
    }
    EXPECT_EQ(Helper().GetJob(Parse(L"scan:ScanCaps", SampleOf(L"scan:ScanCaps")).get(), &job), E_ACCESSDENIED);
    // The cast chooses the overload that takes a document.
    EXPECT_EQ(Helper().GetJob(static_cast<IXmlDocument*>(nullptr), &job), E_INVALIDARG);
}

// The scan job picks one of them, so each is read as it is, in the device's order.
TEST_F(JobsHelper, ListsEveryJobOfTheDeviceInItsOrder)
{
    const auto listed = [](const char* id, const char* category, const char* state) {
        return Element("jobs:Job", Element("jobs:JobUrl", std::string("/Jobs/JobList/") + id) +
                                       Element("jobs:JobCategory", category) + Element("jobs:JobState", state));
    };
    client->Script(
        {{200, DeviceXml("jobs:JobList", listed("7", "Scan", "Completed") + listed("8", "Copy", "Processing") +
                                             listed("9", "Scan", "Processing"))}});
    std::vector<FWJob> jobs;
    ASSERT_EQ(Helper().GetJobs(jobs), S_OK);
    EXPECT_EQ(client->requests.back().uri, L"/Jobs/JobList");
    std::wstring outline;
    for (const FWJob& listedJob : jobs)
        outline += listedJob.JobUrl + L' ' + std::to_wstring(listedJob.JobCategory) + L' ' +
                   std::to_wstring(listedJob.JobState) + L' ';
    // Each job gives its URL, category and state: job 7 is Scan, 2, and Completed, 6; job 8 is
    // Copy, 4, and Processing, 1.
    EXPECT_EQ(outline, L"/Jobs/JobList/7 2 6 /Jobs/JobList/8 4 1 /Jobs/JobList/9 2 1 ");

    client->Script({{204}});
    EXPECT_EQ(Helper().GetJobs(jobs), S_OK);
    // The three jobs of the first call must be gone, not merely left without additions.
    EXPECT_TRUE(jobs.empty());
    // A job that cannot be read leaves the list unknown, wherever it stands.
    client->Script(
        {{200, DeviceXml("jobs:JobList", listed("7", "Scan", "Processing") + listed("8", "Scan", "Dreaming") +
                                             listed("9", "Scan", "Processing"))}});
    EXPECT_HRESULT_FAILED(Helper().GetJobs(jobs));
}

TEST_F(JobsHelper, CancelsByPuttingTheUrlAndTheState)
{
    client->Script({{200}, {409}});
    // Without reading first, the PUT is the only request, so it takes the first answer and leaves
    // the 409 to the second cancel.
    ASSERT_EQ(Helper(false).CancelJob(L"/Jobs/JobList/1", false, nullptr), S_OK);
    ASSERT_EQ(client->requests.size(), 1u);
    const ScriptedRequest put = client->requests[0];
    EXPECT_EQ(put.method, XVIOStack::HTTP_METHOD_PUT);
    EXPECT_EQ(put.uri, L"/Jobs/JobList/1");
    EXPECT_EQ(put.flags, XVIOStack::NAVIGATE_FLAG_NO_DRAIN);

    std::wstring content;
    // Joins the children in document order, so the check covers the order of the two elements as
    // well as their values.
    for (const auto& child : XVKosmXml::CXVKosmXml::LoadFromBinary(put.body).Job().First().GetNode().GetChildNodes())
        content += child.GetLocalName() + L'=' + child.GetText() + L' ';
    EXPECT_EQ(content, L"JobUrl=/Jobs/JobList/1 JobState=Canceled ");

    // The status is kept in the low part of the result: 0x199 is 409.
    EXPECT_EQ(Helper(false).CancelJob(L"/Jobs/JobList/1", true, nullptr), static_cast<HRESULT>(0x80190199));
    EXPECT_EQ(client->requests.back().flags, 0u) << "a cancel that may drain asks for it";
}

TEST_F(JobsHelper, ReadingFirstLeavesAJobAloneThatHasEnded)
{
    // The last value counts requests: 1 is the read alone, 2 the read and the PUT. An ended job
    // needs no PUT and counts as cancelled, a suspended one still gets it, and an unknown state
    // stops the cancel after the read.
    const std::tuple<const char*, HRESULT, size_t> cases[] = {
        {"Canceled", S_OK, 1}, {"Completed", S_OK, 1}, {"Suspended", S_OK, 2}, {"Sleeping", E_INVALIDARG, 1}};
    for (const auto& [state, result, requests] : cases) {
        client->requests.clear();
        client->Script({{200, Job(state)}});
        EXPECT_EQ(Helper().CancelJob(L"/Jobs/JobList/1", true, nullptr), result) << state;
        EXPECT_EQ(client->requests.size(), requests) << state;
    }
}

} // namespace
