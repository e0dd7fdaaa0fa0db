// Basic types shared by the host and the library: text units, type codes, result codes.
#pragma once

#include <cstdint>
#include <string>

// Text that crosses the boundary is zero-terminated UTF-16.
using QelChar = char16_t;
using QelString = std::basic_string<QelChar>;

namespace DotNetNS {

// Host type codes. The gaps (8, 15, 16, 17) are unassigned; every unassigned
// code reads as "none".
enum EnumQelValueType : int32_t {
    QelType_None = 0,
    QelType_Int = 1,      // signed 16-bit
    QelType_Long = 2,     // signed 32-bit
    QelType_Real = 3,     // IEEE single
    QelType_Double = 4,   // IEEE double
    QelType_Decimal = 5,  // text, invariant culture
    QelType_String = 6,
    QelType_Boolean = 7,    // signed 32-bit, 0 = false
    QelType_UInt = 9,       // unsigned 16-bit
    QelType_ULong = 10,     // unsigned 32-bit
    QelType_Blob = 11,      // byte vector
    QelType_Date = 12,      // text "yyyy-MM-dd HH:mm:ss"
    QelType_Time = 13,      // text "yyyy-MM-dd HH:mm:ss"
    QelType_DateTime = 14,  // text "yyyy-MM-dd HH:mm:ss"
    QelType_Char = 18,      // one UTF-16 code unit
    QelType_LongPtr = 19,   // signed 32-bit
    QelType_LongLong = 20,  // signed 64-bit
    QelType_Byte = 21,      // unsigned 8-bit
    QelType_SQLCA = 16539,  // an OLE Automation VARIANT
};

enum EnumArrayDimensional : int32_t {
    ArrayDimensional_None = 0,
    ArrayDimensional_One = 1,
    ArrayDimensional_Two = 2,
};

// Longest native type name ("datetime-ar2") with its terminator.
constexpr int QelTypeStringCapacity = 13;

}  // namespace DotNetNS

namespace DotNetFrameworkInvokerNS {

// The only values the invoker's operations return. -4, -8 and -17 are not used.
// Which operation answers which, and when: IDotNetFrameworkInvoker.h.
enum EnumDotNetErrorCode : int32_t {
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
};

// The enumerator's name (a static text: never free it), or nullptr for a value
// that is not a result code.
inline const char* DotNetErrorCodeName(int32_t code) {
    switch (code) {
        case DotNetSuccess: return "DotNetSuccess";
        case DotNetFailed: return "DotNetFailed";
        case DotNetAssemblyNotFound: return "DotNetAssemblyNotFound";
        case DotNetAssemblyLoadFailed: return "DotNetAssemblyLoadFailed";
        case DotNetNoInstance: return "DotNetNoInstance";
        case DotNetClassNotFound: return "DotNetClassNotFound";
        case DotNetReturnValueFailed: return "DotNetReturnValueFailed";
        case DotNetMethodNotFound: return "DotNetMethodNotFound";
        case DotNetInvokeFailed: return "DotNetInvokeFailed";
        case DotNetPropertyNotFound: return "DotNetPropertyNotFound";
        case DotNetArrayPropertyNull: return "DotNetArrayPropertyNull";
        case DotNetPropertyFailed: return "DotNetPropertyFailed";
        case DotNetDivideByZero: return "DotNetDivideByZero";
        case DotNetNullReference: return "DotNetNullReference";
        case DotNetIndexOutOfRange: return "DotNetIndexOutOfRange";
        case DotNetPropertyNotAccessible: return "DotNetPropertyNotAccessible";
        default: return nullptr;
    }
}

}  // namespace DotNetFrameworkInvokerNS
