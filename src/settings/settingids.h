/*
 * Gives names to setting ids that are passed to Settings reads and writes, which turn them into
 * element paths through SettingKeyTable. The numbers must agree with the rows of that table,
 * because an id without a row reads as empty text and is ignored on writing. Families keyed by a
 * user, group or number also need the text parameter.
 */
#pragma once

// Names for the setting ids the code reads by hand; the key table holds the paths and defaults.
namespace SettingId {
inline constexpr int Maximized = 120;
inline constexpr int ModeMessagesHere = 1002; // Busy 1003, Away 1004; keyed by number 0 to 14
inline constexpr int BoardMessage = 1007;
inline constexpr int BoardMessageDate = 1008;
inline constexpr int OldMode = 1010;
inline constexpr int OldModeMessage = 1011;
inline constexpr int NickOptions = 1100;
inline constexpr int DefaultNick = 1101;
inline constexpr int NickList = 1102;
inline constexpr int OpenChat = 1104;
inline constexpr int ShowInTaskbar = 1105;
inline constexpr int RefreshTime = 1107;
inline constexpr int DefaultGroup = 1111;
inline constexpr int DisableMain = 1115;
inline constexpr int BalloonTime = 1405;
inline constexpr int RememberMode = 1801;
inline constexpr int IgnoreAll = 1006;
inline constexpr int MessageBoardEnabled = 119;
// Events run from 1 to 14, so event 3 is id 1502 here and 1522 in the balloon family.
inline constexpr int SystemMessageShow1 = 1500;   // + event - 1
inline constexpr int SystemMessageBalloon1 = 1520; // + event - 1
inline constexpr int EnableBalloons = 1540;
inline constexpr int FilterUsers = 1600;
inline constexpr int FilterIps = 1601;
inline constexpr int FilterWords = 1602;
// Places run from 1 to 5, ending at id 1614.
inline constexpr int FilterActive1 = 1610; // + place - 1
inline constexpr int LogsDir = 1700;
inline constexpr int DownloadDir = 2000;
inline constexpr int UdpPort = 2400;
inline constexpr int TcpPort = 2401;
inline constexpr int BroadcastList = 2402;
inline constexpr int Binding = 2403;
inline constexpr int MulticastGroup = 2404;
inline constexpr int MulticastTtl = 2405;
inline constexpr int BroadcastKey = 2406;
inline constexpr int MulticastKey = 2407;
inline constexpr int ConnectionType = 2450;
// Keyed by user name; falls back to the current DefaultGroup.
inline constexpr int UserGroup = 3000;
inline constexpr int GroupExpanded = 3001;
// Direction 1 with key 2 is stored as 6.
inline constexpr int SortType = 112;      // 4 * direction + key
inline constexpr int SortTypeGroup = 113; // 1: groups descending
inline constexpr int IgnorePrivate = 1005;
inline constexpr int DisableNet = 1109;
} // namespace SettingId
