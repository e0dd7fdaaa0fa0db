// The only values the invoker's operations return (the host's header numbers
// them the same; tests/host/shared_constants.cpp compares the two).
namespace DotNetFrameworkInvokerNS
{
    public enum EnumDotNetErrorCode
    {
        DotNetSuccess = 1,
        DotNetFailed = -1,
        DotNetAssemblyNotFound = -2,
        DotNetAssemblyLoadFailed = -3,
        DotNetNoInstance = -5,
        DotNetClassNotFound = -6,
        DotNetReturnValueFailed = -7,
        DotNetMethodNotFound = -9,
        DotNetInvokeFailed = -10,
        DotNetPropertyNotFound = -11,
        DotNetArrayPropertyNull = -12,
        DotNetPropertyFailed = -13,
        DotNetDivideByZero = -14,
        DotNetNullReference = -15,
        DotNetIndexOutOfRange = -16,
        DotNetPropertyNotAccessible = -18,
    }
}
