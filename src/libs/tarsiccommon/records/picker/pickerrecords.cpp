/*
 * Binds pickers and receivers to JSON; appendTexts lets receivers arrive as texts and adds them to
 * the list.
 */
#include "records/picker/pickerrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(
    Receiver, absentFails, NS_FIELD(outputDestination, required), NS_FIELD(persistent, required));

NS_RECORD(Picker, absentFails, NS_FIELD(type, required), NS_FIELD(pickType, required),
    NS_FIELD(period, required), NS_FIELD(receivers, optional).appendTexts());
