/*
 * Routes each document request to the IXsdFactory that is registered for its resource type.
 * RegisterXsdFactory fills the map, and the three request methods look the type up through
 * FindFactory and pass on the result of the factory. A type without a factory gives
 * E_SM_FACTORYNOTREGISTERED. The map has no lock, so registration has to be over before requests
 * come from several threads.
 */
#include "devicemodel/common/XmlDocumentFactoryAggregator.h"

#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

HRESULT CXmlDocumentFactoryAggregator::Deserialize(const std::wstring& resourceType, const std::wstring& path,
                                                   IXmlDocument** document)
{
    XV_LOG_FUNCTION(L"%s from %s", resourceType, path);
    XV_RETURN_IF(!document, E_INVALIDARG);
    *document = nullptr;

    IXsdFactory* factory = FindFactory(resourceType);
    XV_RETURN(factory ? factory->Deserialize(path, document) : E_SM_FACTORYNOTREGISTERED);
}

HRESULT CXmlDocumentFactoryAggregator::DeserializeFromText(const std::wstring& resourceType, const std::string& text,
                                                           IXmlDocument** document)
{
    XV_LOG_FUNCTION(L"%s", resourceType);
    XV_RETURN_IF(!document, E_INVALIDARG);
    *document = nullptr;

    IXsdFactory* factory = FindFactory(resourceType);
    XV_RETURN(factory ? factory->DeserializeFromText(text, document) : E_SM_FACTORYNOTREGISTERED);
}

HRESULT CXmlDocumentFactoryAggregator::CreateEmptyDocument(const std::wstring& resourceType, IXmlDocument** document)
{
    XV_LOG_FUNCTION(L"%s", resourceType);

    IXsdFactory* factory = FindFactory(resourceType);
    XV_RETURN(factory ? factory->CreateEmptyDocument(document) : E_SM_FACTORYNOTREGISTERED);
}

HRESULT CXmlDocumentFactoryAggregator::RegisterXsdFactory(IXsdFactory* factory)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!factory, E_INVALIDARG);

    try {
        // Replacing an entry drops the reference on the earlier factory, so a pointer that
        // FindFactory gave out before must not be in use here. Copying the key or growing the map
        // may throw, hence the try block.
        m_factories.insert_or_assign(factory->GetResourceType(), XVUtils::DisposablePtr<IXsdFactory>(factory));
        return S_OK;
    }
    XV_CATCH_RETURN(E_FAIL)
}

// The pointer is borrowed from the map. Null means that the type was not registered.
IXsdFactory* CXmlDocumentFactoryAggregator::FindFactory(const std::wstring& resourceType) const
{
    const auto match = m_factories.find(resourceType);
    return match != m_factories.end() ? match->second.get() : nullptr;
}

} // namespace XVDeviceModel
