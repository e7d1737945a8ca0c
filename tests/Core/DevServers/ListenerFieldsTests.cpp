/*
 * Tests parseListenerFields on field-per-line output, where a 'p' line starts a process and 'n'
 * lines give addresses whose numeric port is kept for that process.
 */
#include "app/Core/DevServers/ListenerFields.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

struct FieldsCase {
    const char* label;
    const char* output;
    QHash<int32_t, QList<int>> expected;
};

TEST(ListenerFields, ReadsPidsAndPortsFromFieldLines)
{
    // Names count only under a positive numeric pid, and a bad 'p' line drops names until the next
    // good one. Repeated ports are kept once, and a process with no port is absent.
    const FieldsCase cases[] = {
        {"one process, both families and a named address", "p100\nf5\nn*:3000\nf6\nn[::1]:3000\nf7\nn127.0.0.1:5173\n",
         {{100, {3000, 5173}}}},
        {"several processes", "p7\nf3\nn*:80\np8\nf4\nn*:8080\n", {{7, {80}}, {8, {8080}}}},
        {"name line before any process", "n*:3000\np9\nn*:4000\n", {{9, {4000}}}},
        {"process without a number drops its names", "p12\nn*:1\np\nn*:3000\npabc\nn*:3001\n", {{12, {1}}}},
        {"group ids are no process", "p-1\nn*:3000\np0\nn*:3001\n", {}},
        {"name without a colon or port", "p5\nnlocalhost\nn*:http\nn*:\nn*:22\n", {{5, {22}}}},
        {"empty lines and other fields", "\n\np6\n\nf1\ntIPv4\nn*:9000\n\n", {{6, {9000}}}},
        {"a process without names is left out", "p3\nf1\np4\nn*:1\n", {{4, {1}}}},
        {"nothing at all", "", {}},
    };
    for (const FieldsCase& c : cases)
        EXPECT_EQ(parseListenerFields(QString::fromUtf8(c.output)), c.expected) << c.label;
}

} // namespace
} // namespace orvalis
