#pragma once

// The one reader and writer behind every protocol record.
//
// A record declares, once, a list of fields: member, key, read mode and (optionally) a write
// condition. ns::rec::readFields walks that list to fill the record from a JSON value and
// ns::rec::writeFields walks it to add the record's keys to a JSON value. The exported
// ns::from_json / ns::to_json of a regular record are generated from the list by NS_RECORD;
// irregular records write their two functions by hand from the same building blocks
// (readFields/writeFields for the regular part, ns::rec::read / ns::rec::write for single keys).
// ns::rec::appendFields walks the same list to write the record's compact text straight into a
// string (recordtext.h); NS_RECORD defines the exported ns::appendJson with it, and an irregular
// writer gets its ns::appendJson through its tree (NS_APPEND_JSON_BY_TREE).
//
// Every error is raised by the JSON library itself: where a value has the wrong kind the
// engine hands it to the library conversion that rejects it, so callers see the library's own
// exception ids and texts. Nothing here copies a JSON value except members of JSON-value type.
//
// The usage guide for record authors is docs/record-engine.md.

#include "records/engine/recorddecl.h"
#include "records/keys/recordkeys.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#if JSON_DIAGNOSTICS
#error "the record engine edits JSON objects directly and needs JSON_DIAGNOSTICS off"
#endif

