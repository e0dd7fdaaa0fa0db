#include "Values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "dotnetinvoker/QelText.h"
#include "value/HostTypeTable.h"

using DotNetNS::CQelValue;
using DotNetNS::IQelValue;
using json = nlohmann::ordered_json;

namespace qelcall {

namespace {

struct TypeWord {
    std::string word;
    int32_t code;
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Each host type's stem in lower case, from the host type table. date and
// time travel like datetime; sqlca cannot be written as text.
#define QELCALL_TYPE_WORD(C, stem, ...) {Lower(#stem), DotNetNS::QelType_##stem},
const TypeWord kTypes[] = {
    DNI_HOST_TYPE_ROWS(, QELCALL_TYPE_WORD, QELCALL_TYPE_WORD, QELCALL_TYPE_WORD, DNI_SKIP_HOST_TYPE)};
#undef QELCALL_TYPE_WORD

const char* WordOf(int32_t code) {
    for (const auto& t : kTypes)
        if (t.code == code) return t.word.c_str();
    return "none";
}

// Marked noreturn so that a function such as FromJson can end in it without returning a value.
[[noreturn]] void Fail(const std::string& message) { throw UsageError(message); }

// One scalar, in whichever field its host type uses.
struct Scalar {
    // The signed integer types, and boolean as 0 or 1.
    int64_t i = 0;
    // uint, ulong and byte.
    uint64_t u = 0;
    // real and double; a real stays a double until it is handed to the host.
    double d = 0;
    // char, string, decimal and the date and time types.
    QelString s;
    std::vector<uint8_t> b;
};

int64_t ParseSigned(const std::string& text, int64_t lo, int64_t hi, const char* type) {
    std::string t = text;
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec == std::errc::invalid_argument || r.ptr != t.data() + t.size())
        Fail("'" + text + "' is not a whole number (" + type + ")");
    if (r.ec == std::errc::result_out_of_range || v < lo || v > hi)
        Fail("'" + text + "' is out of range for " + type + " (" + std::to_string(lo) + " to " + std::to_string(hi) +
             ")");
    return v;
}

uint64_t ParseUnsigned(const std::string& text, uint64_t hi, const char* type) {
    std::string t = text;
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    // from_chars reads no minus sign for an unsigned type. Without this branch -5 would be
    // reported as not being a number instead of as out of range.
    if (!t.empty() && t[0] == '-') {
        // "-0" is zero; any other negative number is out of range.
        bool zero = t.size() > 1 && t.find_first_not_of('0', 1) == std::string::npos;
        if (!zero) {
            // The signed parse just picks the message: -5 is out of range, while -5x is not a
            // whole number. Its result is not used.
            int64_t probe;
            auto r = std::from_chars(t.data(), t.data() + t.size(), probe);
            if (r.ptr != t.data() + t.size() && r.ec != std::errc::result_out_of_range)
                Fail("'" + text + "' is not a whole number (" + type + ")");
            Fail("'" + text + "' is out of range for " + type + " (0 to " + std::to_string(hi) + ")");
        }
        return 0;
    }
    uint64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec == std::errc::invalid_argument || r.ptr != t.data() + t.size())
        Fail("'" + text + "' is not a whole number (" + type + ")");
    if (r.ec == std::errc::result_out_of_range || v > hi)
        Fail("'" + text + "' is out of range for " + type + " (0 to " + std::to_string(hi) + ")");
    return v;
}

// t, lower case and without a leading '+', as a finite F; what is written
// rounds to infinity: out of range.
template <class F, class Strto>
double ParseFinite(const std::string& t, const std::string& text, const char* type, Strto strto) {
    F v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec == std::errc::invalid_argument || r.ptr != t.data() + t.size())
        Fail("'" + text + "' is not a number (" + type + ")");
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; strtod/strtof tell overflow
        // (infinite: refused) from underflow (zero or subnormal: kept).
        v = strto(t.c_str());
        if (std::isinf(v)) Fail("'" + text + "' is out of range for " + type);
    }
    return v;
}

