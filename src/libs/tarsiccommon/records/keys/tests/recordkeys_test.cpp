/*
 * Guards the texts of the JSON key constants and of a few shared words. The published key list is
 * held as one long string and parsed by publishedKeys; the constants stand in a second array in
 * the same order, and the first test walks both side by side. Adding a key therefore means adding
 * it to both at the same sorted position and raising the expected count. The other tests compare
 * chosen constants with literals written next to them.
 */
#include "records/keys/headerconstants.h"
#include "records/keys/recordkeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

// The protocol's key list as published: every key text in backticks, in byte order.
const char kPublishedKeys[]
    = R"(`AP`, `APIName`, `APN`, `APNs`, `AirPlane`, `AmbientBrightness`, `Apn`, `Brightness`, )"
      R"(`CARE`, `COLORTEMPERATURE`, `CPU`, `CUMORA`, `ClearMedia`, `CompleteCron`, `Config`, )"
      R"(`CustomResolution`, `FIXEDPOINT`, `FloatValue`, `Hdmi`, `HdmiToLvds`, )"
      R"(`HorTextAlignment`, `INDICATORLIGHT`, `Imei`, `InfraredDetector`, `Input`, `IsSupport`, )"
      R"(`IsSupportChangeSourceOutMode`, `IsSupportCheckValid`, `IsSupportGetModuleInfo`, )"
      R"(`IsSupportLoraInfo`, `IsSupportModuleVersionUpdate`, `IsSupportMultiDns`, )"
      R"(`IsSupportNetWorkCheck`, `IsSupportProduct`, `IsSupportSimModeSwitch`, )"
      R"(`IsSupportZipRunningLogInfo`, `LIGHT`, `Log4G`, `Lora`, `Manual`, `Memory`, `Mobile`, )"
      R"(`Monitoring`, `NEWPROTOCOL`, `NEXUSFONT`, `NTP`, `NetStateFor4G`, `Network`, )"
      R"(`OSSAccessKeyId`, `Output`, `PLAYLOG`, `POWER`, `PlayManager`, `ProgramListManager`, )"
      R"(`REBOOT`, `RELAYPOWER`, `RELAYPOWERCONFIG`, `RESET`, `RadioFrequencyManage`, )"
      R"(`ReceiveCard`, `Resolution`, `Restart4GModule`, `Rotation`, `SCREENPOWER`, )"
      R"(`SCREENSHOT`, `SPOTS`, `SYNC_PLAY`, `ScreenConfig`, `ScreenJoint`, `SensorBoard`, )"
      R"(`SensorInfo`, `ShadowDx`, `ShadowRadius`, `SourceOutMode`, `SpliceInfo`, )"
      R"(`TERMINALINFO`, `TIMEZONE`, `TempBorderBackgroud`, `TempTexturePath`, `Temperature`, )"
      R"(`TimeControl`, `TimingInfo`, `UPDATE`, `UPDATEOS`, `Upgrade`, `VIDEO_SOURCE_SWITCH`, )"
      R"(`VOICE`, `Validity`, `VerTextAlignment`, `VideoSource`, `WIFI`, `WiFiApSwitch`, `Wifi`, )"
      R"(`Wired`, `WorkStateFor4G`, `X`, `XInPort`, `Y`, `YInPort`, `ZipRunningLog`, `accessId`, )"
      R"(`accessid`, `action`, `address`, `advanced`, `aliasName`, `animation`, )"
      R"(`annexesDescription`, `apkFile`, `appid`, `appliedInfos`, `area`, `args`, `attacheds`, )"
      R"(`attributeKey`, `attributes`, `audioFileName`, `audioGroup`, `audioList`, `authtype`, )"
      R"(`autoPaging`, `availableSize`, `background`, `backgroundColor`, `backgroundDrawable`, )"
      R"(`backgroundMusic`, `baseUrl`, `basicConfigs`, `baudRate`, `beginTime`, `behaviors`, )"
      R"(`belongMainPort`, `body`, `bodyEnable`, `bodyImageEnable`, `border`, `borderSource`, )"
      R"(`borderThickness`, `brightnessAdjustModeInfo`, `brightnessEnable`, )"
      R"(`brightnessPolicyInfo`, `bssid`, `busIndex`, `bytesSent`, `bytesTotal`, `cableType`, )"
      R"(`callTime`, `callback`, `canTranster`, `carrier`, `channel`, `channelID`, `channelId`, )"
      R"(`checkFeasibility`, `checked`, `city`, `cityCode`, `cityNewCode`, `code`, `colIndex`, )"
      R"(`colIndexInScreen`, `color`, `colorTemperature`, `colorTemperatureInfo`, `colors`, )"
      R"(`commands`, `commonSupportedProducts`, `company`, `compatibility`, `compension`, )"
      R"(`condition`, `conditions`, `confUrl`, `configInfo`, `config_info`, `confirmedInfos`, )"
      R"(`connectIndex`, `connectInfo`, `connectStatus`, `connected`, `connectedIndex`, )"
      R"(`constraintId`, `constraintSource`, `constraints`, `contact`, `containerId`, `content`, )"
      R"(`contents`, `corn`, `cornerRadius`, `countType`, `country`, `countryCode`, `county`, )"
      R"(`createdDate`, `credentials`, `criticalSize`, `cron`, `currentSourceOutMode`, )"
      R"(`currentTime`, `current_status_info`, `dFileNames`, `data`, `dataRoaming`, )"
      R"(`dataSource`, `date`, `default_approve`, `demo`, `description`, `devLang`, )"
      R"(`deviceIdentifier`, `deviceIndex`, `deviceType`, `deviceWorkState`, `deviceWorkStatus`, )"
      R"(`dhcp`, `dir`, `directoryInfos`, `directoryUrl`, `displayDevice`, `displayMode`, )"
      R"(`displayRatio`, `displayStyle`, `dns`, `downLoadDirectoryPath`, `downloadAddress`, )"
      R"(`duration`, `effects`, `email`, `emailCode`, `emailOrphone`, `en`, `enable`, )"
      R"(`enable4G`, `encrypt`, `end`, `endTime`, `endTransferProgramInfo`, `endType`, )"
      R"(`endValue`, `environmentBrightness`, `environmentalMonitoring`, `errmsg`, `errorCode`, )"
      R"(`errorDescription`, `errorDiscription`, `es`, `ethernets`, `executionType`, `exist`, )"
      R"(`existed`, `expire`, `expireTime`, `failReasonCode`, `family`, `familyName`, )"
      R"(`fansMonitorInfoCollection`, `fieldRate`, `file`, `fileInfo`, `fileInfos`, `fileName`, )"
      R"(`filePath`, `fileType`, `files`, `firmwareInfo`, `firstName`, `flag`, `flashIndex`, )"
      R"(`font`, `fontPath`, `fonts`, `foregroundColor`, `fpga`, `fr`, `frequency`, `ftpPort`, )"
      R"(`functionId`, `functionStorage`, `gateWay`, `gender`, `generalUrl`, `getLoraInfo`, )"
      R"(`getMobileInfo`, `getSensorInfo`, `gmt`, `gps`, `groupId`, `guid`, `hasPassWord`, )"
      R"(`headTailSpacing`, `height`, `horizontalAlignment`, `host`, `hostIp`, `hostName`, )"
      R"(`hourHand`, `hourScale`, `http_code`, `humidity`, `iconName`, `iconPath`, `id`, )"
      R"(`identifier`, `identifierList`, `ignoreTime`, `inAnimation`, `index`, `info`, )"
      R"(`insertPlay`, `installedPackageVersions`, `ip`, `ipAddress`, `ipEnd`, `ipStart`, )"
      R"(`isAdmin`, `isAdministrator`, `isBind`, `isBolTredial`, `isCableOK`, )"
      R"(`isDisplayMilliseconds`, `isDoorOpen`, `isDownloadSuccess`, `isExist`, `isHeadTail`, )"
      R"(`isLocal`, `isMainPort`, `isNewCumora`, `isOnline`, `isReconnect`, `isScale`, )"
      R"(`isShowInOneLine`, `isShowUnit`, `isSupportCompleteCron`, `isSupportMd5Checkout`, )"
      R"(`isSupportSpecialEffects`, `isSystemTpl`, `isTextSync`, `isTimeOffsetEnable`, )"
      R"(`isUnderline`, `isUpdate`, `isUpgradeAppAfterOS`, `isUpgradeSensorProgram`, )"
      R"(`isUseDayLightTime`, `isUseDayLightTimeData`, `isUsed`, `isUserDefined`, `is_system`, )"
      R"(`islocal`, `itemCount`, `itemSource`, `items`, `itemsSource`, `jobUrl`, `jp`, `key`, )"
      R"(`kp`, `kr`, `label`, `lang`, `language`, `layerId`, `layout`, `layoutStyles`, `left`, )"
      R"(`letterSpacing`, `level`, `lineSpacing`, `lines`, `litePlayerRegister`, `local`, )"
      R"(`localFontPath`, `localPath`, `logList`, `logid`, `loginType`, `logined`, )"
      R"(`loginedUsernames`, `lora`, `mEndTimeMillis`, `mRemainTime`, `mStartTimeMillis`, )"
      R"(`m_curBytes`, `m_totalBytes`, `mac`, `mail`, `mainVersion`, `mask`, `mcc`, `md5`, )"
      R"(`mediaList`, `mediasPath`, `metadata`, `mid`, `minuteHand`, `minuteScale`, `mmsc`, )"
      R"(`mmsport`, `mmsproxy`, `mnc`, `mobileData`, `mobileNetState`, `mode`, `modeInfo`, )"
      R"(`model`, `modelData`, `modelId`, `modelNum`, `moduleMonitorInfoCollection`, )"
      R"(`monitorCardMonitorInfo`, `mosaicHeight`, `mosaicNum`, `mosaicWidth`, `name`, )"
      R"(`netType`, `netWorkInfo`, `networkConfigs`, `networkType`, `newPassword`, `newPath`, )"
      R"(`newServer`, `node`, `nodeServerAddress`, `nodeServerId`, `nodeServerListData`, )"
      R"(`nodeServerName`, `ntp`, `number`, `offSetInfo`, `offsetX`, `offsetY`, `oid`, )"
      R"(`oldPath`, `oldServer`, `onSuccess`, `onlineUpdatePackageInfos`, `operate`, )"
      R"(`opticalFailureInfo`, `order`, `orderId`, `orderNum`, `orders`, `originalBorderSource`, )"
      R"(`originalDataSource`, `ossKey`, `outAnimation`, `outPutPath`, `outputDestination`, )"
      R"(`packageInfo`, `packageName`, `packageType`, `packages`, `packetType`, `page`, )"
      R"(`pageID`, `pageId`, `pageIndex`, `pageInfo`, `pageSize`, `pageSwitchAttributes`, )"
      R"(`paragraphs`, `parentID`, `password`, `path`, `paths`, `period`, `persistent`, `phone`, )"
      R"(`phoneCode`, `phoneCountryCode`, `phoneNumber`, `pickCount`, `pickPolicy`, `pickType`, )"
      R"(`pickers`, `pictureName`, `pictureType`, `planListUrl`, `planUrl`, `platform`, )"
      R"(`platformSystem`, `playImmediately`, `playPolicy`, `playRelations`, )"
      R"(`playSolutionSource`, `playSolutions`, `playerId`, `playerIdentifier`, `playerInfo`, )"
      R"(`playerList`, `playerListReturnData`, `playerListReturnPlayerList`, `playerName`, )"
      R"(`playerType`, `playlistId`, `playlistSource`, `playlists`, `plural`, `policy`, `port`, )"
      R"(`portConfig`, `portIndex`, `portNO`, `portNumber`, `power`, `powerIndex`, )"
      R"(`powerMonitorInfoCollection`, `previewUnit`, `previewValue`, `priority`, `privacy`, )"
      R"(`productInfo`, `productModel`, `productName`, `productType`, `productTypeUnique`, )"
      R"(`productUnique`, `productVersion`, `program`, `programID`, `programInfos`, )"
      R"(`programList`, `programName`, `programPath`, `proportion`, `protocol`, `protocolType`, )"
      R"(`providerName`, `province`, `proxy`, `pubTime`, `pubTimeEnable`, `random`, `ratio`, )"
      R"(`reSetInfo`, `reason`, `rebootInfo`, `receiveCardMonitorInfo`, `receiveCardRegionInfo`, )"
      R"(`receiveCardinfo`, `receivers`, `redialInterval`, `redialNumber`, `refreshPeriod`, )"
      R"(`registerAddress`, `registerType`, `regular`, `regularContents`, `regularNew`, )"
      R"(`regulation`, `relations`, `relayPolicyTask`, `relayStatus`, `remainDuration`, )"
      R"(`remark`, `rememberPwd`, `remotePath`, `remotePathsAndFileNames`, `repeatCount`, )"
      R"(`requestInfo`, `reserveSize`, `resolutionInfo`, `resolutionValue`, `resources`, )"
      R"(`responseTime`, `result`, `rid`, `roamingProtocol`, `role`, `rotation`, )"
      R"(`rotationValue`, `rowIndex`, `rowIndexInScreen`, `rules`, `scanInfos`, `sceneItems`, )"
      R"(`scheduleConstraints`, `scope`, `scopeId`, `screenAttribute`, `screenAttributes`, )"
      R"(`screenBrightness`, `screenBrightnessInfo`, `screenLogFileName`, `screenLogFileSize`, )"
      R"(`screenLogTime`, `screenLogUrl`, `screenMonitorData`, `screenMosaicInfo`, )"
      R"(`screenSource`, `scroll`, `scrollAttributes`, `sdkVersion`, `secondHand`, `security`, )"
      R"(`segmentConfig`, `segments`, `segs`, `sendProgramFilePaths`, `sendTarget`, )"
      R"(`sendTempType`, `sendType`, `senderIndex`, `sensorId`, `sensorInfos`, `server`, )"
      R"(`serverInfo`, `serverNodes`, `serverPlayerName`, `serviceName`, `sessionID`, )"
      R"(`sessionTime`, `sessionTimeout`, `setInfo`, `shadowColor`, `shadowDy`, `shadowEnable`, )"
      R"(`shape`, `sharedSecretKey`, `sign`, `signature`, `singleLine`, `singular`, `size`, )"
      R"(`smoke`, `sn`, `socketCableMonitorInfoList`, `softwareName`, `softwareVersion`, )"
      R"(`solidText`, `solutions`, `source`, `speed`, `speedByPixelEnable`, `src`, `ssid`, )"
      R"(`start`, `startAfterInstall`, `startPlayAfterTransferred`, `startTime`, )"
      R"(`startupAfterBoot`, `startupAfterInstalled`, `state`, `status`, `statusCode`, )"
      R"(`stream_media_protocol_type`, `stream_media_type`, `strokeEnable`, `strokeWidth`, )"
      R"(`style`, `styleForPlenta`, `subType`, `subtabId`, `suffix`, `suffixTemplates`, )"
      R"(`supportFonts`, `supportLoraInfo`, `supportedPlatforms`, `supportedProducts`, )"
      R"(`syssetFtpPort`, `syssetTcpPort`, `tag`, `target`, `targetDateTime`, `taskAction`, )"
      R"(`taskArray`, `taskId`, `taskInfo`, `tasks`, `tcpPort`, `temperatureCompensation`, )"
      R"(`temperatureUnit`, `templates`, `temprature`, `terminalInfo`, `terminalState`, `text`, )"
      R"(`textAttributes`, `textColor`, `texture`, `thumbnailUrl`, `time`, `timeEnable`, )"
      R"(`timeOffsetValue`, `timeStamp`, `timeZone`, `timeZoneInfo`, `timeZoneListData`, )"
      R"(`title`, `titleEnable`, `token`, `top`, `totalSize`, `tplID`, `traffics`, `transSpeed`, )"
      R"(`transferProgram`, `trigger`, `turn`, `type`, `types`, `uName`, `uid`, `unit`, )"
      R"(`unitTextAttributes`, `units`, `updatePeriod`, `updatePowerIndexStates`, `updateType`, )"
      R"(`upgradeDescription`, `upgradeFilePath`, `uploadMediaUrl`, `uploadOssInfo`, )"
      R"(`uploadUrl`, `uri`, `url`, `user`, `userInfo`, `userLang`, `userType`, `username`, )"
      R"(`utcTimeMillis`, `uuid`, `validation`, `validition`, `value`, `valueTextAttributes`, )"
      R"(`vendor`, `vendorAliasName`, `verifyCode`, `verifyInfo`, `version`, `versionCode`, )"
      R"(`versionName`, `verticalAlignment`, `videdSourceInfo`, `videoMode`, `videoSource`, )"
      R"(`videoSwitch`, `voltage`, `volume`, `volumeEnable`, `volumeInfo`, `vpnAddress`, )"
      R"(`vpnInfo`, `vpnName`, `vpnType`, `weatherSource`, `weekTemplates`, `wid`, `widget`, )"
      R"(`widgetContainerID`, `widgetContainerId`, `widgetContainers`, `widgetGroups`, )"
      R"(`widgetID`, `widgetMediaType`, `widgets`, `width`, `winInfo`, `windSpeedUnit`, )"
      R"(`windType`, `window`, `windows`, `workGroupName`, `workState`, `workTime`, `workgroup`, )"
      R"(`workingDirectory`, `x`, `xCount`, `xInPort`, `xOffset`, `y`, `yCount`, `yInPort`, )"
      R"(`yOffset`, `zOrder`, `zero`, `zh-cn`, `zindex`, `zipFileContents`, `zipFilePaths`, )"
      R"(`zipUrl`, `zone`.)";

