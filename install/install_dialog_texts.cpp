#include "install/install_dialog_texts.h"

namespace inst {
namespace {

// The buttons are padded so that both languages' columns line up.
constexpr DialogTexts kEnglish{
    "Install with ~B~atchfile   ",
    "Install and adapt ~P~ATH   ",
    "Copy the ~f~iles only      ",
    "Abbort with ~ESC~          ",
    " ~D~eutsch ",
    ">~E~nglish<",
    "~l~ocalise a new directory ",
    "Language:",
    "Installation Directory :",
    "The old version of the software in this directory will be overwriten !",
    "Program should use the following comport:",
};

// clang-format off
constexpr DialogTexts kGerman{
    "Installieren mit ~B~atchfile    ",
    "Installieren und ~P~ATH anpassen",
    "Nur ~F~iles kopieren            ",
    "Abbrechen with ~ESC~            ",
    ">~D~eutsch<",
    " ~E~nglish ",
    "neues Directory ~l~okalisieren  ",
    "Sprache: ",
    "Installations-Directory :",
    "Die alte Software-Version in diesem Verzeichnis w\x81rde \x81" "berschrieben !",
    "Programm soll folgenden Anschluss benutzen:",
};
// clang-format on

}  // namespace

const DialogTexts& InstallDialogTexts(bool english) { return english ? kEnglish : kGerman; }

}  // namespace inst