double ParseReal(const std::string& text, bool single, const char* type) {
    std::string t = Lower(text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t == "nan" || t == "-nan") return std::numeric_limits<double>::quiet_NaN();
    if (t == "inf" || t == "infinity") return std::numeric_limits<double>::infinity();
    if (t == "-inf" || t == "-infinity") return -std::numeric_limits<double>::infinity();
    // A real is read as a float, not as a double compared with the float's
    // largest value: every text that rounds to a finite float is one, the
    // shortest text of the largest (3.4028235e38) among them.
    if (single) return ParseFinite<float>(t, text, type, [](const char* s) { return std::strtof(s, nullptr); });
    return ParseFinite<double>(t, text, type, [](const char* s) { return std::strtod(s, nullptr); });
}

// Two digits make one byte, so 0x0a0b gives the bytes 0a and 0b. An empty payload or a bare 0x
// gives an empty blob.
std::vector<uint8_t> ParseHex(const std::string& text) {
    std::string t = text;
    if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.erase(0, 2);
    // The loop below reads digits in pairs, so an even length keeps i + 2 within the text.
    if (t.size() % 2 != 0) Fail("blob '" + text + "' has an odd number of hex digits");
    std::vector<uint8_t> out;
    out.reserve(t.size() / 2);
    for (size_t i = 0; i < t.size(); i += 2) {
        unsigned v = 0;
        auto r = std::from_chars(t.data() + i, t.data() + i + 2, v, 16);
        // For "1g" from_chars reports success after one digit, so ptr must also reach the end of
        // the pair.
        if (r.ec != std::errc() || r.ptr != t.data() + i + 2) Fail("blob '" + text + "' is not hex digits (e.g. 0a0b)");
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

// A scalar of the given type from its text (already unquoted).
Scalar FromText(int32_t code, const std::string& text) {
    Scalar s;
    const char* w = WordOf(code);
    switch (code) {
        case DotNetNS::QelType_Int: s.i = ParseSigned(text, INT16_MIN, INT16_MAX, w); break;
        case DotNetNS::QelType_Long:
        case DotNetNS::QelType_LongPtr: s.i = ParseSigned(text, INT32_MIN, INT32_MAX, w); break;
        case DotNetNS::QelType_LongLong: s.i = ParseSigned(text, INT64_MIN, INT64_MAX, w); break;
        case DotNetNS::QelType_UInt: s.u = ParseUnsigned(text, UINT16_MAX, w); break;
        case DotNetNS::QelType_ULong: s.u = ParseUnsigned(text, UINT32_MAX, w); break;
        case DotNetNS::QelType_Byte: s.u = ParseUnsigned(text, UINT8_MAX, w); break;
        case DotNetNS::QelType_Real: s.d = ParseReal(text, true, w); break;
        case DotNetNS::QelType_Double: s.d = ParseReal(text, false, w); break;
        case DotNetNS::QelType_Boolean: {
            std::string t = Lower(text);
            if (t == "true" || t == "1")
                s.i = 1;
            else if (t == "false" || t == "0")
                s.i = 0;
            else
                Fail("'" + text + "' is not a boolean: write true, false, 1 or 0");
            break;
        }
        case DotNetNS::QelType_Char:
            s.s = DotNetNS::Utf8ToQel(text);
            if (s.s.size() != 1) Fail("char '" + text + "' must be exactly one UTF-16 code unit, e.g. char:x");
            break;
        case DotNetNS::QelType_Blob: s.b = ParseHex(text); break;
        default: s.s = DotNetNS::Utf8ToQel(text); break;  // the text types: the library reads them
    }
    return s;
}

// A scalar of the given type from one JSON array element (not null).
Scalar FromJson(int32_t code, const json& j) {
    const char* w = WordOf(code);
    if (j.is_string()) {
        if (code == DotNetNS::QelType_Boolean) Fail(std::string("boolean elements are true or false, not text"));
        return FromText(code, j.get<std::string>());
    }
    if (j.is_boolean()) {
        if (code != DotNetNS::QelType_Boolean) Fail(std::string("true/false is not a ") + w + " element");
        Scalar s;
        s.i = j.get<bool>() ? 1 : 0;
        return s;
    }
    if (j.is_number()) {
        if (code == DotNetNS::QelType_Char || code == DotNetNS::QelType_Blob || code == DotNetNS::QelType_String ||
            code == DotNetNS::QelType_Date || code == DotNetNS::QelType_Time || code == DotNetNS::QelType_DateTime)
            Fail(std::string(w) + " elements are written as JSON text, e.g. \"...\", not " + j.dump());
        // A real element is read as a float from JSON's own text of it.
        if (code == DotNetNS::QelType_Real) return FromText(code, j.dump());
        if (code == DotNetNS::QelType_Double) {
            Scalar s;
            s.d = j.get<double>();
            return s;
        }
        if (code == DotNetNS::QelType_Decimal) return FromText(code, j.dump());
        if (j.is_number_float()) Fail(j.dump() + " is not a whole number (" + w + ")");
        // Integers go through the text path so that ranges are checked in one place.
        return FromText(code, j.dump());
    }
    Fail(j.dump() + " is not a " + std::string(w) + " element");
}

// Element of a host array vector from a parsed scalar. A code unit is
// unsigned too, so the shapes are told apart before the numbers.
template <class E>
E Pick(const Scalar& s) {
    if constexpr (std::is_same_v<E, QelChar>)
        return s.s.empty() ? QelChar(0) : s.s[0];
    else if constexpr (std::is_same_v<E, QelString>)
        return s.s;
    else if constexpr (std::is_same_v<E, std::vector<uint8_t>>)
        return s.b;
    else if constexpr (std::is_floating_point_v<E>)
        return static_cast<E>(s.d);
    else if constexpr (std::is_signed_v<E>)
        return static_cast<E>(s.i);
    else
        return static_cast<E>(s.u);
}

// Pointer to a one-dimensional array setter, which lets FillArray be written once for all element
// types.
template <class E>
using Init1 = void (IQelValue::*)(const std::vector<E>&, int32_t);
// The two unsigned arguments are rows, then columns, as FillArray passes them.
template <class E>
using Init2 = void (IQelValue::*)(const std::vector<E>&, uint32_t, uint32_t, int32_t);

// Fills an array value from its JSON payload: 1-D as a list, 2-D as a list of
// rows, stored column after column. Element flags go in before the elements,
// as the library itself writes arrays.
template <class E>
void FillArray(IQelValue& v, int32_t code, const std::string& payload, int dims, int32_t byRef, Init1<E> init1,
               Init2<E> init2) {
    const char* w = WordOf(code);
    std::string shape = std::string(w) + (dims == 1 ? "[]" : "[,]");
    if (payload == "null") {
        if (dims == 1)
            (v.*init1)({}, byRef);
        else
            (v.*init2)({}, 0, 0, byRef);
        v.SetNull();
        return;
    }
    json j;
    try {
        j = json::parse(payload);
    } catch (const json::exception& e) {
        Fail(shape + " value '" + payload + "' cannot be read as JSON: " + e.what());
    }
    if (!j.is_array()) Fail(shape + " value must be a JSON array, e.g. " + shape + ":[...]");
    std::vector<E> elements;
    std::vector<int32_t> nulls;
    auto put = [&](const json& e) {
        if (e.is_null()) {
            elements.push_back(E());
            nulls.push_back(1);
        } else {
            elements.push_back(Pick<E>(FromJson(code, e)));
            nulls.push_back(0);
        }
    };
    if (dims == 1) {
        for (const auto& e : j) {
            if (e.is_array() || e.is_object()) Fail(shape + " elements must be single values, not " + e.dump());
            put(e);
        }
        v.SetElementNullFlags(nulls);
        (v.*init1)(elements, byRef);
        return;
    }
    size_t rows = j.size();
    size_t cols = rows ? (j[0].is_array() ? j[0].size() : 0) : 0;
    for (size_t r = 0; r < rows; ++r) {
        if (!j[r].is_array())
            Fail(shape + " value is written row by row: [[1,2],[3,4]]; row " + std::to_string(r + 1) +
                 " is not a list");
        if (j[r].size() != cols)
            Fail(shape + " rows must all have the same length: row 1 has " + std::to_string(cols) + ", row " +
                 std::to_string(r + 1) + " has " + std::to_string(j[r].size()));
    }
    if (rows > UINT32_MAX || cols > UINT32_MAX) Fail(shape + " value is too large");
    for (size_t c = 0; c < cols; ++c)
        for (size_t r = 0; r < rows; ++r) {
            if (j[r][c].is_array() || j[r][c].is_object())
                Fail(shape + " elements must be single values, not " + j[r][c].dump());
            put(j[r][c]);
        }
    v.SetElementNullFlags(nulls);
    (v.*init2)(elements, static_cast<uint32_t>(rows), static_cast<uint32_t>(cols), byRef);
}

// Every family with arrays, from the host type table: X(code, element, stem).
#define QELCALL_NUMBER_FAMILY(X, stem, name, E, kind, dotnetElement) X(DotNetNS::QelType_##stem, E, stem)
#define QELCALL_TEXT_FAMILY(X, stem, name) X(DotNetNS::QelType_##stem, QelString, stem)
#define QELCALL_BLOB_FAMILY(X, stem, name) X(DotNetNS::QelType_##stem, std::vector<uint8_t>, stem)
#define QELCALL_ARRAY_FAMILIES(X) \
    DNI_HOST_TYPE_ROWS(X, QELCALL_NUMBER_FAMILY, QELCALL_TEXT_FAMILY, QELCALL_BLOB_FAMILY, DNI_SKIP_HOST_TYPE)

void FillArrayOf(IQelValue& v, int32_t code, const std::string& payload, int dims, int32_t byRef) {
    switch (code) {
#define QELCALL_ARRAY(CODE, E, X)                                                                 \
    case CODE:                                                                                    \
        FillArray<E>(v, code, payload, dims, byRef, &IQelValue::InitWith##X##OneDimensionalArray, \
                     &IQelValue::InitWith##X##TwoDimensionalArray);                               \
        break;
        QELCALL_ARRAY_FAMILIES(QELCALL_ARRAY)
#undef QELCALL_ARRAY
        default: break;
    }
}

// s must have been parsed for this same code, since a field meant for another type just reads as
// zero or empty. ParseValue also passes a default Scalar for typed nulls.
void FillScalar(IQelValue& v, int32_t code, const Scalar& s, int32_t byRef) {
    switch (code) {
        case DotNetNS::QelType_Int: v.InitWithInt(static_cast<int16_t>(s.i), byRef); break;
        case DotNetNS::QelType_UInt: v.InitWithUInt(static_cast<uint16_t>(s.u), byRef); break;
        case DotNetNS::QelType_Long: v.InitWithLong(static_cast<int32_t>(s.i), byRef); break;
        case DotNetNS::QelType_ULong: v.InitWithULong(static_cast<uint32_t>(s.u), byRef); break;
        case DotNetNS::QelType_LongLong: v.InitWithLongLong(s.i, byRef); break;
        case DotNetNS::QelType_LongPtr: v.InitWithLongPtr(static_cast<int32_t>(s.i), byRef); break;
        case DotNetNS::QelType_Byte: v.InitWithByte(static_cast<uint8_t>(s.u), byRef); break;
        case DotNetNS::QelType_Boolean: v.InitWithBoolean(static_cast<int32_t>(s.i), byRef); break;
        // The text is empty for char:null, which comes with a default Scalar; a parsed char has
        // exactly one unit.
        case DotNetNS::QelType_Char: v.InitWithChar(s.s.empty() ? QelChar(0) : s.s[0], byRef); break;
        case DotNetNS::QelType_String: v.InitWithString(s.s.c_str(), byRef); break;
        case DotNetNS::QelType_Real: v.InitWithReal(static_cast<float>(s.d), byRef); break;
        case DotNetNS::QelType_Double: v.InitWithDouble(s.d, byRef); break;
        case DotNetNS::QelType_Decimal: v.InitWithDecimal(s.s.c_str(), byRef); break;
        case DotNetNS::QelType_Date: v.InitWithDate(s.s.c_str(), byRef); break;
        case DotNetNS::QelType_Time: v.InitWithTime(s.s.c_str(), byRef); break;
        case DotNetNS::QelType_DateTime: v.InitWithDateTime(s.s.c_str(), byRef); break;
        case DotNetNS::QelType_Blob: v.InitWithBlob(s.b, byRef); break;
        default: break;
    }
}

// Table order, for the message about an unknown type.
std::string TypeList() {
    std::string out;
    for (const auto& t : kTypes) out += (out.empty() ? "" : ", ") + std::string(t.word);
    return out;
}

// ---- reading values back ----

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // High half first, in lower case and without a prefix, so byte 10 gives 0a and ParseHex can
    // read the result back.
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// JSON has no literal for these, and the library would print null, which would look like a null
// element. ParseReal accepts the same three words.
json NonFinite(double d) {
    if (std::isnan(d)) return "nan";
    return d > 0 ? "inf" : "-inf";
}

// Elements as JSON, by their host type; float goes through its own shortest
// text so that 0.1f prints as 0.1.
// Integers as they are; the overloads below, exact matches, take the Int32
// that may stand for a Boolean and the UTF-16 code unit.
template <typename Integer, std::enable_if_t<std::is_integral_v<Integer>, int> = 0>
json Elem(int32_t, Integer v) {
    return v;
}
json Elem(int32_t code, int32_t v) {
    if (code == DotNetNS::QelType_Boolean) return v != 0;
    return v;
}
json Elem(int32_t code, QelChar v) {
    (void)code;
    return DotNetNS::QelToUtf8(QelString(1, v));
}
json Elem(int32_t code, float v) {
    (void)code;
    if (!std::isfinite(v)) return NonFinite(v);
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}
json Elem(int32_t code, double v) {
    (void)code;
    if (!std::isfinite(v)) return NonFinite(v);
    return v;
}
json Elem(int32_t code, const QelString& v) {
    (void)code;
    return DotNetNS::QelToUtf8(v);
}
json Elem(int32_t code, const std::vector<uint8_t>& v) {
    (void)code;
    return Hex(v);
}

// Getter that returns nonzero on success and sets a pointer to a vector. The readers below copy
// from that vector and never free it.
template <class E>
using Get1 = int32_t (IQelValue::*)(const std::vector<E>**);

template <class E>
bool ReadElements(IQelValue* v, int32_t code, Get1<E> get, json& flat) {
    const std::vector<E>* vec = nullptr;
    // Both the result and the pointer must be good. On failure flat is left as it was.
    if (!(v->*get)(&vec) || !vec) return false;
    flat = json::array();
    for (const auto& e : *vec) flat.push_back(Elem(code, e));
    return true;
}

bool ReadArray(IQelValue* v, int32_t code, json& flat) {
    switch (code) {
#define QELCALL_READ(CODE, E, X) \
    case CODE: return ReadElements<E>(v, code, &IQelValue::Get##X##OneDimensionalArray, flat);
        QELCALL_ARRAY_FAMILIES(QELCALL_READ)
#undef QELCALL_READ
        default: return false;
    }
}

bool ReadScalar(IQelValue* v, int32_t code, json& out) {
    switch (code) {
        case DotNetNS::QelType_Int: {
            int16_t x;
            if (!v->GetInt(&x)) return false;
            out = Elem(code, x);
            return true;
        }
        case DotNetNS::QelType_UInt: {
            uint16_t x;
            if (!v->GetUInt(&x)) return false;
            out = Elem(code, x);
            return true;
        }
        case DotNetNS::QelType_Long: {
            int32_t x;
            if (!v->GetLong(&x)) return false;
            out = Elem(code, x);
            return true;
        }
        case DotNetNS::QelType_ULong: {
            uint32_t x;
            if (!v->GetULong(&x)) return false;
            out = Elem(code, x);
            return true;
        }
        case DotNetNS::QelType_LongLong: {
            int64_t x;
            if (!v->GetLongLong(&x)) return false;
            out = Elem(code, x);
            return true;
        }
        case DotNetNS::QelType_LongPtr: {
            int32_t x;
            if (!v->GetLongPtr(&x)) return false;
            out = Elem(code, x);
            return true;
        }
        case DotNetNS::QelType_Byte: {
            uint8_t x;
            if (!v->GetByte(&x)) return false;
            out = Elem(code, x);
            return true;
        }
        case DotNetNS::QelType_Boolean: {
            int32_t x;
            if (!v->GetBoolean(&x)) return false;
            out = Elem(code, x);
            return true;
        }
        case DotNetNS::QelType_Char: {
            QelChar x;
            if (!v->GetChar(&x)) return false;
            out = Elem(code, x);
            return true;
        }
        case DotNetNS::QelType_Real: {
            float x;
            if (!v->GetReal(&x)) return false;
            out = Elem(code, x);
            return true;
        }
        case DotNetNS::QelType_Double: {
            double x;
            if (!v->GetDouble(&x)) return false;
            out = Elem(code, x);
            return true;
        }
        case DotNetNS::QelType_String:
        case DotNetNS::QelType_Decimal:
        case DotNetNS::QelType_Date:
        case DotNetNS::QelType_Time:
        case DotNetNS::QelType_DateTime: {
            const QelChar* t = nullptr;
            int32_t ok = 0;
            if (code == DotNetNS::QelType_String)
                ok = v->GetString(&t);
            else if (code == DotNetNS::QelType_Decimal)
                ok = v->GetDecimal(&t);
            else if (code == DotNetNS::QelType_Date)
                ok = v->GetDate(&t);
            else if (code == DotNetNS::QelType_Time)
                ok = v->GetTime(&t);
            else
                ok = v->GetDateTime(&t);
            if (!ok) return false;
            out = DotNetNS::QelToUtf8(t);
            return true;
        }
        case DotNetNS::QelType_Blob: {
            const std::vector<uint8_t>* b = nullptr;
            if (!v->GetBlob(&b) || !b) return false;
            out = Hex(*b);
            return true;
        }
        case DotNetNS::QelType_SQLCA: {
            VARIANT* var = nullptr;
            if (!v->GetSQLCA(&var) || !var) return false;
            out = json{{"vt", var->vt}};
            return true;
        }
        default: return false;
    }
}

}  // namespace

const std::vector<std::string>& HostTypeWords() {
    // Built once, on first use, from the table that ParseValue searches, so the list and the
    // accepted words cannot drift apart.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w;
        for (const auto& t : kTypes) w.push_back(t.word);
        return w;
    }();
    return words;
}

// Accepts null or TYPE:VALUE, each with an optional ref: in front. Prefix and type word ignore
// case, while the payload is kept as typed. When a step fails it throws, and the unique_ptr
// releases the unfinished value.
std::unique_ptr<CQelValue> ParseValue(const std::string& literal) {
    auto value = std::make_unique<CQelValue>();
    std::string rest = literal;
    int32_t byRef = 0;
    // substr stops at the end of the text, so a literal shorter than four characters does no harm
    // here.
    if (Lower(rest.substr(0, 4)) == "ref:") {
        byRef = 1;
        rest.erase(0, 4);
    }
    // A bare null has no type and so no typed setter to carry the ref flag, which is why SetRef is
    // called separately.
    if (Lower(rest) == "null") {
        value->SetNull();
        value->SetRef(byRef);
        return value;
    }
    // The first colon splits, so time:10:30:00 keeps 10:30:00 as its payload.
    size_t colon = rest.find(':');
    if (colon == std::string::npos)
        Fail("'" + literal + "' is not a value: write TYPE:VALUE, e.g. long:5, string:\"a b\" or long[]:[1,2]");
    std::string word = Lower(rest.substr(0, colon));
    std::string payload = rest.substr(colon + 1);
    int dims = 0;
    // Requiring more than three characters leaves a type name in front of the suffix and keeps the
    // subtraction from wrapping. long[,] becomes long with dims 2.
    if (word.size() > 3 && word.compare(word.size() - 3, 3, "[,]") == 0) {
        dims = 2;
        word.erase(word.size() - 3);
    } else if (word.size() > 2 && word.compare(word.size() - 2, 2, "[]") == 0) {
        dims = 1;
        word.erase(word.size() - 2);
    }
    // The table has no sqlca entry, so without this test the user would be told that the type is
    // unknown.
    if (word == "sqlca") Fail("sqlca values carry a COM object and cannot be written on the command line");
    // -1 marks a word that was not found, which relies on the codes in the table not being
    // negative.
    int32_t code = -1;
    for (const auto& t : kTypes)
        if (word == t.word) code = t.code;
    if (code < 0) Fail("unknown host type '" + word + "' in '" + literal + "'; the types are " + TypeList());

    // Arrays leave before the null and quote handling below, because FillArray parses its payload
    // itself.
    if (dims) {
        FillArrayOf(*value, code, payload, dims, byRef);
        return value;
    }
    // string:null is a null string, whereas string:"null" is the four-letter text, since the
    // quotes are still in place at this point.
    if (payload == "null") {
        FillScalar(*value, code, Scalar(), byRef);
        value->SetNull();
        return value;
    }
    // A quoted payload is a JSON string, so "a b", "\"" and "\u00e9" all work.
    if (!payload.empty() && payload[0] == '"') {
        json j;
        try {
            j = json::parse(payload);
        } catch (const json::exception&) {
            Fail("'" + payload + "' is not a complete quoted text (JSON string rules: \\\" and \\\\ inside)");
        }
        if (!j.is_string()) Fail("'" + payload + "' is not a quoted text");
        payload = j.get<std::string>();
    }
    // string: with nothing after it gives empty text, while long: fails in ParseSigned.
    FillScalar(*value, code, FromText(code, payload), byRef);
    return value;
}

// A null pointer gives JSON null. Otherwise type, code, null, ref and array are set in each case,
// and the remaining keys depend on the shape. The ordered JSON type keeps them in the order
// written here.
json DescribeValue(IQelValue* v) {
    if (!v) return nullptr;
    json d;
    // The call is given no length, so the buffer must have the capacity the library states.
    QelChar name[DotNetNS::QelTypeStringCapacity] = {};
    v->GetQelTypeString(name);
    int32_t code = v->GetQelType();
    d["type"] = DotNetNS::QelToUtf8(name);
    d["code"] = code;
    d["null"] = v->IsNull() != 0;
    d["ref"] = v->IsRef() != 0;
    bool isArray = v->IsArray() != 0;
    d["array"] = isArray;
    if (isArray) {
        // 0 stands for an array that claims neither shape; its elements are then listed flat, like
        // those of a one-dimensional one.
        int dims = v->IsTwoDimensionalArray() ? 2 : v->IsOneDimensionalArray() ? 1 : 0;
        d["dimensions"] = dims;
        d["count"] = v->GetArrayCount();
        uint32_t rows = v->GetArrayRows(), cols = v->GetArrayCols();
        // ValueText takes the presence of rows as the sign of a two-dimensional array, so other
        // arrays must not get this key.
        if (dims == 2) {
            d["rows"] = rows;
            d["cols"] = cols;
        }
        const std::vector<int32_t>* flags = nullptr;
        std::vector<int32_t> nulls;
        // Missing flags leave the list empty, so elementNulls is a list for each array.
        if (v->GetElementNullFlags(&flags) && flags) nulls = *flags;
        d["elementNulls"] = nulls;
        // A null array still reports its shape and flags; just the elements are left out.
        if (d["null"].get<bool>()) {
            d["value"] = nullptr;
            return d;
        }
        json flat;
        // When the elements cannot be read, value is null while the null key stays false, which
        // tells this case from a null array.
        if (!ReadArray(v, code, flat)) {
            d["value"] = nullptr;
            return d;
        }
        // A nonzero flag marks the element null; missing flags read as not null.
        for (size_t i = 0; i < flat.size() && i < nulls.size(); ++i)
            if (nulls[i]) flat[i] = nullptr;
        if (dims == 2) {
            d["storage"] = flat;  // as the host holds it: column after column
            // The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32 and
            // match an empty list. Equality also keeps the index below within flat.
            if (static_cast<uint64_t>(rows) * cols == flat.size()) {
                json grid = json::array();
                for (uint32_t r = 0; r < rows; ++r) {
                    json row = json::array();
                    // Element (r, c) sits at c * rows + r. With 1, 3, 2, 4 stored for a 2x2 array,
                    // row 0 takes indexes 0 and 2 and reads 1, 2.
                    for (uint32_t c = 0; c < cols; ++c) row.push_back(flat[static_cast<size_t>(c) * rows + r]);
                    grid.push_back(row);
                }
                d["value"] = grid;
            } else {
                // The elements are still shown, in storage order, and the mark makes ValueText add
                // the word stored.
                d["shapeMismatch"] = true;
                d["value"] = flat;
            }
        } else {
            d["value"] = flat;
        }
        return d;
    }
    if (d["null"].get<bool>()) {
        d["value"] = nullptr;
        return d;
    }
    json s;
    // A failed read looks like a null value here, but the null key stays false.
    d["value"] = ReadScalar(v, code, s) ? s : json(nullptr);
    // A value of no type that is not marked null loses the key altogether, which ValueText prints
    // as (no value).
    if (code == DotNetNS::QelType_None) d.erase("value");
    return d;
}

// Writes one compact line and leaves non-ASCII text as UTF-8. The replace handler puts U+FFFD in
// place of invalid bytes, where the default handler would throw.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string ValueText(const json& d) {
    if (d.is_null()) return "(no value)";
    std::string out = d.value("type", std::string("none"));
    if (d.value("ref", false)) out += " ref";
    if (d.value("array", false)) {
        if (d.contains("rows"))
            out += " (" + std::to_string(d["rows"].get<uint32_t>()) + "x" + std::to_string(d["cols"].get<uint32_t>()) +
                   ")";
        else
            out += " (" + std::to_string(d.value("count", 0u)) + ")";
        if (d.value("null", false)) return out + " null";
        if (d.value("shapeMismatch", false)) out += " stored";
        return out + " " + (d.contains("value") ? Dump(d["value"]) : "null");
    }
    if (d.value("null", false)) return out + " null";
    if (!d.contains("value")) return out + " (no value)";
    const json& v = d["value"];
    int32_t code = d.value("code", 0);
    if (code == DotNetNS::QelType_Decimal && v.is_string()) return out + " " + v.get<std::string>();
    if (code == DotNetNS::QelType_Blob && v.is_string())
        return out + " (" + std::to_string(v.get<std::string>().size() / 2) + " bytes) " + v.get<std::string>();
    if (code == DotNetNS::QelType_SQLCA && v.is_object())
        return out + " VARIANT vt " + std::to_string(v.value("vt", 0));
    return out + " " + Dump(v);
}

}  // namespace qelcall