// Every constant, in the same order.
const char* const kConstants[] = {
    ns::keys::AP,
    ns::keys::APIName,
    ns::keys::APN,
    ns::keys::APNs,
    ns::keys::AirPlane,
    ns::keys::AmbientBrightness,
    ns::keys::Apn,
    ns::keys::Brightness,
    ns::keys::CARE,
    ns::keys::COLORTEMPERATURE,
    ns::keys::CPU,
    ns::keys::CUMORA,
    ns::keys::ClearMedia,
    ns::keys::CompleteCron,
    ns::keys::Config,
    ns::keys::CustomResolution,
    ns::keys::FIXEDPOINT,
    ns::keys::FloatValue,
    ns::keys::Hdmi,
    ns::keys::HdmiToLvds,
    ns::keys::HorTextAlignment,
    ns::keys::INDICATORLIGHT,
    ns::keys::Imei,
    ns::keys::InfraredDetector,
    ns::keys::Input,
    ns::keys::IsSupport,
    ns::keys::IsSupportChangeSourceOutMode,
    ns::keys::IsSupportCheckValid,
    ns::keys::IsSupportGetModuleInfo,
    ns::keys::IsSupportLoraInfo,
    ns::keys::IsSupportModuleVersionUpdate,
    ns::keys::IsSupportMultiDns,
    ns::keys::IsSupportNetWorkCheck,
    ns::keys::IsSupportProduct,
    ns::keys::IsSupportSimModeSwitch,
    ns::keys::IsSupportZipRunningLogInfo,
    ns::keys::LIGHT,
    ns::keys::Log4G,
    ns::keys::Lora,
    ns::keys::Manual,
    ns::keys::Memory,
    ns::keys::Mobile,
    ns::keys::Monitoring,
    ns::keys::NEWPROTOCOL,
    ns::keys::NEXUSFONT,
    ns::keys::NTP,
    ns::keys::NetStateFor4G,
    ns::keys::Network,
    ns::keys::OSSAccessKeyId,
    ns::keys::Output,
    ns::keys::PLAYLOG,
    ns::keys::POWER,
    ns::keys::PlayManager,
    ns::keys::ProgramListManager,
    ns::keys::REBOOT,
    ns::keys::RELAYPOWER,
    ns::keys::RELAYPOWERCONFIG,
    ns::keys::RESET,
    ns::keys::RadioFrequencyManage,
    ns::keys::ReceiveCard,
    ns::keys::Resolution,
    ns::keys::Restart4GModule,
    ns::keys::Rotation,
    ns::keys::SCREENPOWER,
    ns::keys::SCREENSHOT,
    ns::keys::SPOTS,
    ns::keys::SYNC_PLAY,
    ns::keys::ScreenConfig,
    ns::keys::ScreenJoint,
    ns::keys::SensorBoard,
    ns::keys::SensorInfo,
    ns::keys::ShadowDx,
    ns::keys::ShadowRadius,
    ns::keys::SourceOutMode,
    ns::keys::SpliceInfo,
    ns::keys::TERMINALINFO,
    ns::keys::TIMEZONE,
    ns::keys::TempBorderBackgroud,
    ns::keys::TempTexturePath,
    ns::keys::Temperature,
    ns::keys::TimeControl,
    ns::keys::TimingInfo,
    ns::keys::UPDATE,
    ns::keys::UPDATEOS,
    ns::keys::Upgrade,
    ns::keys::VIDEO_SOURCE_SWITCH,
    ns::keys::VOICE,
    ns::keys::Validity,
    ns::keys::VerTextAlignment,
    ns::keys::VideoSource,
    ns::keys::WIFI,
    ns::keys::WiFiApSwitch,
    ns::keys::Wifi,
    ns::keys::Wired,
    ns::keys::WorkStateFor4G,
    ns::keys::X,
    ns::keys::XInPort,
    ns::keys::Y,
    ns::keys::YInPort,
    ns::keys::ZipRunningLog,
    ns::keys::accessId,
    ns::keys::accessid,
    ns::keys::action,
    ns::keys::address,
    ns::keys::advanced,
    ns::keys::aliasName,
    ns::keys::animation,
    ns::keys::annexesDescription,
    ns::keys::apkFile,
    ns::keys::appid,
    ns::keys::appliedInfos,
    ns::keys::area,
    ns::keys::args,
    ns::keys::attacheds,
    ns::keys::attributeKey,
    ns::keys::attributes,
    ns::keys::audioFileName,
    ns::keys::audioGroup,
    ns::keys::audioList,
    ns::keys::authtype,
    ns::keys::autoPaging,
    ns::keys::availableSize,
    ns::keys::background,
    ns::keys::backgroundColor,
    ns::keys::backgroundDrawable,
    ns::keys::backgroundMusic,
    ns::keys::baseUrl,
    ns::keys::basicConfigs,
    ns::keys::baudRate,
    ns::keys::beginTime,
    ns::keys::behaviors,
    ns::keys::belongMainPort,
    ns::keys::body,
    ns::keys::bodyEnable,
    ns::keys::bodyImageEnable,
    ns::keys::border,
    ns::keys::borderSource,
    ns::keys::borderThickness,
    ns::keys::brightnessAdjustModeInfo,
    ns::keys::brightnessEnable,
    ns::keys::brightnessPolicyInfo,
    ns::keys::bssid,
    ns::keys::busIndex,
    ns::keys::bytesSent,
    ns::keys::bytesTotal,
    ns::keys::cableType,
    ns::keys::callTime,
    ns::keys::callback,
    ns::keys::canTranster,
    ns::keys::carrier,
    ns::keys::channel,
    ns::keys::channelID,
    ns::keys::channelId,
    ns::keys::checkFeasibility,
    ns::keys::checked,
    ns::keys::city,
    ns::keys::cityCode,
    ns::keys::cityNewCode,
    ns::keys::code,
    ns::keys::colIndex,
    ns::keys::colIndexInScreen,
    ns::keys::color,
    ns::keys::colorTemperature,
    ns::keys::colorTemperatureInfo,
    ns::keys::colors,
    ns::keys::commands,
    ns::keys::commonSupportedProducts,
    ns::keys::company,
    ns::keys::compatibility,
    ns::keys::compension,
    ns::keys::condition,
    ns::keys::conditions,
    ns::keys::confUrl,
    ns::keys::configInfo,
    ns::keys::config_info,
    ns::keys::confirmedInfos,
    ns::keys::connectIndex,
    ns::keys::connectInfo,
    ns::keys::connectStatus,
    ns::keys::connected,
    ns::keys::connectedIndex,
    ns::keys::constraintId,
    ns::keys::constraintSource,
    ns::keys::constraints,
    ns::keys::contact,
    ns::keys::containerId,
    ns::keys::content,
    ns::keys::contents,
    ns::keys::corn,
    ns::keys::cornerRadius,
    ns::keys::countType,
    ns::keys::country,
    ns::keys::countryCode,
    ns::keys::county,
    ns::keys::createdDate,
    ns::keys::credentials,
    ns::keys::criticalSize,
    ns::keys::cron,
    ns::keys::currentSourceOutMode,
    ns::keys::currentTime,
    ns::keys::current_status_info,
    ns::keys::dFileNames,
    ns::keys::data,
    ns::keys::dataRoaming,
    ns::keys::dataSource,
    ns::keys::date,
    ns::keys::default_approve,
    ns::keys::demo,
    ns::keys::description,
    ns::keys::devLang,
    ns::keys::deviceIdentifier,
    ns::keys::deviceIndex,
    ns::keys::deviceType,
    ns::keys::deviceWorkState,
    ns::keys::deviceWorkStatus,
    ns::keys::dhcp,
    ns::keys::dir,
    ns::keys::directoryInfos,
    ns::keys::directoryUrl,
    ns::keys::displayDevice,
    ns::keys::displayMode,
    ns::keys::displayRatio,
    ns::keys::displayStyle,
    ns::keys::dns,
    ns::keys::downLoadDirectoryPath,
    ns::keys::downloadAddress,
    ns::keys::duration,
    ns::keys::effects,
    ns::keys::email,
    ns::keys::emailCode,
    ns::keys::emailOrphone,
    ns::keys::en,
    ns::keys::enable,
    ns::keys::enable4G,
    ns::keys::encrypt,
    ns::keys::end,
    ns::keys::endTime,
    ns::keys::endTransferProgramInfo,
    ns::keys::endType,
    ns::keys::endValue,
    ns::keys::environmentBrightness,
    ns::keys::environmentalMonitoring,
    ns::keys::errmsg,
    ns::keys::errorCode,
    ns::keys::errorDescription,
    ns::keys::errorDiscription,
    ns::keys::es,
    ns::keys::ethernets,
    ns::keys::executionType,
    ns::keys::exist,
    ns::keys::existed,
    ns::keys::expire,
    ns::keys::expireTime,
    ns::keys::failReasonCode,
    ns::keys::family,
    ns::keys::familyName,
    ns::keys::fansMonitorInfoCollection,
    ns::keys::fieldRate,
    ns::keys::file,
    ns::keys::fileInfo,
    ns::keys::fileInfos,
    ns::keys::fileName,
    ns::keys::filePath,
    ns::keys::fileType,
    ns::keys::files,
    ns::keys::firmwareInfo,
    ns::keys::firstName,
    ns::keys::flag,
    ns::keys::flashIndex,
    ns::keys::font,
    ns::keys::fontPath,
    ns::keys::fonts,
    ns::keys::foregroundColor,
    ns::keys::fpga,
    ns::keys::fr,
    ns::keys::frequency,
    ns::keys::ftpPort,
    ns::keys::functionId,
    ns::keys::functionStorage,
    ns::keys::gateWay,
    ns::keys::gender,
    ns::keys::generalUrl,
    ns::keys::getLoraInfo,
    ns::keys::getMobileInfo,
    ns::keys::getSensorInfo,
    ns::keys::gmt,
    ns::keys::gps,
    ns::keys::groupId,
    ns::keys::guid,
    ns::keys::hasPassWord,
    ns::keys::headTailSpacing,
    ns::keys::height,
    ns::keys::horizontalAlignment,
    ns::keys::host,
    ns::keys::hostIp,
    ns::keys::hostName,
    ns::keys::hourHand,
    ns::keys::hourScale,
    ns::keys::http_code,
    ns::keys::humidity,
    ns::keys::iconName,
    ns::keys::iconPath,
    ns::keys::id,
    ns::keys::identifier,
    ns::keys::identifierList,
    ns::keys::ignoreTime,
    ns::keys::inAnimation,
    ns::keys::index,
    ns::keys::info,
    ns::keys::insertPlay,
    ns::keys::installedPackageVersions,
    ns::keys::ip,
    ns::keys::ipAddress,
    ns::keys::ipEnd,
    ns::keys::ipStart,
    ns::keys::isAdmin,
    ns::keys::isAdministrator,
    ns::keys::isBind,
    ns::keys::isBolTredial,
    ns::keys::isCableOK,
    ns::keys::isDisplayMilliseconds,
    ns::keys::isDoorOpen,
    ns::keys::isDownloadSuccess,
    ns::keys::isExist,
    ns::keys::isHeadTail,
    ns::keys::isLocal,
    ns::keys::isMainPort,
    ns::keys::isNewCumora,
    ns::keys::isOnline,
    ns::keys::isReconnect,
    ns::keys::isScale,
    ns::keys::isShowInOneLine,
    ns::keys::isShowUnit,
    ns::keys::isSupportCompleteCron,
    ns::keys::isSupportMd5Checkout,
    ns::keys::isSupportSpecialEffects,
    ns::keys::isSystemTpl,
    ns::keys::isTextSync,
    ns::keys::isTimeOffsetEnable,
    ns::keys::isUnderline,
    ns::keys::isUpdate,
    ns::keys::isUpgradeAppAfterOS,
    ns::keys::isUpgradeSensorProgram,
    ns::keys::isUseDayLightTime,
    ns::keys::isUseDayLightTimeData,
    ns::keys::isUsed,
    ns::keys::isUserDefined,
    ns::keys::is_system,
    ns::keys::islocal,
    ns::keys::itemCount,
    ns::keys::itemSource,
    ns::keys::items,
    ns::keys::itemsSource,
    ns::keys::jobUrl,
    ns::keys::jp,
    ns::keys::key,
    ns::keys::kp,
    ns::keys::kr,
    ns::keys::label,
    ns::keys::lang,
    ns::keys::language,
    ns::keys::layerId,
    ns::keys::layout,
    ns::keys::layoutStyles,
    ns::keys::left,
    ns::keys::letterSpacing,
    ns::keys::level,
    ns::keys::lineSpacing,
    ns::keys::lines,
    ns::keys::litePlayerRegister,
    ns::keys::local,
    ns::keys::localFontPath,
    ns::keys::localPath,
    ns::keys::logList,
    ns::keys::logid,
    ns::keys::loginType,
    ns::keys::logined,
    ns::keys::loginedUsernames,
    ns::keys::lora,
    ns::keys::mEndTimeMillis,
    ns::keys::mRemainTime,
    ns::keys::mStartTimeMillis,
    ns::keys::m_curBytes,
    ns::keys::m_totalBytes,
    ns::keys::mac,
    ns::keys::mail,
    ns::keys::mainVersion,
    ns::keys::mask,
    ns::keys::mcc,
    ns::keys::md5,
    ns::keys::mediaList,
    ns::keys::mediasPath,
    ns::keys::metadata,
    ns::keys::mid,
    ns::keys::minuteHand,
    ns::keys::minuteScale,
    ns::keys::mmsc,
    ns::keys::mmsport,
    ns::keys::mmsproxy,
    ns::keys::mnc,
    ns::keys::mobileData,
    ns::keys::mobileNetState,
    ns::keys::mode,
    ns::keys::modeInfo,
    ns::keys::model,
    ns::keys::modelData,
    ns::keys::modelId,
    ns::keys::modelNum,
    ns::keys::moduleMonitorInfoCollection,
    ns::keys::monitorCardMonitorInfo,
    ns::keys::mosaicHeight,
    ns::keys::mosaicNum,
    ns::keys::mosaicWidth,
    ns::keys::name,
    ns::keys::netType,
    ns::keys::netWorkInfo,
    ns::keys::networkConfigs,
    ns::keys::networkType,
    ns::keys::newPassword,
    ns::keys::newPath,
    ns::keys::newServer,
    ns::keys::node,
    ns::keys::nodeServerAddress,
    ns::keys::nodeServerId,
    ns::keys::nodeServerListData,
    ns::keys::nodeServerName,
    ns::keys::ntp,
    ns::keys::number,
    ns::keys::offSetInfo,
    ns::keys::offsetX,
    ns::keys::offsetY,
    ns::keys::oid,
    ns::keys::oldPath,
    ns::keys::oldServer,
    ns::keys::onSuccess,
    ns::keys::onlineUpdatePackageInfos,
    ns::keys::operate,
    ns::keys::opticalFailureInfo,
    ns::keys::order,
    ns::keys::orderId,
    ns::keys::orderNum,
    ns::keys::orders,
    ns::keys::originalBorderSource,
    ns::keys::originalDataSource,
    ns::keys::ossKey,
    ns::keys::outAnimation,
    ns::keys::outPutPath,
    ns::keys::outputDestination,
    ns::keys::packageInfo,
    ns::keys::packageName,
    ns::keys::packageType,
    ns::keys::packages,
    ns::keys::packetType,
    ns::keys::page,
    ns::keys::pageID,
    ns::keys::pageId,
    ns::keys::pageIndex,
    ns::keys::pageInfo,
    ns::keys::pageSize,
    ns::keys::pageSwitchAttributes,
    ns::keys::paragraphs,
    ns::keys::parentID,
    ns::keys::password,
    ns::keys::path,
    ns::keys::paths,
    ns::keys::period,
    ns::keys::persistent,
    ns::keys::phone,
    ns::keys::phoneCode,
    ns::keys::phoneCountryCode,
    ns::keys::phoneNumber,
    ns::keys::pickCount,
    ns::keys::pickPolicy,
    ns::keys::pickType,
    ns::keys::pickers,
    ns::keys::pictureName,
    ns::keys::pictureType,
    ns::keys::planListUrl,
    ns::keys::planUrl,
    ns::keys::platform,
    ns::keys::platformSystem,
    ns::keys::playImmediately,
    ns::keys::playPolicy,
    ns::keys::playRelations,
    ns::keys::playSolutionSource,
    ns::keys::playSolutions,
    ns::keys::playerId,
    ns::keys::playerIdentifier,
    ns::keys::playerInfo,
    ns::keys::playerList,
    ns::keys::playerListReturnData,
    ns::keys::playerListReturnPlayerList,
    ns::keys::playerName,
    ns::keys::playerType,
    ns::keys::playlistId,
    ns::keys::playlistSource,
    ns::keys::playlists,
    ns::keys::plural,
    ns::keys::policy,
    ns::keys::port,
    ns::keys::portConfig,
    ns::keys::portIndex,
    ns::keys::portNO,
    ns::keys::portNumber,
    ns::keys::power,
    ns::keys::powerIndex,
    ns::keys::powerMonitorInfoCollection,
    ns::keys::previewUnit,
    ns::keys::previewValue,
    ns::keys::priority,
    ns::keys::privacy,
    ns::keys::productInfo,
    ns::keys::productModel,
    ns::keys::productName,
    ns::keys::productType,
    ns::keys::productTypeUnique,
    ns::keys::productUnique,
    ns::keys::productVersion,
    ns::keys::program,
    ns::keys::programID,
    ns::keys::programInfos,
    ns::keys::programList,
    ns::keys::programName,
    ns::keys::programPath,
    ns::keys::proportion,
    ns::keys::protocol,
    ns::keys::protocolType,
    ns::keys::providerName,
    ns::keys::province,
    ns::keys::proxy,
    ns::keys::pubTime,
    ns::keys::pubTimeEnable,
    ns::keys::random,
    ns::keys::ratio,
    ns::keys::reSetInfo,
    ns::keys::reason,
    ns::keys::rebootInfo,
    ns::keys::receiveCardMonitorInfo,
    ns::keys::receiveCardRegionInfo,
    ns::keys::receiveCardinfo,
    ns::keys::receivers,
    ns::keys::redialInterval,
    ns::keys::redialNumber,
    ns::keys::refreshPeriod,
    ns::keys::registerAddress,
    ns::keys::registerType,
    ns::keys::regular,
    ns::keys::regularContents,
    ns::keys::regularNew,
    ns::keys::regulation,
    ns::keys::relations,
    ns::keys::relayPolicyTask,
    ns::keys::relayStatus,
    ns::keys::remainDuration,
    ns::keys::remark,
    ns::keys::rememberPwd,
    ns::keys::remotePath,
    ns::keys::remotePathsAndFileNames,
    ns::keys::repeatCount,
    ns::keys::requestInfo,
    ns::keys::reserveSize,
    ns::keys::resolutionInfo,
    ns::keys::resolutionValue,
    ns::keys::resources,
    ns::keys::responseTime,
    ns::keys::result,
    ns::keys::rid,
    ns::keys::roamingProtocol,
    ns::keys::role,
    ns::keys::rotation,
    ns::keys::rotationValue,
    ns::keys::rowIndex,
    ns::keys::rowIndexInScreen,
    ns::keys::rules,
    ns::keys::scanInfos,
    ns::keys::sceneItems,
    ns::keys::scheduleConstraints,
    ns::keys::scope,
    ns::keys::scopeId,
    ns::keys::screenAttribute,
    ns::keys::screenAttributes,
    ns::keys::screenBrightness,
    ns::keys::screenBrightnessInfo,
    ns::keys::screenLogFileName,
    ns::keys::screenLogFileSize,
    ns::keys::screenLogTime,
    ns::keys::screenLogUrl,
    ns::keys::screenMonitorData,
    ns::keys::screenMosaicInfo,
    ns::keys::screenSource,
    ns::keys::scroll,
    ns::keys::scrollAttributes,
    ns::keys::sdkVersion,
    ns::keys::secondHand,
    ns::keys::security,
    ns::keys::segmentConfig,
    ns::keys::segments,
    ns::keys::segs,
    ns::keys::sendProgramFilePaths,
    ns::keys::sendTarget,
    ns::keys::sendTempType,
    ns::keys::sendType,
    ns::keys::senderIndex,
    ns::keys::sensorId,
    ns::keys::sensorInfos,
    ns::keys::server,
    ns::keys::serverInfo,
    ns::keys::serverNodes,
    ns::keys::serverPlayerName,
    ns::keys::serviceName,
    ns::keys::sessionID,
    ns::keys::sessionTime,
    ns::keys::sessionTimeout,
    ns::keys::setInfo,
    ns::keys::shadowColor,
    ns::keys::shadowDy,
    ns::keys::shadowEnable,
    ns::keys::shape,
    ns::keys::sharedSecretKey,
    ns::keys::sign,
    ns::keys::signature,
    ns::keys::singleLine,
    ns::keys::singular,
    ns::keys::size,
    ns::keys::smoke,
    ns::keys::sn,
    ns::keys::socketCableMonitorInfoList,
    ns::keys::softwareName,
    ns::keys::softwareVersion,
    ns::keys::solidText,
    ns::keys::solutions,
    ns::keys::source,
    ns::keys::speed,
    ns::keys::speedByPixelEnable,
    ns::keys::src,
    ns::keys::ssid,
    ns::keys::start,
    ns::keys::startAfterInstall,
    ns::keys::startPlayAfterTransferred,
    ns::keys::startTime,
    ns::keys::startupAfterBoot,
    ns::keys::startupAfterInstalled,
    ns::keys::state,
    ns::keys::status,
    ns::keys::statusCode,
    ns::keys::stream_media_protocol_type,
    ns::keys::stream_media_type,
    ns::keys::strokeEnable,
    ns::keys::strokeWidth,
    ns::keys::style,
    ns::keys::styleForPlenta,
    ns::keys::subType,
    ns::keys::subtabId,
    ns::keys::suffix,
    ns::keys::suffixTemplates,
    ns::keys::supportFonts,
    ns::keys::supportLoraInfo,
    ns::keys::supportedPlatforms,
    ns::keys::supportedProducts,
    ns::keys::syssetFtpPort,
    ns::keys::syssetTcpPort,
    ns::keys::tag,
    ns::keys::target,
    ns::keys::targetDateTime,
    ns::keys::taskAction,
    ns::keys::taskArray,
    ns::keys::taskId,
    ns::keys::taskInfo,
    ns::keys::tasks,
    ns::keys::tcpPort,
    ns::keys::temperatureCompensation,
    ns::keys::temperatureUnit,
    ns::keys::templates,
    ns::keys::temprature,
    ns::keys::terminalInfo,
    ns::keys::terminalState,
    ns::keys::text,
    ns::keys::textAttributes,
    ns::keys::textColor,
    ns::keys::texture,
    ns::keys::thumbnailUrl,
    ns::keys::time,
    ns::keys::timeEnable,
    ns::keys::timeOffsetValue,
    ns::keys::timeStamp,
    ns::keys::timeZone,
    ns::keys::timeZoneInfo,
    ns::keys::timeZoneListData,
    ns::keys::title,
    ns::keys::titleEnable,
    ns::keys::token,
    ns::keys::top,
    ns::keys::totalSize,
    ns::keys::tplID,
    ns::keys::traffics,
    ns::keys::transSpeed,
    ns::keys::transferProgram,
    ns::keys::trigger,
    ns::keys::turn,
    ns::keys::type,
    ns::keys::types,
    ns::keys::uName,
    ns::keys::uid,
    ns::keys::unit,
    ns::keys::unitTextAttributes,
    ns::keys::units,
    ns::keys::updatePeriod,
    ns::keys::updatePowerIndexStates,
    ns::keys::updateType,
    ns::keys::upgradeDescription,
    ns::keys::upgradeFilePath,
    ns::keys::uploadMediaUrl,
    ns::keys::uploadOssInfo,
    ns::keys::uploadUrl,
    ns::keys::uri,
    ns::keys::url,
    ns::keys::user,
    ns::keys::userInfo,
    ns::keys::userLang,
    ns::keys::userType,
    ns::keys::username,
    ns::keys::utcTimeMillis,
    ns::keys::uuid,
    ns::keys::validation,
    ns::keys::validition,
    ns::keys::value,
    ns::keys::valueTextAttributes,
    ns::keys::vendor,
    ns::keys::vendorAliasName,
    ns::keys::verifyCode,
    ns::keys::verifyInfo,
    ns::keys::version,
    ns::keys::versionCode,
    ns::keys::versionName,
    ns::keys::verticalAlignment,
    ns::keys::videdSourceInfo,
    ns::keys::videoMode,
    ns::keys::videoSource,
    ns::keys::videoSwitch,
    ns::keys::voltage,
    ns::keys::volume,
    ns::keys::volumeEnable,
    ns::keys::volumeInfo,
    ns::keys::vpnAddress,
    ns::keys::vpnInfo,
    ns::keys::vpnName,
    ns::keys::vpnType,
    ns::keys::weatherSource,
    ns::keys::weekTemplates,
    ns::keys::wid,
    ns::keys::widget,
    ns::keys::widgetContainerID,
    ns::keys::widgetContainerId,
    ns::keys::widgetContainers,
    ns::keys::widgetGroups,
    ns::keys::widgetID,
    ns::keys::widgetMediaType,
    ns::keys::widgets,
    ns::keys::width,
    ns::keys::winInfo,
    ns::keys::windSpeedUnit,
    ns::keys::windType,
    ns::keys::window,
    ns::keys::windows,
    ns::keys::workGroupName,
    ns::keys::workState,
    ns::keys::workTime,
    ns::keys::workgroup,
    ns::keys::workingDirectory,
    ns::keys::x,
    ns::keys::xCount,
    ns::keys::xInPort,
    ns::keys::xOffset,
    ns::keys::y,
    ns::keys::yCount,
    ns::keys::yInPort,
    ns::keys::yOffset,
    ns::keys::zOrder,
    ns::keys::zero,
    ns::keys::zhCn,
    ns::keys::zindex,
    ns::keys::zipFileContents,
    ns::keys::zipFilePaths,
    ns::keys::zipUrl,
    ns::keys::zone,
};

