/*
 * Exercises the device node class and its manager on a simulated computer. Tests build a tree of
 * nodes with registry values, properties and interfaces, call the code under test, and compare
 * handles, texts and result codes. One group covers ids, properties, drive letters and the cached
 * links between parents and children, which rest on the ParentIdPrefix value; the other covers
 * listing and removal. Failures are injected and calls counted through computer.calls, which keeps
 * its counts and failures until Reset.
 */
#include "devicemanager/DevNode.h"

#include "devicemanager/DevNodeManager.h"
#include "devicemanager/DeviceClasses.h"
#include "logging/LogFlags.h"
#include "tests/devicemanager/ComputerFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedApi.h"
#include "winapi/RegistryApi.h"
#include "winapi/SetupApi.h"

using namespace std::literals;
using namespace XVDeviceManager;
using Rig::CDeviceNode;
using Rig::Value;
using XVUtils::ci_wstring;

namespace {

using Handles = std::vector<DEVINST>;

// Keeps the order and the duplicates of the list, so one comparison checks both.
Handles HandlesOf(const DevNodeList& nodes)
{
    Handles handles;
    for (const CDevNode node : nodes)
        handles.push_back(node.GetHandle());
    return handles;
}

// The static object starts to capture at the first call and stays for the rest of the run. A test
// therefore calls this once before the code that logs, and reads the text afterwards.
const TestSupport::CLogCapture& Capture()
{
    static const TestSupport::CLogCapture capture(XVLogging::LOGF_ERROR);
    return capture;
}

// Ignores the result of GetParent: a node without a parent leaves the empty node as it was, so 0
// means that there is none.
DEVINST ParentOf(const CDeviceNode& node)
{
    CDevNode parent;
    CDevNode(node.Handle()).GetParent(parent);
    return parent.GetHandle();
}

class DevNode : public TestSupport::CComputerFixture {
protected:
    // A child belongs to the node whose prefix begins its instance part, in any case: 7&aB&10&0
    // fits both 7&AB&1 and 7&ab&10. Setting the prefix by hand lets a test make prefixes that
    // clash.
    CDeviceNode& AddParent(const std::wstring& instanceId, const std::wstring& prefix)
    {
        CDeviceNode& added = computer.tree.Add(instanceId);
        added.EnumKey().Set(L"ParentIdPrefix", prefix);
        return added;
    }

    // The model's first and second child lead to each other, and to and from the model.
    void ExpectTheChildrenOfTheModel(const CDeviceNode& first, const CDeviceNode& second) const
    {
        CDevNode found;
        EXPECT_TRUE(CDevNode(first.Handle()).GetSibling(found));
        EXPECT_EQ(found.GetHandle(), second.Handle());
        EXPECT_EQ(ParentOf(second), model.Handle());
        EXPECT_TRUE(node.GetChild(found, nullptr));
        EXPECT_EQ(found.GetHandle(), first.Handle());
    }