namespace ns {

// Turns the value of a list-of-texts key into texts (defined in jsonhelpers.cpp).
TARSICCOMMON_EXPORT std::vector<std::string> getStringsFromKey(const nlohmann::json& value);

namespace rec {

using json = nlohmann::json;

static_assert(std::is_same_v<json::object_comparator_t, std::less<>>,
    "key look-ups by string_view need the transparent object comparator");

// How a field's key is looked up when reading.
enum class Read : unsigned char {
    required, // no presence test; an absent key follows the record's Family
    strict, // at(): 304 for a source that is no object, 403 for an absent key
    optional, // only read when the source is an object holding the key
    none, // never read
};

// What a required read does with an absent key, chosen once per record.
enum class Family : unsigned char {
    absentAsNull, // the absent key reads as null: the member's conversion decides (302 ...)
    absentFails, // out_of_range 403 "key 'KEY' not found"
};

// How a field's value is converted beyond the rule of its C++ type.
enum class Kind : unsigned char {
    plain, // by the member's type
    numberAsBool, // bool member read by the int32 rule (true when not 0), written as boolean
    inPlace, // nested record read over the member's current values, not a fresh record
    appendTexts, // list appended from the texts of the key's elements (JSON texts for records)
};

// ---- errors raised through the library ---------------------------------------------------

// Each of these hands the value to the library operation that rejects it, so the exception and
// its text are the library's own.
[[noreturn]] TARSICCOMMON_EXPORT void throwNotString(const json& v);
[[noreturn]] TARSICCOMMON_EXPORT void throwNotBoolean(const json& v);
[[noreturn]] TARSICCOMMON_EXPORT void throwNotNumber(const json& v);
[[noreturn]] TARSICCOMMON_EXPORT void throwNotArray(const json& v);
[[noreturn]] TARSICCOMMON_EXPORT void throwNotObject(const json& v);
// operator[] on a value that is no object: type_error 305.
[[noreturn]] TARSICCOMMON_EXPORT void throwIndexOnNonObject(const json& j, std::string_view key);
// at(key): 304 on a value that is no object, 403 for an object that lacks the key.
[[noreturn]] TARSICCOMMON_EXPORT void throwAt(const json& j, std::string_view key);
// at(index) past the end of an array: out_of_range 401.
[[noreturn]] TARSICCOMMON_EXPORT void throwIndexOutOfRange(const json& array, std::size_t index);

// The value an absent required key reads as in the absentAsNull family.
inline const json& absentValue()
{
    static const json null;
    return null;
}

// ---- type classification -----------------------------------------------------------------

template <class T> struct IsSequence : std::false_type {
};
template <class T, class A> struct IsSequence<std::vector<T, A>> : std::true_type {
};
template <class T, class A> struct IsSequence<std::list<T, A>> : std::true_type {
};
template <class T, class A> struct IsSequence<std::deque<T, A>> : std::true_type {
};

template <class T> struct IsVector : std::false_type {
};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {
};

template <class T> struct IsTextMap : std::false_type {
};
template <class V, class C, class A>
struct IsTextMap<std::map<std::string, V, C, A>> : std::true_type {
};

template <class T> struct IsIntMap : std::false_type {
};
template <class K, class V, class C, class A>
struct IsIntMap<std::map<K, V, C, A>> : std::is_integral<K> {
};

template <class T>
inline constexpr bool isScalar
    = std::is_arithmetic_v<
          T> || std::is_enum_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, json>;

// int16, int32 and float take booleans; 64-bit integers, unsigned integers and double do not.
template <class T>
inline constexpr bool takesBoolean
    = std::is_same_v<T, float> || (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) < 8);

// ---- number conversion -------------------------------------------------------------------

// A fraction is cut toward zero; outside the member's range it saturates (NaN gives 0).
template <class I> I integerFromDouble(double d) noexcept
{
    constexpr int digits = std::numeric_limits<I>::digits;
    constexpr double maxPlusOne = 2.0 * static_cast<double>(I(1) << (digits - 1));
    constexpr double min = static_cast<double>(std::numeric_limits<I>::min());
    if (std::isnan(d))
        return 0;
    const double t = std::trunc(d);
    if (t < min)
        return std::numeric_limits<I>::min();
    if (t >= maxPlusOne)
        return std::numeric_limits<I>::max();
    return static_cast<I>(t);
}

// An integer JSON value keeps its low bits; a floating one is truncated; a boolean gives 0/1
// where the member takes booleans.
template <class I> I readInteger(const json& v)
{
    switch (v.type()) {
    case json::value_t::number_integer:
        return static_cast<I>(*v.get_ptr<const json::number_integer_t*>());
    case json::value_t::number_unsigned:
        return static_cast<I>(*v.get_ptr<const json::number_unsigned_t*>());
    case json::value_t::number_float:
        return integerFromDouble<I>(*v.get_ptr<const json::number_float_t*>());
    case json::value_t::boolean:
        if constexpr (takesBoolean<I>)
            return *v.get_ptr<const json::boolean_t*>() ? 1 : 0;
        [[fallthrough]];
    default:
        throwNotNumber(v);
    }
}

template <class F> F readFloating(const json& v)
{
    double d = 0;
    switch (v.type()) {
    case json::value_t::number_integer:
        return static_cast<F>(*v.get_ptr<const json::number_integer_t*>());
    case json::value_t::number_unsigned:
        return static_cast<F>(*v.get_ptr<const json::number_unsigned_t*>());
    case json::value_t::number_float:
        d = *v.get_ptr<const json::number_float_t*>();
        break;
    case json::value_t::boolean:
        if constexpr (takesBoolean<F>)
            return *v.get_ptr<const json::boolean_t*>() ? F(1) : F(0);
        [[fallthrough]];
    default:
        throwNotNumber(v);
    }
    if constexpr (std::is_same_v<F, float>) {
        // Nearest float; beyond the float range it saturates instead of overflowing.
        if (d > FLT_MAX)
            return FLT_MAX;
        if (d < -FLT_MAX)
            return -FLT_MAX;
    }
    return static_cast<F>(d);
}

// ---- reading values ----------------------------------------------------------------------

template <class M> void readFresh(const json& v, M& m);

// Converts v into m. A scalar is assigned only after its conversion succeeded; a container or
// nested record is built fresh and moved in, so a failure leaves m as it was.
template <class M> void readValue(const json& v, M& m)
{
    if constexpr (isScalar<M>) {
        readFresh(v, m);
    } else {
        M fresh {};
        readFresh(v, fresh);
        m = std::move(fresh);
    }
}

// Converts v into m, which is in its start state (a fresh element or record): containers and
// nested records are filled directly.
template <class M> void readFresh(const json& v, M& m)
{
    if constexpr (std::is_same_v<M, std::string>) {
        if (!v.is_string())
            throwNotString(v);
        m = *v.get_ptr<const json::string_t*>();
    } else if constexpr (std::is_same_v<M, bool>) {
        if (!v.is_boolean())
            throwNotBoolean(v);
        m = *v.get_ptr<const json::boolean_t*>();
    } else if constexpr (std::is_enum_v<M>) {
        m = static_cast<M>(readInteger<std::underlying_type_t<M>>(v));
    } else if constexpr (std::is_integral_v<M>) {
        m = readInteger<M>(v);
    } else if constexpr (std::is_floating_point_v<M>) {
        m = readFloating<M>(v);
    } else if constexpr (std::is_same_v<M, json>) {
        m = v;
    } else if constexpr (IsSequence<M>::value) {
        if (!v.is_array())
            throwNotArray(v);
        const auto& array = *v.get_ptr<const json::array_t*>();
        if constexpr (IsVector<M>::value)
            m.reserve(array.size());
        for (const json& element : array) {
            if constexpr (std::is_same_v<typename M::value_type, bool>) {
                bool b = false;
                readFresh(element, b);
                m.push_back(b);
            } else {
                m.emplace_back();
                readFresh(element, m.back());
            }
        }
    } else if constexpr (IsTextMap<M>::value) {
        if (!v.is_object())
            throwNotObject(v);
        for (const auto& [key, value] : *v.get_ptr<const json::object_t*>()) {
            auto it = m.emplace_hint(m.end(), std::piecewise_construct, std::forward_as_tuple(key),
                std::forward_as_tuple());
            readFresh(value, it->second);
        }
    } else if constexpr (IsIntMap<M>::value) {
        // An array of [key, value] pairs: the value is read first, then the key; entries after
        // the second are ignored and the first pair of a repeated key wins.
        if (!v.is_array())
            throwNotArray(v);
        for (const json& pair : *v.get_ptr<const json::array_t*>()) {
            if (!pair.is_array())
                throwNotArray(pair);
            const auto& entries = *pair.get_ptr<const json::array_t*>();
            if (entries.size() < 2)
                throwIndexOutOfRange(pair, 1);
            typename M::mapped_type value {};
            readFresh(entries[1], value);
            typename M::key_type key {};
            readFresh(entries[0], key);
            m.emplace(key, std::move(value));
        }
    } else {
        // A nested record: its own exported reader, found by argument-dependent lookup.
        from_json(v, m);
    }
}

// ---- writing values ----------------------------------------------------------------------

// Writes m into out, which is null on entry.
template <class M> void writeValue(json& out, const M& m)
{
    if constexpr (
        std::is_same_v<M,
            std::
                string> || std::is_same_v<M, bool> || std::is_same_v<M, double> || std::is_same_v<M, json>) {
        out = m;
    } else if constexpr (std::is_enum_v<M>) {
        out = static_cast<json::number_integer_t>(static_cast<std::underlying_type_t<M>>(m));
    } else if constexpr (std::is_integral_v<M> && std::is_signed_v<M>) {
        out = static_cast<json::number_integer_t>(m);
    } else if constexpr (std::is_integral_v<M>) {
        out = static_cast<json::number_unsigned_t>(m);
    } else if constexpr (std::is_floating_point_v<M>) {
        out = static_cast<double>(m); // a float is widened, so 0.1f writes 0.10000000149011612
    } else if constexpr (IsSequence<M>::value) {
        out = json::array();
        auto& array = *out.get_ptr<json::array_t*>();
        if constexpr (IsVector<M>::value)
            array.reserve(m.size());
        for (const auto& element : m) {
            array.emplace_back();
            writeValue(array.back(), element);
        }
    } else if constexpr (IsTextMap<M>::value) {
        out = json::object();
        auto& object = *out.get_ptr<json::object_t*>();
        for (const auto& [key, value] : m) {
            auto it = object.emplace_hint(object.end(), std::piecewise_construct,
                std::forward_as_tuple(key), std::forward_as_tuple());
            writeValue(it->second, value);
        }
    } else if constexpr (IsIntMap<M>::value) {
        out = json::array();
        auto& array = *out.get_ptr<json::array_t*>();
        array.reserve(m.size());
        for (const auto& [key, value] : m) {
            array.emplace_back(json::array());
            auto& pair = *array.back().get_ptr<json::array_t*>();
            pair.reserve(2);
            pair.emplace_back();
            writeValue(pair.back(), key);
            pair.emplace_back();
            writeValue(pair.back(), value);
        }
    } else {
        to_json(out, m); // a nested record: its own exported writer, into a fresh null value
    }
}

// ---- single keys -------------------------------------------------------------------------

// The value a read of key finds in j, or nullptr when the member is to stay unchanged.
template <Read mode, Family family> const json* lookup(const json& j, std::string_view key)
{
    static_assert(mode != Read::none, "a field that is not read has no look-up");
    if (j.is_object()) {
        const auto& object = *j.get_ptr<const json::object_t*>();
        const auto it = object.find(key);
        if (it != object.end())
            return &it->second;
        if constexpr (mode == Read::optional)
            return nullptr;
        else if constexpr (mode == Read::strict || family == Family::absentFails)
            throwAt(j, key);
        else
            return &absentValue();
    } else {
        if constexpr (mode == Read::optional)
            return nullptr;
        else if constexpr (mode == Read::strict)
            throwAt(j, key);
        else
            throwIndexOnNonObject(j, key);
    }
}

// The slot a writer assigns key to: a null target becomes an object, an object gets the key
// (its old value reset to null), anything else is type_error 305 and stays as it was.
inline json& slot(json& j, std::string_view key)
{
    if (j.is_null())
        j = json::object();
    else if (!j.is_object())
        throwIndexOnNonObject(j, key);
    auto& object = *j.get_ptr<json::object_t*>();
    auto it = object.lower_bound(key);
    if (it != object.end() && it->first == key) {
        it->second = nullptr;
        return it->second;
    }
    return object
        .emplace_hint(
            it, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple())
        ->second;
}

// Appends to a list the elements of key's value (an array's elements, an object's member
// values, or a single value), each turned into a text; a list of records parses each text
// and reads it into a fresh record. An absent key, or a source that is no object, adds nothing.
// The member grows only when every element was read.
template <class List> void appendFromTexts(const json& j, std::string_view key, List& list)
{
    static_assert(IsSequence<List>::value, "texts are appended to a list");
    const json* value = lookup<Read::optional, Family::absentAsNull>(j, key);
    if (!value)
        return;
    std::vector<std::string> texts = getStringsFromKey(*value);
    using Element = typename List::value_type;
    if constexpr (std::is_same_v<Element, std::string>) {
        for (auto& text : texts)
            list.push_back(std::move(text));
    } else {
        // Each record is appended as soon as it is read, so a text that fails keeps the
        // records read before it, like every other read that stops part-way.
        for (const auto& text : texts) {
            const json parsed = json::parse(text);
            Element element {};
            readFresh(parsed, element);
            list.push_back(std::move(element));
        }
    }
}

// Reads one key into member by the given mode (hand-written readers).
template <Read mode, Family family = Family::absentAsNull, Kind kind = Kind::plain, class M>
void read(const json& j, std::string_view key, M& member)
{
    if constexpr (kind == Kind::appendTexts) {
        appendFromTexts(j, key, member);
    } else if constexpr (mode != Read::none) {
        const json* value = lookup<mode, family>(j, key);
        if (!value)
            return;
        if constexpr (kind == Kind::numberAsBool) {
            static_assert(std::is_same_v<M, bool>, "numberAsBool is for bool members");
            member = readInteger<std::int32_t>(*value) != 0;
        } else if constexpr (kind == Kind::inPlace) {
            from_json(*value, member);
        } else {
            readValue(*value, member);
        }
    }
}

// Writes member under key (hand-written writers). Keys of j that are not written stay.
template <class M> void write(json& j, std::string_view key, const M& member)
{
    writeValue(slot(j, key), member);
}

// ---- field lists -------------------------------------------------------------------------

struct WriteAlways {
    template <class R> constexpr bool operator()(const R&) const noexcept { return true; }
};

struct WriteNever {
    template <class R> constexpr bool operator()(const R&) const noexcept { return false; }
};

// One member of a record: where it is read from and written to, how, and when it is written.
// Built by NS_FIELD / NS_FIELD_KEY and refined by the chained calls below.
template <class R, class M, Read mode, Kind kind = Kind::plain, class When = WriteAlways>
struct Field {
    M R::*member;
    std::string_view readKey;
    std::string_view writeKey;
    // No default member initializer (every builder passes the condition): a lambda condition
    // has no default constructor before C++20, and clang checks such an initializer wherever
    // the field's constructors are asked about.
    When when;

