/*
 * Generates the JSON reading and writing of the clock, date, count timer and weather records from
 * one field list each. Every field is optional, so a key absent from the input leaves the member
 * as it was, which for a new record is the default in its struct. Members that are records
 * themselves go through their own conversion, so a change to Hand or Date also changes what
 * AnalogClock accepts and writes.
 */
#include "records/clock/clockrecords.h"

#include "records/engine/recordengine.h"

// Fields are read in the order listed: when color has the wrong kind, enable has already been
// stored and is not put back.
NS_RECORD(Hand, absentFails, NS_FIELD(enable, optional), NS_FIELD(color, optional));

NS_RECORD(Date, absentFails, NS_FIELD(enable, optional), NS_FIELD(regular, optional),
    NS_FIELD(weekTemplates, optional), NS_FIELD(textAttributes, optional));

NS_RECORD(AnalogClock, absentFails, NS_FIELD(zone, optional), NS_FIELD(gmt, optional),
    NS_FIELD(hourScale, optional), NS_FIELD(minuteScale, optional), NS_FIELD(hourHand, optional),
    NS_FIELD(minuteHand, optional), NS_FIELD(secondHand, optional), NS_FIELD(background, optional),
    NS_FIELD(date, optional), NS_FIELD(text, optional));

NS_RECORD(DigitalClock, absentFails, NS_FIELD(zone, optional), NS_FIELD(gmt, optional),
    NS_FIELD(regular, optional), NS_FIELD(weekTemplates, optional),
    NS_FIELD(suffixTemplates, optional), NS_FIELD(solidText, optional),
    NS_FIELD(textAttributes, optional));

NS_RECORD(Units, absentFails, NS_FIELD(name, optional), NS_FIELD(zero, optional),
    NS_FIELD(singular, optional), NS_FIELD(plural, optional));

NS_RECORD(CountTimer, absentFails, NS_FIELD(regular, optional), NS_FIELD(regularNew, optional),
    NS_FIELD(units, optional), NS_FIELD(solidText, optional), NS_FIELD(targetDateTime, optional),
    NS_FIELD(countType, optional), NS_FIELD(isDisplayMilliseconds, optional),
    NS_FIELD(textAttributes, optional));

NS_RECORD(SimpleWeather, absentFails, NS_FIELD(area, optional), NS_FIELD(weatherSource, optional),
    NS_FIELD(language, optional), NS_FIELD(cityNewCode, optional),
    NS_FIELD(windSpeedUnit, optional), NS_FIELD(windType, optional),
    NS_FIELD(temperatureUnit, optional), NS_FIELD(isShowUnit, optional),
    NS_FIELD(regular, optional), NS_FIELD(isShowInOneLine, optional),
    NS_FIELD(refreshPeriod, optional), NS_FIELD(effects, optional),
    NS_FIELD(textAttributes, optional));
