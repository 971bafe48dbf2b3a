#pragma once
#include <string>
#include <vector>

#include "common/audio/codec_enumeration.h"
#include "common/protocol/save_settings_request.h"
#include "console/session/session.h"

namespace sn::console {

// The general parameters page's decisions without widgets: its format lists, the minute-size
// label, the CO/EXT choice per recorder, the enable rule, the "b" request and the session
// after a save.

// What the page's controls hold. Texts come trimmed from the edits.
struct GeneralPageValues {
  bool autostart = false;
  bool startWithConsole = false;
  bool trayOn = false;
  GeneralSettings general;  // excludeList and includeList empty when the edits are
  int vbFormatItem = 0;     // item of the VB format list (0 the unconverted format)
  int vaFormatItem = 0;     // item of the VA and VC format list
  int deviceItem = -1;      // item of the recorder list; -1 when it is empty
  std::string syncSerial;   // that recorder's serial
  int ctiKindItem = 0;      // item of the CO/EXT list
  bool operator==(const GeneralPageValues&) const = default;
};

// The items of a format list: the unconverted format first, then the codec names in order.
std::vector<std::string> FormatListItems(const std::vector<CodecListEntry>& codecs, bool forVb);
// The record an item stands for: the recorders' own format for item 0, else codec item - 1.
AudioFormatRecord FormatOfItem(const std::vector<CodecListEntry>& codecs, int item, bool forVb);
// The item that shows `format`: the last codec whose tag, byte rate and channels equal its,
// else item 0.
int ItemOfFormat(const std::vector<CodecListEntry>& codecs, const AudioFormatRecord& format);

// One minute of an item in kilobytes, two decimals with a decimal comma ("468,75").
std::string MinuteSizeKilobytes(const std::vector<CodecListEntry>& codecs, int item, bool forVb);
// The minute-size label: text 42, the kilobytes and " kb".
std::string MinuteSizeLabel(const Session& session, int item, bool forVb);

// The CO/EXT list for a recorder: only "EXT" for a VC recorder, else "CO" and "EXT".
std::vector<std::string> CtiKindItems(const std::string& serial);
// The item it shows for recorder `deviceItem`: a VC recorder's only item, else its
// `deviceCtiKinds` entry (0 "CO", 1 "EXT").
int CtiKindItemOf(const Session& session, int deviceItem);

// Which controls are enabled for a number source, recording filter and database box.
struct GeneralPageEnables {
  bool numberSourceControls = false;  // call-accounting folder, CO/EXT choice, filter, hidden
                                      // numbers, logging
  bool splitTransfers = false;
  bool excludeList = false;
  bool includeList = false;
  bool dbFolder = false;
  bool operator==(const GeneralPageEnables&) const = default;
};
GeneralPageEnables EnablesOf(int numberMode, int recFilter, bool useDb);

// The page as the session fills it.
GeneralPageValues PageValuesOf(const Session& session);
// "b" for the page: a call-accounting folder loses one trailing "\" or "/" when that is the
// number source; empty lists travel as ";".
SaveSettingsRequest SaveRequestOf(const Session& session, const GeneralPageValues& page);
// After "b" went: the session takes the page (and the chosen recorder its CO/EXT item), so
// the page shows the saved values when it is opened again.
void ApplySave(Session& session, const GeneralPageValues& page, const SaveSettingsRequest& sent);

}  // namespace sn::console
