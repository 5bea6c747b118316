#pragma once

// The record engine's writer straight to text: a record's field list walked in the byte order
// of its keys, each value appended to one string. The text is the one nlohmann's dump() gives
// for the record's to_json tree (compact, object members in ascending byte order, UTF-8 kept
// raw, floats in the library's own shortest form), without building the tree.
//
// A record declared with NS_DECLARE_JSON / NS_DECLARE_WRITER has the exported
// ns::appendJson(std::string&, const Type&): NS_RECORD and NS_RECORD_WRITER define it from the
// field list, a record with a hand-written writer defines it with NS_APPEND_JSON_BY_TREE.
// ns::rec::appendText appends any value as compactJson writes it, through the value's appendJson
// where it has one and through its to_json tree otherwise.
//
// Part of recordengine.h, which includes it after the engine's reading and writing halves.

#include "records/engine/jsonhelpers.h"
#include "records/engine/recorddecl.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ns::rec {

// A text as a JSON string: '"' and '\\' escaped, \b \f \n \r \t by their short escapes, other
// control characters as \u00XX, everything else (UTF-8 included) as it is. A text that is not
// valid UTF-8 raises the library's own type_error 316.
TARSICCOMMON_EXPORT void appendString(std::string& out, std::string_view text);
TARSICCOMMON_EXPORT void appendNumber(std::string& out, std::int64_t value);
TARSICCOMMON_EXPORT void appendNumber(std::string& out, std::uint64_t value);
// NaN and the infinities are written as null, as the library writes them.
TARSICCOMMON_EXPORT void appendNumber(std::string& out, double value);
// A JSON value as its compact dump.
TARSICCOMMON_EXPORT void appendJsonValue(std::string& out, const nlohmann::json& value);

// Whether T has a declared ns::appendJson (found by argument-dependent lookup).
template <class T, class = void> struct HasAppendJson : std::false_type {
};
template <class T>
struct HasAppendJson<T,
    std::void_t<decltype(appendJson(std::declval<std::string&>(), std::declval<const T&>()))>>
    : std::true_type {
};

// value as compactJson writes it: to_json into a null value, then dumped compactly.
template <class T> void appendText(std::string& out, const T& value)
{
    if constexpr (HasAppendJson<T>::value) {
        appendJson(out, value);
    } else {
        using ns::to_json;
        nlohmann::json j;
        to_json(j, value);
        appendJsonValue(out, j);
    }
}

// ---- values ------------------------------------------------------------------------------

template <class T> struct IsTextMapInByteOrder : std::false_type {
};
template <class V, class A>
struct IsTextMapInByteOrder<std::map<std::string, V, std::less<std::string>, A>> : std::true_type {
};
template <class V, class A>
struct IsTextMapInByteOrder<std::map<std::string, V, std::less<>, A>> : std::true_type {
};

// The elements of range between open and close, each written by write, separated by commas.
template <class Range, class Write>
void appendList(std::string& out, char open, const Range& range, char close, Write write)
{
    out += open;
    bool first = true;
    for (const auto& element : range) {
        if (!first)
            out += ',';
        first = false;
        write(element);
    }
    out += close;
}

// m as writeValue writes it.
template <class M> void appendValue(std::string& out, const M& m)
{
    if constexpr (std::is_same_v<M, std::string>) {
        appendString(out, m);
    } else if constexpr (std::is_same_v<M, bool>) {
        out += m ? "true" : "false";
    } else if constexpr (std::is_same_v<M, json>) {
        appendJsonValue(out, m);
    } else if constexpr (std::is_enum_v<M>) {
        appendNumber(
            out, static_cast<json::number_integer_t>(static_cast<std::underlying_type_t<M>>(m)));
    } else if constexpr (std::is_integral_v<M> && std::is_signed_v<M>) {
        appendNumber(out, static_cast<json::number_integer_t>(m));
    } else if constexpr (std::is_integral_v<M>) {
        appendNumber(out, static_cast<json::number_unsigned_t>(m));
    } else if constexpr (std::is_floating_point_v<M>) {
        appendNumber(out, static_cast<double>(m));
    } else if constexpr (IsSequence<M>::value) {
        appendList(out, '[', m, ']', [&](const auto& element) { appendValue(out, element); });
    } else if constexpr (IsTextMapInByteOrder<M>::value) {
        appendList(out, '{', m, '}', [&](const auto& member) {
            appendString(out, member.first);
            out += ':';
            appendValue(out, member.second);
        });
    } else if constexpr (IsTextMap<M>::value) {
        // Another order than the JSON object's: the tree sorts it.
        json j;
        writeValue(j, m);
        appendJsonValue(out, j);
    } else if constexpr (IsIntMap<M>::value) {
        appendList(out, '[', m, ']', [&](const auto& entry) {
            out += '[';
            appendValue(out, entry.first);
            out += ',';
            appendValue(out, entry.second);
            out += ']';
        });
    } else {
        appendText(out, m); // a nested record
    }
}