    // Write only when pred(record) holds.
    template <class Pred> constexpr Field<R, M, mode, kind, Pred> writeIf(Pred pred) const
    {
        return {member, readKey, writeKey, pred};
    }
    // Read only; the writer leaves the key out.
    constexpr Field<R, M, mode, kind, WriteNever> noWrite() const
    {
        return {member, readKey, writeKey, {}};
    }
    // Written under another key than the one it is read from.
    constexpr Field writeAs(std::string_view key) const { return {member, readKey, key, when}; }
    // A nested record read over its current values.
    constexpr Field<R, M, mode, Kind::inPlace, When> inPlace() const
    {
        return {member, readKey, writeKey, when};
    }
    // A bool member that reads any number (or boolean) by the int32 rule.
    constexpr Field<R, M, mode, Kind::numberAsBool, When> numberAsBool() const
    {
        return {member, readKey, writeKey, when};
    }
    // A list appended from the texts of its key's elements.
    constexpr Field<R, M, mode, Kind::appendTexts, When> appendTexts() const
    {
        return {member, readKey, writeKey, when};
    }
};

template <Read mode, class R, class M>
constexpr Field<R, M, mode> field(M R::*member, std::string_view key)
{
    return {member, key, key, {}};
}

template <class... F> constexpr std::tuple<F...> fields(F... f)
{
    return std::tuple<F...>(f...);
}

template <Family family, class R, class M, Read mode, Kind kind, class When>
void readField(const json& j, R& record, const Field<R, M, mode, kind, When>& f)
{
    read<mode, family, kind>(j, f.readKey, record.*f.member);
}

template <class R, class M, Read mode, Kind kind, class When>
void writeField(json& j, const R& record, const Field<R, M, mode, kind, When>& f)
{
    if constexpr (!std::is_same_v<When, WriteNever>) {
        if (f.when(record))
            write(j, f.writeKey, record.*f.member);
    }
}

// Reads the fields in list order; the first failure stops the read and the members read
// before it keep their new values.
template <Family family, class R, class... F>
void readFields(const json& j, R& record, const std::tuple<F...>& list)
{
    std::apply([&](const F&... f) { (readField<family>(j, record, f), ...); }, list);
}

template <class R, class... F>
void writeFields(json& j, const R& record, const std::tuple<F...>& list)
{
    std::apply([&](const F&... f) { (writeField(j, record, f), ...); }, list);
}

} // namespace rec
} // namespace ns

