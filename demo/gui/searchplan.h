#pragma once

#include <QString>

#include <string>

// What the search dialogs send for what the user typed: a message and nothing, a single-address
// search, or a range search. The fields hold search requests as JSON text ({"ip": ...}).
struct SearchPlan {
    enum class Kind { Refused, SingleAddress, Range };
    Kind kind = Kind::Refused;
    QString message; // shown when refused
    std::string request; // sent otherwise
};

SearchPlan planSingleSearch(const QString& field);
SearchPlan planRangeSearch(const QString& startField, const QString& endField);
