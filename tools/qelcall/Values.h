// Host values as a person writes them on the command line, and as qelcall
// prints them back.
//
//   TYPE:VALUE            long:5  string:"a b"  decimal:1.50  char:x  blob:0a0b
//                         datetime:"2024-01-02 03:04:05"  boolean:true
//   TYPE:null             a null value of that type
//   TYPE[]:[...]          long[]:[1,null,3]          (JSON array, null elements allowed)
//   TYPE[,]:[[...],...]   double[,]:[[1,2,3],[4,5,6]] (row by row; sent column after column)
//   TYPE[]:null           a null array
//   ref:LITERAL           the same value with the by-reference flag set
//   null                  a null value of no type
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dotnetinvoker/QelValue.h"

namespace qelcall {

// A mistake in what the person wrote: reported with exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The host type words accepted in literals, in the order help lists them.
const std::vector<std::string>& HostTypeWords();

// Throws UsageError with a message that says what was wrong and how to write it.
std::unique_ptr<DotNetNS::CQelValue> ParseValue(const std::string& literal);

// Everything a host can read from a value: type name and code, null and
// by-reference flags, array shape, element null flags and the value itself
// (two-dimensional arrays row by row, with the stored column-after-column
// vector beside it). A null pointer gives a JSON null.
nlohmann::ordered_json DescribeValue(DotNetNS::IQelValue* value);

// Compact JSON; text that is not UTF-8 (a name from the command line) is
// replaced rather than thrown on.
std::string Dump(const nlohmann::ordered_json& j);

// One line for a described value: "long 5", "long-ar1 (3) [1,null,3]".
std::string ValueText(const nlohmann::ordered_json& described);

}  // namespace qelcall