    // Has to stay in front of node, which takes its handle from here: members are initialised in
    // the order of their declaration.
    CDeviceNode& model = computer.tree.Add(L"BUS\\DEVICE\\1");
    const CDevNode node{model.Handle()};
};

// A with the children B and C, and B with the child D.
class DevNodeManager : public TestSupport::CComputerFixture {
protected:
    // The order of declaration matters: b and c are made from a, and d from b. Only c gets a
    // class, and d has an enumerator that merely begins with BUS.
    CDeviceNode& a = computer.tree.Add(L"BUS\\A\\1");
    CDeviceNode& b = a.AddChild(L"BUS\\B", L"0");
    CDeviceNode& c = a.AddChild(L"BUS\\C", L"1").SetClass(kImageClass);
    CDeviceNode& d = b.AddChild(L"BUSSUB\\D", L"0");
    const CDevNode top{a.Handle()};
    CDevNodeManager nodes;
};

// For the Configuration Manager an empty id means the root of the tree, so it has to be turned
// away before it gets there and must give handle 0.
TEST_F(DevNode, IsLocatedByItsIdEvenWhenUnpluggedButNeverByAnEmptyOne)
{
    model.plugged = false;
    EXPECT_EQ(CDevNode(L"bus\\device\\1").GetHandle(), model.Handle());
    EXPECT_EQ(CDevNode(L"").GetHandle(), 0u);

    const CDevNode unknown(L"BUS\\DEVICE\\2");
    ci_wstring text = L"untouched";
    // Each operand runs only when those before it returned false, so a pass proves that all five
    // were called and failed.
    EXPECT_FALSE(unknown.IsPresent() || unknown.GetDeviceIDPart(text) || unknown.GetPortName(text) ||
                 unknown.GetDriverValue(L"DriverDesc", text) || unknown.GetDriveLetter(text));
    EXPECT_EQ(text, L"untouched");
}

// MAX_DEVICE_ID_LEN is 200: the serial number takes 196 characters and the part in front of it 4,
// so the id fills the length to the last character and leaves no place in it for a terminator.
TEST_F(DevNode, SplitsItsIdAtTheLastBackslashEvenWhenItFillsTheBuffer)
{
    const std::wstring serial(MAX_DEVICE_ID_LEN - 4, L'7');
    const CDevNode longest(computer.tree.Add(L"A\\B\\" + serial).Handle());
    ci_wstring device;
    ci_wstring instance;
    ASSERT_TRUE(longest.GetDeviceIDPart(device) && longest.GetInstanceIDPart(instance));
    EXPECT_EQ(device, L"A\\B");
    EXPECT_EQ(instance, serial.c_str());

    const CDevNode plain(computer.tree.Add(L"PLAIN").Handle());
    // Without a backslash there is nothing to split at, so neither part exists.
    EXPECT_FALSE(plain.GetDeviceIDPart(device) || plain.GetInstanceIDPart(instance));
}

TEST_F(DevNode, OnlySomeProblemsMakeItUnavailable)
{
    // A problem alone does not make a node absent: 28 leaves it present. The model changes while
    // node stays the same object, so IsPresent has to read the state again at each call.
    for (const auto& [problem, present] : {std::pair{0, true}, {22, false}, {24, false}, {45, false}, {28, true}}) {
        model.problem = problem;
        EXPECT_EQ(node.IsPresent(), present) << problem;
    }
}

TEST_F(DevNode, ReadsPropertiesWithinTheirSizeAndOfTheirTypeOnly)
{
    // The length of an sv literal leaves out the terminator and counts embedded zeros. The reader
    // must therefore find the end of an unterminated value by its size, and must drop what follows
    // the empty string that ends a list.
    model.properties[CM_DRP_FRIENDLYNAME] = Value(REG_SZ, L"open end"sv);
    model.properties[CM_DRP_COMPATIBLEIDS] = Value(REG_MULTI_SZ, L"one\0two"sv);
    model.properties[CM_DRP_LOWERFILTERS] = Value(REG_MULTI_SZ, L"one\0\0stale\0\0"sv);
    // Three bytes make one whole wide character and half of another. In little-endian order 61 00
    // is the letter a, and the single byte 62 must not be read as part of a second character.
    model.properties[CM_DRP_DEVICEDESC] = Value(REG_SZ, "a\0b", 3);

    ci_wstring text;
    std::vector<ci_wstring> texts;
    EXPECT_TRUE(node.GetRegistryProperty(CM_DRP_DEVICEDESC, text));
    EXPECT_EQ(text, L"a");
    EXPECT_TRUE(node.GetRegistryProperty(CM_DRP_FRIENDLYNAME, text));
    EXPECT_FALSE(node.GetRegistryProperty(CM_DRP_COMPATIBLEIDS, text));
    // The value of the wrong type was refused without touching text, which still holds the result
    // of the read before it.
    EXPECT_EQ(text, L"open end");

    EXPECT_TRUE(node.GetRegistryPropertyList(CM_DRP_COMPATIBLEIDS, texts));
    EXPECT_FALSE(node.GetRegistryPropertyList(CM_DRP_FRIENDLYNAME, texts));
    EXPECT_EQ(texts, (std::vector<ci_wstring>{L"one", L"two"}));
    // A successful read replaces the old content: one appears once here, although texts already
    // held it.
    EXPECT_TRUE(node.GetRegistryPropertyList(CM_DRP_LOWERFILTERS, texts));
    EXPECT_EQ(texts, std::vector<ci_wstring>{L"one"});
}

TEST_F(DevNode, HasAClassOnlyWhenTheWholeTextParses)
{
    GUID setupClass = {};
    model.properties[CM_DRP_CLASSGUID] = L"{4D36E979-E325-11CE-BFC1-08002BE10318}";
    EXPECT_TRUE(node.GetClassGUID(setupClass));
    // The last group has 10 digits instead of 12. A parser that fills the GUID as it goes would
    // spoil setupClass before it noticed, so the class read first must still be there.
    model.properties[CM_DRP_CLASSGUID] = L"{6bdd1fc6-810f-11d0-bec7-08002be209}";
    EXPECT_FALSE(node.GetClassGUID(setupClass));
    EXPECT_TRUE(setupClass == kPrinterClass);
}

TEST_F(DevNode, UsesADriverKeyOnlyWhenItMatchesOneOfItsIds)
{
    model.properties[CM_DRP_COMPATIBLEIDS] = Value::List({L"BUS\\OTHER", L"BUS\\GENERIC"});
    const Rig::CRegistryKey key = model.InstallDriver(L"Driver");
    // bus\device is the node's own device part in another case, and bus\generic is the second of
    // its compatible ids. BUS\DEV only begins like the device part, so the driver key must not be
    // used for it.
    for (const auto& [id, used] : {std::pair{L"bus\\device", true}, {L"bus\\generic", true}, {L"BUS\\DEV", false}}) {
        key.Set(L"MatchingDeviceId", id);
        ci_wstring value;
        EXPECT_EQ(node.GetDriverValue(L"DriverDesc", value), used) << id;
    }
}

TEST_F(DevNode, TheDriveIsTheFirstLetterOfItsVolumeOrOfItsChilds)
{
    model.AddInterface(kDiskInterface);
    CDeviceNode& volume = model.AddChild(L"STORAGE\\Volume", L"0");
    const std::wstring disk = volume.AddInterface(kDiskInterface).substr(4);
    const std::wstring path = volume.AddInterface(kVolumeInterface).substr(4);
    ci_wstring drive;
    EXPECT_FALSE(node.GetDriveLetter(drive));

    const Rig::CRegistryKey mounted = computer.registry.Key(L"SYSTEM\\MountedDevices");
    mounted.Set(L"\\DosDevices\\B:", path).Set(L"\\DosDevices\\C:", Value(REG_BINARY, disk));
    // Entries stay from one round to the next. In the second round both Z and F name the volume,
    // and F must win although it was written last.
    for (const std::wstring letter : {L"Z:", L"F:"}) {
        mounted.Set(L"\\DosDevices\\" + letter, Value(REG_BINARY, L"\\??\\" + path));
        EXPECT_TRUE(node.GetDriveLetter(drive));
        EXPECT_EQ(drive, letter.c_str());
    }
}

TEST_F(DevNode, AContestedChildGoesToThePrefixThatSortsFirstAndItsFirstOwner)
{
    // Added first and matching more of the child's instance part, yet it loses: 7&ab&1 sorts
    // before 7&ab&10. Of the two nodes that share the winning prefix but for its case, the one
    // added earlier keeps it.
    AddParent(L"BUS\\LONGER\\1", L"7&ab&10");
    const CDeviceNode& first = AddParent(L"BUS\\FIRST\\1", L"7&AB&1");
    AddParent(L"BUS\\SECOND\\1", L"7&ab&1");

    EXPECT_EQ(ParentOf(computer.tree.Add(L"BUS\\CHILD\\7&aB&10&0")), first.Handle());
    EXPECT_EQ(ParentOf(model), 0u);
}

TEST_F(DevNode, TheCacheRebuildsWhenAnEntryIsStaleAndOnlyThen)
{
    const CDeviceNode& child = model.AddChild(L"BUS\\CHILD", L"0");
    const auto rebuilds = [&] { return computer.calls.Count("SetupDiGetClassDevsW"); };
    CDevNode found;
    // The first look-up builds the maps. The next two are answered from them, even the one for a
    // sibling that does not exist, so a miss alone is no reason to enumerate again.
    EXPECT_EQ(ParentOf(child), model.Handle());
    EXPECT_TRUE(node.GetChild(found, nullptr));
    EXPECT_FALSE(found.GetSibling(found));
    EXPECT_EQ(rebuilds(), 1u);

    // A new node, and a node that has become a parent.
    CDeviceNode& second = model.AddChild(L"BUS\\CHILD", L"1");
    // The maps do not know the new node, which costs the second rebuild. They then know it only as
    // a child, so asking it for its own child costs the third.
    EXPECT_EQ(ParentOf(second), model.Handle());
    const CDeviceNode& grandchild = second.AddChild(L"BUS\\GRANDCHILD", L"0");
    EXPECT_TRUE(CDevNode(second.Handle()).GetChild(found, nullptr));
    EXPECT_EQ(found.GetHandle(), grandchild.Handle());
    EXPECT_EQ(rebuilds(), 3u);

    // A changed prefix, seen from the child and from the parent.
    second.EnumKey().Set(L"ParentIdPrefix", L"9&other");
    // The grandchild's instance part still begins with the old prefix, so the maps alone would
    // name a parent. Both this look-up and the one from the parent's side must notice the change,
    // at one rebuild each.
    EXPECT_EQ(ParentOf(grandchild), 0u);
    model.EnumKey().Erase(L"ParentIdPrefix");
    EXPECT_FALSE(node.GetChild(found, nullptr));
    EXPECT_EQ(rebuilds(), 5u);

    // A refresh on request enumerates without asking whether an entry is stale.
    manager->RefreshDevNodeCache(nullptr);
    EXPECT_EQ(rebuilds(), 6u);
}

// Each call of the enumeration fails in turn; whatever it left out, the next look-up must not take the maps for fresh.
TEST_F(DevNode, ARebuildWhoseEnumerationFailsIsDoneAgainAtTheNextLookUp)
{
    const CDeviceNode& first = model.AddChild(L"BUS\\CHILD", L"0");
    const CDeviceNode& second = model.AddChild(L"BUS\\CHILD", L"1");
    for (const char* function : {"SetupDiGetClassDevsW", "SetupDiEnumDeviceInfo"}) {
        // Has no limit of its own: once ordinal exceeds the number of calls that a refresh makes,
        // no failure fires, LastFailed stays empty and the loop ends. With three calls the checks
        // run for ordinals 1 to 3, and the fourth round breaks off.
        for (unsigned ordinal = 1;; ++ordinal) {
            // Starts the count again, so ordinal refers to the calls of this refresh alone.
            computer.calls.Reset();
            computer.calls.FailOnce(function, ERROR_GEN_FAILURE, ordinal);
            manager->RefreshDevNodeCache(nullptr);
            if (computer.calls.LastFailed().empty())
                break;
            SCOPED_TRACE(std::string(function) + " " + std::to_string(ordinal));
            // No failure is set from here on, so only what the refresh left behind can spoil the
            // look-ups.
            computer.calls.Reset();

            ExpectTheChildrenOfTheModel(first, second);
        }
    }
}

// A node that cannot be read for as long as it stays (access denied, or gone since the walk began) costs its own links
// only: it counts as a node without a prefix or an instance part. It is walked between readable ones, and before the
// children of the model.
TEST_F(DevNode, ANodeThatCannotBeReadLeavesTheOthersLinked)
{
    // Overrides one function of each interface and inherits the others. A null deniedKey and a
    // goneNode of 0 switch the faults off, so one object serves both rounds.
    struct CUnreadable : XVWinApi::CRegistryApi, XVWinApi::CSetupApi {
        LSTATUS OpenKey(HKEY key, LPCWSTR subKey, REGSAM access, PHKEY result) override
        {
            // Compares only the end of the path, so whatever stands before the instance id does
            // not matter.
            const bool denied = deniedKey && subKey && std::wstring_view(subKey).ends_with(*deniedKey);
            return denied ? ERROR_ACCESS_DENIED : CRegistryApi::OpenKey(key, subKey, access, result);
        }
        CONFIGRET GetDeviceID(DEVINST node, PWSTR buffer, ULONG length, ULONG flags) override
        {
            return node == goneNode ? CR_NO_SUCH_DEVINST : CSetupApi::GetDeviceID(node, buffer, length, flags);
        }
        const std::wstring* deniedKey = nullptr;
        DEVINST goneNode = 0;
    } faults;
    // The capture has to exist before the refreshes below log their errors.
    Capture();
    // Declared after faults and so destroyed before it: the object that they put into the global
    // pointers must outlive them.
    const TestSupport::CScopedApi<XVWinApi::IRegistryApi> registry(XVWinApi::g_pRegistryApi, faults);
    const TestSupport::CScopedApi<XVWinApi::ISetupApi> setup(XVWinApi::g_pSetupApi, faults);

    CDeviceNode& hub = AddParent(L"BUS\\HUB\\1", L"8&hub&0");
    const CDeviceNode& port = hub.AddChild(L"BUS\\PORT", L"0");
    const CDeviceNode& first = model.AddChild(L"BUS\\CHILD", L"0");
    const CDeviceNode& second = model.AddChild(L"BUS\\CHILD", L"1");
    CDeviceNode& later = AddParent(L"BUS\\LATER\\1", L"9&later&0");
    const CDeviceNode& leaf = later.AddChild(L"BUS\\LEAF", L"0");
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "gone" : "denied");
        faults.deniedKey = gone ? nullptr : &hub.InstanceId();
        faults.goneNode = gone ? hub.Handle() : 0;
        manager->RefreshDevNodeCache(nullptr);
        // The second pass must get the same answers from whatever state the first one left.
        for (int lookUp = 0; lookUp < 2; ++lookUp) {
            ExpectTheChildrenOfTheModel(first, second);
            EXPECT_EQ(ParentOf(port), 0u);
            EXPECT_EQ(ParentOf(leaf), later.Handle());
        }
    }
    // Read after both rounds, because each kind of fault has its own message: this one for the
    // denied key, the next for the node that is gone.
    EXPECT_NE(Capture().Text().find(L"The ParentIdPrefix of device node " + std::to_wstring(hub.Handle()) +
                                    L" cannot be read"),
              std::wstring::npos);
    EXPECT_NE(
        Capture().Text().find(L"The instance id of device node " + std::to_wstring(hub.Handle()) + L" cannot be read"),
        std::wstring::npos);
}

