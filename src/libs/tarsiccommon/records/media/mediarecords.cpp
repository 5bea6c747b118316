#include "records/media/mediarecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(StreamMediaData, absentFails, NS_FIELD(src, optional),
    NS_FIELD(stream_media_protocol_type, optional), NS_FIELD(stream_media_type, optional),
    NS_FIELD(volume, optional));

NS_RECORD(StreamMetadata, absentFails, NS_FIELD(subType, optional), NS_FIELD(modelData, optional));

NS_RECORD(RegularContents, absentFails, NS_FIELD(key, optional), NS_FIELD(unit, optional),
    NS_FIELD(type, optional), NS_FIELD(compension, optional),
    NS_FIELD(templates, optional).appendTexts());

// The text attributes and the display style are read over the members' current values, and
// both lists are appended to; the unit attributes are read before the value attributes.
NS_RECORD(RtMedia, absentFails, NS_FIELD(updatePeriod, optional), NS_FIELD(regular, optional),
    NS_FIELD(temperatureUnit, optional), NS_FIELD(temperatureCompensation, optional),
    NS_FIELD(solidText, optional).inPlace(), NS_FIELD(textAttributes, optional).inPlace(),
    NS_FIELD(unitTextAttributes, optional).inPlace(),
    NS_FIELD(valueTextAttributes, optional).inPlace(), NS_FIELD(displayStyle, optional).inPlace(),
    NS_FIELD(layoutStyles, optional).appendTexts(),
    NS_FIELD(regularContents, optional).appendTexts());

NS_RECORD(PlaylistUrl, absentFails, NS_FIELD(planUrl, optional), NS_FIELD(confUrl, optional),
    NS_FIELD(jobUrl, optional));
