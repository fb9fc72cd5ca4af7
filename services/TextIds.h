// The name of every language text; services/LangIds.cpp holds each one's kind, meaning and
// English text, written with these names. The numbers are the language files' own and never
// change. scripts/check-names.py fails when a name and that table drift apart or a bare number
// stands in for a name anywhere else.
#pragma once

namespace txt
{
// Plain texts (KVXLanguage::GetString).
constexpr unsigned long kStartButton = 30006;
// Each group runs upward by number and no number occurs twice, so a name's place follows its
// number and not its subject. Keep that order when adding one: two names with the same number
// compile without complaint, and a sorted list is where the clash shows.
constexpr unsigned long kDestinationLabel = 30010;
constexpr unsigned long kDiscNameLabel = 30011;
constexpr unsigned long kFolderEntry = 30015;
constexpr unsigned long kImageEntry = 30016;
constexpr unsigned long kMenuLabel = 30017;
// 30018 to 30020 have no name here, and more gaps follow, such as 30031 to 30037. Code that
// counted from one id up to another would ask for numbers outside this list, so use the names one
// at a time.
constexpr unsigned long kMenuAddFiles = 30021;
constexpr unsigned long kMenuAddFolder = 30022;
constexpr unsigned long kMenuMoveUp = 30023;
constexpr unsigned long kMenuMoveDown = 30024;
constexpr unsigned long kMenuRemove = 30025;
constexpr unsigned long kMenuRemoveAll = 30026;
constexpr unsigned long kMenuSelectAll = 30027;
constexpr unsigned long kMenuInvert = 30028;
constexpr unsigned long kMenuCreateDvd = 30029;
// kPrefLanguage (30072) is an entry of its own, so a new wording for this one does not reach it.
constexpr unsigned long kMenuLanguage = 30030;
constexpr unsigned long kMenuHelp = 30038;
constexpr unsigned long kMenuFeedback = 30041;
constexpr unsigned long kMenuEdit = 30042;
constexpr unsigned long kMenuTitleBurn = 30043;
constexpr unsigned long kMenuTitleSettings = 30044;
constexpr unsigned long kMenuBurnImage = 30047;
constexpr unsigned long kMenuBurnFolder = 30048;
constexpr unsigned long kMenuTitleAdd = 30049;
constexpr unsigned long kColumnName = 30050;
constexpr unsigned long kColumnSize = 30051;
constexpr unsigned long kColumnFit = 30052;
constexpr unsigned long kColumnDuration = 30053;
constexpr unsigned long kColumnPath = 30054;
// The kMenuEditor names are easily confused with kMenuEdit (30042), and with each other:
// kMenuEditorTitleCaption is 30057 but kMenuEditorTitle is 30158. All are plain unsigned long, so
// a mix-up still compiles and simply asks for another text.
constexpr unsigned long kMenuEditorMusic = 30055;
constexpr unsigned long kMenuEditorPicture = 30056;
constexpr unsigned long kMenuEditorTitleCaption = 30057;
constexpr unsigned long kClipEditorDelete = 30066;
constexpr unsigned long kProgressClose = 30067;
constexpr unsigned long kPrefLanguage = 30072;
constexpr unsigned long kPrefTemp = 30074;
constexpr unsigned long kPrefDeleteTemp = 30075;
constexpr unsigned long kPrefFormat = 30076;
constexpr unsigned long kPrefAspect = 30077;
constexpr unsigned long kPrefResize = 30078;
constexpr unsigned long kPrefQuality = 30080;
constexpr unsigned long kPrefQualityHigh = 30081;
constexpr unsigned long kPrefQualityMedium = 30082;
constexpr unsigned long kPrefQualityLow = 30083;
constexpr unsigned long kPrefSkipMenu = 30084;
constexpr unsigned long kPrefAddChapter = 30085;
constexpr unsigned long kPrefEvery = 30086;
constexpr unsigned long kPrefMinutes = 30087;
constexpr unsigned long kPrefMiniature = 30088;
constexpr unsigned long kPrefDuration = 30089;
constexpr unsigned long kPrefSeconds = 30090;
constexpr unsigned long kCopyElapsed = 30091;
constexpr unsigned long kCopyReading = 30093;
constexpr unsigned long kCopyWriting = 30094;
constexpr unsigned long kCopyNextDisc = 30095;
// Sits between kCopyNextDisc and kCopyWorking because 30096 falls there. Its missing kCopy prefix
// shows that neighbours in number need not belong to one window.
constexpr unsigned long kFinish = 30096;
constexpr unsigned long kCopyWorking = 30097;
constexpr unsigned long kBurnFolderSource = 30098;
constexpr unsigned long kBurnLabelCaption = 30099;
constexpr unsigned long kBurnDriveCaption = 30100;
constexpr unsigned long kBurnFolderSize = 30102;
constexpr unsigned long kBurnFree = 30103;
constexpr unsigned long kBurnElapsed = 30104;
constexpr unsigned long kBurnImageSource = 30106;
constexpr unsigned long kEraseQuick = 30107;
constexpr unsigned long kBurnDone = 30109;
constexpr unsigned long kNoTitles = 30110;
constexpr unsigned long kChooseFolder = 30111;
constexpr unsigned long kUseExistingFolder = 30112;
constexpr unsigned long kReplaceImage = 30113;
constexpr unsigned long kRetry = 30114;
constexpr unsigned long kWaitCancel = 30115;
constexpr unsigned long kAskConfirm = 30116;
constexpr unsigned long kProgressNextDisc = 30117;
constexpr unsigned long kClipEditorClose = 30118;
constexpr unsigned long kAskStopBurn = 30119;
constexpr unsigned long kProgressWorking = 30120;
constexpr unsigned long kProgressDone = 30121;
constexpr unsigned long kProgressFailed = 30122;
constexpr unsigned long kProgressTime = 30123;
constexpr unsigned long kProgressBurnFirst = 30124;
constexpr unsigned long kProgressBurnMain = 30125;
constexpr unsigned long kProgressBurnLast = 30126;
constexpr unsigned long kOk = 30127;
// One of three ids with Cancel in the name; kWaitCancel is 30115 and kProgressCancel is 30164.
// Each is looked up by its own number, so changing the text of one leaves the other two as they
// were.
constexpr unsigned long kCancel = 30128;
constexpr unsigned long kFolderRefused = 30129;
constexpr unsigned long kFreeSpaceNeeded = 30130;
constexpr unsigned long kEditMenuButton = 30131;
constexpr unsigned long kEngineMenusTask = 30133;
constexpr unsigned long kEngineMenuPage = 30134;
constexpr unsigned long kEngineConvertTask = 30135;
constexpr unsigned long kEngineConvertTitle = 30136;
constexpr unsigned long kEngineSourceMissing = 30137;
constexpr unsigned long kEngineConvertFailed = 30138;
constexpr unsigned long kEngineFreeSpace = 30139;
constexpr unsigned long kEngineAuthoring = 30140;
constexpr unsigned long kMissingFile = 30142;
constexpr unsigned long kNotAddedHeading = 30143;
constexpr unsigned long kNoVideoTs = 30145;
constexpr unsigned long kTooManyTitles = 30146;
constexpr unsigned long kAskStopCreating = 30147;
constexpr unsigned long kNoTempFolder = 30149;
constexpr unsigned long kPrefGeneral = 30150;
constexpr unsigned long kPrefVideo = 30151;
constexpr unsigned long kPrefMenu = 30152;
// 30153 to 30156 hold two pairs, a kAsk and a kStatus id for Unusable and then for TooSmall. When
// the wording of one changes, look at its partner too, as nothing ties them together but the
// names.
constexpr unsigned long kAskUnusable = 30153;
constexpr unsigned long kStatusUnusable = 30154;
constexpr unsigned long kAskTooSmall = 30155;
constexpr unsigned long kStatusTooSmall = 30156;
constexpr unsigned long kAboutTitle = 30157;
constexpr unsigned long kMenuEditorTitle = 30158;
constexpr unsigned long kClipEditorTitle = 30159;
constexpr unsigned long kBurnFolderTitle = 30160;
constexpr unsigned long kBurnImageTitle = 30161;
constexpr unsigned long kProgressCancel = 30164;
constexpr unsigned long kAskRetryBurn = 30165;
constexpr unsigned long kMenuEditorTemplates = 30166;
constexpr unsigned long kAskNoDisc = 30167;
constexpr unsigned long kProgressImageStage = 30168;
constexpr unsigned long kProgressStepDone = 30169;
constexpr unsigned long kProgressTaskDone = 30170;
constexpr unsigned long kNoDestination = 30171;
constexpr unsigned long kAfterDoneAnnounce1 = 30172;
constexpr unsigned long kAfterDoneAnnounce2 = 30173;
constexpr unsigned long kAfterDoneSecondsLeft = 30174;
constexpr unsigned long kAskDualLayer = 30175;
constexpr unsigned long kIgnore = 30176;
constexpr unsigned long kBurnImageSize = 30177;
// The numbers jump from 30177 to 30190. An unnamed number in that gap is not thereby free: the
// language files own the numbering, so look there before giving it a name.
constexpr unsigned long kEngineConvertNoRoom = 30190;
constexpr unsigned long kEngineDvdNoRoom = 30191;

// Menu texts (KVXLanguage::GetSubMenuItem).
constexpr unsigned long kMenuBarEdit = 28671;
// The compiler cannot tell the groups apart, since every id has the same type. kMenuBarBurn
// (28673) needs GetSubMenuItem while the similar kMenuTitleBurn (30043) needs GetString, so the
// caller must pair each id with its group's lookup.
constexpr unsigned long kMenuBarAdd = 28672;
constexpr unsigned long kMenuBarBurn = 28673;
constexpr unsigned long kMenuBarHelp = 28674;
constexpr unsigned long kMenuBarSettings = 28675;

// Dialog texts (KVXLanguage::GetDialogString).
constexpr unsigned long kWaitTitle = 0x860000;
// The dialog ids share the upper part 0x860000, which decimal would hide: 0x860410 is 8782864.
// They need more than 16 bits. Kept in a 16-bit type this one would shrink to 0x0410, whereas the
// plain and menu ids, all below 65536, would come through unchanged.
constexpr unsigned long kWaitDiscNeeded = 0x860410;
constexpr unsigned long kWaitDiscInDrive = 0x860412;
constexpr unsigned long kWaitSpaceNeeded = 0x860414;
constexpr unsigned long kWaitSpaceLeft = 0x860416;
constexpr unsigned long kWaitChecking = 0x860418;
// Eight above kWaitChecking, not two: the digits are hexadecimal, so the steps of two from
// 0x860410 stop at 0x860418 and 0x86041a to 0x86041e are passed over.
constexpr unsigned long kWaitText = 0x860420;

} // namespace txt