TEST_F(DevNode, SerialNumbersThatLookLikePrefixesMakeNoCircle)
{
    // The instance part of this node begins with its own prefix, which must not make it its own
    // parent. The other two name each other: 5&cc&0&1 fits the prefix of other, and 5&bb&0&1 that
    // of one. Only the first of these links may be kept, since with both a walk up the tree would
    // never end.
    const CDeviceNode& self = AddParent(L"USB\\SELF\\5&aa&0&1", L"5&aa&0");
    const CDeviceNode& one = AddParent(L"USB\\ONE\\5&cc&0&1", L"5&bb&0");
    const CDeviceNode& other = AddParent(L"USB\\OTHER\\5&bb&0&1", L"5&cc&0");

    EXPECT_EQ(ParentOf(self), 0u);
    EXPECT_EQ(ParentOf(one), other.Handle());
    EXPECT_EQ(ParentOf(other), 0u);
}

TEST_F(DevNodeManager, AppendsTheNodesOfAnEnumeratorOrAClassAttachedOrNot)
{
    a.plugged = false;
    DevNodeList list;
    EXPECT_EQ(nodes.GetDevices(nullptr, L"BUS", &list, nullptr), S_OK);
    EXPECT_EQ(nodes.GetDevices(&kImageClass, nullptr, &list, nullptr), S_OK);
    // The second call appends, so c appears twice: as a node of BUS and as the one of the class.
    // The enumerator is compared as a whole, so d of BUSSUB is missing.
    EXPECT_EQ(HandlesOf(list), (Handles{a.Handle(), b.Handle(), c.Handle(), c.Handle()}));
    EXPECT_EQ(nodes.GetDevices(nullptr, L"BUS", nullptr, nullptr), E_DM_INVALIDARG);
}

