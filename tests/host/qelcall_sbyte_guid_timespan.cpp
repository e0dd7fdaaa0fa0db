// qelcall with SByte, Guid and TimeSpan members: describe names the host
// types that reach them and what they come back as, and a one-shot call
// carries them as the library does.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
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
    for (const auto& m : d["classes"][0]["methods"]) methods[m["signature"]] = m;
    for (const auto& p : d["classes"][0]["properties"]) properties[p["name"]] = p;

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
        ASSERT_EQ(methods.count(c.signature), 1u) << c.signature;
        const json& m = methods[c.signature];
        EXPECT_EQ(m["returnsHost"], c.returnsHost) << c.signature;
        EXPECT_EQ(m["parameters"][0]["exact"], json::array()) << c.signature;
        EXPECT_EQ(m["parameters"][0]["loose"], json(c.loose)) << c.signature;
    }

    EXPECT_EQ(properties["Small"]["readsAs"], "int");
    EXPECT_EQ(properties["Span"]["readsAs"], "string");
    EXPECT_EQ(properties["GuidCells"]["element"]["writes"], json({"string"}));
    EXPECT_EQ(properties["SpanCells"]["element"]["rank"], 2);
    EXPECT_EQ(properties["SByteCells"]["element"]["readsAs"], "int");
    EXPECT_EQ(properties["SByteCells"]["element"]["writes"], json(kNumbers));
}

TEST(QelcallSByteGuidTimeSpan, AOneShotCallCarriesThem) {
    int status = -1;
    std::string out = Qelcall("'" + kFixture + "' TypesFixtures.Values -- EchoSByte long:-1000"
                              " -- EchoGuid string:01234567-89AB-CDEF-0123-456789ABCDEF"
                              " -- EchoSpan string:1.02:03:04 -- Spans 'string[]:[\"00:00:01\",null]'",
                              &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* want : {"  return       int -128\n", "  return       string \"01234567-89ab-cdef-0123-456789abcdef\"\n",
                             "  return       string \"1.02:03:04\"\n",
                             "  return       string-ar1 (2) [\"00:00:01\",\"00:00:00\"]\n"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\nin\n" << out;

    out = Qelcall("'" + kFixture + "' TypesFixtures.Values -- EchoGuid string:0123", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("DotNetInvokeFailed (-10)"), std::string::npos) << out;
    EXPECT_NE(out.find("Unrecognized Guid format."), std::string::npos) << out;
}

}  // namespace
