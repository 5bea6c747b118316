#pragma once

#include "records/engine/recorddecl.h"

#include "records/displaystyle/displaystylerecords.h"
#include "records/text/textrecords.h"

#include <cstdint>
#include <string>
#include <vector>

// What a clock, date, count-down or weather widget shows. The display templates ("regular")
// are filled in by the terminal; the SDK passes them on unchanged.

namespace ns {

// One hand of an analog clock.
struct Hand {
    bool enable = true;
    std::string color;
};
NS_DECLARE_JSON(Hand);

// The date line of an analog clock; the weekday names start with Sunday.
struct Date {
    bool enable = true;
    std::string regular = "$dd/$MM/$yyyy\n$E";
    std::vector<std::string> weekTemplates {
        "星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    TextProperty textAttributes;
};
NS_DECLARE_JSON(Date);

// The metadata of an "ANALOG_CLOCK" widget. "zone" is a time-zone database name, "gmt" the
// offset text ("UTC+08:00").
struct AnalogClock {
    std::string zone;
    std::string gmt = "UTC+08:00";
    Scale hourScale;
    Scale minuteScale;
    Hand hourHand;
    Hand minuteHand;
    Hand secondHand;
    Background background;
    Date date;
    Text text;
};
NS_DECLARE_JSON(AnalogClock);

// The metadata of a "DIGITAL_CLOCK" widget.
struct DigitalClock {
    std::string zone;
    std::string gmt;
    std::string regular;
    std::vector<std::string> weekTemplates;
    std::vector<std::string> suffixTemplates;
    SolidText solidText;
    TextProperty textAttributes;
};
NS_DECLARE_JSON(DigitalClock);

// One unit of a count timer: its placeholder and its words for zero, one and more.
struct Units {
    std::string name;
    std::string zero;
    std::string singular;
    std::string plural;
};
NS_DECLARE_JSON(Units);

// The metadata of a "COUNT_TIMER" widget; "targetDateTime" is milliseconds since the epoch.
struct CountTimer {
    std::string regular;
    std::string regularNew;
    std::vector<Units> units;
    SolidText solidText;
    std::int64_t targetDateTime = 0;
    std::string countType = "COUNT_DOWN";
    bool isDisplayMilliseconds = false;
    TextProperty textAttributes;
};
NS_DECLARE_JSON(CountTimer);

// The metadata of a "SIMPLE_WEATHER" widget; "refreshPeriod" is in milliseconds.
struct SimpleWeather {
    Area area;
    std::int32_t weatherSource = 1;
    std::string language = "zh-cn";
    std::string cityNewCode;
    std::string windSpeedUnit = "m";
    std::string windType = "wind_sc";
    std::string temperatureUnit = "Celsius";
    bool isShowUnit = true;
    std::string regular = "天气:$w\n温度:$t\n风力:$b级\n当前温度:$c\n湿度:$h";
    bool isShowInOneLine = false;
    std::int32_t refreshPeriod = 300000;
    Effects effects;
    TextProperty textAttributes;
};
NS_DECLARE_JSON(SimpleWeather);

} // namespace ns
