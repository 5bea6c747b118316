/*
 * Defines the JSON conversion of the two LoRa records, in which each key is required and a missing
 * one fails the read.
 */
#include "records/lora/lorarecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(Regulation, absentFails, NS_FIELD(timeEnable, required),
    NS_FIELD(brightnessEnable, required), NS_FIELD(volumeEnable, required),
    NS_FIELD(environmentalMonitoring, required));

NS_RECORD(LoraData, absentFails, NS_FIELD(address, required), NS_FIELD(channel, required),
    NS_FIELD(enable, required), NS_FIELD(groupId, required), NS_FIELD(mode, required),
    NS_FIELD(regulation, required));