TEST_F(DevNodeManager, ListsDescendantsDepthFirstAndRemovesThemInReverse)
{
    DevNodeList list;
    EXPECT_EQ(nodes.GetDeviceChildren(top, &list, nullptr), S_OK);
    EXPECT_EQ(HandlesOf(list), (Handles{b.Handle(), d.Handle(), c.Handle()}));

    // The descendants b, d, c backwards, and then the top itself, so no node goes before those
    // below it.
    const std::vector order = {c.InstanceId(), d.InstanceId(), b.InstanceId(), a.InstanceId()};
    // A wish for a restart does not stop the removal: b and a still go after d, and only the final
    // result tells of it.
    d.needsRestart = true;
    EXPECT_EQ(nodes.UninstallDevice(top, nullptr), E_DM_REBOOTREQUIRED);
    EXPECT_EQ(computer.setup.removed, order);

    // The handle in top now belongs to no node, which is told apart from a node that never had a
    // handle.
    EXPECT_EQ(nodes.UninstallDevice(top, nullptr), E_DM_INVALIDARG);
    EXPECT_EQ(nodes.UninstallDevice(CDevNode(), nullptr), E_DM_DEVICENOTFOUND);
}

TEST_F(DevNodeManager, ARemovalEndsAtTheFirstFailureWithItsMeaning)
{
    // The codes 2 and ERROR_IN_WOW64 have no meaning of their own and come out as the general
    // failure.
    const std::pair<DWORD, HRESULT> meanings[] = {
        {5, E_DM_ACCESSDENIED},       {8, E_DM_OUTOFMEMORY},         {14, E_DM_OUTOFMEMORY}, {20, E_DM_DEVICENOTFOUND},
        {15299, E_DM_DEVICENOTFOUND}, {55, E_DM_DEVICENOTAVAILABLE}, {87, E_DM_INVALIDARG},  {2, E_DM_FAIL},
        {ERROR_IN_WOW64, E_DM_FAIL},
    };
    // c goes first and asks for a restart, but the error of d then decides the result.
    c.needsRestart = true;
    for (const auto& [error, meaning] : meanings) {
        d.removalError = error;
        EXPECT_EQ(nodes.UninstallDevice(top, nullptr), meaning) << error;
        // Stays at 1 through all the rounds: c went in the first, and d fails each time before b
        // and a have their turn.
        EXPECT_EQ(computer.setup.removed.size(), 1u);
    }

    // A node that is already gone counts as removed. The restart that c asked for belonged to an
    // earlier call and is not carried over.
    d.removalError = ERROR_NO_SUCH_DEVINST;
    EXPECT_EQ(nodes.UninstallDevice(top, nullptr), S_OK);
}

