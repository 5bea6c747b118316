#pragma once

// Table rows for records that have only a reader or only a writer, in the style of
// recordnullcheck.h.
//
// A reader-only record has no writer to show what it read, so its row gives a view: a function
// that turns the record into JSON under the keys it is read from. With it the row runs the same
// checks as a nullCase row (start state, required keys absent / null / of another kind,
// optional keys left alone, sources that are no object, malformed values):
//
//     testsupport::readerCase<ns::FontPath>("FontPath",
//         [](const ns::FontPath& r) { return json {{"fontPath", r.fontPath}}; },
//         {"fontPath"}, {"fontPath"}, {});
//
// A writer-only record is checked for the keys a default record writes and for what its writer
// does with null, object and array targets:
//
//     testsupport::writerCase<ns::AttachedsInfo>("AttachedsInfo", {"dir", "type"});

#include "recordnullcheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace testsupport {

template <class T, class View>
NullCase readerCase(std::string name, View view, std::set<std::string> keys,
    std::set<std::string> required, std::set<std::string> optional,
    std::set<std::string> startWhenAbsent = {}, const nlohmann::json& patch = nullptr)
{
    RecordCase c;
    c.name = std::move(name);
    c.written = std::move(keys);
    c.required = std::move(required);
    c.optional = std::move(optional);
    c.writeDefault = [view] { return nlohmann::json(view(T {})); };
    c.readThenWrite = [view](const nlohmann::json& before, const nlohmann::json& source) {
        T record {};
        if (!before.is_null())
            from_json(before, record);
        from_json(source, record);
        return nlohmann::json(view(record));
    };
    NullCase row;
    row.record = sampled(std::move(c), patch);
    row.startWhenAbsent = std::move(startWhenAbsent);
    return row;
}

struct WriterCase {
    std::string name;
    std::set<std::string> written;
    std::function<nlohmann::json()> writeDefault;
    std::function<void()> checkTargets;
};

template <class T> WriterCase writerCase(std::string name, std::set<std::string> written)
{
    WriterCase c;
    c.name = name;
    c.written = std::move(written);
    c.writeDefault = [] {
        nlohmann::json out;
        to_json(out, T {});
        return out;
    };
    c.checkTargets = [name] { checkWriterTargets<T>(name.c_str()); };
    return c;
}

inline void checkWriterCase(const WriterCase& c)
{
    SCOPED_TRACE(c.name);
    const nlohmann::json written = c.writeDefault();
    ASSERT_TRUE(written.is_object());
    std::set<std::string> keys;
    for (const auto& item : written.items())
        keys.insert(item.key());
    EXPECT_EQ(keys, c.written) << "keys written by a default " << c.name;
    c.checkTargets();
}

} // namespace testsupport
