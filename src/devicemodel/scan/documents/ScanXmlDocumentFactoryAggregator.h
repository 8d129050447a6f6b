#pragma once

#include "devicemodel/common/XmlDocumentFactoryAggregator.h"

namespace XVDeviceModel {

// The documents that scanning and walk-up scanning read and write.
class CScanXmlDocumentFactoryAggregator final : public CXmlDocumentFactoryAggregator {
public:
    HRESULT Initialize() override;
};

} // namespace XVDeviceModel