// Extracts the key texts from the published list, in the order they stand there. For the opening
// "`AP`, `APIName`, `APN`" the result starts with AP, APIName, APN; the commas, the spaces and the
// closing full stop lie outside the backticks and are passed over. The list is parsed anew on each
// call, and the caller gets a vector of its own.
std::vector<std::string> publishedKeys()
{
    std::vector<std::string> keys;
    // The text needs a named string that outlives the loop: the regex iterator keeps positions
    // into it and does not copy it, so iterating over a temporary string would leave those
    // positions dangling.
    const std::string text = kPublishedKeys;
    // Group 1 takes everything up to the next backtick and leaves the ticks themselves out.
    // Excluding the backtick from the group stops one match from running across several keys.
    // Ticks are paired from left to right, so a single missing one would shift the pairing and
    // make later matches capture the ", " between keys. The regex object must also live as long as
    // the iterators, which refer to it.
    const std::regex quoted("`([^`]*)`");
    // The default-constructed iterator is the end mark. Each increment searches on from the end of
    // the previous match, so the keys come out in list order, which the position-by-position
    // comparison depends on. Element 0 of a match would be the text with its backticks; element 1
    // is the bare key, and storing it as a string copies the characters, so the result does not
    // depend on the local text after the return.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted);
         it != std::sregex_iterator(); ++it)
        keys.push_back((*it)[1]);
    return keys;
}

} // namespace

