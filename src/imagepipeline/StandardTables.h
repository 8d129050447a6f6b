#pragma once

#include "imagepipeline/HuffmanTable.h"
#include "imagepipeline/QuantTable.h"

// The example tables of ITU-T T.81, Annex K, which an image with the compact header uses instead of sending its own.
namespace XVImagePipeline {

// Also the slot that each set occupies.
enum EStandardTables : unsigned { kLuminanceTables, kChrominanceTables };

void BuildStandardHuffmanTables(EStandardTables kind, DcTable& dcTable, AcTable& acTable);

// The factors scale the steps; 50 leaves them as they are.
void BuildStandardQuantTable(EStandardTables kind, unsigned dcFactor, unsigned acFactor, CQuantTable& table);

} // namespace XVImagePipeline
