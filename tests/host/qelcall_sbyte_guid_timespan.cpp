// qelcall with SByte, Guid and TimeSpan members: describe names the host
// types that reach them and what they come back as, and a one-shot call
// carries them as the library does.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"

using json = nlohmann::json;

namespace {

const std::string kQelcall = std::string(DNI_BIN_DIR) + "/qelcall";
const std::string kFixture = std::string(DNI_FIXTURE_DIR) + "/SByteGuidTimeSpan.dll";

// qelcall's standard output for the arguments (each already quoted for the
// shell), and its exit status.
std::string Qelcall(const std::string& args, int* status) {
    std::string out;
    FILE* p = popen((kQelcall + " " + args + " 2>/dev/null").c_str(), "r");
    // When popen fails, *status is left as the caller set it; the tests start it at -1 so that a
    // first call that never ran does not look like a success.
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    int rc = pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Every host number reaches an SByte, a byte too.
const std::vector<std::string> kNumbers = {"int",     "uint", "long", "ulong",  "longlong",
                                           "longptr", "byte", "real", "double", "decimal"};

TEST(QelcallSByteGuidTimeSpan, DescribeNamesTheHostTypesThatReachThem) {
    int status = -1;
    json d = json::parse(Qelcall("--json describe '" + kFixture + "' TypesFixtures.Values", &status));
    EXPECT_EQ(status, 0);
    std::map<std::string, json> methods, properties;
    // Keyed by the full signature, not the name, so that overloads would stay apart and the
    // parameter types are checked along with the lookup.
    for (const auto& m : d["classes"][0]["methods"]) methods[m["signature"]] = m;
    for (const auto& p : d["classes"][0]["properties"]) properties[p["name"]] = p;

    // Each case gives a signature, the host type its result comes back as, and the host types
    // accepted for its first parameter. A void method has the string "null" as its result type,
    // and ref or nullable forms accept the same host types as the plain ones.
    const struct {
        const char* signature;
        const char* returnsHost;
        std::vector<std::string> loose;
    } cases[] = {
        {"SByte EchoSByte(SByte x)", "int", kNumbers},
        {"SByte? EchoNullableSByte(SByte? x)", "int", kNumbers},
        {"void HalveSByte(ref SByte x)", "null", kNumbers},
        {"Guid EchoGuid(Guid g)", "string", {"string"}},
        {"void NextGuid(ref Guid g)", "null", {"string"}},
        {"TimeSpan? EchoNullableSpan(TimeSpan? t)", "string", {"string"}},
        {"SByte?[] NullableSBytes(SByte?[] xs)", "int[]", {"int[]"}},
        {"SByte[,] SByteGrid(SByte[,] xs)", "int[,]", {"int[,]"}},
        {"Guid[] Guids(Guid[] xs)", "string[]", {"string[]"}},
        {"TimeSpan?[,] NullableSpanGrid(TimeSpan?[,] xs)", "string[,]", {"string[,]"}},
    };
    for (const auto& c : cases) {
        // operator[] on a map would quietly insert an empty entry for a signature that is missing,
        // so its presence is settled first.
        ASSERT_EQ(methods.count(c.signature), 1u) << c.signature;
        const json& m = methods[c.signature];
        EXPECT_EQ(m["returnsHost"], c.returnsHost) << c.signature;
        // No host type matches these parameters exactly; whatever reaches them is listed as loose.
        EXPECT_EQ(m["parameters"][0]["exact"], json::array()) << c.signature;
        EXPECT_EQ(m["parameters"][0]["loose"], json(c.loose)) << c.signature;
    }

    EXPECT_EQ(properties["Small"]["readsAs"], "int");
    EXPECT_EQ(properties["Span"]["readsAs"], "string");
    // For array properties the element entry tells what a single element reads as and accepts,
    // apart from the property as a whole.
    EXPECT_EQ(properties["GuidCells"]["element"]["writes"], json({"string"}));
    EXPECT_EQ(properties["SpanCells"]["element"]["rank"], 2);
    EXPECT_EQ(properties["SByteCells"]["element"]["readsAs"], "int");
    EXPECT_EQ(properties["SByteCells"]["element"]["writes"], json(kNumbers));
}

TEST(QelcallSByteGuidTimeSpan, AOneShotCallCarriesThem) {
    int status = -1;
    // Each " -- " starts another call. The values show the conversions: -1000 lies below the SByte
    // range of -128 to 127 and comes back as -128, the Guid's capitals come back in lower case,
    // and the null in the span array comes back as the zero span "00:00:00".
    std::string out = Qelcall("'" + kFixture +
                                  "' TypesFixtures.Values -- EchoSByte long:-1000"
                                  " -- EchoGuid string:01234567-89AB-CDEF-0123-456789ABCDEF"
                                  " -- EchoSpan string:1.02:03:04 -- Spans 'string[]:[\"00:00:01\",null]'",
                              &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* want :
         {"  return       int -128\n", "  return       string \"01234567-89ab-cdef-0123-456789abcdef\"\n",
          "  return       string \"1.02:03:04\"\n", "  return       string-ar1 (2) [\"00:00:01\",\"00:00:00\"]\n"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\nin\n" << out;

    // Four digits do not make a Guid. The call fails with the platform's own message, and the exit
    // status becomes 1.
    out = Qelcall("'" + kFixture + "' TypesFixtures.Values -- EchoGuid string:0123", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("DotNetInvokeFailed (-10)"), std::string::npos) << out;
    EXPECT_NE(out.find("Unrecognized Guid format."), std::string::npos) << out;
}

// What describe lists for a parameter is what a call takes: every host type
// listed reaches it. SByte, Guid and TimeSpan are also reached by nothing
// else, since the platform's own call widens no host value into them.
TEST(QelcallSByteGuidTimeSpan, WhatDescribeListsIsWhatACallTakes) {
    int status = -1;
    json d = json::parse(Qelcall("--json describe '" + kFixture + "' TypesFixtures.Values", &status));
    ASSERT_EQ(status, 0);
    std::map<std::string, json> parameters;
    // Methods with one parameter are enough here, and they are keyed by name because the calls
    // below name the method without a signature.
    for (const auto& m : d["classes"][0]["methods"])
        if (m["parameters"].size() == 1) parameters[m["name"]] = m["parameters"][0];
    // onlyListed also demands that unlisted host types fail. It is off for EchoShort, since a call
    // may widen a value into an Int16 without describe listing its type.
    const struct {
        const char* method;
        const char* text;  // the string that stands for a value of it
        bool onlyListed;
    } methods[] = {
        {"EchoSByte", "1", true},
        {"EchoNullableSByte", "1", true},
        {"EchoShort", "1", false},
        {"EchoGuid", "01234567-89ab-cdef-0123-456789abcdef", true},
        {"EchoNullableGuid", "00000000-0000-0000-0000-000000000000", true},
        {"EchoSpan", "01:00:00", true},
        {"EchoNullableSpan", "-1.00:00:00", true},
    };
    // One call is made per word, in this order; the answers are matched to the words by position.
    const std::vector<std::string> words = {"int",  "uint",   "long",    "ulong",   "longlong", "longptr", "byte",
                                            "real", "double", "decimal", "boolean", "char",     "string",  "datetime"};
    for (const auto& m : methods) {
        SCOPED_TRACE(m.method);
        ASSERT_TRUE(parameters.count(m.method));
        const json& p = parameters[m.method];
        // A refused value is an expected outcome here, so the run has to continue after a failed
        // call to give an answer for each word.
        std::string args = "--json --keep-going '" + kFixture + "' TypesFixtures.Values";
        for (const auto& w : words) {
            // The outer single quotes are for the shell, which removes them; the inner double
            // quotes reach qelcall and hold together text with spaces or colons.
            std::string value = w == "boolean"    ? "true"
                                : w == "char"     ? "x"
                                : w == "datetime" ? "'\"2024-01-02 03:04:05\"'"
                                : w == "string"   ? std::string("'\"") + m.text + "\"'"
                                                  : "1";
            args += std::string(" -- ") + m.method + " " + w + ":" + value;
        }
        std::string out = Qelcall(args, &status);
        std::vector<json> answers;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line))
            if (!line.empty()) answers.push_back(json::parse(line));
        // With one answer too few or too many, the index below would pair words with the wrong
        // calls.
        ASSERT_EQ(answers.size(), words.size()) << out;
        for (size_t i = 0; i < words.size(); ++i) {
            bool listed = false;
            for (const char* kind : {"exact", "loose"})
                for (const auto& w : p[kind]) listed = listed || w == words[i];
            // An unlisted type of a method without onlyListed is passed over: its call may succeed
            // or fail. In the other cases success has to agree with the listing.
            if (listed || m.onlyListed) {
                EXPECT_EQ(answers[i]["ok"], listed) << words[i] << ": " << answers[i].dump();
            }
        }
    }
}

}  // namespace