TEST_F(DevNodeManager, OnlyTheCallsThatARemovalNeedsCanFailIt)
{
    const std::pair<const char*, HRESULT> cases[] = {
        {"SetupDiCreateDeviceInfoList", E_DM_ACCESSDENIED}, {"SetupDiOpenDeviceInfoW", E_DM_ACCESSDENIED},
        {"SetupDiCallClassInstaller", E_DM_ACCESSDENIED},   {"SetupDiSetClassInstallParamsW", S_OK},
        {"SetupDiGetDeviceInstallParamsW", S_OK},           {"SetupDiDestroyDeviceInfoList", S_OK},
    };
    for (const auto& [function, result] : cases) {
        // Each round needs a new node, since a successful removal takes the last one out of the
        // tree.
        const DEVINST lone = computer.tree.Add(L"BUS\\LONE\\1").Handle();
        computer.calls.Reset();
        computer.calls.Fail(function, ERROR_ACCESS_DENIED);
        EXPECT_EQ(nodes.UninstallDevice(CDevNode(lone), nullptr), result) << function;
        // The node is gone exactly when the call reports success, so an ignored failure may not
        // hide a removal that did not happen.
        EXPECT_EQ(computer.tree.Find(lone) == nullptr, result == S_OK) << function;
        // What a failed removal left has to go before the next round adds the same id.
        if (CDeviceNode* left = computer.tree.Find(lone))
            computer.tree.Remove(*left);
    }
}

