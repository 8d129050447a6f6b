#pragma once

namespace XVDeviceManager {

// An empty SetupAPI record that states its own size, as SetupAPI demands.
template <typename Record>
Record SizedRecord()
{
    Record record = {};
    record.cbSize = sizeof(record);
    return record;
}

} // namespace XVDeviceManager
