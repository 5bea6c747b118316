#include "programeditor/percenttext.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// The texts the host has always seen for a number that cannot be read.
constexpr const char* kInvalidNumber = "invalid stod argument";
constexpr const char* kNumberOutOfRange = "stod argument out of range";

std::string printed(double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

double readNumber(const std::string& text)
{
    try {
        return std::stod(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument(kInvalidNumber);
    } catch (const std::out_of_range&) {
        throw std::out_of_range(kNumberOutOfRange);
    }
}

// The whole part of value, cut toward zero, in decimal (without a fraction or exponent).
std::string wholePart(double value)
{
    std::string text = printed(std::trunc(value));
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos)
        text.erase(dot);
    if (text == "-0")
        text = "0";
    return text;
}

} // namespace

std::string PercentText::calculateAccuracy(const std::string& number)
{
    // Whole part and decimals both come from the six-decimal text, so 0.29 (28.999999999999996
    // times 100, printed 29.000000) gives 29.00% and not 28.00%.
    const std::string text = printed(readNumber(number) * 100.0);
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos) // inf or nan
        return text + ".%";
    std::string whole = text.substr(0, dot);
    if (whole == "-0")
        whole = "0";
    return whole + "." + text.substr(dot + 1, 2) + "%";
}

std::string PercentText::fromFraction(double value)
{
    return calculateAccuracy(printed(value));
}

std::string PercentText::wholePercent(double value)
{
    return wholePart(value * 100.0) + "%";
}
