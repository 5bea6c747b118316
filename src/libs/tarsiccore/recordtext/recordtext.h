#pragma once

// Reading a request or stored text into a record and writing a record as the compact text the
// store and the program files hold. Neither catches: a text that is not JSON, or does not fit
// the record, raises the JSON library's exception to the request guard (code 16).

#include "records/engine/recordengine.h"

#include <nlohmann/json.hpp>

#include <string>

// Parses the whole text (trailing text is a parse error) and reads it into record, over the
// values record holds: a key the reader treats as optional keeps the member as it was.
template <class T> void jsonToStruct(const std::string& text, T& record)
{
    const nlohmann::json value = nlohmann::json::parse(text);
    from_json(value, record);
}

// The same for a text the store holds, which is always written as one record, an object: any
// other value (null, a number, a string, a list) is no record and raises type_error 302, where
// the lenient reader would take it as a record with nothing in it, and a change built on that
// would overwrite what is stored.
template <class T> void storedToStruct(const std::string& text, T& record)
{
    const nlohmann::json value = nlohmann::json::parse(text);
    if (!value.is_object())
        ns::rec::throwNotObject(value);
    from_json(value, record);
}

// Replaces text with the record's compact JSON (no blanks, keys sorted, UTF-8 unescaped). A
// text member that is not UTF-8 throws and leaves text as it was.
template <class T> void structToJson(const T& record, std::string& text)
{
    nlohmann::json value;
    to_json(value, record);
    text = value.dump();
}

// The same, returning the text.
template <class T> std::string structToJson(const T& record)
{
    std::string text;
    structToJson(record, text);
    return text;
}