TEST_F(DevNodeManager, RemovesAContainerByItsExactIdAndOnlyFromAWholeListing)
{
    b.EnumKey().Set(L"ContainerID", L"{abc}");
    c.EnumKey().Set(L"ContainerID", L"{ABC}");
    d.EnumKey().Set(L"ContainerID", L"{abc}");
    // The id is compared with its case, so c with {ABC} stays. The matches go in reverse, which
    // takes d before its parent b.
    const std::vector expected = {d.InstanceId(), b.InstanceId()};

    EXPECT_EQ(nodes.UninstallDeviceContainerNodes(L"", nullptr), E_DM_INVALIDARG);
    // Three ways to cut the listing short: it does not start, it fails at the third node, or the
    // caller cancels at the fourth report. Each must come back with its own result.
    computer.calls.FailOnce("SetupDiGetClassDevsW", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(nodes.UninstallDeviceContainerNodes(L"{abc}", nullptr), E_DM_OUTOFMEMORY);
    computer.calls.FailOnce("SetupDiEnumDeviceInfo", ERROR_ACCESS_DENIED, 3);
    EXPECT_EQ(nodes.UninstallDeviceContainerNodes(L"{abc}", nullptr), E_DM_ACCESSDENIED);
    TestSupport::CRecordingProgress cancelling(4);
    EXPECT_EQ(nodes.UninstallDeviceContainerNodes(L"{abc}", &cancelling), Error_Cancelled);
    // Nothing is removed before the listing is complete, so a container is not left half removed
    // by a listing that breaks off.
    EXPECT_TRUE(computer.setup.removed.empty());

    EXPECT_EQ(nodes.UninstallDeviceContainerNodes(L"{abc}", nullptr), S_OK);
    EXPECT_EQ(computer.setup.removed, expected);
}

} // namespace
