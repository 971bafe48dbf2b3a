#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/protocol/device_requests.h"
#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/pushes.h"
#include "console/session/session.h"

namespace sn::console {

// The line grid and the device panels as the session holds them, and every change the
// pushes and the page's commands make to them. Pure functions: the pages call them on the
// GUI thread and repaint from the session afterwards.

enum class Family { kUnknown, kVa, kVb, kVc };

// From the serial's ninth character.
Family FamilyOf(std::string_view serial);
// Lines per recorder: 30 VA, 4 VB, 8 VC (0 unknown).
int RowsOf(Family family);
// The picture height less one: where the next panel starts, 20 pixels per grid row.
int PanelPitchOf(Family family);

// The page's panel limits; recorders beyond them still get their rows and panels.
inline constexpr int kMaxPanels = 30;
inline constexpr int kMaxVaPanels = 5;

// The port a "b"/"d" channel marks: VC channels carry row X and channel Y as "XY", port
// (X - 1) * 2 + Y; the others the channel itself. 0 when the text is no number.
int PortOfChannel(std::string_view serial, std::string_view channel);
// The line of "l" for a grid port: VC ports 1..8 as "11".."42", the others the port.
std::string ListenLineOf(std::string_view serial, int port);

// The first row of each recorder, in grid order.
int FirstRowOf(const Session& s, std::string_view serial);

// "b": the first row of the serial and port is marked recording once more. False when no
// row matches.
bool ApplyRecordingStarted(Session& s, const RecordingEventPush& push);
// "d": one mark fewer on each matching row; the last of them loses its extension and number.
bool ApplyRecordingFinished(Session& s, const RecordingEventPush& push);
// "c": the first recording row whose name is the call's line (or its extension, for
// extension lines) shows extension and number. False when no row took it yet; the caller
// tries again a few times, since "c" may overtake its "b".
bool ApplyLineCallInfo(Session& s, const LineCallInfoPush& push);
// One entry of "h". A serial without rows is a recorder first seen: it gets a panel and its
// rows at the end (port numbers from 1, "T" on VB rows). True when it was added.
bool ApplyDeviceStatus(Session& s, const std::string& serial, bool connected, int quality,
                       bool synchronised);
// The whole "h": entries in the order VC, VB, VA; VB and VC count as synchronised.
void ApplyDeviceStatusPush(Session& s, const DeviceStatusPush& push);

// The dial mode a T/P entry means with the language's tone and pulse texts: 2 pulse (tested
// first), 1 tone, nullopt for anything else or an empty text.
std::optional<int> DialModeOf(std::string_view entry, std::string_view tone,
                              std::string_view pulse);
// "c" for a row; the mode letter is "T" or "P" whatever the language shows.
SetDialModeRequest DialModeRequestOf(const Session& s, int row);
// "o" from the grid's names (trimmed); nullopt when two non-empty names are equal.
std::optional<RenameLinesRequest> RenameRequestOf(const Session& s);
// "k" from the two boxes: trimmed decimal texts 0..255; nullopt otherwise (text 134).
std::optional<SetIdlePatternRequest> IdlePatternRequestOf(const std::string& serial,
                                                          std::string_view a, std::string_view b);
// "l" for a row.
ListenRequest ListenRequestOf(const Session& s, int row);
// True when the recorder has at least one named line (learning needs one).
bool HasNamedLine(const Session& s, std::string_view serial);

// Takes a recorder's panel and rows off the page and renumbers the rows below in every row
// list. Returns true when the row being listened to was the recorder's: `listenRow` is then
// -1 and the caller stops listening. No recorder left: `hasLines` false.
bool RemoveRecorder(Session& s, const std::string& serial);

}  // namespace sn::console
