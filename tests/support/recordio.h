#pragma once

// Small reading and writing helpers for record tests, shared by the record tables
// (recordcheck.h and its companions) and by the hand-written record tests.
//
//     EXPECT_EQ(testsupport::written(ns::Layout {}).dump(), R"({"height":0,...})");
//     const auto r = testsupport::readText<ns::Layout>(R"({"height":4})");
//     const auto [id, what] = testsupport::readError<ns::Layout>(json::parse(R"({"x":null})"));

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// What a record's writer gives on a null target.
template <class T> nlohmann::json written(const T& record)
{
    nlohmann::json j;
    to_json(j, record);
    return j;
}

// The compact text a record's writer gives on a null value.
template <class T> std::string writtenText(const T& record)
{
    return written(record).dump();
}

// A record read from `source` into a start-state record.
template <class T> T readJson(const nlohmann::json& source)
{
    T record {};
    from_json(source, record);
    return record;
}

// A text would be read as a JSON string here: texts go through readText.
template <class T> T readJson(const char* text) = delete;

// A record read from a JSON text into a start-state record.
template <class T> T readText(const std::string& text)
{
    return readJson<T>(nlohmann::json::parse(text));
}

// The message of a JSON exception raised by run, or "" when it raises none. Any other exception
// fails the test.
template <class F> std::string jsonFailure(F&& run)
{
    try {
        run();
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a JSON exception: " << e.what();
        return "<foreign exception>";
    }
    return "";
}

// The id and message of the JSON exception reading `source` into a start-state T raises, or
// {0, ""} when it raises none.
template <class T> std::pair<int, std::string> readError(const nlohmann::json& source)
{
    T record {};
    try {
        from_json(source, record);
    } catch (const nlohmann::json::exception& e) {
        return {e.id, e.what()};
    }
    return {0, ""};
}

template <class T> std::pair<int, std::string> readError(const char* text) = delete;

// readError for a JSON text; a text that does not parse gives the parser's error.
template <class T> std::pair<int, std::string> readTextError(const std::string& text)
{
    try {
        return readError<T>(nlohmann::json::parse(text));
    } catch (const nlohmann::json::exception& e) {
        return {e.id, e.what()};
    }
}

// The keys of an object (none for any other value).
inline std::set<std::string> keySet(const nlohmann::json& j)
{
    std::set<std::string> keys;
    if (j.is_object())
        for (const auto& item : j.items())
            keys.insert(item.key());
    return keys;
}

// The keys of an object in the order it holds them.
inline std::vector<std::string> keyList(const nlohmann::json& j)
{
    std::vector<std::string> keys;
    for (const auto& item : j.items())
        keys.push_back(item.key());
    return keys;
}

// The keys of an object in the order it holds them, each followed by a comma.
inline std::string keysOf(const nlohmann::json& j)
{
    std::string keys;
    for (const auto& item : j.items())
        keys += item.key() + ",";
    return keys;
}

} // namespace testsupport
