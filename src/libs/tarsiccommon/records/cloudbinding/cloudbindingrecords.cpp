/*
 * Binds the cloud-binding structs to their JSON keys through field lists that serve both reading
 * and writing. In the absentFails records a missing required key stops the read with an error; in
 * the absentAsNull ones it is read as null, which a text or flag member then rejects. One player
 * record has a hand-written reader, because its playerIdentifier fits neither rule.
 */
#include "records/cloudbinding/cloudbindingrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(BindPlayerPlayerList, absentAsNull, NS_FIELD(identifier, required),
    NS_FIELD(isUsed, required), NS_FIELD(name, required), NS_FIELD(playerIdentifier, required));

NS_RECORD(BindPlayerData, absentAsNull, NS_FIELD(token, required), NS_FIELD(playerList, required));

NS_RECORD(SetBindPlayerInfo, absentFails, NS_FIELD(baseUrl, required),
    NS_FIELD(isNewCumora, required), NS_FIELD(password, required), NS_FIELD(username, required),
    NS_FIELD(data, required));

NS_RECORD(SetBindPlayer, absentFails, NS_FIELD(sn, required), NS_FIELD(playerInfo, required));

// This list drives writing only; reading is spelled out in from_json below, so a new field has to
// be added in both places.
NS_FIELDS(GetPlayerListResponseplayerList, NS_FIELD(name, required), NS_FIELD(identifier, required),
    NS_FIELD(isUsed, required), NS_FIELD(playerIdentifier, none),
    NS_FIELD(litePlayerRegister, optional));

void ns::from_json(const nlohmann::json& j, ns::GetPlayerListResponseplayerList& value)
{
    using ns::rec::Family;
    using ns::rec::Read;
    ns::rec::read<Read::required, Family::absentAsNull>(j, ns::keys::name, value.name);
    ns::rec::read<Read::required, Family::absentAsNull>(j, ns::keys::identifier, value.identifier);
    ns::rec::read<Read::required, Family::absentAsNull>(j, ns::keys::isUsed, value.isUsed);
    // Looked up like a required key, but a null (or absent) value leaves the member alone.
    if (!j.is_object())
        ns::rec::throwIndexOnNonObject(j, ns::keys::playerIdentifier);
    // get_ptr yields a null pointer for anything but an object, so the dereference relies on the
    // check just above.
    const auto& object = *j.get_ptr<const nlohmann::json::object_t*>();
    const auto it = object.find(std::string_view(ns::keys::playerIdentifier));
    if (it != object.end() && !it->second.is_null())
        ns::rec::readValue(it->second, value.playerIdentifier);
    ns::rec::read<Read::optional>(j, ns::keys::litePlayerRegister, value.litePlayerRegister);
}

void ns::to_json(nlohmann::json& j, const ns::GetPlayerListResponseplayerList& value)
{
    ns::rec::writeFields(j, value, NS_FIELDS_OF(GetPlayerListResponseplayerList));
}
NS_APPEND_JSON_FROM_FIELDS(GetPlayerListResponseplayerList);

NS_RECORD(GetPlayerListResponseData, absentAsNull, NS_FIELD(token, required),
    NS_FIELD(playerList, required));

NS_RECORD(getBindPlayerResponseInfo, absentFails, NS_FIELD(isBind, required),
    NS_FIELD(baseUrl, required), NS_FIELD(username, required), NS_FIELD(password, required),
    NS_FIELD(data, required));

// Fields are read in list order, so status is already stored when a missing "data" fails the read.
// Because of writeAs, a written reply has no "data" and cannot be read back into this record.
NS_RECORD(getPlayerListResponseInfo, absentFails, NS_FIELD(status, required),
    NS_FIELD(data, required).writeAs(ns::keys::playerInfo));

NS_RECORD(newPlayerBoundingInfo, absentFails, NS_FIELD(data, required), NS_FIELD(baseUrl, required),
    NS_FIELD(token, required));

NS_RECORD(SetTendraRequestInfo, absentFails, NS_FIELD(state, required), NS_FIELD(url, required),
    NS_FIELD(username, required));

NS_RECORD(
    SetTendraConfigInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(requestInfo, required));
