/*
 * Holds the help texts as two markup documents in CP437, one per language, and hands out the one
 * asked for. After a leading NUL comes a first topic without a name. Each later topic is
 * introduced by \x14 and CR, then a line with one or more names in angle brackets, then its text;
 * an empty topic and \x1A close the document. Links in a text must match a topic name, so the
 * translated link "<Parameter>" has its own name in the German document, while the other names are
 * the same in both and have to stay in step.
 */
#include "monitor/screens/help_document.h"

namespace mon {
namespace {

// Lines are separated by CR; a topic's name line ends with CR LF. Trailing blanks
// belong to the text.
// clang-format off
const char kEnglishDocument[] =
    "\x00"
    "<:H:6><:B:50>" "\r"
    "To leave the program press F10." "\r"
    "\r"
    "To see the <parameters> of the program use the parameters /? or ? "
    "\x14\r" "<|PARAMS|VKR|><PARAMS><parameters>" "\r\n"
    "<:H:17><:B:68>" "\r"
    "Parameter: x            = COMx" "\r"
    "           DEBUG        = Debugmode" "\r"
    "           TIME         = Spare time" "\r"
    "           D            = deutsch" "\r"
    "           E            = english" "\r"
    "           MONO         = monochrom display" "\r"
    "           TIMEOUT:yy   = yy seconds timeout (0 = none)" "\r"
    "\r"
    "           LOG[:name]   = [name of] logfile" "\r"
    "           LOGSEC:s     = seconds between to times to log" "\r"
    "           OVERWRITE    = overwrite logfile if existing" "\r"
    "           BANNER       = switch on big letters" "\r"
    "           TAGFILE:name = name of tagfile (for log and banner) "
    "\x14\r" "<|PARAMS|KDX|><|PARAMS|ZTR|><|PARAMS|AUTO|>" "\r\n"
    "<:H:21><:B:76><:S:PARAMS>" "\r"
    "           NOBAR        = No bars" "\r"
    "                          (use if you have a slow computer !)" "\r"
    "ZTR and KDX only:" "\r"
    "           KM:kmkonst   = Motorturns/km (aprox. 6000 at transmission 10:1) "
    "\x14\r" "<VIP>" "\r\n"
    "<:H:23><:B:76><:S:|PARAMS|ZTR|>" "\r"
    "           PROTFILE     = protocol file" "\r"
    "           CHECKUSER    = make start- und stop-logfile "
    "\x14\r" "<MARKING>" "\r\n"
    "<:H:9>" "\r"
    "Marking fields:" "\r"
    "===============" "\r"
    "\r"
    "Mark fields with RETURN-key." "\r"
    "Move one field forward or back with TAB or SHIFT-TAB." "\r"
    "You also can use the cursor-keys or the mouse." "\r"
    "Press ESC to end editing. "
    "\x14\r" "<KDX_FAHREN>" "\r\n"
    "<:H:11><:B:50>" "\r"
    "F2 = show kilometer of day / reset (reset Ah/km)" "\r"
    "F3 = show total of kilometer" "\r"
    "F4 = show stopwatch / reset" "\r"
    "F5 = show time" "\r"
    "<:S:*> "
    "\x14\r" "<ZTR>" "\r\n"
    "<:H:9><:B:50>" "\r"
    "F4 = show stopwatch / reset" "\r"
    "F5 = show time" "\r"
    "<:S:*> "
    "\x14\r" "<ZTRTYP>" "\r\n"
    "<:H:9>" "\r"
    "Select one of this types with cursor keys and the RETURN-key or type in the number." "\r"
    "<:S:*> "
    // the closing empty topic, then the end of the document
    "\x14\r\r\x1A";
// clang-format on

// clang-format off
const char kGermanDocument[] =
    "\x00"
    "<:H:6><:B:50>" "\r"
    "Sie k\x94nnen das Programm mit F10 verlassen." "\r"
    "\r"
    "Die <Parameter> des Programmes werden durch den Parameter /? oder ? ausgegeben. "
    "\x14\r" "<|PARAMS|VKR|><PARAMS><Parameter>" "\r\n"
    "<:H:17><:B:68>" "\r"
    "Parameter: x            = COMx" "\r"
    "           DEBUG        = Debugmode" "\r"
    "           TIME         = Rest. Zeit" "\r"
    "           D            = deutsch" "\r"
    "           E            = englisch" "\r"
    "           MONO         = monochrome Anzeige" "\r"
    "           TIMEOUT:yy   = yy Sekunden Timeout (0 = keiner)" "\r"
    "\r"
    "           LOG[:name]   = [Name des] Logfile" "\r"
    "           LOGSEC:s     = anz. Sekunden zwischen Logs" "\r"
    "           OVERWRITE    = Logfile \x81" "berschreiben, falls vorhanden" "\r"
    "           BANNER       = Grossanzeige einschalten" "\r"
    "           TAGFILE:name = Name des Tagfiles (f\x81r Log und Banner) "
    "\x14\r" "<|PARAMS|KDX|><|PARAMS|ZTR|><|PARAMS|AUTO|>" "\r\n"
    "<:H:21><:B:76><:S:PARAMS>" "\r"
    "           NOBAR        = Keine Balken" "\r"
    "                          (verwenden, wenn Computer zu langsam !)" "\r"
    "Sowie bei ZTR und KDX:" "\r"
    "           KM:kmkonst   = Motorumdrehungen/km (ca. 6000 bei Getriebe 10:1) "
    "\x14\r" "<VIP>" "\r\n"
    "<:H:23><:B:76><:S:|PARAMS|ZTR|>" "\r"
    "           PROTFILE     = Protokollfile" "\r"
    "           CHECKUSER    = Start- und Stop-Log erstellen "
    "\x14\r" "<MARKING>" "\r\n"
    "<:H:10><:B:62>" "\r"
    "Felder markieren:" "\r"
    "=================" "\r"
    "\r"
    "Felder mit RETURN-Taste markieren." "\r"
    "Mit TAB oder SHIFT-TAB bewegen Sie sich ein Feld vor- oder r\x81" "ckw\x84rts." "\r"
    "Sie k\x94nnen auch die Cursor-Tasten oder die Maus benutzen." "\r"
    "Dr\x81" "cken Sie ESC um das Editieren zu beenden. "
    "\x14\r" "<KDX_FAHREN>" "\r\n"
    "<:H:11><:B:52>" "\r"
    "F2 = Tageskilometer anzeigen / reset (reset Ah/km)" "\r"
    "F3 = Totalkilometer anzeigen" "\r"
    "F4 = Stopuhr anzeigen / reset" "\r"
    "F5 = Tageszeit anzeigen" "\r"
    "<:S:*> "
    "\x14\r" "<ZTR>" "\r\n"
    "<:H:9><:B:52>" "\r"
    "F4 = Laufzeit anzeigen / reset" "\r"
    "F5 = Tageszeit anzeigen" "\r"
    "<:S:*> "
    "\x14\r" "<ZTRTYP>" "\r\n"
    "<:H:9>" "\r"
    "W\x84hlen Sie einen der Typen mit den Cursortasten und dr\x81" "cken Sie RETURN oder geben Sie die Nummer ein." "\r"
    "<:S:*> "
    // the closing empty topic, then the end of the document
    "\x14\r\r\x1A";
// clang-format on

}  // namespace

// Both strings are built on the first call, whichever language it asks for, and later calls just
// choose between them. The reference refers to a static object, so callers need no copy and the
// text stays put while the program runs. Changing language means calling again with the other
// flag; a reference obtained earlier still shows the old language.
const std::string& HelpDocument(bool english) {
  // sizeof - 1: the documents start with a NUL byte, so no strlen.
  static const std::string englishDoc(kEnglishDocument, sizeof(kEnglishDocument) - 1);
  // The length comes from the array type: sizeof counts every byte, including the NUL the compiler
  // appends, and the 1 taken off removes just that one. For "\x00" "ab" sizeof is 4 and the string
  // gets 3 characters, the leading NUL among them. The constants must therefore stay arrays;
  // declared as const char*, sizeof would give the size of a pointer and the text would be cut to
  // a few bytes.
  static const std::string germanDoc(kGermanDocument, sizeof(kGermanDocument) - 1);
  // Both branches are named const strings, so the conditional yields a reference to one of them
  // and not a temporary.
  return english ? englishDoc : germanDoc;
}

}  // namespace mon
