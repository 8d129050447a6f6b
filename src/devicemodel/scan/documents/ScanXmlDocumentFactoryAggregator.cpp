#include "devicemodel/scan/documents/ScanXmlDocumentFactoryAggregator.h"

#include "devicemodel/common/DiscoveryTreeXmlDocumentFactory.h"
#include "devicemodel/common/EventTableXmlDocumentFactory.h"
#include "devicemodel/common/FWJobXmlDocumentFactory.h"
#include "devicemodel/common/KosmManifestXmlDocumentFactory.h"
#include "devicemodel/common/ResourceTypes.h"
#include "devicemodel/scan/documents/BufferInfoXmlDocumentFactory.h"
#include "devicemodel/scan/documents/ScanCapsXmlDocumentFactory.h"
#include "devicemodel/scan/documents/ScanSettingsXmlDocumentFactory.h"
#include "devicemodel/scan/documents/ScanStatusXmlDocumentFactory.h"
#include "devicemodel/scan/documents/WalkupScanDestinationXmlDocumentFactory.h"
#include "devicemodel/scan/documents/WalkupScanDestinationsXmlDocumentFactory.h"
#include "devicemodel/scan/documents/WalkupScanToCompCapsXmlDocumentFactory.h"
#include "devicemodel/scan/documents/WalkupScanToCompDestinationXmlDocumentFactory.h"
#include "devicemodel/scan/documents/WalkupScanToCompDestinationsXmlDocumentFactory.h"
#include "devicemodel/scan/documents/WalkupScanToCompEventXmlDocumentFactory.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {
namespace {

using FactoryPtr = XVUtils::DisposablePtr<IXsdFactory>;

struct FactoryRecipe {
    const wchar_t* className;
    FactoryPtr (*make)();
    const wchar_t* allocationSubject; // what follows "failed to allocate" in the log
};

template <class Factory>
FactoryPtr MakeFactory()
{
    return XVUtils::MakeDisposable<Factory>();
}

FactoryPtr MakeScanJobManifestFactory()
{
    return XVUtils::MakeDisposable<CKosmManifestXmlDocumentFactory>(ResourceType::kScanJobManifest);
}

#define XV_FACTORY(Factory) (FactoryRecipe{L"" #Factory, MakeFactory<Factory>, L" " #Factory})

constexpr FactoryRecipe kFactories[] = {
    XV_FACTORY(CDiscoveryTreeXmlDocumentFactory),
    {L"CKosmManifestXmlDocumentFactory", MakeScanJobManifestFactory,
     L"CKosmManifestXmlDocumentFactory(ScanJobManifest)"},
    XV_FACTORY(CScanCapsXmlDocumentFactory),
    XV_FACTORY(CScanSettingsXmlDocumentFactory),
    XV_FACTORY(CBufferInfoXmlDocumentFactory),
    XV_FACTORY(CFWJobXmlDocumentFactory),
    XV_FACTORY(CScanStatusXmlDocumentFactory),
    XV_FACTORY(CWalkupScanDestinationsXmlDocumentFactory),
    XV_FACTORY(CWalkupScanDestinationXmlDocumentFactory),
    XV_FACTORY(CWalkupScanToCompCapsXmlDocumentFactory),
    XV_FACTORY(CWalkupScanToCompDestinationsXmlDocumentFactory),
    XV_FACTORY(CWalkupScanToCompDestinationXmlDocumentFactory),
    XV_FACTORY(CWalkupScanToCompEventXmlDocumentFactory),
    XV_FACTORY(CEventTableXmlDocumentFactory),
};

} // namespace

HRESULT CScanXmlDocumentFactoryAggregator::Initialize()
{
    XV_LOG_FUNCTION();

    HRESULT result = S_OK;
    for (const FactoryRecipe& recipe : kFactories) {
        try {
            if (const HRESULT hr = RegisterXsdFactory(recipe.make().get()); FAILED(hr)) {
                XV_LOG_ERROR(L"CScanXmlDocumentFactoryAggregator::Initialize -- failed to register %s, HR = 0x%08X",
                             recipe.className, hr);
                result = E_FAIL;
            }
        } catch (const std::bad_alloc& exception) {
            XV_LOG_EXCEPTION(L"CScanXmlDocumentFactoryAggregator::Initialize -- failed to allocate%s, %S",
                             recipe.allocationSubject, exception.what());
            XV_RETURN(E_OUTOFMEMORY);
        }
    }
    XV_RETURN(result);
}

} // namespace XVDeviceModel