#include "records/engine/recordtext.h"

// ---- declaration macros ------------------------------------------------------------------
//
// In the header, inside namespace ns, beside the struct (recorddecl.h):
//     NS_DECLARE_JSON(Source);  // the exported ns::from_json and ns::to_json of ns::Source
// In the topic's .cpp, at global scope (outside any namespace):
//     NS_RECORD(Source, absentAsNull,
//               NS_FIELD(type, optional),
//               NS_FIELD(platform, optional));
// Inside a field list `Rec` names the record type, for write conditions:
//     NS_FIELD(status, required).writeIf([](const Rec& r) { return r.status != -1; })

// A field read from and written to the key named like the member.
#define NS_FIELD(member, mode)                                                                     \
    ::ns::rec::field<::ns::rec::Read::mode>(&Rec::member, ::ns::keys::member)
// A field whose key constant is named differently from the member.
#define NS_FIELD_KEY(member, key, mode)                                                            \
    ::ns::rec::field<::ns::rec::Read::mode>(&Rec::member, ::ns::keys::key)

// The field list of ns::Type as a constant of this source file, named by NS_FIELDS_OF(Type).
#define NS_FIELDS(Type, ...)                                                                       \
    namespace {                                                                                    \
    constexpr auto nsRecordFields_##Type = [] {                                                    \
        using Rec = ::ns::Type;                                                                    \
        return ::ns::rec::fields(__VA_ARGS__);                                                     \
    }();                                                                                           \
    }