// Ties each constant to the published key at the same position, then checks that the list itself
// is strictly sorted. Since the texts agree pairwise and the list has no repeats, a passing run
// also means that no two constants in the array share a text.
TEST(RecordKeys, EveryConstantMatchesThePublishedListTextForText)
{
    // The parsed list is kept for the whole test, as both loops and both size checks use it.
    const auto keys = publishedKeys();
    // The fixed count catches a list that was cut short or parsed wrongly, which the comparison of
    // sizes below would miss if both arrays had lost the same key. It has to change together with
    // the list: one more key makes it 786.
    ASSERT_EQ(keys.size(), 785u);
    // The array's total size divided by the size of one pointer gives the number of constants.
    // This must be an ASSERT, which leaves the test on failure: the loop below uses one index for
    // both sequences, and with fewer constants than keys it would read past the end of the array.
    ASSERT_EQ(sizeof(kConstants) / sizeof(kConstants[0]), keys.size());
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong position. The
    // index in the message helps to tell the causes apart: one changed text gives a single
    // failure, whereas two neighbours in swapped order give two failures in a row. The constant is
    // turned into a string so that characters are compared and not addresses.
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(std::string(kConstants[i]), keys[i]) << "at position " << i;
    // Starts at 1 because each key is compared with the one before it, which makes 784 comparisons
    // for 785 keys. The order is by byte value, not alphabetical: capitals come before the
    // underscore and the underscore before small letters, so configInfo precedes config_info, and
    // m_totalBytes precedes mac. A shorter text comes before a longer one that begins with it, as
    // APN before APNs. The comparison is strict, so a repeated key fails too.
    for (std::size_t i = 1; i < keys.size(); ++i)
        EXPECT_LT(keys[i - 1], keys[i]) << "byte order and no repeats";
}

