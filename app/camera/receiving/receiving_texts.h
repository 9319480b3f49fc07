// String-table ids of the receiving, batch and time-lapse dialog.
#pragma once

namespace receiving_ids {

constexpr unsigned kCaptionBatch = 9616;
constexpr unsigned kCaptionTimeLapse = 12400;
constexpr unsigned kExplainBatch = 12401;
constexpr unsigned kExplainTimeLapse = 12402;
constexpr unsigned kExplainTimeLapseBatch = 12403;
constexpr unsigned kStopBatch = 12404;
constexpr unsigned kBatchComplete = 12405;
constexpr unsigned kStopShooting = 12406;
constexpr unsigned kShootingComplete = 12407;
constexpr unsigned kLabelSource = 12408;
constexpr unsigned kLabelEnhancements = 12409;
constexpr unsigned kLabelLoaded = 12410;
constexpr unsigned kLabelSaved = 12411;
constexpr unsigned kLabelFilesSaved = 12412;
constexpr unsigned kLabelNextShot = 12413;
constexpr unsigned kLabelShots = 12414;
constexpr unsigned kSourceCamera = 12415;
constexpr unsigned kSaveUnmodified = 12416;
constexpr unsigned kApplyCurrent = 12417;
constexpr unsigned kCountOf = 12418;
constexpr unsigned kNoResources = 12419;
constexpr unsigned kShotFailed = 12420;
constexpr unsigned kErrorsOccurred = 12421;
constexpr unsigned kNotCameraFile = 12422;
constexpr unsigned kCancelled = 12423;
constexpr unsigned kElapsed = 12424;
constexpr unsigned kAutofocusWarning = 12425;
constexpr unsigned kWouldReplaceSource = 12426;
constexpr unsigned kAlreadyWritten = 12427;
constexpr unsigned kNoOutputName = 12428;
constexpr unsigned kNotDeleted = 12429;
constexpr unsigned kDeleteFailed = 12430;
constexpr unsigned kSettingsNotWritten = 12431;
// The same because the temporary folder's disk is full.
constexpr unsigned kSettingsDiskFull = 12455;
constexpr unsigned kSettingsNotRead = 12448;
// A time-lapse shot whose settings could not be applied, kept as delivered.
constexpr unsigned kSettingsNotReadKept = 12449;
constexpr unsigned kSettingsNotWrittenKept = 12450;
constexpr unsigned kNotDevelopedKept = 12451;
// The same on a full disk; the run stops.
constexpr unsigned kDiskFullKept = 12453;
constexpr unsigned kSettingsDiskFullKept = 12454;
// A folder batch's source whose own profile could not be used.
constexpr unsigned kProfileNotUsed = 12452;
// A folder batch's source of a colour type that is not developed.
constexpr unsigned kCmykNotDeveloped = 12456;
constexpr unsigned kGrayNotDeveloped = 12457;
constexpr unsigned kColorsNotDeveloped = 12458;
constexpr unsigned kPaletteNotDeveloped = 12459;
constexpr unsigned kAlphaNotDeveloped = 12460;
// A folder batch's source whose samples are not unsigned integers.
constexpr unsigned kFloatNotDeveloped = 12461;
constexpr unsigned kSignedNotDeveloped = 12462;
constexpr unsigned kSamplesNotDeveloped = 12463;
// A folder batch's TIFF source whose full-size image its directories do not tell.
constexpr unsigned kSeveralFullSize = 12480;
constexpr unsigned kNoFullSize = 12481;
constexpr unsigned kSeveralAlike = 12482;
// A folder batch's source holding a mosaic that is not the camera's raw.
constexpr unsigned kMosaicNotDeveloped = 12490;
// A folder batch's source that would give an XQV the program refuses to load.
constexpr unsigned kNotCameraXqv = 12491;
// A JPEG refused for damaged data: the batch's line, the time lapse's (kept
// as delivered), and the damage of each kind (eight ids from the first).
constexpr unsigned kJpegDamaged = 12500;
constexpr unsigned kJpegDamagedKept = 12501;
constexpr unsigned kJpegDamageBadCode = 12502;
// The timed exposure dialog (12432 and 12433 are its controls).
constexpr unsigned kProcessAndSave = 12434;
constexpr unsigned kAutofocusEachShot = 12435;
constexpr unsigned kKeepShooting = 12436;
constexpr unsigned kShotsLabel = 12437;
constexpr unsigned kDelayLabel = 12438;
constexpr unsigned kHours = 12439;
constexpr unsigned kMinutes = 12440;
constexpr unsigned kSeconds = 12441;
constexpr unsigned kNext = 12442;
constexpr unsigned kStart = 12443;
constexpr unsigned kNoRoom = 12444;
constexpr unsigned kRoomForOne = 12445;
constexpr unsigned kRoomForFewer = 12446;
constexpr unsigned kShutterWarning = 12447;
constexpr unsigned kAutofocusError = 9985;
constexpr unsigned kWriteError = 9986;
constexpr unsigned kDiskFull = 9987;
constexpr unsigned kCameraError = 9988;
constexpr unsigned kMemoryError = 9989;
constexpr unsigned kLoadError = 9994;
constexpr unsigned kCatalogueError = 9997;
constexpr unsigned kProcessingImage = 10024;

}  // namespace receiving_ids
