/*
 * Holds the fixed texts of the status help in English and German and hands them out through small
 * selector functions. A selector picks by language, the bit lines by variant as well, and returns
 * a view or reference to constant data, so there is no state and no required order of calls. A bit
 * line's position is its bit number, so lines can be paired with a status word without parsing
 * text. The battery system's two headings, 16 bit lines and 6 counters come to 24 rows, the
 * charger's four headings and 16 bit lines to 20.
 */
#include "monitor/screens/status_tables.h"

namespace mon {

namespace {

// One string serves as the second and fourth row of both charger headings, so a change of length
// moves all of them together.
constexpr std::string_view kRule =
    "-------------------------------------------------------------------------------";

// Index and bit number must agree: entry 10 is the text for bit 10, value 1024, so a status word
// of 1028 (1024 + 4) concerns entries 10 and 2. Leaving an entry out still compiles, but those
// behind it move up and the last becomes an empty view. The prefix has a fixed width too: the
// colon is the 26th character and the text starts at the 30th, which leaves a gap of three blanks
// where kStarColumn (28) falls.
constexpr std::array<std::string_view, kStatusBits> kChargerEnglish = {
    " BIT0  evaluation     1  :   malfunction, error",
    " BIT1  evaluation     2  :   overvoltage mains",
    " BIT2  evaluation     4  :   overvoltage battery       (U_OVER)",
    " BIT3  evaluation     8  :   error temp.-sensor #1",
    " BIT4  evaluation    16  :   error temp.-sensor #2",
    " BIT5  evaluation    32  :   overtemperature battery",
    " BIT6  evaluation    64  :   maximum energy overflow",
    " BIT7  evaluation   128  :   maximum charge overflow",
    " BIT8  evaluation   256  :   maximum time overflow",
    " BIT9  evaluation   512  :   -                        (CAN_TOUT)",
    " BIT10 evaluation  1024  :   -                        (U_UNDER)",
    " BIT11 evaluation  2048  :   -                       (U_LAD_LIM)",
    " BIT12 evaluation  4096  :   -                       (I_NETZ_LIM)",
    " BIT13 evaluation  8192  :   -                       (I_LAD_LIM)",
    " BIT14 evaluation 16384  :   -                       (TEMP_OVER)",
    " BIT15 evaluation 32768  :   -                         (DC_ERR)",
};

// clang-format off
constexpr std::array<std::string_view, kStatusBits> kChargerGerman = {
    " BIT0  Wertigkeit     1  :   nicht bereit, St\x94rung",
    " BIT1  Wertigkeit     2  :   Netz\x81" "berspannung",
    " BIT2  Wertigkeit     4  :   Batterie \x81" "berspannung     (U_OVER)",
    " BIT3  Wertigkeit     8  :   Bruch Temp.-Sensor 1",
    " BIT4  Wertigkeit    16  :   Bruch Temp.-Sensor 2",
    " BIT5  Wertigkeit    32  :   Batt.-Temp zu hoch",
    " BIT6  Wertigkeit    64  :   Energie\x81" "berschreitung",
    " BIT7  Wertigkeit   128  :   Ladungs\x81" "berschreitung",
    " BIT8  Wertigkeit   256  :   Zeit\x81" "berschreitung",
    " BIT9  Wertigkeit   512  :   -                        (CAN_TOUT)",
    " BIT10 Wertigkeit  1024  :   -                        (U_UNDER)",
    " BIT11 Wertigkeit  2048  :   -                       (U_LAD_LIM)",
    " BIT12 Wertigkeit  4096  :   -                       (I_NETZ_LIM)",
    " BIT13 Wertigkeit  8192  :   -                       (I_LAD_LIM)",
    " BIT14 Wertigkeit 16384  :   -                       (TEMP_OVER)",
    " BIT15 Wertigkeit 32768  :   -                         (DC_ERR)",
};
// clang-format on

constexpr std::array<std::string_view, kStatusBits> kBatteryEnglish = {
    " BIT0  evaluation     1  :   malfunction, error",
    " BIT1  evaluation     2  :   overvoltage mains",
    " BIT2  evaluation     4  :   overvoltage battery",
    " BIT3  evaluation     8  :   error temp.-sensor #1",
    " BIT4  evaluation    16  :   error temp.-sensor #2",
    " BIT5  evaluation    32  :   overtemperature battery",
    " BIT6  evaluation    64  :   maximum energy overflow",
    " BIT7  evaluation   128  :   maximum charge overflow",
    " BIT8  evaluation   256  :   maximum time overflow",
    " BIT9  evaluation   512  :   no maintainance charge was done",
    " BIT10 evaluation  1024  :   safety-stop: overtemperature during init.-charge",
    " BIT11 evaluation  2048  :   safety-stop: timeout during init. or maint.-charge",
    " BIT12 evaluation  4096  :   safety-stop: precharge was not successful",
    " BIT13 evaluation  8192  :   safety-stop: timeout during main-charge section",
    " BIT14 evaluation 16384  :   safety-stop: temp-rise during main-charge section",
    " BIT15 evaluation 32768  :   safety-stop: timeout during over-charge section",
};

// clang-format off
constexpr std::array<std::string_view, kStatusBits> kBatteryGerman = {
    " BIT0  Wertigkeit     1  :   nicht bereit, St\x94rung",
    " BIT1  Wertigkeit     2  :   Netz\x81" "berspannung",
    " BIT2  Wertigkeit     4  :   Batterie \x9A" "berspannung",
    " BIT3  Wertigkeit     8  :   Bruch Temp.-Sensor 1",
    " BIT4  Wertigkeit    16  :   Bruch Temp.-Sensor 2",
    " BIT5  Wertigkeit    32  :   Batt.-Temp zu hoch",
    " BIT6  Wertigkeit    64  :   Energie\x81" "berschreitung",
    " BIT7  Wertigkeit   128  :   Ladungs\x81" "berschreitung",
    " BIT8  Wertigkeit   256  :   Zeit\x81" "berschreitung",
    " BIT9  Wertigkeit   512  :   Wartungsladung mu\xE1 zwingend durchgef\x81hrt werden !",
    " BIT10 Wertigkeit  1024  :   Abbruch wegen Batt.-\x9A" "bertemperatur bei Init-Ladung",
    " BIT11 Wertigkeit  2048  :   Zeit\x81" "berschreitung bei Init.- bzw. Wartungsladung",
    " BIT12 Wertigkeit  4096  :   Abbruch, da Vorladephase nicht erfolgreich gewesen",
    " BIT13 Wertigkeit  8192  :   Abbruch, da Zeit\x81" "berschreitung in Hauptladephase",
    " BIT14 Wertigkeit 16384  :   Abbruch wegen Temperaturanstieg in Hauptladephase",
    " BIT15 Wertigkeit 32768  :   Abbruch, da Zeit\x81" "berschreitung in Nachladephase",
};
// clang-format on

constexpr std::array<std::string_view, 4> kChargerHeadingEnglish = {
    " HELP: interpretation of value STATUS",
    kRule,
    " STATUS                           standard             special 1     special 2",
    kRule,
};

// The order is title, rule, column titles, rule, as in the English heading, so either can be drawn
// by index. The escape in the title can stand inside the word because r is not a hexadecimal
// digit; before a letter from a to f the literal has to be split, as in the bit lines, or the
// escape would swallow that letter.
constexpr std::array<std::string_view, 4> kChargerHeadingGerman = {
    " HILFE:  Bedeutung des Wertes f\x81r STATUS",
    kRule,
    " STATUS                           Standard             Spezial 1     Spezial 2",
    kRule,
};

constexpr std::array<std::string_view, kCounterLines> kCountersEnglish = {
    " Pilot  : software amp.-hour counter",
    " OvrChrg: total overcharged amp.-hours (reset after maint.-chrg)",
    " DisChrg: total discharged amp.-hours",
    " NormChr: total normal-charged amp.-hours",
    " FastChr: total fast-charged amp.-hours",
    " NextEqu: discharged amp.-hours for the next equalisation charge",
};

// clang-format off
constexpr std::array<std::string_view, kCounterLines> kCountersGerman = {
    " Pilot  : Software Ah-Z\x84hler, mu\xE1 mit Hardwarez\x84hlerstand korrespondieren",
    " OvrChrg: \x9A" "berladene Ampere-Stunden seit der letzten Wartungsladung",
    " DisChrg: gesamt entladene Ampere-Stunden",
    " NormChr: gesamt im Normal-Modus geladene Ampere-Stunden",
    " FastChr: gesamt im Fast-Modus geladene Ampere-Stunden",
    " NextEqu: Stand von 'DisChrg' f\x81r n\x84" "chste autom. Ausl\x94sung der Ausgleichsladung",
};
// clang-format on

}  // namespace

// Both variants agree on bits 0 to 8 and differ from bit 9 on, so only the upper bits depend on
// the right variant being passed. The returned reference points to constant data that lives as
// long as the program and may be kept.
const std::array<std::string_view, kStatusBits>& StatusBitLines(StatusVariant variant,
                                                                bool english) {
  if (variant == StatusVariant::BatterySystem) return english ? kBatteryEnglish : kBatteryGerman;
  // A variant other than BatterySystem ends here, so a value added to the enum would get the
  // charger's texts until it has a branch of its own.
  return english ? kChargerEnglish : kChargerGerman;
}

const std::array<std::string_view, 4>& ChargerHeadingLines(bool english) {
  // Both arrays have the same type, so the conditional yields one of them itself and not a copy; a
  // heading with another number of lines would no longer compile here.
  return english ? kChargerHeadingEnglish : kChargerHeadingGerman;
}

std::string_view BatteryHeadingLine(bool english) {
  // The view is built from a pointer to the chosen literal and ends at its terminator, so the
  // padding underscores belong to the text and the compiler does not need the two literals to be
  // equally long.
  return english
             ? "_STATUS______________________INTERPRETATION____________________________________"
             : "_STATUS______________________BEDEUTUNG_________________________________________";
}

std::string_view CounterHeadingLine(bool english) {
  return english
             ? "_COUNTER__DESCRIPTION__________________________________________________________"
             : "_Z\x8EHLER___BEDEUTUNG____________________________________________________________";
}

const std::array<std::string_view, kCounterLines>& CounterLines(bool english) {
  return english ? kCountersEnglish : kCountersGerman;
}

}  // namespace mon