#define NS_FIELDS_OF(Type) nsRecordFields_##Type

// The text writer of ns::Type from its list (after NS_FIELDS).
#define NS_APPEND_JSON_FROM_FIELDS(Type)                                                           \
    void ns::appendJson(std::string& out, const ::ns::Type& value)                                 \
    {                                                                                              \
        ::ns::rec::appendFields<NS_FIELDS_OF(Type)>(out, value);                                   \
    }                                                                                              \
    static_assert(true, "")

// The text writer of a record whose to_json is written by hand: its tree, dumped.
#define NS_APPEND_JSON_BY_TREE(Type)                                                               \
    void ns::appendJson(std::string& out, const ::ns::Type& value)                                 \
    {                                                                                              \
        nlohmann::json j;                                                                          \
        ::ns::to_json(j, value);                                                                   \
        ::ns::rec::appendJsonValue(out, j);                                                        \
    }                                                                                              \
    static_assert(true, "")

// Reader and writers of ns::Type from one field list.
#define NS_RECORD(Type, family, ...)                                                               \
    NS_FIELDS(Type, __VA_ARGS__)                                                                   \
    void ns::from_json(const nlohmann::json& j, ::ns::Type& value)                                 \
    {                                                                                              \
        ::ns::rec::readFields<::ns::rec::Family::family>(j, value, NS_FIELDS_OF(Type));            \
    }                                                                                              \
    void ns::to_json(nlohmann::json& j, const ::ns::Type& value)                                   \
    {                                                                                              \
        ::ns::rec::writeFields(j, value, NS_FIELDS_OF(Type));                                      \
    }                                                                                              \
    NS_APPEND_JSON_FROM_FIELDS(Type)

// Only a reader, or only a writer.
#define NS_RECORD_READER(Type, family, ...)                                                        \
    NS_FIELDS(Type, __VA_ARGS__)                                                                   \
    void ns::from_json(const nlohmann::json& j, ::ns::Type& value)                                 \
    {                                                                                              \
        ::ns::rec::readFields<::ns::rec::Family::family>(j, value, NS_FIELDS_OF(Type));            \
    }                                                                                              \
    static_assert(true, "")

#define NS_RECORD_WRITER(Type, ...)                                                                \
    NS_FIELDS(Type, __VA_ARGS__)                                                                   \
    void ns::to_json(nlohmann::json& j, const ::ns::Type& value)                                   \
    {                                                                                              \
        ::ns::rec::writeFields(j, value, NS_FIELDS_OF(Type));                                      \
    }                                                                                              \
    NS_APPEND_JSON_FROM_FIELDS(Type)
