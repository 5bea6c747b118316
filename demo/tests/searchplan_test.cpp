/*
 * Turns the text of the search dialogs' address fields into a SearchPlan, without opening a
 * window. A plan is either refused with a message for the user or carries the request to send, and
 * the tests check the kind first because it decides which of the two counts. The range planner
 * compares two fields, the single planner passes one on.
 */
#include "gui/searchplan.h"

#include <gtest/gtest.h>

namespace {
QString ip(const char* address)
{
    return QString::fromUtf8(R"({"ip":")") + QString::fromUtf8(address) + QStringLiteral("\"}");
}
} // namespace

// The range dialog's checks, in their order: empty fields, segment, numeric order, equality.
TEST(SearchPlan, RangeChecksInOrder)
{
    using Kind = SearchPlan::Kind;
    struct Case {
        const char* what;
        QString start;
        QString end;
        Kind kind;
        const char* result; // the message when refused, else the request sent
    };
    // The part before the last dot must match as text, then the last parts are compared as
    // numbers: 20 is greater than 3, although "20" sorts before "3". 010 and 10 are equal numbers,
    // so the order check passes, but their texts differ and a range is sent.
    const Case cases[] = {
        {"empty start", "", ip("10.0.0.9"), Kind::Refused, u8"没有输入起始ip,请输入起始ip:"},
        {"empty end", ip("10.0.0.1"), "", Kind::Refused, u8"没有输入终止ip,请输入终止ip:"},
        {"both empty: the start is named first", "", "", Kind::Refused,
            u8"没有输入起始ip,请输入起始ip:"},
        {"last parts 20 and 3 compare as numbers", ip("10.0.0.20"), ip("10.0.0.3"), Kind::Refused,
            u8"起始IP大于终止IP,请重新输入:"},
        {"prefix mismatch", ip("10.0.0.1"), ip("10.0.1.9"), Kind::Refused,
            u8"两次输入的IP不在同一网段，请重新输入:"},
        {"prefix mismatch in one character", ip("192.168.1.1"), ip("192.168.7.1"), Kind::Refused,
            u8"两次输入的IP不在同一网段，请重新输入:"},
        {"010 and 10: equal numbers, different texts", ip("10.0.0.010"), ip("10.0.0.10"),
            Kind::Range, R"({"ipEnd":"10.0.0.10","ipStart":"10.0.0.010"})"},
        {"a range", ip("10.0.0.2"), ip("10.0.0.30"), Kind::Range,
            R"({"ipEnd":"10.0.0.30","ipStart":"10.0.0.2"})"},
        {"equal addresses: the end field's text, single address", ip("10.0.0.5"),
            QStringLiteral(R"({ "ip" : "10.0.0.5" })"), Kind::SingleAddress,
            R"({ "ip" : "10.0.0.5" })"},
        {"text that is no JSON: two empty addresses are equal", QStringLiteral("10.0.0.1"),
            QStringLiteral("10.0.0.9"), Kind::SingleAddress, "10.0.0.9"},
        {"a key of the wrong type reads as an empty address", QStringLiteral(R"({"ip":7})"),
            QStringLiteral("[]"), Kind::SingleAddress, "[]"},
        {"addresses without a dot compare as numbers", ip("9"), ip("12"), Kind::Refused,
            u8"两次输入的IP不在同一网段，请重新输入:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SearchPlan plan = planRangeSearch(c.start, c.end);
        EXPECT_EQ(plan.kind, c.kind);
        if (c.kind == Kind::Refused) {
            EXPECT_EQ(plan.message, QString::fromUtf8(c.result));
            EXPECT_TRUE(plan.request.empty());
        } else {
            EXPECT_EQ(plan.request, c.result);
        }
    }
}

TEST(SearchPlan, SingleAddressSendsTheFieldUnchanged)
{
    EXPECT_EQ(planSingleSearch("").kind, SearchPlan::Kind::Refused);
    EXPECT_EQ(planSingleSearch("").message, QString::fromUtf8(u8"没有输入ip,请输入ip:"));
    // The character behind the closing brace makes this invalid JSON, so the expected request
    // shows that the field is not parsed and rewritten.
    const SearchPlan plan = planSingleSearch(QString::fromUtf8(u8"{\"ip\":\"10.0.0.1\"} 中"));
    EXPECT_EQ(plan.kind, SearchPlan::Kind::SingleAddress);
    EXPECT_EQ(plan.request, u8"{\"ip\":\"10.0.0.1\"} 中");
}
