// The COM object that carries a managed object in an sqlca VARIANT.
#pragma once

namespace dni {

// Registers the internal calls of interop/NativeHost.cs that make and read
// carriers.
void RegisterSqlcaCarrierCalls();

}  // namespace dni
