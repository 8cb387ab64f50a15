#include "fleet/fleet_help.h"

namespace fleet {
namespace {

// Lines are separated by CR; a topic's name line ends with CR LF.
// clang-format off
const char kEnglishDocument[] =
    "\x00"
    "<:H:11><:B:62>" "\r"
    "One row per charger that publishes under the broker's root." "\r"
    "Chargers with an alarm come first, then all by name." "\r"
    "\r"
    "Select a row with the cursor keys or the mouse;" "\r"
    "PgUp and PgDn turn a page, Home and End go to the ends." "\r"
    "RETURN opens the charger's own pages; F10 there comes back." "\r"
    "\r"
    "The meaning of the <columns>." "\r"
    "To leave the program press F10. "
    "\x14\r" "<columns>" "\r\n"
    "<:H:11><:B:66>" "\r"
    "!        an alarm: status bits not 0, or an alarm event" "\r"
    "         in the last minute" "\r"
    "state    online  : the charger's monitor is connected" "\r"
    "         offline : its monitor ended or the broker lost it" "\r"
    "         silent  : no report for 10 seconds" "\r"
    "profile  the profile of its reports" "\r"
    "values   chargers: U_BATT, I_BATT, T_END and the charge section;" "\r"
    "         the head shows the columns of the selected row's kind" "\r"
    "age      time since the last report "
    "\x1A";
// clang-format on

// clang-format off
const char kGermanDocument[] =
    "\x00"
    "<:H:11><:B:64>" "\r"
    "Eine Zeile je Ladeger\x84t, das unter der Wurzel des Brokers sendet." "\r"
    "Ladeger\x84te mit Alarm stehen vorn, dann alle nach Namen." "\r"
    "\r"
    "Zeile mit den Cursor-Tasten oder der Maus w\x84hlen;" "\r"
    "PgUp und PgDn bl\x84ttern, Home und End gehen an die Enden." "\r"
    "RETURN \x94""ffnet die Seiten des Ladeger\x84ts; F10 dort kehrt zur\x81""ck." "\r"
    "\r"
    "Die Bedeutung der <Spalten>." "\r"
    "Um das Programm zu verlassen, F10 dr\x81""cken. "
    "\x14\r" "<Spalten>" "\r\n"
    "<:H:11><:B:68>" "\r"
    "!        Alarm: Statusbits nicht 0, oder ein Alarm-Ereignis" "\r"
    "         in der letzten Minute" "\r"
    "Zustand  online  : der Monitor des Ladeger\x84ts ist verbunden" "\r"
    "         offline : sein Monitor endete oder der Broker verlor ihn" "\r"
    "         stumm   : seit 10 Sekunden keine Meldung" "\r"
    "Profil   das Profil seiner Meldungen" "\r"
    "Werte    Ladeger\x84te: U_BATT, I_BATT, T_END und der Ladeabschnitt;" "\r"
    "         der Kopf zeigt die Spalten der Art der gew\x84hlten Zeile" "\r"
    "Alter    Zeit seit der letzten Meldung "
    "\x1A";
// clang-format on

}  // namespace

std::string_view FleetHelpDocument(bool english) {
  // sizeof - 1: the document holds a NUL at its start.
  return english ? std::string_view(kEnglishDocument, sizeof kEnglishDocument - 1)
                 : std::string_view(kGermanDocument, sizeof kGermanDocument - 1);
}

}  // namespace fleet