// ---- field lists -------------------------------------------------------------------------

// The order a list's fields are written in: by key, and among fields of one key the later field
// first (in the tree the later write replaces the earlier one). sameKey marks a field whose key
// is that of the field before it.
template <std::size_t N> struct WriteOrder {
    std::array<std::size_t, N> index {};
    std::array<bool, N> sameKey {};
};

template <class... F> constexpr WriteOrder<sizeof...(F)> writeOrder(const std::tuple<F...>& list)
{
    constexpr std::size_t n = sizeof...(F);
    WriteOrder<n> order;
    std::array<std::string_view, n> keys {};
    std::size_t i = 0;
    std::apply([&](const F&... f) { ((keys[i++] = f.writeKey), ...); }, list);
    for (std::size_t k = 0; k < n; ++k)
        order.index[k] = k;
    // Insertion sort: the lists are short and this runs while compiling.
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t moving = order.index[k];
        std::size_t at = k;
        while (at > 0) {
            const std::size_t before = order.index[at - 1];
            const int c = keys[before].compare(keys[moving]);
            if (c < 0 || (c == 0 && before > moving))
                break;
            order.index[at] = before;
            --at;
        }
        order.index[at] = moving;
    }
    for (std::size_t k = 1; k < n; ++k)
        order.sameKey[k] = keys[order.index[k]] == keys[order.index[k - 1]];
    return order;
}

template <const auto& List> inline constexpr auto kWriteOrder = writeOrder(List);

constexpr bool isPlainKey(std::string_view key)
{
    for (const char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\')
            return false;
    }
    return true;
}

template <class F> struct IsNeverWritten : std::false_type {
};
template <class R, class M, Read mode, Kind kind>
struct IsNeverWritten<Field<R, M, mode, kind, WriteNever>> : std::true_type {
};

// State of one walk: whether a member was written yet, and whether the current key has been.
struct FieldWalk {
    bool any = false;
    bool keyDone = false;
};

template <const auto& List, std::size_t P, class R>
void appendSortedField(std::string& out, const R& record, FieldWalk& walk)
{
    constexpr auto& order = kWriteOrder<List>;
    constexpr std::size_t I = order.index[P];
    const auto& f = std::get<I>(List);
    using F = std::decay_t<decltype(f)>;
    if constexpr (order.sameKey[P]) {
        if (walk.keyDone)
            return;
    } else {
        walk.keyDone = false;
    }
    if constexpr (!IsNeverWritten<F>::value) {
        if (!f.when(record))
            return;
        if (walk.any)
            out += ',';
        walk.any = true;
        walk.keyDone = true;
        constexpr std::string_view key = std::get<I>(List).writeKey;
        if constexpr (isPlainKey(key)) {
            out += '"';
            out.append(key.data(), key.size());
            out += "\":";
        } else {
            appendString(out, key);
            out += ':';
        }
        appendValue(out, record.*f.member);
    }
}

template <const auto& List, class R, std::size_t... P>
void appendSortedFields(std::string& out, const R& record, std::index_sequence<P...>)
{
    FieldWalk walk;
    const std::size_t start = out.size();
    out += '{';
    (appendSortedField<List, P>(out, record, walk), ...);
    if (walk.any) {
        out += '}';
    } else {
        // Nothing written: the tree stays null.
        out.resize(start);
        out += "null";
    }
}

// record as writeFields over List writes it into a null value, dumped compactly.
template <const auto& List, class R> void appendFields(std::string& out, const R& record)
{
    appendSortedFields<List>(
        out, record, std::make_index_sequence<std::tuple_size_v<std::decay_t<decltype(List)>>> {});
}

} // namespace ns::rec