// Sets easily confused constants beside their literal texts, so that a mix-up is reported by name
// and not by a position in the long table. The closing size check expects 3 for "sn": two letters
// and the terminating zero. It holds because the constant is a char array whose size the compiler
// knows; a plain pointer would report the size of a pointer instead.
TEST(RecordKeys, KeysThatDifferOnlyByALetterStayApart)
{
    // EXPECT_STREQ compares the characters up to the terminating zero and respects letter case.
    // EXPECT_EQ on two char arrays would compare their addresses, which says nothing about the
    // text.
    EXPECT_STREQ(ns::keys::APN, "APN");
    // Differs from the key above by its final s. In the sorted table the two are neighbours, so
    // exchanging them is an easy slip when the list is edited.
    EXPECT_STREQ(ns::keys::APNs, "APNs");
    // Same letters as APN but with small p and n. JSON object keys are case-sensitive, so a lookup
    // with one of these does not find the other.
    EXPECT_STREQ(ns::keys::Apn, "Apn");
    // The list also holds "validation" as a key of its own, so the two spellings are separate keys
    // and neither can stand in for the other.
    EXPECT_STREQ(ns::keys::validition, "validition");
    // Both "corn" and "cron" are in the list. They have the same four letters in a different
    // order, so a swap of the constants compiles without complaint and would show up as a missing
    // or wrong key in the JSON.
    EXPECT_STREQ(ns::keys::corn, "corn");
    // "errorDescription" exists next to this key, one letter apart. Code that reads one of them
    // does not see a value stored under the other.
    EXPECT_STREQ(ns::keys::errorDiscription, "errorDiscription");
    // The spelling is part of the published key. Changing a letter of the text would name a
    // different key, even if the constant were renamed along with it.
    EXPECT_STREQ(ns::keys::canTranster, "canTranster");
    // The list has "Temperature" with a capital T as well, and that is a separate key. This one is
    // kept with the exact letters it has in the list.
    EXPECT_STREQ(ns::keys::temprature, "temprature");
    // Close to "videoSource" and "VideoSource", which the list holds too. The published text has a
    // d where those two have an o.
    EXPECT_STREQ(ns::keys::videdSourceInfo, "videdSourceInfo");
    // Here the identifier and the text differ: a hyphen cannot be part of a C++ name, so the
    // constant is called zhCn while the key keeps its hyphen. Deriving the key text from the
    // constant's name would give the wrong result in this case.
    EXPECT_STREQ(ns::keys::zhCn, "zh-cn");
    // The underscore and the capital B belong to the key text, although the name looks like a C++
    // member name.
    EXPECT_STREQ(ns::keys::m_totalBytes, "m_totalBytes");
    // Usable where a compile-time text is needed.
    static_assert(sizeof(ns::keys::sn) == 3);
}

// Pins the shared words as literal texts. Hosts may store or send them, so a changed letter would
// alter behaviour without any compile error; this test makes such a change visible.
TEST(HeaderConstants, Texts)
{
    // The whole text counts, including the hash sign and the capital letters: "#ff383838" would
    // fail this check even where a colour parser took both forms as equal.
    EXPECT_STREQ(ns::DARK_GRAY_COLOR, "#FF383838");
    // Shares its first three characters with the colour above and differs in the six digits after
    // them, so an exchange of the two constants is caught by this pair of checks.
    EXPECT_STREQ(ns::GRAY_COLOR, "#FF454545");
    // The three state words are plain capitals without the STATE_ prefix of their constants, so
    // the text cannot be taken from the constant's full name.
    EXPECT_STREQ(ns::STATE_NORMAL, "NORMAL");
    EXPECT_STREQ(ns::STATE_PAUSE, "PAUSE");
    EXPECT_STREQ(ns::STATE_STOP, "STOP");
    // As with the states, the EXECUTION_ prefix belongs to the constant and not to the text.
    EXPECT_STREQ(ns::EXECUTION_DELAYED, "DELAYED");
    // The word is the adverb, with LY at the end. Reboot requests are compared with this text, so
    // a shortened form such as "IMMEDIATE" would no longer match what a host sends.
    EXPECT_STREQ(ns::EXECUTION_IMMEDIATELY, "IMMEDIATELY");
    // Completes the set of execution words. The three texts differ from one another, so exchanging
    // any two of the constants fails here.
    EXPECT_STREQ(ns::EXECUTION_TIMING, "TIMING");
}
